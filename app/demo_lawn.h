#pragma once
// The demo's lawn-mowing row, as the job's script would drive it: a grass
// lawn beside the player with the ride-on mower parked at its north end; the
// player gets on and drives north over it, cutting a strip, past the
// script's minimum share; the mower is put away as the row ends.
#include <cstdint>

void StepDemoLawn();
// At the frame's end: the job and the mower go as the row ends.
void EndDemoLawnRow();
void ResetDemoLawnState();

struct DemoLawnSummary {
  bool made = false;
  // The job's sound bank "LwnMwr" loaded as it was made.
  bool bankLoaded = false;
  // The lawn's mowable cells, the minimum for success and the cells cut.
  int32_t totalCells = 0;
  int32_t minCells = 0;
  int32_t mowedCells = 0;
  // The percentage the job reported, and whether it had succeeded, at the row's end.
  int32_t percent = 0;
  bool succeeded = false;
  // How far the mower went over the row.
  float driven = 0.0f;
};
DemoLawnSummary DemoLawnCounts();
