#pragma once
// The demo's fight: the scripted player strikes the first civilian, which
// takes the player on through its fight tree while the second one cheers;
// both go back to their walk as the row ends.
#include <cstdint>

void StepDemoPedFight(uint32_t first, uint32_t frames);

// What the row saw: the fighter's closest approach to the player (x 100),
// the frames the bystander stood cheering and the fighter's moves seen played.
struct DemoFightSummary {
  int32_t closest = -1;
  uint32_t cheeringFrames = 0;
  uint32_t blocksPlayed = 0;
  uint32_t dodgesPlayed = 0;
  uint32_t attacksPlayed = 0;
  bool backOnWalk = false;
};
DemoFightSummary DemoFightSeen();
void ResetDemoFightState();
