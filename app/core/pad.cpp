/*
 * Polls the keyboard, mouse, game controllers and gamepads into the g_pads records, then answers
 * queries about buttons, sticks and vibration from them. Record 0 gathers the keyboard, the mouse
 * and the controllers that are not gamepads; each gamepad gets a record of its own from 1 up. An
 * update moves the current state block to the previous one and reads a new one, and presses and
 * releases are the differences between the two. Queries name a record or one of two aliases, which
 * ResolvePad settles. Devices have to be enumerated before updates, because the meaning of a
 * controller code depends on the controllers listed.
 */
#include "app/core/pad.h"

#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "platform/log.h"

CPad g_pads[kPadRecords];

namespace {
namespace in = plat::input;

// The records behind the kPrimaryPad and kSecondaryPad aliases. They are looked up again on each
// query, so a change takes effect at once.
int g_primary = 0;
int g_secondary = 1;
// Gamepads that have a record so far; the next one takes record g_gamepadCount + 1, since record 0
// is never a gamepad's.
int g_gamepadCount = 0;
bool g_rightStickClamp = true;

constexpr uint16_t kLeftTriggerBit = 1024;
constexpr uint16_t kRightTriggerBit = 2048;
constexpr uint8_t kTriggerThreshold = 29;
constexpr float kStickDeadZone = kPadStickDeadZone;
constexpr float kSmoothingMs = 200.0f;
constexpr int kVibrationRetries = 5;

bool Valid(int record) { return record >= 0 && record < kPadRecords; }

// The caller keeps `button` within 0 to kLogicalPadButtons - 1.
uint16_t Mask(int button) {
  return static_cast<uint16_t>(CControllerSettings::s_padMasks[button] & 0xFFFF);
}

// Codes run keys first, then mouse inputs, then the controllers' inputs; a negative code is no
// input at all.
bool IsKeyboardOrMouseCode(int32_t code) { return code >= 0 && code < kFirstControllerCode; }

bool FrontEndActive() { return svc::Hud().IsFrontEndActive(); }

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The controller and the offset inside its block of a controller code.
bool FindControllerCode(const CPad& pad, int32_t code, int* controller, int32_t* offset) {
  if (code < kFirstControllerCode) return false;
  // Each controller owns CodeCount() codes in a row, in list order. With counts of 20 and 12, k =
  // 25 passes the first controller and becomes offset 5 in the second.
  int32_t k = code - kFirstControllerCode;
  for (int c = 0; c < pad.controllerCount; ++c) {
    const int32_t n = pad.controllers[c].CodeCount();
    if (k < n) {
      *controller = c;
      *offset = k;
      return true;
    }
    k -= n;
  }
  return false;
}

// Hat directions in the code order down, up, left, right.
bool HatPoints(uint32_t hat, int direction) {
  // A low word of 0xFFFF points nowhere, so no direction holds.
  if ((hat & 0xFFFF) == 0xFFFF) return false;
  // The ranges overlap by one step so that a diagonal holds two directions: a hat of 9000 gives h
  // = 35, which is right alone, while 4500 gives 17, which is both up and right.
  const uint32_t h = hat / 256;
  switch (direction) {
    case 0:
      return h >= 52 && h < 88;
    case 1:
      return h < 18 || (h >= 123 && h < 141);
    case 2:
      return h >= 87 && h < 124;
    default:
      return h >= 17 && h < 53;
  }
}

// A gamepad's buttons are bits; other records keep a float per action, where anything above 0
// counts as down, a slight axis push included.
bool LogicalDown(const CPad& p, const PadStateBlock& b, int button) {
  if (p.isXInput) return (b.gamepad.buttons & Mask(button)) != 0;
  return b.actions[button] > 0.0f;
}

// UpdateGamepad has already worked out a gamepad's edges; for other records they come from
// comparing the action values of the two state blocks.
bool LogicalPressed(const CPad& p, int button) {
  if (p.isXInput) return (p.pressed & Mask(button)) != 0;
  return p.current.actions[button] > 0.0f && !(p.previous.actions[button] > 0.0f);
}

bool LogicalReleased(const CPad& p, int button) {
  if (p.isXInput) return (p.released & Mask(button)) != 0;
  return !(p.current.actions[button] > 0.0f) && p.previous.actions[button] > 0.0f;
}

void ScaleTo(float* x, float* y, float length) {
  const float l = std::sqrt(*x * *x + *y * *y);
  // A zero stick has no direction to keep and would divide by zero.
  if (l <= 0.0f) return;
  *x = *x * length / l;
  *y = *y * length / l;
}

// Radial dead zone of a gamepad stick.
void StickDeadZone(float* x, float* y) {
  const float l = std::sqrt(*x * *x + *y * *y);
  if (l > 1.0f) {
    *x /= l;
    *y /= l;
  } else if (l < kStickDeadZone) {
    *x = *y = 0.0f;
  } else {
    // The new length is (l - dead zone) / (1 - dead zone), so movement starts from 0 at the edge
    // instead of jumping. With a dead zone of 0.2, a length of 0.6 would become 0.5.
    const float s = (l - kStickDeadZone) / (l * (1.0f - kStickDeadZone));
    *x *= s;
    *y *= s;
  }
}

// Acquires a lost device and reads it once more; a second failure goes back to the caller. Only
// the buffer of the named device is used, so the other may be null.
in::ReadStatus ReadAgainWhenLost(in::ReadStatus status, in::Device device, uint8_t* keys,
                                 in::MouseState* mouse) {
  if (status != in::ReadStatus::kLost) return status;
  in::Acquire(device);
  return device == in::Device::kKeyboard ? in::ReadKeyboard(keys) : in::ReadMouse(mouse);
}

void StopRecord(int r) {
  // Callers pass on the -1 that ResolvePad gives for a bad pad.
  if (!Valid(r)) return;
  CPad& p = g_pads[r];
  // While held, a stop only shortens the run by 5 ms and leaves the motors on. From 12 ms, three
  // stops give 7, 2 and 0, and the fourth one switches the motors off and drops the hold.
  if (p.vibrationHold && p.vibrationTimeMs > 0) {
    p.vibrationTimeMs = static_cast<int16_t>(p.vibrationTimeMs > 5 ? p.vibrationTimeMs - 5 : 0);
    return;
  }
  p.vibrationHold = 0;
  p.vibrationTimeMs = 0;
  p.vibrationStrength = 0;
  if (p.isXInput) {
    in::SetGamepadVibration(p.xinputUser, 0, 0);
  } else {
    for (int c = 0; c < p.controllerCount; ++c)
      if (p.controllers[c].forceFeedback) in::SetControllerForce(p.controllers[c].device, 0);
  }
}

// Record 0 (and any record without a gamepad): keyboard, mouse, controllers.
bool UpdateKeyboardMouse(CPad& p, bool* active) {
  PadStateBlock& cur = p.current;
  // The keyboard alone decides the result. Without it the record still gets its mouse and
  // controller values, but DispatchPadEvents sends nothing for it.
  bool ok = false;
  if (p.hasKeyboard) {
    ok = ReadAgainWhenLost(in::ReadKeyboard(cur.keys), in::Device::kKeyboard, cur.keys, nullptr) ==
         in::ReadStatus::kOk;
    // `cur` still holds the last frame's keys here, so without this a failed read would leave them
    // held down.
    if (!ok) std::memset(cur.keys, 0, sizeof cur.keys);
  }
  if (p.hasMouse) {
    if (ReadAgainWhenLost(in::ReadMouse(&cur.mouse), in::Device::kMouse, nullptr, &cur.mouse) ==
        in::ReadStatus::kOk) {
      // Our own 1-pixel nudge of the last active frame is not the player's.
      if (cur.mouse.dx != 0) cur.mouse.dx -= 1;
    } else {
      cur.mouse = in::MouseState{};
    }
  }
  for (int c = 0; c < p.controllerCount; ++c) {
    const PadController& pc = p.controllers[c];
    uint8_t* data = cur.controllers[c];
    in::ControllerState st;
    in::ReadStatus s = in::ReadController(pc.device, &st);
    if (s == in::ReadStatus::kLost) s = in::ReadController(pc.device, &st);
    std::memset(data, 0, kControllerDataBytes);
    if (s != in::ReadStatus::kOk) continue;
    // The block holds 4 bytes per axis, 8 per hat with the value in the first 4, then one byte per
    // button. With 2 axes and 1 hat the buttons start at byte 16. InputValue reads by the same
    // offsets, so the two must change together.
    for (int a = 0; a < pc.axes; ++a) {
      int32_t v = st.axes[a];
      // Only values strictly inside the dead zone become 0; one equal to it passes, and nothing is
      // rescaled.
      if (v > -pc.deadZone && v < pc.deadZone) v = 0;
      std::memcpy(data + 4 * a, &v, 4);
    }
    for (int h = 0; h < pc.hats; ++h) std::memcpy(data + 4 * pc.axes + 8 * h, &st.hats[h], 4);
    for (int b = 0; b < pc.buttons; ++b) data[4 * pc.axes + 8 * pc.hats + b] = st.buttons[b];
  }

  // A record whose keyboard read failed (or that has none) is never active,
  // so its activity is not looked at.
  bool any = false;
  if (ok) {
    // The keys are read eight at a time: only their down bits are asked.
    static_assert(sizeof cur.keys % 8 == 0);
    uint64_t keyBits = 0;
    for (size_t i = 0; i < sizeof cur.keys; i += 8) {
      uint64_t eight;
      std::memcpy(&eight, cur.keys + i, 8);
      keyBits |= eight;
    }
    any = (keyBits & 0x8080808080808080ull) != 0;
    for (uint8_t b : cur.mouse.buttons) any |= (b & 0x80) != 0;
    any |= cur.mouse.dx != 0 || cur.mouse.dy != 0 || cur.mouse.wheel != 0;
    for (int c = 0; c < p.controllerCount; ++c) {
      const PadController& pc = p.controllers[c];
      for (int a = 0; a < pc.axes; ++a) any |= ReadI32(cur.controllers[c] + 4 * a) != 0;
      for (int b = 0; b < pc.buttons; ++b)
        any |= cur.controllers[c][4 * pc.axes + 8 * pc.hats + b] != 0;
    }
  }
  *active = any;

  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  float* act = cur.actions;
  // Most actions are bound to keys: those are read here, the rest by InputValue.
  for (int a = 0; a < kKeyMapActions; ++a) {
    const int32_t code = map[a];
    act[a] = code >= 0 && code < plat::input::kKeyCount ? ((cur.keys[code] & 0x80) ? 1.0f : 0.0f)
                                                        : p.InputValue(cur, code);
  }
  PedService& peds = svc::Peds();
  const bool frontEnd = FrontEndActive();
  const bool keyboardDriving = peds.PlayerInVehicle() && !frontEnd &&
                               IsKeyboardOrMouseCode(map[17]) && IsKeyboardOrMouseCode(map[21]);
  // Actions 17 and 21 are the two halves of the stick's second axis. While driving by keys or
  // mouse they also overwrite actions 7 and 6.
  if (keyboardDriving) {
    act[7] = act[17];
    act[6] = act[21];
  }
  // This has to come after all actions are read and before they are copied to the values below, so
  // that both arrays show the exchange.
  if (peds.PlayerOnBike() && peds.PlayerUnarmed() && !frontEnd) {
    const float t = act[10];
    act[10] = act[12];
    act[12] = t;
  }
  float* v = cur.values;
  // Opposed actions make one signed axis: one held alone at 1 gives 1 or -1, both together give 0.
  // Values 36 to 39 keep this raw result, while 16 to 19 get the smoothed and limited one.
  v[36] = act[16] - act[20];
  v[37] = act[17] - act[21];
  v[38] = act[18] - act[22];
  v[39] = act[19] - act[23];

  float stick[4] = {v[36], v[37], v[38], v[39]};
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  for (int axis = 0; axis < 2; ++axis) {
    // An axis with both codes past the keys is not smoothed. A key jumps between 0 and 1, so an
    // axis with a key on either half is.
    if (map[16 + axis] >= plat::input::kKeyCount && map[20 + axis] >= plat::input::kKeyCount)
      continue;
    auto blended = [&] {
      const float t =
          std::fmin(1.0f, static_cast<float>(now - p.smoothStartMs[axis]) / kSmoothingMs);
      return p.smoothFrom[axis] + (p.smoothTo[axis] - p.smoothFrom[axis]) * t;
    };
    // A new target starts from the blend reached so far, which must be taken before the target and
    // the start time are overwritten. A key released 100 ms after its press is at 0.5, and goes
    // from there to 0 over the next 200 ms instead of jumping.
    if (stick[axis] != p.smoothTo[axis]) {
      p.smoothFrom[axis] = blended();
      p.smoothTo[axis] = stick[axis];
      p.smoothStartMs[axis] = now;
    }
    stick[axis] = blended();
  }
  const int32_t vehicleState = peds.PlayerVehicleState();
  // Two keys at full give (1, 1), a length of 1.41, which becomes about 0.71 on each axis.
  // Keyboard driving in vehicle state 96 keeps the longer stick.
  if (!(keyboardDriving && vehicleState == 96) && stick[0] * stick[0] + stick[1] * stick[1] > 1.0f)
    ScaleTo(&stick[0], &stick[1], 1.0f);
  // Held to the sensitivity as a length: comparing the squared length with
  // it would lengthen some sticks and leave others above it.
  const float sens = CControllerSettings::s_mouseSensitivity;
  if (g_rightStickClamp && stick[2] * stick[2] + stick[3] * stick[3] > sens * sens)
    ScaleTo(&stick[2], &stick[3], sens);
  for (int i = 0; i < 4; ++i) v[16 + i] = stick[i];
  for (int b = 0; b < kLogicalPadButtons; ++b) v[b] = act[b];
  return ok;
}

bool UpdateGamepad(CPad& p, bool* active) {
  PadStateBlock& cur = p.current;
  in::GamepadState st;
  // Cleared before the read, so a gamepad that stops answering does not repeat its last presses
  // and releases.
  p.pressed = p.released = 0;
  *active = false;
  if (!in::GetGamepadState(p.xinputUser, &st)) return false;
  // The device's own setting of the two trigger bits is dropped and they are set from the trigger
  // travel instead: 29 is still up, 30 is down.
  uint16_t buttons = static_cast<uint16_t>(st.buttons & ~(kLeftTriggerBit | kRightTriggerBit));
  if (st.leftTrigger > kTriggerThreshold) buttons |= kLeftTriggerBit;
  if (st.rightTrigger > kTriggerThreshold) buttons |= kRightTriggerBit;
  // The adjusted word is what gets stored, so the next frame compares trigger bits made in the
  // same way.
  st.buttons = buttons;
  const uint16_t before = p.previous.gamepad.buttons;
  // With buttons 0110 before and 0011 now, released is 0100 and pressed is 0001.
  p.released = static_cast<uint16_t>(before & ~buttons);
  p.pressed = static_cast<uint16_t>(buttons & ~before);
  cur.gamepad = st;
  float* v = cur.values;
  // The X axes change sign: a raw -32768 becomes 1.0. Values 36 to 39 stay free of the dead zone,
  // which is applied to copies for 16 to 19.
  v[36] = -st.thumbLX / 32768.0f;
  v[37] = st.thumbLY / 32768.0f;
  v[38] = -st.thumbRX / 32768.0f;
  v[39] = st.thumbRY / 32768.0f;
  float l[2] = {v[36], v[37]}, r[2] = {v[38], v[39]};
  StickDeadZone(&l[0], &l[1]);
  StickDeadZone(&r[0], &r[1]);
  v[16] = l[0];
  v[17] = l[1];
  v[18] = r[0];
  v[19] = r[1];
  for (int b = 0; b < kLogicalPadButtons; ++b) v[b] = (buttons & Mask(b)) ? 1.0f : 0.0f;
  v[20] = st.leftTrigger / 255.0f;
  v[21] = st.rightTrigger / 255.0f;
  bool any = buttons != 0;
  // Sticks count after their dead zone, so slight drift is not activity. The triggers at 20 and 21
  // are left out and count only through their button bits.
  for (int i = 0; i < 20; ++i) any |= v[i] != 0.0f;
  *active = any;
  return true;
}
}  // namespace

// Gives 0 or 1 for keys, buttons and hat directions, and a signed amount for the wheel, mouse
// movement and axes. It works on whichever state block is passed, so callers can compare the
// current one with the previous one.
float CPad::InputValue(const PadStateBlock& b, int32_t code) const {
  if (code < 0) return 0.0f;
  if (code < plat::input::kKeyCount) return (b.keys[code] & 0x80) ? 1.0f : 0.0f;
  if (code < kFirstControllerCode) {
    const float s = CControllerSettings::s_mouseSensitivity;
    switch (code - kFirstMouseCode) {
      case 0:
      case 1:
      case 2:
      case 3:
        return (b.mouse.buttons[code - kFirstMouseCode] & 0x80) ? 1.0f : 0.0f;
      // Codes 4 to 9 are pairs of opposites, so a test for a value above 0 sees one direction
      // only. At a sensitivity of 1, a dy of -64 gives 0.5 for code 6 and -0.5 for code 7.
      case 4:
        return static_cast<float>(b.mouse.wheel);
      case 5:
        return -static_cast<float>(b.mouse.wheel);
      case 6:
        return -static_cast<float>(b.mouse.dy) * s / 128.0f;
      case 7:
        return static_cast<float>(b.mouse.dy) * s / 128.0f;
      case 8:
        return -static_cast<float>(b.mouse.dx) * s / 128.0f;
      default:
        return static_cast<float>(b.mouse.dx) * s / 128.0f;
    }
  }
  int c = 0;
  int32_t k = 0;
  if (!FindControllerCode(*this, code, &c, &k)) return 0.0f;
  const PadController& pc = controllers[c];
  const uint8_t* data = b.controllers[c];
  // Offsets run two per axis, four per hat, then one per button. With 2 axes and 1 hat, 3 is the
  // second axis negated, 5 is the hat's up direction and 8 is the first button. A raw axis value
  // of 1000 counts as 1.0.
  if (k < 2 * pc.axes) {
    const float axis = static_cast<float>(ReadI32(data + 4 * (k / 2))) * 0.001f;
    return (k % 2) ? -axis : axis;
  }
  k -= 2 * pc.axes;
  if (k < 4 * pc.hats) {
    uint32_t hat;
    std::memcpy(&hat, data + 4 * pc.axes + 8 * (k / 4), 4);
    return HatPoints(hat, k % 4) ? 1.0f : 0.0f;
  }
  k -= 4 * pc.hats;
  return data[4 * pc.axes + 8 * pc.hats + k] != 0 ? 1.0f : 0.0f;
}

bool CPad::Update() {
  // Has to come before the read: the edge tests need the last frame's state, and the read
  // overwrites `current`.
  previous = current;
  status[0] = 0;
  bool active = false;
  const bool ok = isXInput ? UpdateGamepad(*this, &active) : UpdateKeyboardMouse(*this, &active);
  if (!ok) active = false;
  if (active) {
    lastActivityMs = CFrameTimer::m_gameTimeMs;
    bool anyPressed = false;
    for (int b = 0; b < kLogicalPadButtons; ++b) anyPressed |= LogicalPressed(*this, b);
    // An entry is added only on a new press, but it holds all buttons down at that moment, one bit
    // per logical button: 0 and 3 together give 9. Holding a button adds nothing more.
    if (anyPressed) {
      uint16_t down = 0;
      for (int b = 0; b < kLogicalPadButtons; ++b)
        if (LogicalDown(*this, current, b)) down |= static_cast<uint16_t>(1u << b);
      history[historyIndex] = down;
      historyIndex = (historyIndex + 1) % kButtonHistoryLength;
    }
    in::MoveMouse(1, 0);
  }
  if (vibrationAllowed) {
    // A time step of 1 takes 20 ms off. A negative step takes nothing, and the time stops at 0.
    const int step = static_cast<int>(0.02f * CFrameTimer::m_timeStep * 1000.0f);
    const int left = vibrationTimeMs - (step > 0 ? step : 0);
    vibrationTimeMs = static_cast<int16_t>(left > 0 ? left : 0);
  }
  // Runs on every update while no time is left, not just when it runs out, so the motors are told
  // to stop each time.
  if (vibrationTimeMs <= 0 || !vibrationAllowed) StopRecord(padNumber);
  return ok;
}

// --- Set-up
// ------------------------------------------------------------------------------------------

void ResetAllPads() {
  for (int r = 0; r < kPadRecords; ++r) {
    // Has to match the index: Update stops vibration through this number, and events carry it.
    g_pads[r].padNumber = r;
    g_pads[r].vibrationAllowed = 0;
    g_pads[r].vibrationHold = 0;
  }
}

void InitKeyboardAndMouse() {
  CPad& p = g_pads[0];
  // Updates read only the devices whose flag is set here.
  p.hasKeyboard = in::Acquire(in::Device::kKeyboard) ? 1 : 0;
  p.hasMouse = in::Acquire(in::Device::kMouse) ? 1 : 0;
  CControllerSettings::Load();
}

void EnumerateGameControllers() {
  // A restart enumerates again: nothing may be counted twice.
  g_pads[0].controllerCount = 0;
  g_pads[0].vibrationAllowed = 0;
  for (int r = 1; r < kPadRecords; ++r) {
    // Old gamepads have to be forgotten before any device is added, because AddGameController
    // passes over slots that a record already holds.
    g_pads[r].isXInput = 0;
    g_pads[r].xinputUser = -1;
    g_pads[r].vibrationAllowed = 0;
  }
  g_gamepadCount = 0;
  g_primary = 0;
  g_secondary = 1;
  const int count = in::ControllerCount();
  for (int i = 0; i < count; ++i)
    if (!AddGameController(i)) break;
}

// False means the gamepad records are used up and ends the enumeration. A device that is skipped
// for another reason still gives true, so the ones after it are tried.
bool AddGameController(int device) {
  in::ControllerInfo info;
  if (!in::GetControllerInfo(device, &info)) return true;
  const int n = g_gamepadCount + 1;
  if (n > kMaxGamepadRecords) return false;
  if (info.isGamepad) {
    int user = -1;
    // Takes the first slot that answers and that no other record holds, so two gamepads do not
    // share one.
    for (int u = 0; u < in::kGamepadSlots && user < 0; ++u) {
      bool taken = false;
      for (int r = 1; r < kPadRecords; ++r)
        taken |= g_pads[r].isXInput && g_pads[r].xinputUser == u;
      in::GamepadState st;
      if (!taken && in::GetGamepadState(u, &st)) user = u;
    }
    if (user < 0) {
      plat::Log("pads: a gamepad is attached but none answers; ignored");
      return true;
    }
    CPad& p = g_pads[n];
    p.isXInput = 1;
    p.xinputUser = user;
    in::GamepadCaps caps;
    p.vibrationAllowed =
        in::GetGamepadCaps(user, &caps) && (caps.leftMotor != 0 || caps.rightMotor != 0);
    // The first gamepad becomes the primary pad when this setting is on. Record 1 is also the
    // default secondary, so that role moves to record 0 to keep the two apart.
    if (CControllerSettings::s_xinputEnabled && n == 1) {
      g_primary = n;
      if (g_secondary == n) g_secondary = 0;
    }
    ++g_gamepadCount;
    return true;
  }
  CPad& p = g_pads[0];
  if (p.controllerCount >= kMaxPadControllers) {
    plat::Log("pads: more than %d game controllers; the rest are ignored", kMaxPadControllers);
    return true;
  }
  // The device's counts, held to what its state block can hold.
  PadController pc;
  pc.axes =
      info.axes < 0 ? 0 : (info.axes > in::kMaxControllerAxes ? in::kMaxControllerAxes : info.axes);
  pc.hats =
      info.hats < 0 ? 0 : (info.hats > in::kMaxControllerHats ? in::kMaxControllerHats : info.hats);
  pc.buttons = info.buttons < 0 ? 0 : info.buttons;
  int32_t room = kControllerDataBytes - 4 * pc.axes - 8 * pc.hats;
  // When axes and hats together do not fit, the hats are cut and the axes stay whole; buttons get
  // what is left.
  if (room < 0) {
    pc.hats = (kControllerDataBytes - 4 * pc.axes) / 8;
    room = kControllerDataBytes - 4 * pc.axes - 8 * pc.hats;
  }
  if (pc.buttons > room) pc.buttons = room;
  if (pc.buttons > in::kMaxControllerButtons) pc.buttons = in::kMaxControllerButtons;
  // Rounded up to a multiple of 4: 2 axes, 1 hat and 10 buttons take 26 bytes and give 28.
  pc.dataSize = (4 * pc.axes + 8 * pc.hats + pc.buttons + 3) & ~3;
  pc.device = device;
  // A negative dead zone selects the default, while 0 is kept as given.
  pc.deadZone = info.deadZone >= 0 ? info.deadZone : kDefaultControllerDeadZone;
  pc.forceFeedback = info.forceFeedback ? 1 : 0;
  if (pc.forceFeedback) p.vibrationAllowed = 1;
  p.controllers[p.controllerCount++] = pc;
  return true;
}

// Meant for one call per record and frame: a second update would move the new state to `previous`,
// and the presses just found would be gone.
bool DispatchPadEvents(int record) {
  if (!Valid(record)) return false;
  CPad& p = g_pads[record];
  if (!p.Update()) return false;
  for (int b = 0; b < kLogicalPadButtons; ++b) {
    if (LogicalPressed(p, b)) UserInputManager::Dispatch(UserInput{p.padNumber, 1.0f, b});
    if (LogicalReleased(p, b)) UserInputManager::Dispatch(UserInput{p.padNumber, 0.0f, b});
  }
  return true;
}

void DispatchAllPadEvents() {
  for (int r = 0; r < kPadRecords; ++r) DispatchPadEvents(r);
}

void ClearAllPadStates() {
  for (CPad& p : g_pads) {
    // Both blocks are emptied together, so clearing does not show up as releases. An input still
    // held counts as newly pressed on the next update.
    p.current = PadStateBlock{};
    p.previous = PadStateBlock{};
    p.pressed = p.released = 0;
  }
}

void ClearAllActivityTimes() {
  for (CPad& p : g_pads) p.lastActivityMs = 0;
}

// Call it once the controllers are enumerated, because a controller code passes only if
// DecodeInputCode finds its device. The first bad entry replaces the whole map and saves it, so
// the scan ends there.
void ValidateKeyMap() {
  const int32_t* map = CControllerSettings::s_keyMap;
  for (int a = 0; a < kKeyMapActions; ++a) {
    const bool bad =
        map[a] < 0 || map[a] >= kInputCodeLimit ||
        (map[a] >= kFirstControllerCode && DecodeInputCode(0, map[a]).kind == InputCodeKind::kNone);
    if (!bad) continue;
    plat::Log("pads: action %d is bound to input %d, which no attached device has; default key map",
              a, map[a]);
    CControllerSettings::SetDefaultKeyMap();
    CControllerSettings::Save();
    return;
  }
}

void TransferKeyMapState(const int32_t* oldMap, const int32_t* newMap) {
  PadStateBlock& cur = g_pads[0].current;
  float held[kKeyMapActions];
  // All old states are read before any is written, since a code can stand in both maps. Otherwise
  // exchanging two keys would copy one state over the other.
  for (int a = 0; a < kKeyMapActions; ++a) held[a] = g_pads[0].InputValue(cur, oldMap[a]);
  for (int a = 0; a < kKeyMapActions; ++a) {
    const int32_t code = newMap[a];
    const uint8_t byte = held[a] > 0.0f ? 0x80 : 0;
    if (code >= 0 && code < plat::input::kKeyCount)
      cur.keys[code] = byte;
    else if (code >= kFirstMouseCode && code < kFirstMouseCode + plat::input::kMouseButtons)
      cur.mouse.buttons[code - kFirstMouseCode] = byte;
  }
}

// --- Queries
// -----------------------------------------------------------------------------------------

int ResolvePad(int pad) {
  if (pad == kPrimaryPad) return g_primary;
  if (pad == kSecondaryPad) return g_secondary;
  // A number out of range gives -1, which callers have to test before using it as an index.
  return Valid(pad) ? pad : -1;
}

namespace {
// A record's value of an index of 0 or more.
float ButtonValueOf(const CPad& p, int index) {
  if (p.isXInput) {
    if (index < kLogicalPadButtons) return (p.current.gamepad.buttons & Mask(index)) ? 1.0f : 0.0f;
  } else if (index < kLogicalPadButtons || index == 24) {
    // Index 24 is treated as an on-off action only on records without a gamepad; a gamepad reads
    // it from the values like the other high indexes.
    return p.current.actions[index] > 0.0f ? 1.0f : 0.0f;
  }
  return index < kPadValueCount ? p.current.values[index] : 0.0f;
}
}  // namespace

float GetPadButtonValue(int index, int pad) {
  const int r = ResolvePad(pad);
  if (r < 0 || index < 0) return 0.0f;
  return ButtonValueOf(g_pads[r], index);
}

bool IsPadButtonBeingPressed(int index, int pad) {
  const int r = ResolvePad(pad);
  if (r < 0) return false;
  const CPad& p = g_pads[r];
  if (index >= 0 && index < kLogicalPadButtons) return LogicalPressed(p, index);
  return !p.isXInput && index == 24 && p.current.actions[24] > 0.0f &&
         !(p.previous.actions[24] > 0.0f);
}

bool IsPadButtonBeingReleased(int index, int pad) {
  const int r = ResolvePad(pad);
  if (r < 0) return false;
  const CPad& p = g_pads[r];
  if (index >= 0 && index < kLogicalPadButtons) return LogicalReleased(p, index);
  return !p.isXInput && index == 24 && !(p.current.actions[24] > 0.0f) &&
         p.previous.actions[24] > 0.0f;
}

float GetPadStickDominant(int index, int pad) {
  const int r = ResolvePad(pad);
  if (r < 0 || index < 0) return 0.0f;
  const CPad& p = g_pads[r];
  const float v = ButtonValueOf(p, index);
  if (index < 16 || index > 19) return v;
  // Flipping the lowest bit pairs 16 with 17 and 18 with 19. With 0.3 on 16 and 0.8 on 17, asking
  // for 16 gives 0 and for 17 gives 0.8; equal axes both pass.
  const float other = ButtonValueOf(p, index ^ 1);
  return std::fabs(other) > std::fabs(v) ? 0.0f : v;
}

float GetPadAxisWithDeadZone(int i, int pad, float deadZone) {
  const int r = ResolvePad(pad);
  // `i` counts from value 20: on a gamepad, 0 and 1 are the triggers and 16 to 19 the sticks
  // before their dead zone.
  if (r < 0 || i < 0 || 20 + i >= kPadValueCount) return 0.0f;
  const float v = g_pads[r].current.values[20 + i];
  // A dead zone of 0 also skips the limit to 1.
  if (deadZone == 0.0f) return v;
  const float a = std::fabs(v);
  float m;
  if (a > 1.0f)
    m = 1.0f;
  else if (a < deadZone)
    m = 0.0f;
  else
    m = (a - deadZone) / (a * (1.0f - deadZone));
  return v < 0.0f ? -m : (v > 0.0f ? m : 0.0f);
}

namespace {
// Record 0's raw change of one input code; 1 pressed, -1 released, 0 none.
int RawChange(int32_t code, int pad, bool direct) {
  // With `direct` the pad is a plain record number and the aliases are not resolved.
  const int r = direct ? (Valid(pad) ? pad : -1) : ResolvePad(pad);
  if (r != 0 || code < 0 || code >= kInputCodeLimit) return 0;
  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  // A code bound to an action counts as unchanged here; its presses are seen through the action
  // instead.
  for (int a = 0; a < kKeyMapActions; ++a)
    if (map[a] == code) return 0;
  const CPad& p = g_pads[0];
  const bool now = p.InputValue(p.current, code) > 0.0f;
  const bool before = p.InputValue(p.previous, code) > 0.0f;
  return now == before ? 0 : (now ? 1 : -1);
}
}  // namespace

bool IsRawInputPressed(int32_t code, int pad, bool direct) {
  return RawChange(code, pad, direct) > 0;
}
bool IsRawInputReleased(int32_t code, int pad, bool direct) {
  return RawChange(code, pad, direct) < 0;
}

bool IsPadXInput(int pad) {
  const int r = ResolvePad(pad);
  return r >= 0 && g_pads[r].isXInput != 0;
}

int GetPrimaryPadIndex() { return g_primary; }
int GetSecondaryPadIndex() { return g_secondary; }

void SetXInputPlayingPad(int xinputRecord, bool on) {
  if (!Valid(xinputRecord) || !g_pads[xinputRecord].isXInput) return;
  // The gamepad and record 0 trade the two roles, so one of them is always the other's
  // counterpart.
  g_primary = on ? xinputRecord : 0;
  g_secondary = on ? 0 : xinputRecord;
}

bool IsPadUsingKeyboardMovement(int pad, bool flag) {
  const int r = ResolvePad(pad);
  if (r < 0 || g_pads[r].isXInput) return false;
  // Without `flag` this is the keyboard-driving test of UpdateKeyboardMouse; with it, only the two
  // bindings matter.
  if (!flag && (!svc::Peds().PlayerInVehicle() || FrontEndActive())) return false;
  const int32_t* map = CControllerSettings::GetActiveButtonMap(false);
  return IsKeyboardOrMouseCode(map[17]) && IsKeyboardOrMouseCode(map[21]);
}

int32_t GetFirstChangedInput(int pad) {
  const int r = ResolvePad(pad);
  if (r < 0) return -1;
  const CPad& p = g_pads[r];
  // A gamepad gives the bit value of its lowest released button, such as 8 for bit 3, not an input
  // code. Other records give the lowest code whose value changed either way.
  if (p.isXInput) {
    for (int bit = 0; bit < 16; ++bit)
      if (p.released & (1u << bit)) return static_cast<int32_t>(1u << bit);
    return -1;
  }
  int32_t codes = kFirstControllerCode;
  for (int c = 0; c < p.controllerCount; ++c) codes += p.controllers[c].CodeCount();
  for (int32_t code = 0; code < codes; ++code)
    if (p.InputValue(p.current, code) != p.InputValue(p.previous, code)) return code;
  return -1;
}

DecodedInput DecodeInputCode(int pad, int32_t code) {
  DecodedInput d;
  const int r = ResolvePad(pad);
  if (r < 0 || code < 0) return d;
  if (code < plat::input::kKeyCount) {
    d.kind = InputCodeKind::kKey;
    d.index = code;
    return d;
  }
  if (code < kFirstControllerCode) {
    const int m = code - kFirstMouseCode;
    if (m < 4) {
      d.kind = InputCodeKind::kMouseButton;
      d.index = m;
    } else {
      // Follows the code order of InputValue, two codes to a kind: m = 7 gives kMouseY with sub 1.
      const InputCodeKind kinds[3] = {InputCodeKind::kMouseWheel, InputCodeKind::kMouseY,
                                      InputCodeKind::kMouseX};
      d.kind = kinds[(m - 4) / 2];
      d.sub = (m - 4) % 2;
    }
    return d;
  }
  int c = 0;
  int32_t k = 0;
  if (!FindControllerCode(g_pads[r], code, &c, &k)) return d;
  const PadController& pc = g_pads[r].controllers[c];
  d.controller = c;
  // The next condition takes the axis codes off `k` as it tests for a hat, and the button branch
  // relies on that.
  if (k < 2 * pc.axes) {
    d.kind = InputCodeKind::kAxis;
    d.index = k / 2;
    d.sub = k % 2;
  } else if ((k -= 2 * pc.axes) < 4 * pc.hats) {
    d.kind = InputCodeKind::kHat;
    d.index = k / 4;
    d.sub = k % 4;
  } else {
    d.kind = InputCodeKind::kButton;
    d.index = k - 4 * pc.hats;
  }
  return d;
}

// Changes only the raw current state. Actions, values and edges already worked out for this frame
// stay as they are.
void SwapInputs(int pad, int32_t a, int32_t b) {
  const int r = ResolvePad(pad);
  if (r < 0) return;
  CPad& p = g_pads[r];
  if (p.isXInput) {
    uint16_t& w = p.current.gamepad.buttons;
    // On a gamepad `a` and `b` are button masks, not input codes.
    const uint16_t ma = static_cast<uint16_t>(a), mb = static_cast<uint16_t>(b);
    const bool hasA = (w & ma) != 0, hasB = (w & mb) != 0;
    // Both bits are cleared before either is set, so the state of one cannot be lost under the
    // other: 01 becomes 10, and 11 stays 11.
    w = static_cast<uint16_t>(w & ~(ma | mb));
    if (hasA) w |= mb;
    if (hasB) w |= ma;
    return;
  }
  // Keys and mouse buttons keep a value of their own to swap.
  auto slot = [&](int32_t code) -> uint8_t* {
    if (code >= 0 && code < plat::input::kKeyCount) return &p.current.keys[code];
    if (code >= kFirstMouseCode && code < kFirstMouseCode + plat::input::kMouseButtons)
      return &p.current.mouse.buttons[code - kFirstMouseCode];
    return nullptr;
  };
  uint8_t* sa = slot(a);
  uint8_t* sb = slot(b);
  if (sa && sb) {
    const uint8_t t = *sa;
    *sa = *sb;
    *sb = t;
  }
}

bool GetPrimaryPadStatus(int which) {
  if (which < 0 || which > 2) return false;
  return g_pads[g_primary].status[which] != 0;
}

// The returned array is the record's own and changes with later updates. The write index is the
// slot to be filled next, so the newest entry lies just before it, wrapping at the start.
const uint16_t* GetPadButtonHistory(int record, int32_t* writeIndex) {
  if (!Valid(record)) return nullptr;
  if (writeIndex) *writeIndex = g_pads[record].historyIndex;
  return g_pads[record].history;
}

// Matters only to records without a gamepad; UpdateGamepad does not look at it.
void SetRightStickClamp(bool on) { g_rightStickClamp = on; }

// --- Vibration
// ---------------------------------------------------------------------------------------

void StartPadVibration(int pad, int timeMs, int strength, bool largeMotor) {
  const int r = ResolvePad(pad);
  if (r < 0) return;
  CPad& p = g_pads[r];
  // A refused request leaves any vibration already running as it is.
  if (!p.vibrationAllowed || !CPreferences::s_record.vibration ||
      svc::World().IsAreaTransitionRunning() || CFrameTimer::m_inactiveWindowPause ||
      CFrameTimer::m_readFailurePause || CFrameTimer::m_userPause)
    return;
  // Limited before the narrowing below: 40000 ms would otherwise turn negative in 16 bits.
  timeMs = timeMs < 0 ? 0 : (timeMs > INT16_MAX ? INT16_MAX : timeMs);
  strength = strength < 0 ? 0 : (strength > 255 ? 255 : strength);
  p.vibrationTimeMs = static_cast<int16_t>(timeMs);
  p.vibrationStrength = static_cast<uint8_t>(strength);
  if (p.isXInput) {
    // The top strength of 255 gives 65279. One motor gets this speed and the other is set to 0.
    const uint16_t speed = static_cast<uint16_t>(strength * 65535 / 256);
    for (int attempt = 0; attempt < kVibrationRetries; ++attempt)
      if (in::SetGamepadVibration(p.xinputUser, largeMotor ? speed : 0, largeMotor ? 0 : speed))
        break;
    return;
  }
  for (int c = 0; c < p.controllerCount; ++c)
    if (p.controllers[c].forceFeedback) in::SetControllerForce(p.controllers[c].device, strength);
}

void StopPadVibration(int pad) { StopRecord(ResolvePad(pad)); }

void StopAllPadVibration() {
  for (int r = 0; r < kPadRecords; ++r) StopRecord(r);
}

void HoldPadVibration(int pad) {
  const int r = ResolvePad(pad);
  // Takes effect on later stop calls, which then wear the remaining time down instead of cutting
  // it off.
  if (r >= 0) g_pads[r].vibrationHold = 1;
}

// Looks at the primary record, which need not be record 0.
bool IsPadZeroVibrating() { return g_pads[g_primary].vibrationTimeMs > 0; }

// --- State
// -------------------------------------------------------------------------------------------

void ResetPadState() {
  for (int r = 0; r < kPadRecords; ++r) {
    g_pads[r] = CPad{};
    // A fresh CPad does not know its index, so the number is put back by hand.
    g_pads[r].padNumber = r;
  }
  g_primary = 0;
  g_secondary = 1;
  g_gamepadCount = 0;
  g_rightStickClamp = true;
}

uint64_t HashPadState(uint64_t h) {
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      // Bytes are taken lowest first by shifting, so the hash does not depend on the machine's
      // byte order.
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  for (const CPad& p : g_pads) {
    for (uint16_t e : p.history) mix(e);
    mix(static_cast<uint32_t>(p.historyIndex));
    // Of the values only the four finished stick axes go in, by their exact bits, so 0.0 and -0.0
    // hash differently.
    for (int i = 16; i < 20; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &p.current.values[i], 4);
      mix(bits);
    }
  }
  return h;
}
