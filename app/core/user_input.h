#pragma once
// The user-input manager: pad button events go down a fixed chain of six
// handlers (demo mode, debug menu, cheat codes, menus, the player, the
// camera) until one consumes them; five control flags decide whether the
// player may control the character; menus test their inputs here.
#include <cstdint>

struct UserInput {
  int32_t pad = 0;     // the pad record
  float value = 0.0f;  // 1 on a press, 0 on a release
  int32_t button = 0;  // logical button 0-15
};

class UserInputHandler {
 public:
  virtual ~UserInputHandler() = default;
  // True when the event is consumed.
  virtual bool HandleInput(const UserInput& event) = 0;
};

class DemoModeUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
};
class DebugMenuUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
};
class CheatCodeUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
};
class MenuSystemUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
};
class PlayerUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
  int32_t unused = 0;
};
class CameraUserInputHandler : public UserInputHandler {
 public:
  bool HandleInput(const UserInput& event) override;
};

// Kinds 0-5 in chain order; any other kind gives null.
UserInputHandler* CreateUserInputHandler(int kind);

constexpr int kUserInputHandlers = 6;
enum ControlFlag : int {
  kControlPlayer = 0,
  kControlCutscene = 1,
  kControlShop = 2,
  kControlGameFlow = 3,
  kControlGameplay = 4,
  kControlFlagCount = 5,
};

class UserInputManager {
 public:
  // Sets flags 1-4, makes the handlers, opens the input devices. Repeat
  // calls (restarts) replace the handlers and attach the devices afresh.
  static void Initialise();
  static void Shutdown();
  static bool Dispatch(const UserInput& event);
  static bool IsPlayerInputAllowed();
  static void SetPlayerControl(bool on) { s_controlFlags[kControlPlayer] = on ? 1 : 0; }
  static void SetCutsceneControl(bool on) { s_controlFlags[kControlCutscene] = on ? 1 : 0; }
  static void SetShopControl(bool on) { s_controlFlags[kControlShop] = on ? 1 : 0; }
  static void SetGameFlowControl(bool on) { s_controlFlags[kControlGameFlow] = on ? 1 : 0; }

  static UserInputHandler* s_handlers[kUserInputHandlers];
  static uint8_t s_controlFlags[kControlFlagCount];
  static uint8_t s_inputOpen;  // the input system exists
};

// Menu inputs (pad argument as for the pad queries).
bool IsMenuLeftPressed(int pad);
bool IsMenuRightPressed(int pad);
bool IsMenuUpPressed(int pad);
bool IsMenuDownPressed(int pad);
bool IsMenuAcceptPressed(int pad);
bool IsMenuAcceptReleased(int pad);
bool IsMenuBackPressed(int pad);

void ResetUserInputState();
