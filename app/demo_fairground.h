#pragma once
// The demo's carnival stalls row, as the stalls' scripts would drive them:
// three counted throws at the ball toss, an aimed dunk, the gallery's floating
// scores, and the striker's meter tapped to the row's end.
#include <cstdint>

void StepDemoStalls();
// At the frame's end: the stalls' last minigame goes as the row ends.
void EndDemoStallsRow();
void ResetDemoStallsState();

struct DemoStallsSummary {
  // Balls left at the toss after its throws, and the dunk tank's throw (1 when
  // thrown) with its target offset.
  int32_t tossLeft = -1;
  int32_t dunkThrown = 0;
  float dunkTarget[2] = {};
  // Numbers the gallery floated, and the striker's taps and level (0..1).
  int32_t galleryNumbers = 0;
  int32_t strikerTaps = 0;
  float strikerLevel = 0.0f;
};
DemoStallsSummary DemoStallsCounts();
