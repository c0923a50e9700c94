/*
 * Keeps the current and previous state of keyboards, mice and gamepads and turns it into action
 * reports. UpdateActionMap first calls Update, which polls the platform and moves old state into
 * the previous fields, then walks the device's actions, filters them by device and modifiers, and
 * hands the matching ones to NiInputSystem::ReportAction. Presses and releases are found by
 * comparing current with previous state. Each control therefore has to be shifted exactly once per
 * successful poll: a missed shift repeats an edge, a second one erases it.
 */
#include "engine/app/input/ni_input_device.h"

#include <new>

#include "engine/app/input/ni_input_system.h"
#include "platform/input.h"

using namespace NiInputFlag;

// ---------------------------------------------------------------- devices

NiInputDevice::NiInputDevice(NiInputDeviceDesc* desc) : m_spDesc(desc) {
  // The flag is raised for the device's lifetime and lowered in the destructor. A null descriptor
  // is accepted; GetDeviceID then answers -1.
  if (m_spDesc) m_spDesc->m_bInUse = true;
}

NiInputDevice::~NiInputDevice() {
  delete m_pkActions;
  m_pkActions = nullptr;
  if (m_spDesc) m_spDesc->m_bInUse = false;
  m_spDesc = nullptr;
}

// Creates the list on first use and returns 0 on success. The action must not be null, because the
// update loops dereference every entry without a test.
uint32_t NiInputDevice::AddAction(NiInputAction* action) {
  if (!m_pkActions) {
    m_pkActions = new (std::nothrow) std::vector<NiPointer<NiInputAction>>;
    if (!m_pkActions) {
      m_uiLastError = NiInputErr::kActionList;
      return m_uiLastError;
    }
  }
  m_pkActions->push_back(action);
  return 0;
}

uint32_t NiInputDevice::RemoveAllActions() {
  // A device that was never given an action has no list, which counts as an error; an existing but
  // empty list does not.
  if (!m_pkActions) {
    m_uiLastError = NiInputErr::kMissing;
    return m_uiLastError;
  }
  m_pkActions->clear();
  return 0;
}

NiInputAction* NiInputDevice::GetAction(uint32_t i) const {
  return m_pkActions && i < m_pkActions->size() ? (*m_pkActions)[i].Get() : nullptr;
}

int32_t NiInputDevice::GetDeviceID() const {
  if (!m_spDesc) return -1;
  // Slot in the upper half, port in the lower: slot 1, port 2 gives 0x10002.
  return int32_t((m_spDesc->m_uiSlot << 16) | (m_spDesc->m_uiPort & 0xFFFF));
}

bool NiInputDevice::PassesFilter(const NiInputAction& action, uint32_t actionModifiers) const {
  if ((action.m_uiFlags & kDevice) && GetDeviceID() != action.m_iDeviceID) return false;
  if (action.m_uiFlags & kModifiers) {
    // Pressing a mouse or pad button sets its own bit in m_uiModifiers, so the state is accepted
    // with or without that bit. Pad button 4 with required modifiers 0x1 passes at 0x11, while it
    // is held, and at 0x1, after its release. Any further modifier held makes the match fail. The
    // remainder keeps the shift below 32, since key codes run up to 144.
    const uint32_t own = 1u << (action.m_uiMappedIndex % 32);
    if (m_uiModifiers != actionModifiers && m_uiModifiers != (actionModifiers | own)) return false;
  }
  return true;
}

namespace {
// Keyboard and mouse: an action already on the device for the same control
// under the same modifier rule.
bool SameControlMapped(const NiInputDevice& device, uint32_t index, uint32_t semantic,
                       bool modifierFlag, uint32_t modifiers,
                       uint32_t NiInputAction::*actionModifiers) {
  for (uint32_t i = 0; i < device.GetActionCount(); ++i) {
    const NiInputAction* a = device.GetAction(i);
    // The low 12 bits are masked off, so this compares the kind of control; the mapped index then
    // identifies the control itself.
    if ((a->m_uiSemantic & ~0xFFFu) != (semantic & ~0xFFFu) || a->m_uiMappedIndex != index)
      continue;
    // Actions with and without the modifier flag do not block each other, so one control can carry
    // a plain action and several with different modifiers. The member pointer selects the keyboard
    // or the mouse modifier field.
    if (modifierFlag ? (a->m_uiFlags & kModifiers) && a->*actionModifiers == modifiers
                     : !(a->m_uiFlags & kModifiers))
      return true;
  }
  return false;
}

// Both ends belong to the range.
bool InRange(const NiInputAction& a, int32_t v) { return a.m_iRangeMin <= v && v <= a.m_iRangeMax; }
}  // namespace

bool ButtonRecordWentDown(const NiInputButton& button, uint32_t* maskAtChange) {
  // The mask is written whatever the result, so callers must look at the return value first.
  if (maskAtChange) *maskAtChange = button.m_uiMaskAtChange;
  return button.m_bPressed && !button.m_bPrevPressed;
}

bool ButtonRecordWentUp(const NiInputButton& button, uint32_t* maskAtChange) {
  // A release zeroes the current mask, so the one recorded at the press has to come from the
  // previous state.
  if (maskAtChange) *maskAtChange = button.m_uiPrevMaskAtChange;
  return !button.m_bPressed && button.m_bPrevPressed;
}

// ---------------------------------------------------------------- keyboard

void NiInputKeyboard::KeyPressed(uint32_t key) {
  // The key bits fill eight 32-bit words, so 256 is the first index past them.
  if (key >= 256) return;
  // A repeated press of a held key stops here; otherwise Caps Lock would toggle again while held
  // down.
  if (key != 0 && Bit(m_auiKeys, key)) return;
  // The upper bits of the key pick the word, the lower five the bit: key 58 is bit 26 of word 1.
  m_auiKeys[key >> 5] |= 1u << (key & 31);
  m_uiModifiers |= NiInputModifierOfKey(key);
  // This is the toggled state and flips on presses only. Whether the key is held is tracked
  // separately, by its bit in m_uiModifiers.
  if (key == NiInputKey::kCapsLock) m_ucCapsLock ^= 1;
}

void NiInputKeyboard::KeyReleased(uint32_t key) {
  if (key == 0 || key >= 256 || !Bit(m_auiKeys, key)) return;
  m_auiKeys[key >> 5] &= ~(1u << (key & 31));
  m_uiModifiers &= ~NiInputModifierOfKey(key);
}

void NiInputKeyboard::StorePreviousState() {
  for (int i = 0; i < 8; ++i) m_auiPrevKeys[i] = m_auiKeys[i];
}

bool NiInputKeyboard::IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag,
                                     uint32_t modifiers, uint32_t, uint32_t, uint32_t) {
  return SameControlMapped(*this, index, semantic, modifierFlag, modifiers,
                           &NiInputAction::m_uiKeyboardModifiers);
}

uint32_t NiInputKeyboard::UpdateActionMap(NiInputSystem* system) {
  const uint32_t result = Update();
  // When the read failed the key state may be stale, so no action is reported and the error is
  // passed on.
  if (result != 0 || GetActionCount() == 0) return result;
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction& a = *GetAction(i);
    if (!PassesFilter(a, a.m_uiKeyboardModifiers)) continue;
    const uint32_t key = a.m_uiMappedIndex;
    const bool down = KeyIsDown(key);
    int32_t v = down ? 255 : 0;
    if (a.m_uiFlags & kBoolean) v = down ? 1 : 0;
    // Without kContinuous an action is reported only in updates where its key changed. Both edges
    // count, so a release arrives as value 0.
    if (!(a.m_uiFlags & kContinuous) && !KeyWentDown(key) && !KeyWentUp(key)) continue;
    system->ReportAction(this, a.m_uiActionID, 0, v, a.m_pvContext);
  }
  return 0;
}

// ---------------------------------------------------------------- mouse

void NiInputMouse::StorePreviousState() {
  for (NiInputAxis& axis : m_akAxes) {
    axis.m_iPrevRaw = axis.m_iRaw;
    axis.m_iPrevValue = axis.m_iValue;
  }
  for (NiInputButton& button : m_akButtons) button.StorePrevious();
}

bool NiInputMouse::IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag,
                                  uint32_t modifiers, uint32_t, uint32_t, uint32_t) {
  return SameControlMapped(*this, index, semantic, modifierFlag, modifiers,
                           &NiInputAction::m_uiMouseModifiers);
}

uint32_t NiInputMouse::UpdateActionMap(NiInputSystem* system) {
  const uint32_t result = Update();
  if (result != 0 || GetActionCount() == 0) return result;
  const uint32_t buttons = ProcessButtonActions(system);
  const uint32_t axes = ProcessAxisActions(system);
  return buttons == 0 && axes == 0 ? result : NiInputErr::kActionFailed;
}

uint32_t NiInputMouse::ProcessButtonActions(NiInputSystem* system) {
  using namespace NiInputSemantic;
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction& a = *GetAction(i);
    // Skips axis actions by their semantic, since a mapped index such as 0 is valid for a button
    // and an axis alike.
    if (a.m_uiSemantic >= kMouseAxisFirst && a.m_uiSemantic <= kMouseAxisLast) continue;
    // The index check must come before the array access below.
    if (!PassesFilter(a, a.m_uiMouseModifiers) || a.m_uiMappedIndex >= kButtonCount) continue;
    const NiInputButton& b = m_akButtons[a.m_uiMappedIndex];
    int32_t v = b.m_ucValue;
    if (!(a.m_uiFlags & kContinuous) && !ButtonRecordWentDown(b, nullptr) &&
        !ButtonRecordWentUp(b, nullptr))
      continue;
    if (a.m_uiFlags & kBoolean) v = b.m_bPressed ? 1 : 0;
    system->ReportAction(this, a.m_uiActionID, 0, v, a.m_pvContext);
  }
  return 0;
}

uint32_t NiInputMouse::ProcessAxisActions(NiInputSystem* system) {
  using namespace NiInputSemantic;
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction& a = *GetAction(i);
    if (a.m_uiSemantic >= kMouseButtonFirst && a.m_uiSemantic <= kMouseButtonLast) continue;
    if (a.m_uiMappedIndex >= kAxisCount) continue;
    const int32_t c = m_akAxes[a.m_uiMappedIndex].m_iValue;
    const int32_t p = m_akAxes[a.m_uiMappedIndex].m_iPrevValue;
    if (!PassesFilter(a, a.m_uiMouseModifiers)) continue;
    const bool continuous = a.m_uiFlags & kContinuous;
    // Values are movement per update, so an unchanged value means the same speed, not a mouse at
    // rest.
    if (!continuous && c == p) continue;
    int32_t d;
    if (a.m_uiFlags & kRange) {
      const bool in = InRange(a, c), was = InRange(a, p);
      // With a range, crossing its edge is the event. For 10 to 20, going from 5 to 15 reports, 15
      // to 18 does not, and 18 to 25 reports again.
      if (!continuous && in == was) continue;
      d = in;
    } else {
      d = c != 0;
    }
    // Without kBoolean the raw value is sent even when it lies outside the range, so the receiver
    // sees where the axis went.
    system->ReportAction(this, a.m_uiActionID, 0, (a.m_uiFlags & kBoolean) ? d : c, a.m_pvContext);
  }
  return 0;
}

// ---------------------------------------------------------------- gamepad

NiInputGamePad::NiInputGamePad(NiInputDeviceDesc* desc, int32_t axisMin, int32_t axisMax)
    : NiInputDevice(desc) {
  m_bGamePad = true;
  // Sets only the output side; the derived class fills in the raw limits that UpdateAxis divides
  // by.
  for (NiInputAxis& axis : m_akAxes) {
    axis.m_iOutMin = axisMin;
    axis.m_iOutMax = axisMax;
  }
}

void NiInputGamePad::StorePreviousState() {
  for (NiInputButton& button : m_akButtons) button.StorePrevious();
  for (NiInputAxis& axis : m_akAxes) {
    axis.m_iPrevRaw = axis.m_iRaw;
    axis.m_iPrevValue = axis.m_iValue;
  }
}

bool NiInputGamePad::ButtonIsDown(uint32_t button, uint32_t* maskAtChange) const {
  // An unknown button reads as up and leaves the caller's mask unwritten.
  if (button >= kButtonCount) return false;
  if (maskAtChange) *maskAtChange = m_akButtons[button].m_uiMaskAtChange;
  return m_akButtons[button].m_bPressed;
}

bool NiInputGamePad::ButtonWentDown(uint32_t button, uint32_t* maskAtChange) const {
  return button < kButtonCount && ButtonRecordWentDown(m_akButtons[button], maskAtChange);
}

bool NiInputGamePad::ButtonWentUp(uint32_t button, uint32_t* maskAtChange) const {
  return button < kButtonCount && ButtonRecordWentUp(m_akButtons[button], maskAtChange);
}

void NiInputGamePad::UpdateAxis(uint32_t axis, int32_t raw) {
  if (axis >= kAxisCount) return;
  NiInputAxis& x = m_akAxes[axis];
  // The previous values are taken here, so an axis may be updated at most once per poll; a second
  // call would lose the value of the last poll.
  x.m_iPrevRaw = x.m_iRaw;
  x.m_iPrevValue = x.m_iValue;
  x.m_iRaw = raw;
  double a = raw;
  // Mirrors the value about the centre: with raw limits 0 and 100, 30 becomes 70.
  if ((m_uiInvert >> axis) & 1) a = double(x.m_iRawMin) + x.m_iRawMax - a;
  // A dead band of a fifth of the travel around the centre, the rest spread
  // over each half of the output range.
  constexpr double z = 0.2;
  // The band runs from 0.4 to 0.6 of the travel. A position e of 0.8 gives f = 0.2 * 0.5 / 0.4 +
  // 0.5 = 0.75, and e of 0.2 gives 0.25. Pad values have already passed the dead zone of
  // NiScalePadAxis, so the two add up: a stick leaves rest at about 40 percent of its deflection
  // (0.25 + 0.2 * 0.75).
  const double d = z * 0.5 + 0.5;
  const double span = double(x.m_iRawMax) - x.m_iRawMin;
  // Equal raw limits place the axis at the centre instead of dividing by zero.
  const double e = span != 0.0 ? (a - x.m_iRawMin) / span : 0.5;
  double f;
  if (d < e) {
    f = (e - d) * 0.5 / (1.0 - d) + 0.5;
  } else {
    const double g = 0.5 - z * 0.5;
    f = e < g ? e / g * 0.5 : 0.5;
  }
  x.m_iValue = int32_t(x.m_iOutMin + (double(x.m_iOutMax) - x.m_iOutMin) * f);
}

void NiInputGamePad::ButtonPress(uint32_t button, uint8_t value) {
  if (button >= kButtonCount) return;
  NiInputButton& b = m_akButtons[button];
  const uint32_t bit = 1u << button;
  b.StorePrevious();
  b.m_ucValue = value;
  // Read before the button's own bit is added below, so a fresh press records just the buttons
  // that were already held.
  b.m_uiMaskAtChange = m_uiModifiers;
  // Values below 32 are kept in m_ucValue but count as not pressed.
  if (value >= 32) {
    b.m_bPressed = true;
    m_uiModifiers |= bit;
    // Set only on the change from up to down; a repeated press of a held button leaves it alone.
    if (!(m_uiDown & bit)) m_uiWentDown |= bit;
    m_uiDown |= bit;
  } else {
    b.m_bPressed = false;
    m_uiModifiers &= ~bit;
    m_uiDown &= ~bit;
  }
}

void NiInputGamePad::ButtonRelease(uint32_t button) {
  if (button >= kButtonCount) return;
  NiInputButton& b = m_akButtons[button];
  const uint32_t bit = 1u << button;
  b.StorePrevious();
  b.m_ucValue = 0;
  b.m_bPressed = false;
  b.m_uiMaskAtChange = 0;
  m_uiModifiers &= ~bit;
  m_uiDown &= ~bit;
  // Takes the released button out of the other masks too, leaving buttons still held. If 5 was
  // pressed while 4 was down, its mask is 0x10 and drops to 0 when 4 goes up.
  for (NiInputButton& other : m_akButtons) other.m_uiMaskAtChange &= ~bit;
}

bool NiInputGamePad::IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag,
                                    uint32_t modifiers, uint32_t, uint32_t, uint32_t) {
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction* a = GetAction(i);
    if ((a->m_uiSemantic & ~0xFFFu) != (semantic & ~0xFFFu) || a->m_uiMappedIndex != index)
      continue;
    // The first action found on the same control decides. Without the modifier flag any such
    // action counts as a match, whatever its own modifiers.
    return !(modifierFlag && a->m_uiGamePadModifiers != modifiers);
  }
  return false;
}

uint32_t NiInputGamePad::UpdateActionMap(NiInputSystem* system) {
  const uint32_t result = Update();
  if (result != 0 || GetActionCount() == 0) return result;
  const uint32_t buttons = ProcessButtonActions(system);
  const uint32_t axes = ProcessAxisActions(system);
  return buttons == 0 && axes == 0 ? result : NiInputErr::kActionFailed;
}

uint32_t NiInputGamePad::ProcessButtonActions(NiInputSystem* system) {
  using namespace NiInputSemantic;
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction& a = *GetAction(i);
    if (a.m_uiSemantic >= kPadAxisFirst && a.m_uiSemantic <= kPadAxisLast) continue;
    if (!PassesFilter(a, a.m_uiGamePadModifiers) || a.m_uiMappedIndex >= kButtonCount) continue;
    const NiInputButton& b = m_akButtons[a.m_uiMappedIndex];
    int32_t v = b.m_ucValue;
    const int32_t pv = b.m_ucPrevValue;
    const bool continuous = a.m_uiFlags & kContinuous;
    if (!continuous) {
      // kAnalogChange reports every change of the value, where the default reports only presses
      // and releases.
      if (a.m_uiFlags & kAnalogChange) {
        if (v == pv) continue;
      } else if (!ButtonRecordWentDown(b, nullptr) && !ButtonRecordWentUp(b, nullptr)) {
        continue;
      }
    }
    if (a.m_uiFlags & kRange) {
      const bool in = InRange(a, v), was = InRange(a, pv);
      // Outside the range the value is sent as 0. With range 100 to 200, a change from 150 to 255
      // crosses the edge and reports 0.
      if (!in) v = 0;
      if (!continuous && in == was) continue;
    }
    // Comes last, so kBoolean sends the pressed state and overrides the value set by the range
    // test.
    if (a.m_uiFlags & kBoolean) v = b.m_bPressed ? 1 : 0;
    system->ReportAction(this, a.m_uiActionID, 0, v, a.m_pvContext);
  }
  return 0;
}

uint32_t NiInputGamePad::ProcessAxisActions(NiInputSystem* system) {
  using namespace NiInputSemantic;
  for (uint32_t i = 0; i < GetActionCount(); ++i) {
    const NiInputAction& a = *GetAction(i);
    if (a.m_uiSemantic < kPadAxisFirst || a.m_uiSemantic > kPadAxisLast) continue;
    // The axis comes from the semantic, not from the mapped index; the check above keeps it
    // between 0 and 7.
    const uint32_t axis = a.m_uiSemantic - kPadAxisFirst;
    const int32_t v = m_akAxes[axis].m_iValue;
    const int32_t b = m_akAxes[axis].m_iPrevValue;
    if (!PassesFilter(a, a.m_uiGamePadModifiers)) continue;
    const bool continuous = a.m_uiFlags & kContinuous;
    if (!continuous && v == b) continue;
    int32_t d;
    if (a.m_uiFlags & kRange) {
      const bool in = InRange(a, v), was = InRange(a, b);
      if (!continuous && in == was) continue;
      d = in;
    } else {
      d = v != 0;
    }
    system->ReportAction(this, a.m_uiActionID, 0, (a.m_uiFlags & kBoolean) ? d : v, a.m_pvContext);
  }
  return 0;
}

// ---------------------------------------------------------------- platform devices

namespace {
uint32_t LostOrAccess(plat::input::ReadStatus status) {
  // Every status other than kLost, as long as it is a failure, becomes kAccess.
  return status == plat::input::ReadStatus::kLost ? NiInputErr::kLost : NiInputErr::kAccess;
}
}  // namespace

NiInputDI8Keyboard::NiInputDI8Keyboard(NiInputDeviceDesc* desc, uint32_t) : NiInputKeyboard(desc) {
  Acquire();
}

NiInputDI8Keyboard::~NiInputDI8Keyboard() { Unacquire(); }

uint32_t NiInputDI8Keyboard::Acquire() {
  if (!plat::input::Acquire(plat::input::Device::kKeyboard)) {
    m_uiLastError = NiInputErr::kLost;
    return m_uiLastError;
  }
  m_bAcquired = true;
  uint8_t raw[256];
  const plat::input::ReadStatus status = plat::input::ReadKeyboard(raw);
  if (status != plat::input::ReadStatus::kOk) {
    m_uiLastError = LostOrAccess(status);
    return m_uiLastError;
  }
  // The toggle counts from this acquire and starts off; a Caps Lock key newly found down switches
  // it on through KeyPressed.
  m_ucCapsLock = 0;
  m_uiModifiers = 0;
  for (uint32_t scan = 0; scan < 256; ++scan) {
    const uint32_t key = NiInputKeyOfScanCode(scan);
    // Stored for every scan code, even those without a key, so that Update compares against this
    // snapshot and sees just later changes.
    m_aucRaw[scan] = raw[scan];
    if (!key) continue;
    if (raw[scan] & 0x80)
      KeyPressed(key);
    else
      KeyReleased(key);
  }
  // Keys held through a new acquire keep their modifier bits.
  for (uint32_t key = 1; key < NiInputKey::kCount; ++key)
    if (KeyIsDown(key)) m_uiModifiers |= NiInputModifierOfKey(key);
  m_uiLastError = 0;
  return 0;
}

uint32_t NiInputDI8Keyboard::Unacquire() {
  m_bAcquired = false;
  return 0;
}

uint32_t NiInputDI8Keyboard::Update() {
  m_uiLastError = 0;
  // Done before the read, so that a failed read cannot leave an old edge standing for another
  // update.
  StorePreviousState();
  uint8_t raw[256];
  const plat::input::ReadStatus status = plat::input::ReadKeyboard(raw);
  if (status != plat::input::ReadStatus::kOk) {
    // Reacquires at once, but this update still fails. The error is set afterwards because a
    // successful Acquire clears m_uiLastError.
    if (status == plat::input::ReadStatus::kLost) Acquire();
    m_uiLastError = LostOrAccess(status);
    return m_uiLastError;
  }
  // Every change since the last read is one event, in scan-code order.
  for (uint32_t scan = 0; scan < 256; ++scan) {
    // Only the top bit means down; changes in the other bits are ignored.
    if ((raw[scan] & 0x80) == (m_aucRaw[scan] & 0x80)) continue;
    m_aucRaw[scan] = raw[scan];
    const uint32_t key = NiInputKeyOfScanCode(scan);
    if (!key) continue;
    if (raw[scan] & 0x80)
      KeyPressed(key);
    else
      KeyReleased(key);
  }
  return 0;
}

NiInputDI8Mouse::NiInputDI8Mouse(NiInputDeviceDesc* desc, uint32_t) : NiInputMouse(desc) {
  Acquire();
}

NiInputDI8Mouse::~NiInputDI8Mouse() { Unacquire(); }

uint32_t NiInputDI8Mouse::Acquire() {
  if (!plat::input::Acquire(plat::input::Device::kMouse)) {
    m_uiLastError = NiInputErr::kLost;
    return m_uiLastError;
  }
  m_bAcquired = true;
  m_uiLastError = 0;
  return 0;
}

uint32_t NiInputDI8Mouse::Unacquire() {
  m_bAcquired = false;
  return 0;
}

uint32_t NiInputDI8Mouse::Update() {
  m_uiChanged = 0;
  m_uiLastError = 0;
  // Runs before every read. If it fails, kLost stays in m_uiLastError even when the read succeeds,
  // and UpdateActionMap then reports no actions.
  Acquire();
  // Stays zero when the read fails, so a lost mouse shows no movement instead of repeating the
  // last one.
  int32_t moved[kAxisCount] = {};
  plat::input::MouseState state;
  const plat::input::ReadStatus status = plat::input::ReadMouse(&state);
  if (status != plat::input::ReadStatus::kOk) {
    m_uiLastError = LostOrAccess(status);
  } else {
    moved[0] = state.dx;
    moved[1] = state.dy;
    moved[2] = state.wheel;
    for (uint32_t i = 0; i < kButtonCount; ++i) {
      // Buttons beyond those the platform reports read as up.
      const uint8_t raw = i < uint32_t(plat::input::kMouseButtons) ? state.buttons[i] : 0;
      if ((raw & 0x80) == (m_aucRawButtons[i] & 0x80)) continue;
      m_aucRawButtons[i] = raw;
      NiInputButton& b = m_akButtons[i];
      const uint32_t bit = 1u << i;
      m_uiChanged |= bit;
      b.StorePrevious();
      if (raw & 0x80) {
        // Taken before the button's own bit is added, as in NiInputGamePad::ButtonPress.
        b.m_uiMaskAtChange = m_uiModifiers;
        b.m_ucValue = 255;
        b.m_bPressed = true;
        m_uiModifiers |= bit;
      } else {
        b.m_ucValue = 0;
        b.m_bPressed = false;
        b.m_uiMaskAtChange = 0;
        m_uiModifiers &= ~bit;
      }
    }
  }
  for (uint32_t a = 0; a < kAxisCount; ++a) {
    NiInputAxis& axis = m_akAxes[a];
    axis.m_iPrevRaw = axis.m_iRaw;
    axis.m_iPrevValue = axis.m_iValue;
    // Mouse axes are relative and unscaled: raw and value both hold this update's movement and
    // fall back to 0 when the mouse rests.
    axis.m_iRaw = axis.m_iValue = moved[a];
  }
  // Changed buttons were shifted above. The others are shifted here, so a button pressed in the
  // last update now has its previous state set to pressed and no longer counts as going down.
  for (uint32_t i = 0; i < kButtonCount; ++i)
    if (!((m_uiChanged >> i) & 1)) m_akButtons[i].StorePrevious();
  return m_uiLastError;
}

NiInputDI8GamePad::NiInputDI8GamePad(NiInputDeviceDesc* desc, int32_t axisMin, int32_t axisMax)
    : NiInputGamePad(desc, axisMin, axisMax), m_iAxisMin(axisMin), m_iAxisMax(axisMax) {
  // The last seen values start at rest, so the first Update raises events just for inputs that are
  // away from it.
  for (uint32_t i = 0; i < NiPadInput::kCount; ++i)
    m_aiLast[i] = i < 8 ? (axisMin + axisMax) / 2 : 0;
  m_aiLast[NiPadInput::kHat] = -1;
  if (Acquire() != 0) m_uiLastError = NiInputErr::kLost;
  // The readers already scale into axisMin..axisMax, so the raw limits equal the output limits and
  // UpdateAxis adds only inversion and its dead band.
  for (NiInputAxis& axis : m_akAxes) {
    axis.m_iRawMin = axisMin;
    axis.m_iRawMax = axisMax;
  }
}

NiInputDI8GamePad::~NiInputDI8GamePad() { Unacquire(); }

namespace {
enum class PadLink : uint8_t { kOk, kLost, kUnplugged };

// Asks whether the pad is still present without reading its inputs. The descriptor's source
// decides how m_iSourceIndex is understood: as a gamepad user number or as an index into the
// platform's controller list.
PadLink LinkOf(const NiInputDeviceDesc* desc) {
  if (!desc) return PadLink::kUnplugged;
  if (desc->m_eSource == NiInputDeviceDesc::Source::kGamepad) {
    plat::input::GamepadCaps caps;
    return plat::input::GetGamepadCaps(desc->m_iSourceIndex, &caps) ? PadLink::kOk
                                                                    : PadLink::kUnplugged;
  }
  plat::input::ControllerInfo info;
  return plat::input::GetControllerInfo(desc->m_iSourceIndex, &info) ? PadLink::kOk
                                                                     : PadLink::kUnplugged;
}
}  // namespace

// Takes hold of nothing; it checks the connection and sets m_uiLastError, which is why Unacquire
// has nothing to give back.
uint32_t NiInputDI8GamePad::Acquire() {
  switch (LinkOf(m_spDesc)) {
    case PadLink::kOk:
      m_uiLastError = 0;
      return 0;
    case PadLink::kLost:
      m_uiLastError = NiInputErr::kLost;
      return m_uiLastError;
    default:
      m_uiLastError = NiInputErr::kAccess;
      return m_uiLastError;
  }
}

uint32_t NiInputDI8GamePad::Unacquire() { return 0; }

uint32_t NiInputDI8GamePad::Update() {
  m_uiLastError = 0;
  // Cleared on each update, so its bits describe presses seen in this poll alone.
  m_uiWentDown = 0;
  if (!m_spDesc) {
    m_uiLastError = NiInputErr::kReadFailed;
    return m_uiLastError;
  }
  if (LinkOf(m_spDesc) != PadLink::kOk) {
    m_uiLastError = NiInputErr::kPadLost;
    m_iStatus = kStatusLost;
    return m_uiLastError;
  }
  m_iStatus = kStatusUsable;
  int32_t now[NiPadInput::kCount];
  // Starts from the last values, so a slot that a reader did not fill would count as unchanged.
  for (uint32_t i = 0; i < NiPadInput::kCount; ++i) now[i] = m_aiLast[i];
  if (m_spDesc->m_eSource == NiInputDeviceDesc::Source::kGamepad) {
    if (!NiReadPadInputs(m_spDesc->m_iSourceIndex, m_iAxisMin, m_iAxisMax, now)) {
      m_uiLastError = NiInputErr::kReadFailed;
      return m_uiLastError;
    }
  } else {
    const plat::input::ReadStatus status =
        NiReadControllerInputs(m_spDesc->m_iSourceIndex, m_iAxisMin, m_iAxisMax, now);
    // The pad can vanish between the link check and the read, so loss is handled here as well.
    if (status == plat::input::ReadStatus::kLost) {
      m_uiLastError = NiInputErr::kPadLost;
      m_iStatus = kStatusLost;
      return m_uiLastError;
    }
    if (status != plat::input::ReadStatus::kOk) {
      m_uiLastError = NiInputErr::kReadFailed;
      return m_uiLastError;
    }
  }
  bool any = false;
  for (uint32_t i = 0; i < NiPadInput::kCount; ++i) any |= now[i] != m_aiLast[i];
  if (!any) {
    // With no events, every control is shifted here, which ends the edges of the last update.
    StorePreviousState();
    return 0;
  }
  m_uiChangedButtons = 0;
  m_uiChangedAxes = 0;
  for (uint32_t i = 0; i < NiPadInput::kCount; ++i) {
    if (now[i] == m_aiLast[i]) continue;
    // Each input raises at most one event per poll, which is what UpdateAxis and the button calls
    // rely on for their previous values.
    m_aiLast[i] = now[i];
    HandleEvent(i, now[i]);
  }
  // Controls touched by an event were shifted inside UpdateAxis, ButtonPress or ButtonRelease;
  // shifting them again would erase the edge just recorded.
  for (uint32_t b = 0; b < kButtonCount; ++b)
    if (!((m_uiChangedButtons >> b) & 1)) m_akButtons[b].StorePrevious();
  for (uint32_t a = 0; a < kAxisCount; ++a) {
    if ((m_uiChangedAxes >> a) & 1) continue;
    m_akAxes[a].m_iPrevRaw = m_akAxes[a].m_iRaw;
    m_akAxes[a].m_iPrevValue = m_akAxes[a].m_iValue;
  }
  return m_uiLastError;
}

void NiInputDI8GamePad::HandleEvent(uint32_t input, int32_t data) {
  if (input < kAxisCount) {
    UpdateAxis(input, data);
    m_uiChangedAxes |= 1u << input;
    return;
  }
  if (input == NiPadInput::kHat) {
    // Pressed buttons (bit n = d-pad button n) for each hat direction.
    static constexpr struct {
      int32_t angle;
      uint8_t pressed;
    } kHat[] = {{0, 0x1},     {4500, 0x9},  {9000, 0x8},  {13500, 0xA}, {18000, 0x2},
                {22500, 0x6}, {27000, 0x4}, {31500, 0x5}, {-1, 0x0}};
    // All four are marked because a hat event rewrites all four. When the hat goes from 0 to 4500,
    // up is pressed again and shifts to previously pressed, so it shows no new edge, while right
    // does.
    m_uiChangedButtons |= 0xF;
    for (const auto& row : kHat) {
      if (row.angle != data) continue;
      // Releases first, then presses, in button order.
      for (uint32_t b = 0; b < 4; ++b)
        if (!((row.pressed >> b) & 1)) ButtonRelease(b);
      // Coming after the releases, a press does not record a direction just left: from up to
      // right, up's bit is gone before right takes its mask. From centre to 4500, up goes first,
      // so right's mask includes 0x1.
      for (uint32_t b = 0; b < 4; ++b)
        if ((row.pressed >> b) & 1) ButtonPress(b, 255);
    }
    return;
  }
  const uint32_t button = NiPadButtonOfInput(input);
  // Also catches the all-ones answer for inputs that have no button, before it is used in a shift.
  if (button >= kButtonCount) return;
  // The readers give 0x80 or 0. The press is passed on as 255, well above the threshold of 32 in
  // ButtonPress.
  if (data != 0)
    ButtonPress(button, 255);
  else
    ButtonRelease(button);
  m_uiChangedButtons |= 1u << button;
}
