#pragma once
// The record the resource conditions read of the prop a ped targets (the
// world's service hands it over).
#include <cstdint>

class CPed;

// The usage record of an animated prop.
struct ConditionPropUsage {
  int32_t useState = 0;  // 0 = not in use
  CPed* user = nullptr;
  bool idle = false;
  float idleSeconds = 0.0f;
};
