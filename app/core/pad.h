#pragma once
// Stands in for the pads and input devices until they are built: records
// resets, event dispatch and vibration stops; every button reads the value
// a test set (0 by default).

constexpr int kPrimaryPad = 0;
void ResetAllPads();
void DispatchAllPadEvents();
void StopAllPadVibration();
float GetPadButtonValue(int index, int pad);
// The button went down this frame.
bool IsPadButtonBeingPressed(int index, int pad);
void ClearAllPadStates();
// Every button back to 0.
void ResetPadState();
