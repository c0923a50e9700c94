#pragma once
// The throw: the scripted input holds the lock button, the player's
// targeting locks the best candidate, and the player throws at its aim point;
// the projectile flies under gravity and hits. The lock goes at the end.
#include <cstdint>

void StepDemoThrow();
// LOCKS/THROWN/HITS for the run's summary.
struct DemoThrowSummary {
  uint32_t locks = 0, thrown = 0, hits = 0;
};
DemoThrowSummary DemoThrowCounts();
void ResetDemoThrowState();
