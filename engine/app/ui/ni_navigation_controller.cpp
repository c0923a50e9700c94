/*
 * Moves scene objects from keyboard, mouse and gamepad input, either flying freely or orbiting a
 * point, with a manager that lists the controllers and polls the current one. Step and the two
 * axis handlers do not touch the object; they gather turns, moves and a scale in m_kAmounts.
 * Update applies the gathered amounts in one go and resets them. The manager must store the frame
 * time before it polls, since the handlers scale their input by it. When controllers change, a
 * transfer state carries the viewing distance from the old one to the new.
 */
#include "engine/app/ui/ni_navigation_controller.h"

#include <cmath>

#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_system.h"

NiNavigationManager* NiNavigationManager::ms_pkManager = nullptr;

namespace {

constexpr uint8_t kAllTransitions = 7;

// (mask, key, mouse axis, gamepad button, stick axis) per binding.
constexpr int32_t kDefaults[NiNavigationController::kBindingCount][5] = {
    {19, 12, 2, 4, 0}, {19, 13, 2, 6, 0}, {10, 0, 0, -1, 2}, {10, 0, 0, -1, 2},
    {10, 0, 1, -1, 3}, {10, 0, 1, -1, 3}, {9, 30, 0, -1, 0}, {9, 32, 0, -1, 0},
    {1, 33, 0, -1, 0}, {1, 19, 0, -1, 0}, {9, 31, 0, -1, 1}, {9, 17, 0, -1, 1},
};

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool IsZero(const NiPoint3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// A zero vector comes back unchanged, so a zero up axis can still be recognised by IsZero as
// meaning no up axis.
NiPoint3 Normalized(const NiPoint3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

// The rotation after the turns, kept upright about a non-zero up axis.
NiMatrix3 Turn(const NiMatrix3& R, const NiMatrix3& yaw, const NiMatrix3& pitch,
               const NiPoint3& up) {
  // Column 0 is forward, column 1 up and column 2 the side. The pitch is applied first, then the
  // yaw; reorthogonalizing takes out the rounding drift that repeated multiplication would build
  // up.
  NiMatrix3 turned = yaw * pitch * R;
  turned.Reorthogonalize();
  // Without an up axis there is nothing to stay upright about, so the view may roll freely.
  if (IsZero(up)) return turned;
  if (up.Dot(turned.GetColumn(1)) <= 0.0f) {
    // Over the top: the pitch is dropped for this frame.
    turned = yaw * R;
    turned.Reorthogonalize();
  }
  // No roll: the side axis lies across the up axis. It is made unit length
  // so the rebuilt rotation stays a rotation when the view looks up or down.
  const NiPoint3 f = turned.GetColumn(0);
  // Forward (1, 0, 0) and up (0, 0, 1) give side (0, -1, 0), and side cross forward gives (0, 0,
  // 1) back as the up column.
  const NiPoint3 s = Normalized(f.Cross(up));
  return NiMatrix3(f, s.Cross(f), s);
}

// Gives the object the world rotation and translation, keeping its scale.
void PlaceInWorld(NiAVObject* object, const NiMatrix3& rotation, const NiPoint3& translation) {
  // The world transform is built first and then brought into the parent's space, so the parent's
  // world transform must be current. Under a parent of scale 2, an object of world scale 6 gets
  // local scale 3.
  NiTransform world;
  world.m_Rotate = rotation;
  world.m_Translate = translation;
  world.m_fScale = object->GetWorldScale();
  NiTransform local = world;
  if (NiNode* parent = object->GetParent()) {
    NiTransform inverse;
    parent->GetWorldTransform().Invert(inverse);
    local = inverse * world;
  }
  local.m_fScale = std::fabs(local.m_fScale);
  object->SetLocalTransform(local);
}

}  // namespace

// --- Base ------------------------------------------------------------------------

NiNavigationController::NiNavigationController(const char* name) : m_kName(name ? name : "") {
  if (m_kName.size() > 255) m_kName.resize(255);
  m_kMouseLookSlot.Initialize(this, &NiNavigationController::HandleMouseDrag);
  using Step = void (NiNavigationController::*)(uint8_t);
  // The callback receives one byte and no binding number, so the number sits in the template
  // argument: slot 5 calls BindingStep<5>. The table must stay in binding order.
  static constexpr Step kSteps[kBindingCount] = {
      &NiNavigationController::BindingStep<0>,  &NiNavigationController::BindingStep<1>,
      &NiNavigationController::BindingStep<2>,  &NiNavigationController::BindingStep<3>,
      &NiNavigationController::BindingStep<4>,  &NiNavigationController::BindingStep<5>,
      &NiNavigationController::BindingStep<6>,  &NiNavigationController::BindingStep<7>,
      &NiNavigationController::BindingStep<8>,  &NiNavigationController::BindingStep<9>,
      &NiNavigationController::BindingStep<10>, &NiNavigationController::BindingStep<11>};
  // Bindings come in pairs: 2k and 2k + 1 serve axis k, the even one for the negative direction
  // and the odd one for the positive. Bindings 6 and 7, for example, belong to axis 3.
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    m_akBindingSlots[i].Initialize(this, kSteps[i]);
    Binding& b = m_akBindings[i];
    b.m_iDeviceMask = kDefaults[i][0];
    b.m_iKey = kDefaults[i][1];
    b.m_iMouseAxis = kDefaults[i][2];
    b.m_iGamepadButton = kDefaults[i][3];
    b.m_iStickAxis = kDefaults[i][4];
  }
}

NiNavigationController::~NiNavigationController() {
  // The hotkeys go with the controller; the slots then disconnect themselves.
  if (m_bActive) RegisterBindings(false);
}

// Zero without a manager, so steps then add no movement and the scale factor is pow(x, 0) = 1.
float NiNavigationController::FrameTime() {
  NiNavigationManager* manager = NiNavigationManager::Get();
  return manager ? manager->GetFrameTime() : 0.0f;
}

// Without a UI manager nothing changes. Otherwise the active flag follows the request even when a
// binding was refused; false then reports the incomplete registration.
bool NiNavigationController::SetActive(bool active, NiNavigationTransferState&) {
  if (!NiUIManager::Get()) return false;
  m_bActive = active;
  return RegisterBindings(active);
}

// Adds or removes the inputs of each enabled axis for the devices present. A refused hotkey does
// not undo earlier ones; it stops further adds of its kind and makes the result false. Removal
// names hotkeys by the current key and modifier, so bindings must not change between activation
// and deactivation.
bool NiNavigationController::RegisterBindings(bool active) {
  NiUIManager* ui = NiUIManager::Get();
  if (!ui) return false;
  bool ok = true, keyFailed = false, buttonFailed = false, padFailed = false;
  bool dragTried = false, dragResult = false;
  for (uint32_t k = 0; k < kAxisCount; ++k) {
    if (!IsAxisEnabled(k)) continue;
    const uint32_t order[2] = {2 * k + 1, 2 * k};
    // The odd binding decides for the whole axis whether the mouse or stick is read as an axis; if
    // so, the button bindings of the pair are not registered for that device.
    const Binding& P = m_akBindings[2 * k + 1];
    if (ui->HasKeyboard())
      for (uint32_t i : order) {
        const Binding& b = m_akBindings[i];
        if (!(b.m_iDeviceMask & KEYBOARD_KEY)) continue;
        if (!active) {
          ui->RemoveKeyboardHotkey(uint32_t(b.m_iKey), &m_akBindingSlots[i],
                                   uint32_t(b.m_iKeyModifier));
        } else if (!keyFailed &&
                   !ui->AddKeyboardHotkey(uint32_t(b.m_iKey), &m_akBindingSlots[i], kAllTransitions,
                                          uint32_t(b.m_iKeyModifier))) {
          keyFailed = true;
          ok = false;
        }
      }
    if (ui->HasMouse()) {
      if (P.m_iDeviceMask & MOUSE_AXIS) {
        // One drag slot serves all mouse axes, so it is connected or removed once per call, and
        // later axes reuse the first result.
        if (!dragTried) {
          dragTried = true;
          if (active) {
            dragResult = ui->AddMouseDragSlot(&m_kMouseLookSlot);
            ok = ok && dragResult;
          } else {
            ui->RemoveMouseDragSlot(&m_kMouseLookSlot);
          }
        }
        if (P.m_iMouseAxis == 2) m_bWheelRegistered = active && dragResult;
      } else {
        for (uint32_t i : order) {
          const Binding& b = m_akBindings[i];
          if (!(b.m_iDeviceMask & MOUSE_BUTTON)) continue;
          if (!active) {
            ui->RemoveMouseHotkey(uint32_t(b.m_iMouseButton), &m_akBindingSlots[i],
                                  uint32_t(b.m_iMouseModifier));
          } else if (!buttonFailed &&
                     !ui->AddMouseHotkey(uint32_t(b.m_iMouseButton), &m_akBindingSlots[i],
                                         kAllTransitions, uint32_t(b.m_iMouseModifier))) {
            buttonFailed = true;
            ok = false;
          }
        }
      }
    }
    if (ui->HasGamepad()) {
      if (P.m_iDeviceMask & GAMEPAD_STICK) {
        // A negative axis becomes a huge unsigned number here, so the test against 8 keeps it,
        // like any axis too large, out of the flag array.
        const uint32_t stick = uint32_t(P.m_iStickAxis);
        if (active) {
          const bool added = ui->AddGamepadStick(stick, &m_akBindingSlots[2 * k + 1]);
          if (stick < 8) m_abStickRegistered[stick] = added;
          ok = ok && added;
        } else {
          ui->RemoveGamepadStick(stick, &m_akBindingSlots[2 * k + 1]);
          if (stick < 8) m_abStickRegistered[stick] = false;
        }
      } else {
        for (uint32_t i : order) {
          const Binding& b = m_akBindings[i];
          if (!(b.m_iDeviceMask & GAMEPAD_BUTTON)) continue;
          if (!active) {
            ui->RemoveGamepadHotkey(uint32_t(b.m_iGamepadButton), &m_akBindingSlots[i],
                                    uint32_t(b.m_iGamepadModifier));
          } else if (!padFailed &&
                     !ui->AddGamepadHotkey(uint32_t(b.m_iGamepadButton), &m_akBindingSlots[i],
                                           kAllTransitions, uint32_t(b.m_iGamepadModifier))) {
            padFailed = true;
            ok = false;
          }
        }
      }
    }
  }
  return ok;
}

// Keeps the drag state that Poll checks before reading mouse axes. If both flags arrive in one
// call, the release wins.
void NiNavigationController::HandleMouseDrag(uint8_t flags) {
  if (flags & NiUIInputFlag::kPressed) m_bMouseLook = true;
  if (flags & NiUIInputFlag::kReleased) m_bMouseLook = false;
}

// Hands the polled axes to the controller's own handlers and ends with Update, which runs even
// without axis input so that amounts gathered by Step are applied too.
void NiNavigationController::Poll() {
  NiUIManager* ui = NiUIManager::Get();
  if (!m_bActive || !ui) return;
  NiInputSystem* input = ui->GetInputSystem();
  const float t = FrameTime();
  for (uint32_t k = 0; k < kAxisCount; ++k) {
    if (!IsAxisEnabled(k)) continue;
    const Binding& P = m_akBindings[2 * k + 1];
    NiInputMouse* mouse = ui->HasMouse() && input ? input->GetMouse() : nullptr;
    if (mouse && (P.m_iDeviceMask & MOUSE_AXIS)) {
      const int32_t axis = P.m_iMouseAxis;
      // Axis 2 is read whenever its registration succeeded; the other mouse axes count only while
      // a drag is under way.
      const bool read =
          (axis == 2 && m_bWheelRegistered) || (m_bMouseLook && axis >= 0 && axis <= 2);
      const int32_t m = read ? mouse->GetPositionDelta(uint32_t(axis)) : 0;
      // The frame time is a divisor below, so a frame of zero length is skipped.
      if (m != 0 && t > 0.0f) {
        // The delta becomes a speed, which the handlers multiply by the frame time again. With
        // sensitivity 1, 10 counts in 0.02 s give 500, and the linear part times 0.02 is 10 again,
        // whatever the frame rate. The power term favours fast movement when the exponent is above
        // 1.
        const float v = m_fMouseSensitivity * float(m) / t;
        const float a = std::fabs(v);
        // The power is taken of the magnitude and the sign put back afterwards, since pow of a
        // negative base with a fractional exponent is NaN.
        HandleMouseAxis(k, Sign(v) * (a + std::pow(a, m_fMouseExponent)) * m_fMouseMultiplier);
      }
    }
    const uint32_t stick = uint32_t(P.m_iStickAxis);
    if (ui->HasGamepad() && input && (P.m_iDeviceMask & GAMEPAD_STICK) && stick < 8 &&
        m_abStickRegistered[stick]) {
      // Each pad found contributes in turn; turns and moves add up, while a scale from a later pad
      // replaces an earlier one.
      for (uint32_t p = 0; p < NiInputSystem::kMaxGamePads; ++p) {
        NiInputGamePad* pad = input->GetGamePad(p);
        if (!pad) continue;
        const NiInputAxis* first = pad->GetAxis(0);
        const float lo = first ? float(first->m_iOutMin) : 0.0f;
        const float hi = first ? float(first->m_iOutMax) : 0.0f;
        if (hi == lo) continue;  // no range to place the stick in
        // Maps the range of the pad's axis 0 to -1..1. With -100..100 a reading of 50 gives (150 /
        // 200 - 0.5) * 2 = 0.5, and an exponent of 2 makes that 0.25 before the multiplier.
        const float u = ((float(pad->GetAxisValue(stick)) - lo) / (hi - lo) - 0.5f) * 2.0f;
        const float value = Sign(u) * std::pow(std::fabs(u), m_fStickExponent) * m_fStickMultiplier;
        // Values this close to the centre are ignored, so rounding does not make the view creep.
        if (std::fabs(value) > 0.0001f) HandleStickAxis(k, value);
      }
    }
  }
  Update();
}

// --- Fly -------------------------------------------------------------------------

NiFlyNavigationController::NiFlyNavigationController(NiAVObject* orientation,
                                                     NiAVObject* controlled, const char* name,
                                                     float distance, const NiPoint3& up,
                                                     bool invertPitch, bool invertYaw)
    : NiNavigationController(name),
      m_fDistance(distance > 0.0f ? distance : 0.25f),
      m_kUp(up),
      m_spOrientation(orientation),
      m_spControlled(controlled),
      m_fPitchSign(invertPitch ? -1.0f : 1.0f),
      m_fYawSign(invertYaw ? -1.0f : 1.0f) {}

NiFlyNavigationController::~NiFlyNavigationController() {
  // Done here because the fly part is already gone when the base destructor runs; clearing the
  // flag then stops the base from unregistering a second time.
  if (m_bActive) RegisterBindings(false);
  m_bActive = false;
}

const char* NiFlyNavigationController::GetAxisName(uint32_t axis) const {
  static constexpr const char* kNames[kAxisCount] = {"Change Motion Scale", "Rotate Horizontally",
                                                     "Rotate Vertically",   "Fly Horizontally",
                                                     "Fly Vertically",      "Fly Forward"};
  return axis < kAxisCount ? kNames[axis] : "";
}

void NiFlyNavigationController::SetUpAxis(const NiPoint3& up) { m_kUp = Normalized(up); }

// The look-at point lies m_fDistance ahead of the object along its forward column, so it has to be
// computed again when the object or the distance is replaced.
void NiFlyNavigationController::AimAtControlledObject() {
  if (!m_spControlled) return;
  m_kLookAt = m_spControlled->GetWorldTranslate() +
              m_spControlled->GetWorldRotate().GetColumn(0) * m_fDistance;
}

// Losing the object switches an active controller off; a new one only re-aims it at the same
// distance. The state is a throwaway, so nothing is handed to another controller.
void NiFlyNavigationController::SetControlledObject(NiAVObject* object) {
  m_spControlled = object;
  NiNavigationTransferState state;
  state.m_ucKeepOwnDistance = 1;
  if (!object && m_bActive) SetActive(false, state);
  if (object && m_bActive) AimAtControlledObject();
}

void NiFlyNavigationController::SetOrientationObject(NiAVObject* object) {
  m_spOrientation = object;
  NiNavigationTransferState state;
  state.m_ucKeepOwnDistance = 1;
  if (!object && m_bActive) SetActive(false, state);
}

// The state is filled on deactivation and read on activation, unless it says to keep the own
// distance. The distance is taken over before aiming, because the look-at point is computed from
// it. A failed registration does not stop the transfer.
bool NiFlyNavigationController::SetActive(bool active, NiNavigationTransferState& state) {
  const bool ok = NiNavigationController::SetActive(active, state);
  if (active) {
    if (!state.m_ucKeepOwnDistance) m_fDistance = state.m_fDistance;
    AimAtControlledObject();
  } else {
    state.m_fDistance = m_fDistance;
    state.m_pkObject = m_spOrientation;
  }
  return ok;
}

// Odd bindings push their axis in the positive direction, even ones in the negative. The step
// grows with the distance, so travel suits the scale of the view: distance 10 over 0.1 s gives
// 1.5.
void NiFlyNavigationController::Step(uint32_t binding) {
  if (!StepAllowed(binding)) return;
  const float t = FrameTime(), step = 1.5f * m_fDistance * t;
  const float sign = (binding & 1) ? 1.0f : -1.0f;
  NiNavigationAmounts& a = m_kAmounts;
  switch (binding / 2) {
    case 0:
      // Exponential in time, so the frame rate does not matter: ten steps of 0.1 s shrink the
      // distance to 0.7, just as one step of a second does. The factor is assigned, not added, so
      // the last input before Update decides.
      a.m_fScale = (binding & 1) ? 1.0f / std::pow(0.7f, t) : std::pow(0.7f, t);
      break;
    case 1:
      a.m_fTurnHorizontal += sign * step;
      break;
    case 2:
      a.m_fTurnVertical += sign * step;
      break;
    case 3:
      a.m_fMoveHorizontal += sign * step;
      break;
    case 4:
      a.m_fMoveVertical += sign * step;
      break;
    default:
      a.m_fMoveForward += sign * step;
      break;
  }
}

// v is a speed, so each amount is v times the frame time. Moves also grow with the distance, turns
// do not.
void NiFlyNavigationController::HandleMouseAxis(uint32_t axis, float v) {
  if (!m_bActive || !IsAxisEnabled(axis)) return;
  const float t = FrameTime(), d = m_fDistance;
  NiNavigationAmounts& a = m_kAmounts;
  switch (axis) {
    case 0:
      // Both branches follow one curve: v * t of 1 gives 0.7, and -1 gives 1 / 0.7, about 1.43.
      if (v > 0.0f) a.m_fScale = std::pow(0.7f, v * t);
      if (v < 0.0f) a.m_fScale = 1.0f / std::pow(0.7f, -v * t);
      break;
    case 1:
      a.m_fTurnHorizontal += 2.0f * v * t;
      break;
    case 2:
      a.m_fTurnVertical += 2.0f * v * t;
      break;
    case 3:
      a.m_fMoveHorizontal += 1.5f * d * v * t;
      break;
    // Mouse movement does not fly vertically; hotkeys and sticks do.
    case 4:
      break;
    default:
      a.m_fMoveForward += 1.5f * d * v * t;
      break;
  }
}

// Differs from the mouse on two axes: axis 4 moves vertically, and axis 5 is negated, so a
// positive value moves backward.
void NiFlyNavigationController::HandleStickAxis(uint32_t axis, float v) {
  if (!m_bActive || !IsAxisEnabled(axis)) return;
  const float t = FrameTime(), d = m_fDistance;
  NiNavigationAmounts& a = m_kAmounts;
  switch (axis) {
    case 0:
      if (v > 0.0f) a.m_fScale = std::pow(0.7f, v * t);
      if (v < 0.0f) a.m_fScale = 1.0f / std::pow(0.7f, -v * t);
      break;
    case 1:
      a.m_fTurnHorizontal += 2.0f * v * t;
      break;
    case 2:
      a.m_fTurnVertical += 2.0f * v * t;
      break;
    case 3:
      a.m_fMoveHorizontal += 1.5f * d * v * t;
      break;
    case 4:
      a.m_fMoveVertical += 1.5f * d * v * t;
      break;
    default:
      a.m_fMoveForward -= 1.5f * d * v * t;
      break;
  }
}

// Directions are read from the orientation object and the position from the controlled one; only
// the controlled one is placed. Both must be set.
void NiFlyNavigationController::Update() {
  if (!m_spOrientation || !m_spControlled) return;
  const NiMatrix3& R = m_spOrientation->GetWorldRotate();
  const NiPoint3 c0 = R.GetColumn(0), c1 = R.GetColumn(1), c2 = R.GetColumn(2);
  NiPoint3 T = m_spControlled->GetWorldTranslate();
  float d = m_fDistance * m_kAmounts.m_fScale;
  // The floor keeps the distance above zero, from where no scale factor could bring it back.
  if (d < 0.00001f) d = 0.00001f;
  m_fDistance = d;
  // The look-at point is put back at distance d along its old direction. When it coincides with
  // the object there is no direction, and forward is used.
  NiPoint3 toward = m_kLookAt - T;
  toward = IsZero(toward) ? c0 : Normalized(toward);
  m_kLookAt = T + toward * d;
  const NiPoint3 move = c0 * m_kAmounts.m_fMoveForward + c2 * m_kAmounts.m_fMoveHorizontal +
                        c1 * m_kAmounts.m_fMoveVertical;
  // Object and look-at point shift together, so a move keeps the distance and direction between
  // them.
  T = T + move;
  m_kLookAt = m_kLookAt + move;
  NiMatrix3 pitch, yaw;
  pitch.MakeRotation(m_fPitchSign * m_kAmounts.m_fTurnVertical, c2);
  // Yaw about the fixed up axis keeps the horizon level; without one it turns about the view's own
  // up column.
  yaw.MakeRotation(m_fYawSign * m_kAmounts.m_fTurnHorizontal, IsZero(m_kUp) ? c1 : m_kUp);
  PlaceInWorld(m_spControlled, Turn(R, yaw, pitch, m_kUp), T);
  // Without the reset the same input would be applied again in the next frame.
  m_kAmounts.Reset();
}

// --- Orbit -----------------------------------------------------------------------

NiOrbitNavigationController::NiOrbitNavigationController(NiAVObject* controlled, const char* name,
                                                         float radius, const NiPoint3& up)
    : NiNavigationController(name),
      m_fRadius(radius > 0.0f ? radius : 0.25f),
      m_kUp(Normalized(up)),
      m_spControlled(controlled) {}

NiOrbitNavigationController::~NiOrbitNavigationController() {
  if (m_bActive) RegisterBindings(false);
  m_bActive = false;
}

const char* NiOrbitNavigationController::GetAxisName(uint32_t axis) const {
  static constexpr const char* kNames[kAxisCount] = {"Orbit Radius",     "Orbit Horizontally",
                                                     "Orbit Vertically", "Pan Horizontally",
                                                     "Pan Vertically",   "Fly Forward"};
  return axis < kAxisCount ? kNames[axis] : "";
}

void NiOrbitNavigationController::SetUpAxis(const NiPoint3& up) { m_kUp = Normalized(up); }

// The centre lies one radius ahead of the object, so activation alone does not move it: Update
// places the object at centre minus forward times radius, which is where it already was.
void NiOrbitNavigationController::CentreOnControlledObject() {
  if (!m_spControlled) return;
  m_kCentre = m_spControlled->GetWorldTranslate() +
              m_spControlled->GetWorldRotate().GetColumn(0) * m_fRadius;
}

// An active controller orbits a new point in front of the new object, with the radius kept;
// without an object it switches off.
void NiOrbitNavigationController::SetControlledObject(NiAVObject* object) {
  m_spControlled = object;
  NiNavigationTransferState state;
  state.m_ucKeepOwnDistance = 1;
  if (!object && m_bActive) SetActive(false, state);
  if (object && m_bActive) CentreOnControlledObject();
}

// Returns false without an object, yet still registers the bindings and transfers the distance.
// The radius must be taken over before centring, because the centre is computed from it.
bool NiOrbitNavigationController::SetActive(bool active, NiNavigationTransferState& state) {
  bool ok = NiNavigationController::SetActive(active, state);
  if (!m_spControlled) ok = false;
  if (active) {
    if (!state.m_ucKeepOwnDistance) m_fRadius = state.m_fDistance;
    CentreOnControlledObject();
  } else {
    state.m_fDistance = m_fRadius;
    state.m_pkObject = m_spControlled;
  }
  return ok;
}

void NiOrbitNavigationController::Step(uint32_t binding) {
  if (!StepAllowed(binding)) return;
  const float t = FrameTime(), r = m_fRadius;
  const float sign = (binding & 1) ? 1.0f : -1.0f;
  NiNavigationAmounts& a = m_kAmounts;
  switch (binding / 2) {
    case 0:
      // Over one second binding 0 brings the radius to 0.6 of its value and binding 1 to 1 / 0.6,
      // about 1.67 times.
      a.m_fScale = (binding & 1) ? 1.0f / std::pow(0.6f, t) : std::pow(0.6f, t);
      break;
    case 1:
      // Hotkey turns scale with the radius, unlike those from the mouse and stick.
      a.m_fTurnHorizontal += sign * 2.0f * r * t;
      break;
    case 2:
      a.m_fTurnVertical += sign * 2.0f * r * t;
      break;
    case 3:
      a.m_fMoveHorizontal += sign * 1.5f * r * t;
      break;
    case 4:
      a.m_fMoveVertical += sign * 1.5f * r * t;
      break;
    default:
      a.m_fMoveForward += sign * 1.5f * r * t;
      break;
  }
}

void NiOrbitNavigationController::HandleMouseAxis(uint32_t axis, float v) {
  if (!m_bActive || !IsAxisEnabled(axis)) return;
  const float t = FrameTime(), r = m_fRadius;
  NiNavigationAmounts& a = m_kAmounts;
  switch (axis) {
    case 0:
      if (v > 0.0f) a.m_fScale = std::pow(0.6f, v * t);
      if (v < 0.0f) a.m_fScale = 1.0f / std::pow(0.6f, -v * t);
      break;
    case 1:
      // Update negates the horizontal turn when it builds the yaw, so subtracting here makes a
      // positive mouse value yield a positive yaw angle, opposite to the positive hotkey and
      // stick.
      a.m_fTurnHorizontal -= 2.0f * v * t;
      break;
    case 2:
      a.m_fTurnVertical += 2.0f * v * t;
      break;
    case 3:
      a.m_fMoveHorizontal += 1.5f * r * v * t;
      break;
    case 4:
      a.m_fMoveVertical += 1.5f * r * v * t;
      break;
    default:
      a.m_fMoveForward += 1.5f * r * v * t;
      break;
  }
}

// Each axis but 3 runs opposite to the mouse; a positive value on axis 0, for example, widens the
// radius instead of shrinking it.
void NiOrbitNavigationController::HandleStickAxis(uint32_t axis, float v) {
  if (!m_bActive || !IsAxisEnabled(axis)) return;
  const float t = FrameTime(), r = m_fRadius;
  NiNavigationAmounts& a = m_kAmounts;
  switch (axis) {
    case 0:
      if (v > 0.0f) a.m_fScale = 1.0f / std::pow(0.6f, v * t);
      if (v < 0.0f) a.m_fScale = std::pow(0.6f, -v * t);
      break;
    case 1:
      a.m_fTurnHorizontal += 2.0f * v * t;
      break;
    case 2:
      a.m_fTurnVertical -= 2.0f * v * t;
      break;
    case 3:
      a.m_fMoveHorizontal += 1.5f * r * v * t;
      break;
    case 4:
      a.m_fMoveVertical -= 1.5f * r * v * t;
      break;
    default:
      a.m_fMoveForward -= 1.5f * r * v * t;
      break;
  }
}

void NiOrbitNavigationController::Update() {
  if (!m_spControlled) return;
  const NiMatrix3& R = m_spControlled->GetWorldRotate();
  const NiPoint3 c0 = R.GetColumn(0), c1 = R.GetColumn(1), c2 = R.GetColumn(2);
  float r = m_fRadius * m_kAmounts.m_fScale;
  if (r < 0.00001f) r = 0.00001f;
  m_fRadius = r;
  // Panning shifts the centre along the view's columns as they were before this frame's turn; the
  // object follows when it is placed below.
  m_kCentre = m_kCentre + c2 * m_kAmounts.m_fMoveHorizontal + c1 * m_kAmounts.m_fMoveVertical +
              c0 * m_kAmounts.m_fMoveForward;
  NiMatrix3 pitch, yaw;
  pitch.MakeRotation(m_kAmounts.m_fTurnVertical, c2);
  yaw.MakeRotation(-m_kAmounts.m_fTurnHorizontal, IsZero(m_kUp) ? c1 : m_kUp);
  const NiMatrix3 turned = Turn(R, yaw, pitch, m_kUp);
  // The position comes from the turned forward column, so the object keeps facing the centre:
  // centre (0, 0, 0), forward (1, 0, 0) and radius 5 put it at (-5, 0, 0).
  PlaceInWorld(m_spControlled, turned, m_kCentre - turned.GetColumn(0) * r);
  m_kAmounts.Reset();
}

// --- Manager ---------------------------------------------------------------------

bool NiNavigationManager::Create() {
  if (!NiUIManager::Get()) return false;
  if (!ms_pkManager) {
    ms_pkManager = new NiNavigationManager;
    ms_pkManager->IncRefCount();
  }
  return true;
}

// If this was the last reference, the manager goes here and lets go of its controllers, so the UI
// manager must still exist for their hotkeys to be removed.
void NiNavigationManager::Shutdown() {
  NiNavigationManager* manager = ms_pkManager;
  if (!manager) return;
  manager->DecRefCount();
  ms_pkManager = nullptr;
}

// Starting the clock now keeps the first frame time from covering the whole run so far.
NiNavigationManager::NiNavigationManager() : m_fLastUpdate(NiGetElapsedSeconds()) {}

NiNavigationManager::~NiNavigationManager() { m_kControllers.clear(); }

// Returns the index, or -1 for null or a controller already listed. The first one added becomes
// active at once with its own distance; later ones are switched off and wait for NextController.
int32_t NiNavigationManager::AddController(NiNavigationController* controller) {
  if (!controller) return -1;
  for (const NiNavigationControllerPtr& c : m_kControllers)
    if (c == controller) return -1;
  NiNavigationTransferState state;
  if (!m_kControllers.empty()) {
    controller->SetActive(false, state);
  } else {
    m_iCurrent = 0;
    state.m_ucKeepOwnDistance = 1;
    controller->SetActive(true, state);
    // The list is still empty at this point, so GetCurrentController returns null to receivers of
    // the signal; they must use the controller passed to them.
    m_kChanged.Emit(controller);
  }
  m_kControllers.push_back(controller);
  return int32_t(m_kControllers.size()) - 1;
}

// The old controller is switched off first: that releases its hotkeys, which the next one may
// share, and puts its distance into the state for the next to take over.
void NiNavigationManager::NextController() {
  if (m_kControllers.empty()) return;
  NiNavigationTransferState state;
  if (NiNavigationController* current = GetCurrentController()) current->SetActive(false, state);
  // Wraps round: with three controllers, index 2 goes to 3 % 3 = 0. A single controller is
  // switched off and on again, and the change is still signalled.
  m_iCurrent = m_iCurrent < 0 ? 0 : (m_iCurrent + 1) % int32_t(m_kControllers.size());
  NiNavigationController* next = m_kControllers[size_t(m_iCurrent)];
  next->SetActive(true, state);
  m_kChanged.Emit(next);
}

NiNavigationController* NiNavigationManager::GetCurrentController() const {
  return m_iCurrent >= 0 && size_t(m_iCurrent) < m_kControllers.size()
             ? m_kControllers[size_t(m_iCurrent)].Get()
             : nullptr;
}

// The frame time is stored before polling because the handlers read it through FrameTime; a step
// taken between two updates sees the previous value.
void NiNavigationManager::Update() {
  const float now = NiGetElapsedSeconds();
  m_fFrameTime = now - m_fLastUpdate;
  m_fLastUpdate = now;
  if (NiNavigationController* current = GetCurrentController()) current->Poll();
}
