#pragma once
// The usage record of an animated prop as the resource conditions read it of the prop a ped
// targets (the world's service hands it over).
#include <cstdint>

class CPed;

struct ConditionPropUsage {
  int32_t useState = 0;  // 0 = not in use
  CPed* user = nullptr;
  bool idle = false;
  float idleSeconds = 0.0f;
};
