#pragma once
// The demo's board ride: the player steps on the board on a slab of ground in
// the yard, pushes off, carves a turn, kicks round and brakes to a stop, steps
// off, then stands at the yard's grind rail, rides it to its end and walks
// off. The player goes back to where it stood at the end.
#include <cstdint>

// The board row's input, once a frame while the row holds.
void StepDemoBoard();

struct DemoBoardSummary {
  bool rode = false;       // the board node played
  float metres = 0.0f;     // ground the player covered on the board
  uint32_t kicks = 0;      // kick turns started
  int32_t railPoints = 0;  // rail points passed on the grind
  bool railEnded = false;  // the grind rode the rail to its end
};
DemoBoardSummary DemoBoardCounts();
void ResetDemoBoardState();
