#pragma once
// Input devices: the keyboard (256 keys by scan code), the mouse (moves
// since the last read and four buttons), up to four gamepads (a buttons
// word, two triggers, two thumbsticks and two motors) and other game
// controllers (axes, hats and buttons). The headless back end, the default,
// answers from an input script (timed events, see input_control.h) and from
// test controls, so runs with the same script read the same input.
// Main thread only. Reads are deterministic on the fake clock.
#include <cstdint>

namespace plat::input {

constexpr int kKeyCount = 256;
constexpr int kMouseButtons = 4;
constexpr int kGamepadSlots = 4;
constexpr int kMaxControllerAxes = 8;
constexpr int kMaxControllerHats = 4;
constexpr int kMaxControllerButtons = 128;
// A hat that points nowhere.
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;

enum class ReadStatus : uint8_t {
  kOk,
  kLost,    // focus or acquisition lost: acquire again and retry once
  kFailed,  // the device could not be read this time
};

enum class Device : uint8_t { kKeyboard, kMouse };

struct MouseState {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t wheel = 0;
  uint8_t buttons[kMouseButtons] = {};  // 0x80 when down
};

// Gamepad buttons use the usual bit masks (d-pad up 1 ... Y 32768); bits
// 1024 and 2048 are never set by a device.
struct GamepadState {
  uint32_t packet = 0;
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0;
  uint8_t rightTrigger = 0;
  int16_t thumbLX = 0;
  int16_t thumbLY = 0;
  int16_t thumbRX = 0;
  int16_t thumbRY = 0;
};

struct GamepadCaps {
  uint8_t isGamepad = 1;
  uint16_t leftMotor = 0;  // motor capabilities; 0 = no such motor
  uint16_t rightMotor = 0;
};

// An attached game controller as the enumeration reports it. Gamepads are
// listed too (isGamepad), in the order they were attached; their input is
// read through the gamepad calls. Counts are what the device claims:
// callers clamp them to their own tables.
struct ControllerInfo {
  uint8_t isGamepad = 0;
  int32_t axes = 0;
  int32_t hats = 0;
  int32_t buttons = 0;
  uint8_t forceFeedback = 0;
  int32_t deadZone = -1;  // the device's own dead zone, -1 when it has none
};

struct ControllerState {
  int32_t axes[kMaxControllerAxes] = {};  // -1000 .. 1000
  uint32_t hats[kMaxControllerHats] = {kHatCentred, kHatCentred, kHatCentred, kHatCentred};
  uint8_t buttons[kMaxControllerButtons] = {};  // above 0 when down
};

// Opens the input system. Repeat calls keep the devices and the script as
// they are, so a restart does not replay or double anything. The headless
// back end loads its input script here once (see input_control.h).
bool Open();

// Keyboard and mouse. The mouse reports its moves since the last read.
bool Acquire(Device device);
ReadStatus ReadKeyboard(uint8_t keys[kKeyCount]);  // 0x80 when down
ReadStatus ReadMouse(MouseState* out);
// A relative move of the system pointer, seen by the next mouse read.
void MoveMouse(int32_t dx, int32_t dy);

// Gamepads by user slot 0-3: false when no pad answers in that slot.
bool GetGamepadState(int user, GamepadState* out);
bool GetGamepadCaps(int user, GamepadCaps* out);
bool SetGamepadVibration(int user, uint16_t leftSpeed, uint16_t rightSpeed);

// Attached controllers, gamepads included.
int ControllerCount();
bool GetControllerInfo(int index, ControllerInfo* out);
ReadStatus ReadController(int index, ControllerState* out);
// A constant force of that magnitude (0 stops it); false without force feedback.
bool SetControllerForce(int index, int32_t magnitude);

}  // namespace plat::input
