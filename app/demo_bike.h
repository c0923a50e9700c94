#pragma once
// The demo's bike ride: the player walks to the demo bike, gets on, pedals
// and steers down a slab of ground, hops once, gets off and goes on foot.
#include <cstdint>

// Once a frame from the start: as soon as the col store has read the bike's
// collision, streams the bike's model and makes the bike and its slab of
// ground, out of the world, so the row itself loads and builds nothing.
void PrepareDemoBike();
// The same now; without its collision only when asked (the row has come).
void MakeDemoBikeAhead(bool withoutCollision);
// The ride row's input, once a frame while the row holds.
void StepDemoBike();

struct DemoRideSummary {
  bool made = false;    // the bike stood in the world
  float metres = 0.0f;  // ground the player covered riding it
  uint32_t status = 0;  // the bike's status at the end
  uint32_t hops = 0;
  int32_t colSpheres = 0;  // spheres of the bike's collision model as the ride began
};
DemoRideSummary DemoRideCounts();
void ResetDemoBikeState();
