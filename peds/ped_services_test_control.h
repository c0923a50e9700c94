#pragma once
// Test controls of the ped stand-in: whether the player exists, the ped bound
// to game controller 0 or 1, and the player-control flag (on at start).
#include <cstdint>

#include "peds/ped.h"

void SetInterimPlayerExists(bool exists);
void SetInterimControllerPed(int32_t controller, CPed* ped);
void SetInterimPlayerControl(bool on);
