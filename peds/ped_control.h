#pragma once
// A ped's step in the world's control pass (CPed::ProcessControl) and what it
// asks of the subsystems that steer, perceive and judge peds.
#include <cstdint>

class CPed;

// The player's out-of-world frame count and the deep-in-water byte.
int32_t PlayerOutOfWorldFrames();
uint8_t PlayerDeepInWater();
void ResetPedControlState();
