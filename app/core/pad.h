#pragma once
// The pads: gamepads and the keyboard, mouse and other game controllers
// presented as pads of 16 logical buttons (pad_buttons.h), two sticks and a
// few more values. Record 0 is the keyboard, mouse and controllers read
// through the key map; records 1-3 are gamepads. A pad argument of 0 means
// the primary pad, 1 the secondary pad, 2 and 3 those records.
#include <cstdint>

#include "app/core/controller_settings.h"
#include "platform/input.h"

constexpr int kPrimaryPad = 0;
constexpr int kSecondaryPad = 1;
constexpr int kPadRecords = 4;
constexpr int kPadValueCount = 41;
constexpr int kMaxPadControllers = 5;
constexpr int kControllerDataBytes = 100;
constexpr int kButtonHistoryLength = 30;
constexpr int kMaxGamepadRecords = 3;
constexpr int32_t kDefaultControllerDeadZone = 85;
// Raw stick values before the dead zone.
constexpr int kPadRawStickFirst = 36;
// A gamepad stick shorter than this reads as rest; the rest of its travel is
// stretched over 0..1.
constexpr float kPadStickDeadZone = 0.4f;

struct PadController {
  int32_t axes = 0;
  int32_t buttons = 0;
  int32_t hats = 0;
  int32_t dataSize = 0;  // bytes of state: axes 4, hats 8, buttons 1 each
  int32_t device = -1;   // the input back end's controller index
  int32_t deadZone = kDefaultControllerDeadZone;
  uint8_t forceFeedback = 0;
  int32_t CodeCount() const { return 2 * axes + 4 * hats + buttons; }
};

struct PadStateBlock {
  float values[kPadValueCount] = {};
  float actions[kKeyMapActions] = {};  // record 0: each action's input value
  plat::input::GamepadState gamepad;
  plat::input::MouseState mouse;
  uint8_t keys[plat::input::kKeyCount] = {};
  uint8_t controllers[kMaxPadControllers][kControllerDataBytes] = {};
};

struct CPad {
  uint8_t isXInput = 0;
  uint8_t hasKeyboard = 0;
  uint8_t hasMouse = 0;
  PadController controllers[kMaxPadControllers];
  int32_t controllerCount = 0;
  // Keyboard stick smoothing for x and y.
  uint32_t smoothStartMs[2] = {0, 0};
  float smoothFrom[2] = {0, 0};
  float smoothTo[2] = {0, 0};
  int32_t padNumber = 0;
  int32_t xinputUser = -1;
  uint32_t lastActivityMs = 0;
  PadStateBlock current;
  PadStateBlock previous;
  uint16_t released = 0;  // gamepad masks
  uint16_t pressed = 0;
  uint8_t status[3] = {0, 0, 1};
  uint8_t vibrationAllowed = 0;
  int16_t vibrationTimeMs = 0;
  uint8_t vibrationStrength = 0;
  uint8_t vibrationHold = 0;
  uint16_t history[kButtonHistoryLength] = {};
  int32_t historyIndex = 0;

  // One frame's read; false when the device could not be read.
  bool Update();
  // The value of an input code in a state block (record 0).
  float InputValue(const PadStateBlock& block, int32_t code) const;
};

extern CPad g_pads[kPadRecords];

// Set-up and per frame.
void ResetAllPads();
void InitKeyboardAndMouse();
// Attaches every controller the input back end lists; repeat calls start over.
void EnumerateGameControllers();
// False when the enumeration should stop.
bool AddGameController(int device);
void DispatchAllPadEvents();
bool DispatchPadEvents(int record);
void ClearAllPadStates();
void ClearAllActivityTimes();
void ValidateKeyMap();
// Carries the values held under one key map over to another's codes.
void TransferKeyMapState(const int32_t* oldMap, const int32_t* newMap);

// The record a pad argument names, or -1.
int ResolvePad(int pad);

// Queries.
float GetPadButtonValue(int index, int pad);
bool IsPadButtonBeingPressed(int index, int pad);
bool IsPadButtonBeingReleased(int index, int pad);
float GetPadStickDominant(int index, int pad);
float GetPadAxisWithDeadZone(int i, int pad, float deadZone);
bool IsRawInputPressed(int32_t code, int pad, bool direct);
bool IsRawInputReleased(int32_t code, int pad, bool direct);
bool IsPadXInput(int pad);
int GetPrimaryPadIndex();
int GetSecondaryPadIndex();
// The XInput pad record plays (true; pad record 0 becomes the secondary) or
// pad record 0 plays and the XInput pad is the secondary. A record that is no
// XInput pad changes nothing.
void SetXInputPlayingPad(int xinputRecord, bool on);
bool IsPadUsingKeyboardMovement(int pad, bool flag);
int32_t GetFirstChangedInput(int pad);

enum class InputCodeKind : uint8_t {
  kNone,
  kKey,
  kMouseButton,
  kMouseWheel,
  kMouseY,
  kMouseX,
  kAxis,
  kHat,
  kButton
};
struct DecodedInput {
  int controller = -1;  // for controller objects
  InputCodeKind kind = InputCodeKind::kNone;
  int index = 0;  // key, mouse button, axis, hat or button number
  int sub = 0;    // direction: 0 positive/first, 1 negative/second; hats 0-3 down, up, left, right
};
DecodedInput DecodeInputCode(int pad, int32_t code);
void SwapInputs(int pad, int32_t a, int32_t b);
// The primary pad's three status bytes (false, false, true as nothing changes them).
bool GetPrimaryPadStatus(int which);
// The last 30 logical-button masks; the write index is the next entry.
const uint16_t* GetPadButtonHistory(int record, int32_t* writeIndex);
// The classroom minigames turn the right-stick clamp off and on.
void SetRightStickClamp(bool on);

// Vibration.
void StartPadVibration(int pad, int timeMs, int strength, bool largeMotor);
void StopPadVibration(int pad);
void StopAllPadVibration();
void HoldPadVibration(int pad);
bool IsPadZeroVibrating();

// Everything back to the start.
void ResetPadState();
// Headless runs compare the pads' histories and sticks.
uint64_t HashPadState(uint64_t h);
