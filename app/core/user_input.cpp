/*
 * Routes pad events through six handler objects and answers the menus' own input questions.
 * Dispatch offers an event to the handlers in array order until one returns true; the first five
 * return false whatever they do, so the camera's answer becomes Dispatch's answer. The handlers
 * are heap objects owned by s_handlers, which Initialise fills and Shutdown empties. The control
 * flags, together with the front end, the shell and the streaming state, decide whether the player
 * handler passes a press on to the ped.
 */
#include "app/core/user_input.h"

#include <cfloat>

#include "app/core/frame_timer.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "platform/input.h"

UserInputHandler* UserInputManager::s_handlers[kUserInputHandlers] = {};
uint8_t UserInputManager::s_controlFlags[kControlFlagCount] = {1, 1, 1, 1, 1};
uint8_t UserInputManager::s_inputOpen = 0;

namespace {
constexpr int32_t kRequestHeld = 2;
constexpr int32_t kRequestReleased = 3;
constexpr int32_t kBusyStreamingRecordValue = 3000;
// Keyboard scan codes the menus read directly.
constexpr int kKeyReturn = 28;
constexpr int kKeyUp = 200;
constexpr int kKeyLeft = 203;
constexpr int kKeyRight = 205;
constexpr int kKeyDown = 208;

// Record 0's raw key went down (or up) this frame, whatever the key map says.
int KeyChange(int code) {
  const CPad& p = g_pads[0];
  // The top bit of a key's byte is set while the key is down. With 0x80 now and 0 before the
  // result is 1, the other way round it is -1, and a key held over both frames gives 0.
  const bool now = (p.current.keys[code] & 0x80) != 0;
  const bool before = (p.previous.keys[code] & 0x80) != 0;
  return now == before ? 0 : (now ? 1 : -1);
}

// Tests a value, not a change as KeyChange does, so a held pad direction answers true again each
// frame while an arrow key answers once.
bool Down(int button, int pad) { return GetPadButtonValue(button, pad) != 0.0f; }
}  // namespace

bool DemoModeUserInputHandler::HandleInput(const UserInput&) { return false; }
bool DebugMenuUserInputHandler::HandleInput(const UserInput&) { return false; }
bool MenuSystemUserInputHandler::HandleInput(const UserInput&) { return false; }

bool CheatCodeUserInputHandler::HandleInput(const UserInput& event) {
  // Only presses of buttons 0-15 from a pad other than the primary one go further.
  if (event.button >= 16 || event.pad == GetPrimaryPadIndex() || event.value <= 0.0f) return false;
  if (CFrameTimer::IsAnyPauseSet() || svc::World().IsAreaTransitionRunning()) return false;
  svc::Gameplay().CheckCheatSequences(event.pad);
  return false;
}

bool PlayerUserInputHandler::HandleInput(const UserInput& event) {
  PedService& peds = svc::Peds();
  if (event.pad != GetPrimaryPadIndex() || !peds.PlayerExists()) return false;
  // The requests are cleared when a primary-pad event arrives, not at the moment control is taken
  // away.
  if (!UserInputManager::IsPlayerInputAllowed()) {
    peds.ClearPlayerActionRequests();
    return false;
  }
  // A locked button is passed on as released even while it is pressed, with true as the last
  // argument where an ordinary release passes false.
  if (svc::Script().IsPlayerButtonLocked(event.button))
    peds.SetPlayerActionRequest(event.button, kRequestReleased, true);
  else
    peds.SetPlayerActionRequest(event.button, event.value > 0.0f ? kRequestHeld : kRequestReleased,
                                false);
  return false;
}

bool CameraUserInputHandler::HandleInput(const UserInput& event) {
  return svc::Camera().HandleInput(event);
}

// The caller owns the result. Initialise uses the kind as the index into s_handlers, so
// renumbering the cases changes who sees an event first.
UserInputHandler* CreateUserInputHandler(int kind) {
  switch (kind) {
    case 0:
      return new DemoModeUserInputHandler;
    case 1:
      return new DebugMenuUserInputHandler;
    case 2:
      return new CheatCodeUserInputHandler;
    case 3:
      return new MenuSystemUserInputHandler;
    case 4:
      return new PlayerUserInputHandler;
    case 5:
      return new CameraUserInputHandler;
    default:
      return nullptr;
  }
}

void UserInputManager::Initialise() {
  // Stops at kControlGameFlow, so kControlGameplay keeps its value over a restart;
  // ResetUserInputState sets all five.
  for (int f = kControlPlayer; f <= kControlGameFlow; ++f) s_controlFlags[f] = 1;
  // A restart without a shutdown must not leak the old chain.
  for (UserInputHandler*& h : s_handlers) {
    delete h;
    h = nullptr;
  }
  for (int k = 0; k < kUserInputHandlers; ++k) s_handlers[k] = CreateUserInputHandler(k);
  s_inputOpen = plat::input::Open() ? 1 : 0;
  // Without the input system the handlers still exist, but no device or key map is set up.
  if (!s_inputOpen) return;
  InitKeyboardAndMouse();
  EnumerateGameControllers();
  ValidateKeyMap();
}

void UserInputManager::Shutdown() {
  for (UserInputHandler*& h : s_handlers) {
    delete h;
    h = nullptr;
  }
}

// Null entries are skipped, so an event sent before Initialise or after Shutdown is simply not
// consumed.
bool UserInputManager::Dispatch(const UserInput& event) {
  for (UserInputHandler* h : s_handlers)
    if (h && h->HandleInput(event)) return true;
  return false;
}

bool UserInputManager::IsPlayerInputAllowed() {
  // A single zero flag blocks the player: giving control back after a cutscene has no effect while
  // the shop flag is still 0.
  for (uint8_t f : s_controlFlags)
    if (!f) return false;
  if (svc::Hud().IsFrontEndActive()) return false;
  if (svc::Shell().GameStateBusy() != 0) return false;
  // A value of 2999 still lets input through; 3000 blocks it.
  if (svc::World().StreamingReadRecordValue() >= kBusyStreamingRecordValue) return false;
  return true;
}

bool IsMenuLeftPressed(int pad) {
  return Down(kPadDpadLeft, pad) || GetPadStickDominant(kPadLeftStickX, pad) > 0.0f ||
         KeyChange(kKeyLeft) > 0;
}

bool IsMenuRightPressed(int pad) {
  return Down(kPadDpadRight, pad) || GetPadStickDominant(kPadLeftStickX, pad) < 0.0f ||
         KeyChange(kKeyRight) > 0;
}

bool IsMenuUpPressed(int pad) {
  return Down(kPadDpadUp, pad) || Down(kPadLeftShoulder, pad) ||
         GetPadStickDominant(kPadLeftStickY, pad) > 0.0f || KeyChange(kKeyUp) > 0;
}

bool IsMenuDownPressed(int pad) {
  return Down(kPadDpadDown, pad) || Down(kPadRightShoulder, pad) ||
         GetPadStickDominant(kPadLeftStickY, pad) < 0.0f || KeyChange(kKeyDown) > 0;
}

// Return counts here on the frame it goes down and in IsMenuAcceptReleased on the frame it comes
// up, so one stroke gives one of each.
bool IsMenuAcceptPressed(int pad) {
  return IsPadButtonBeingPressed(kPadA, pad) || IsPadButtonBeingPressed(kPadRightTrigger, pad) ||
         KeyChange(kKeyReturn) > 0;
}

bool IsMenuAcceptReleased(int pad) {
  return IsPadButtonBeingReleased(kPadA, pad) || IsPadButtonBeingReleased(kPadRightTrigger, pad) ||
         KeyChange(kKeyReturn) < 0;
}

bool IsMenuBackPressed(int pad) {
  return IsPadButtonBeingPressed(kPadB, pad) || IsPadButtonBeingPressed(kPadLeftTrigger, pad);
}

// Goes further than Shutdown by also raising the flags and marking input as not open; Initialise
// must run again before an event can reach a handler.
void ResetUserInputState() {
  for (UserInputHandler*& h : UserInputManager::s_handlers) {
    delete h;
    h = nullptr;
  }
  for (uint8_t& f : UserInputManager::s_controlFlags) f = 1;
  UserInputManager::s_inputOpen = 0;
}
