#pragma once
// Recording stand-ins for services of the core, world and collision layers
// that other work builds. Each keeps the names its owner will keep, so the
// owner replaces bodies here, not callers.
#include <cstdint>

// --- Pads -------------------------------------------------------------------
void ResetAllPads();
void DispatchAllPadEvents();
void StopAllPadVibration();
float GetPadButtonValue(int index, int pad);
// Stand-in control: the value every read of a button returns.
void SetInterimPadButton(int index, int pad, float value);
void ResetInterimPads();
