#pragma once
// The demo's bike ride: the player walks to the demo bike, gets on, pedals
// and steers down a slab of ground, hops once, gets off and goes on foot.
#include <cstdint>

// Streams the bike's model and makes the bike and its slab of ground, out of
// the world, as the game starts: the row itself then loads and builds nothing.
void PrepareDemoBike();
// The ride row's input, once a frame while the row holds.
void StepDemoBike();

struct DemoRideSummary {
  bool made = false;    // the bike stood in the world
  float metres = 0.0f;  // ground the player covered riding it
  uint32_t status = 0;  // the bike's status at the end
  uint32_t hops = 0;
};
DemoRideSummary DemoRideCounts();
void ResetDemoBikeState();
