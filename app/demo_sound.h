#pragma once
// Until the audio manager is built, the demo run drives the sound layer
// itself: it starts the sound engine with the data's global settings, loads
// the demo's sound bank, plays its start-up sound and steps the scripts and
// the command layer once a frame. Off unless enabled (the game's main run).
#include <cstdint>

void EnableDemoSound(bool on);
// After the audio manager's start-up.
void StartDemoSound();
// After the audio manager's frame step.
void StepDemoSound();
// Before the audio manager's shutdown.
void StopDemoSound();
void ResetDemoSoundState();
