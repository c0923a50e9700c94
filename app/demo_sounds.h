#pragma once
// The demo's world-sounds row: the player walks past the yard's humming machine, goes into
// the dormitory (its bed and its room's reverb) and out to the square where the town clock is
// heard, while the clock is set so the chime strikes; then it is put back where it stood.
#include <cstdint>

// The row's input, each frame it holds.
void StepDemoSounds();
void ResetDemoSoundsState();
