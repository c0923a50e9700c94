#pragma once
// The demo run's sounds: the start-up chime once the audio manager has made
// the engine and loaded the demo's bank. Off unless enabled (the game's main
// run).
#include <cstdint>
#include <string>

void EnableDemoSound(bool on);
// After the audio manager's start-up.
void StartDemoSound();
// After the audio manager's frame step.
void StepDemoSound();
// Before the audio manager's shutdown.
void StopDemoSound();
void ResetDemoSoundState();
// The interactive music's last started state for the summary: its type, or "none".
std::string DemoMusicState();
