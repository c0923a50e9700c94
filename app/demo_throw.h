#pragma once
// The throw: the player steps off the wall it stands against, the scripted
// input holds the lock button, the player's targeting locks the best
// candidate, the follow camera frames it with its crosshair, and the player
// throws at its aim point; the projectile flies under gravity and hits. The
// lock goes at the end and the player is put back.
#include <cstdint>

void StepDemoThrow();
// LOCKS/THROWN/HITS/CROSSHAIR (frames the crosshair was drawn) for the run's summary.
struct DemoThrowSummary {
  uint32_t locks = 0, thrown = 0, hits = 0, crosshair = 0;
};
DemoThrowSummary DemoThrowCounts();
void ResetDemoThrowState();
