#pragma once
// The demo's garage, right after the traffic: the player owns a bike kept in the garage north-east
// of the road loop (the one a bike shop sells goes in the second entry). It walks up, the door
// opens and the bike stands inside; it rides the bike out and back in, gets off and walks out,
// and the door closes and stores the bike, so the next slot-0 save holds its model. A game
// loaded from that save finds the bike in storage and the garage brings it back out.
#include <cstdint>

// The garage row's input, once a frame while the row holds.
void StepDemoGarage();

struct DemoGarageSummary {
  bool stored = false;    // the bike went back into storage as the door shut
  bool restored = false;  // a loaded save held it, and the garage brought it back out
};
DemoGarageSummary DemoGarageCounts();
void ResetDemoGarageState();
