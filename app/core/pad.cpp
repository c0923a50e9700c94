#include "app/core/pad.h"

#include <cstring>

#include "platform/call_record.h"

namespace {
constexpr int kPads = 4;
constexpr int kPadValues = 40;
float g_padValues[kPads][kPadValues];
bool g_padPressed[kPads][kPadValues];
}  // namespace

void ResetAllPads() { plat::RecordCall("ResetAllPads"); }
void DispatchAllPadEvents() { plat::RecordCall("DispatchAllPadEvents"); }
void StopAllPadVibration() { plat::RecordCall("StopAllPadVibration"); }

float GetPadButtonValue(int index, int pad) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return 0.0f;
  return g_padValues[pad][index];
}

bool IsPadButtonBeingPressed(int index, int pad) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return false;
  return g_padPressed[pad][index];
}

void ClearAllPadStates() {
  plat::RecordCall("ClearAllPadStates");
  std::memset(g_padPressed, 0, sizeof g_padPressed);
}

void SetInterimPadPressed(int index, int pad, bool pressed) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return;
  g_padPressed[pad][index] = pressed;
}

void SetInterimPadButton(int index, int pad, float value) {
  if (pad < 0 || pad >= kPads || index < 0 || index >= kPadValues) return;
  g_padValues[pad][index] = value;
}

void ResetPadState() {
  std::memset(g_padValues, 0, sizeof g_padValues);
  std::memset(g_padPressed, 0, sizeof g_padPressed);
}
