#pragma once
// Test controls of the headless input devices, and the input script.
//
// An input script is a table of timed events; each applies once the clock
// has moved that many ms past the moment the script was installed, before
// the read that sees it. Its text form, one event a line ('#' starts a
// comment):
//   <ms> key <code 0-255> down|up
//   <ms> mouse <dx> <dy> [<wheel>]          a move seen by the next read
//   <ms> mousebutton <0-3> down|up
//   <ms> pad <user 0-3> connect [<left motor> <right motor>]
//   <ms> pad <user 0-3> disconnect
//   <ms> pad <user 0-3> buttons <mask 0-65535, decimal or 0x hex>
//   <ms> pad <user 0-3> triggers <0-255> <0-255>
//   <ms> pad <user 0-3> sticks <lx> <ly> <rx> <ry>   (-32768 .. 32767)
// Controllers are listed when the game attaches them: a pad a script connects
// at time 0 is there from the start, a later one only after a restart.
// Open() loads the file named by GAME_INPUT_SCRIPT, else the data file
// "input_script.txt" when the data tree has one. A bad line is logged and
// skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace plat::input {

struct InputEvent {
  enum class Kind : uint8_t {
    kKey,
    kMouseMove,
    kMouseButton,
    kPadConnect,
    kPadDisconnect,
    kPadButtons,
    kPadTriggers,
    kPadSticks
  };
  uint32_t timeMs = 0;
  Kind kind = Kind::kKey;
  int32_t index = 0;  // key code, mouse button or pad user
  int32_t values[4] = {};
};

// Every device idle and detached, no script, nothing recorded, not open.
void ResetInput();

// Installs a script (events in any order; equal times keep their order).
void SetScript(const std::vector<InputEvent>& events);
// Parses the text form; false when any line was bad (good lines still count).
bool ParseScript(std::string_view text, std::vector<InputEvent>* out);
bool LoadScriptFile(const std::string& path);
size_t PendingScriptEvents();

// Direct controls.
void SetKey(int code, bool down);
void SetMouseButton(int button, bool down);
void AddMouseMove(int32_t dx, int32_t dy, int32_t wheel);
void ConnectGamepad(int user, const GamepadCaps& caps);
void DisconnectGamepad(int user);
void SetGamepadState(int user, const GamepadState& state);
// Returns the controller's index.
int AddController(const ControllerInfo& info);
void SetControllerState(int index, const ControllerState& state);

// What was asked (the latest few thousand vibration calls).
struct VibrationCall {
  int user;
  uint16_t left;
  uint16_t right;
};
const std::vector<VibrationCall>& VibrationCalls();
// Last constant force asked of a controller.
int32_t ControllerForce(int index);
int OpenCount();
int AcquireCount(Device device);
// Pointer moves asked through MoveMouse.
int InjectedMouseMoves();

}  // namespace plat::input
