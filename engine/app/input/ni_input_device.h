// The engine input system's devices: a keyboard, a mouse and gamepads. Each
// base class keeps the state an application reads (keys and buttons down,
// went down, went up; axis values); the DI8 classes fill that state from the
// platform's devices (platform/input.h) once per update. In mapped mode the
// same update turns the state into action reports (ni_input_system.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/app/input/ni_input_codes.h"
#include "engine/core/ni_ref_object.h"

class NiInputSystem;
class NiInputDeviceDesc;
class NiInputAction;

class NiInputDevice : public NiRefObject {
 public:
  // The status values.
  static constexpr int32_t kStatusCreated = -1;
  static constexpr int32_t kStatusUsable = 0;
  static constexpr int32_t kStatusLost = 2;

  explicit NiInputDevice(NiInputDeviceDesc* desc);
  ~NiInputDevice() override;

  virtual uint32_t Update() { return 0; }
  virtual uint32_t UpdateActionMap(NiInputSystem*) { return 0; }
  virtual uint32_t Unacquire() { return 0; }
  virtual uint32_t Acquire() { return 0; }
  virtual void StorePreviousState() {}
  // Whether an action on this device already answers to the control.
  virtual bool IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag,
                              uint32_t modifiers, uint32_t, uint32_t, uint32_t) {
    (void)index, (void)semantic, (void)modifierFlag, (void)modifiers;
    return false;
  }
  virtual uint32_t AddAction(NiInputAction* action);

  // Empties the action list; 0x80000002 on the device when it has none.
  uint32_t RemoveAllActions();
  uint32_t GetActionCount() const { return m_pkActions ? uint32_t(m_pkActions->size()) : 0u; }
  NiInputAction* GetAction(uint32_t i) const;

  NiInputDeviceDesc* GetDesc() const { return m_spDesc; }
  int32_t GetStatus() const { return m_iStatus; }
  void SetStatus(int32_t status) { m_iStatus = status; }
  uint32_t GetModifiers() const { return m_uiModifiers; }
  void SetModifiers(uint32_t mask) { m_uiModifiers = mask; }
  bool IsGamePad() const { return m_bGamePad; }
  uint32_t GetLastError() const { return m_uiLastError; }
  void SetLastError(uint32_t error) { m_uiLastError = error; }
  // slot << 16 | port of the description; -1 without one.
  int32_t GetDeviceID() const;

 protected:
  // The device filter of the mapped update: false when the action is not
  // for this device or its modifier rule fails.
  bool PassesFilter(const NiInputAction& action, uint32_t actionModifiers) const;

  NiPointer<NiInputDeviceDesc> m_spDesc;
  int32_t m_iStatus = kStatusCreated;
  uint32_t m_uiModifiers = 0;
  bool m_bGamePad = false;
  // Made on the first AddAction.
  std::vector<NiPointer<NiInputAction>>* m_pkActions = nullptr;
  uint32_t m_uiLastError = 0;
};

// One button of a mouse or a gamepad.
struct NiInputButton {
  uint8_t m_ucValue = 0;
  bool m_bPressed = false;
  uint8_t m_ucPrevValue = 0;
  bool m_bPrevPressed = false;
  uint32_t m_uiMaskAtChange = 0;
  uint32_t m_uiPrevMaskAtChange = 0;

  void StorePrevious() {
    m_ucPrevValue = m_ucValue;
    m_bPrevPressed = m_bPressed;
    m_uiPrevMaskAtChange = m_uiMaskAtChange;
  }
};

// One axis of a mouse or a gamepad.
struct NiInputAxis {
  int32_t m_iRaw = 0;
  int32_t m_iValue = 0;
  int32_t m_iPrevRaw = 0;
  int32_t m_iPrevValue = 0;
  int32_t m_iRawMin = 0;
  int32_t m_iRawMax = 255;
  int32_t m_iOutMin = -1;
  int32_t m_iOutMax = 1;
};

bool ButtonRecordWentDown(const NiInputButton& button, uint32_t* maskAtChange);
bool ButtonRecordWentUp(const NiInputButton& button, uint32_t* maskAtChange);

class NiInputKeyboard : public NiInputDevice {
 public:
  explicit NiInputKeyboard(NiInputDeviceDesc* desc) : NiInputDevice(desc) {}

  uint32_t Update() override {
    StorePreviousState();
    return 0;
  }
  uint32_t UpdateActionMap(NiInputSystem* system) override;
  void StorePreviousState() override;
  bool IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag, uint32_t modifiers,
                      uint32_t, uint32_t, uint32_t) override;

  bool KeyIsDown(uint32_t key) const { return key != 0 && key < 256 && Bit(m_auiKeys, key); }
  bool KeyWentDown(uint32_t key) const { return KeyIsDown(key) && !Bit(m_auiPrevKeys, key); }
  bool KeyWentUp(uint32_t key) const {
    return key != 0 && key < 256 && !Bit(m_auiKeys, key) && Bit(m_auiPrevKeys, key);
  }
  uint8_t GetCapsLockToggle() const { return m_ucCapsLock; }

  // A key's change of state, with its modifier bit and the Caps Lock toggle.
  void KeyPressed(uint32_t key);
  void KeyReleased(uint32_t key);

 protected:
  static bool Bit(const uint32_t* bits, uint32_t key) { return (bits[key >> 5] >> (key & 31)) & 1; }

  uint8_t m_ucCapsLock = 0;
  uint32_t m_auiKeys[8] = {};
  uint32_t m_auiPrevKeys[8] = {};
};

class NiInputMouse : public NiInputDevice {
 public:
  static constexpr uint32_t kAxisCount = 3;
  static constexpr uint32_t kButtonCount = 8;

  explicit NiInputMouse(NiInputDeviceDesc* desc) : NiInputDevice(desc) {}

  uint32_t UpdateActionMap(NiInputSystem* system) override;
  void StorePreviousState() override;
  bool IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag, uint32_t modifiers,
                      uint32_t, uint32_t, uint32_t) override;
  virtual uint32_t ProcessButtonActions(NiInputSystem* system);
  virtual uint32_t ProcessAxisActions(NiInputSystem* system);

  // 0 x, 1 y, 2 wheel: the movement of the last update.
  int32_t GetPositionDelta(uint32_t axis) const {
    return axis < kAxisCount ? m_akAxes[axis].m_iValue : 0;
  }
  const NiInputButton* GetButton(uint32_t i) const {
    return i < kButtonCount ? &m_akButtons[i] : nullptr;
  }
  const NiInputAxis* GetAxis(uint32_t i) const { return i < kAxisCount ? &m_akAxes[i] : nullptr; }
  bool ButtonIsDown(uint32_t i) const { return i < kButtonCount && m_akButtons[i].m_bPressed; }

 protected:
  NiInputAxis m_akAxes[kAxisCount];
  NiInputButton m_akButtons[kButtonCount];
};

class NiInputGamePad : public NiInputDevice {
 public:
  static constexpr uint32_t kButtonCount = 16;
  static constexpr uint32_t kAxisCount = 8;

  NiInputGamePad(NiInputDeviceDesc* desc, int32_t axisMin, int32_t axisMax);

  uint32_t Update() override {
    m_uiWentDown = 0;
    return 0;
  }
  uint32_t UpdateActionMap(NiInputSystem* system) override;
  void StorePreviousState() override;
  bool IsActionMapped(uint32_t index, uint32_t semantic, bool modifierFlag, uint32_t modifiers,
                      uint32_t, uint32_t, uint32_t) override;
  // Six operations the engine declares and never calls.
  virtual uint32_t Reserved0() = 0;
  virtual uint32_t Reserved1(uint32_t) = 0;
  virtual void Reserved2(uint32_t, uint32_t, uint32_t) = 0;
  virtual void Reserved3(uint32_t, uint32_t* value) = 0;
  virtual void Reserved4() = 0;
  virtual void Reserved5(uint32_t) = 0;
  virtual uint32_t ProcessButtonActions(NiInputSystem* system);
  virtual uint32_t ProcessAxisActions(NiInputSystem* system);

  int32_t GetAxisValue(uint32_t axis) const {
    return axis < kAxisCount ? m_akAxes[axis].m_iValue : 0;
  }
  bool ButtonIsDown(uint32_t button, uint32_t* maskAtChange = nullptr) const;
  bool ButtonWentDown(uint32_t button, uint32_t* maskAtChange = nullptr) const;
  bool ButtonWentUp(uint32_t button, uint32_t* maskAtChange = nullptr) const;
  const NiInputButton* GetButton(uint32_t i) const {
    return i < kButtonCount ? &m_akButtons[i] : nullptr;
  }
  const NiInputAxis* GetAxis(uint32_t i) const { return i < kAxisCount ? &m_akAxes[i] : nullptr; }

  uint32_t GetPort() const { return m_uiPort; }
  void SetPort(uint32_t port) { m_uiPort = port; }
  uint32_t GetDownMask() const { return m_uiDown; }
  uint32_t GetWentDownMask() const { return m_uiWentDown; }
  uint32_t GetInvertMask() const { return m_uiInvert; }
  void SetInvertMask(uint32_t mask) { m_uiInvert = mask; }

  // The state changes the device update makes.
  void UpdateAxis(uint32_t axis, int32_t raw);
  void ButtonPress(uint32_t button, uint8_t value);
  void ButtonRelease(uint32_t button);

 protected:
  uint32_t m_uiPort = 0;
  uint32_t m_uiDown = 0;
  uint32_t m_uiWentDown = 0;
  NiInputButton m_akButtons[kButtonCount];
  NiInputAxis m_akAxes[kAxisCount];
  uint32_t m_uiInvert = 0;
};

// The platform's keyboard: its set-1 scan codes turned into key codes.
class NiInputDI8Keyboard : public NiInputKeyboard {
 public:
  static constexpr uint32_t kBufferSize = 64;

  NiInputDI8Keyboard(NiInputDeviceDesc* desc, uint32_t flags);
  ~NiInputDI8Keyboard() override;
  uint32_t Update() override;
  uint32_t Acquire() override;
  uint32_t Unacquire() override;

 private:
  // The state the last read saw, by scan code, so an update can tell what changed.
  uint8_t m_aucRaw[256] = {};
  bool m_bAcquired = false;
};

class NiInputDI8Mouse : public NiInputMouse {
 public:
  static constexpr uint32_t kBufferSize = 64;

  NiInputDI8Mouse(NiInputDeviceDesc* desc, uint32_t flags);
  ~NiInputDI8Mouse() override;
  uint32_t Update() override;
  uint32_t Acquire() override;
  uint32_t Unacquire() override;
  uint32_t GetChangedButtons() const { return m_uiChanged; }

 private:
  uint32_t m_uiChanged = 0;
  uint8_t m_aucRawButtons[kButtonCount] = {};
  bool m_bAcquired = false;
};

// A gamepad or other game controller of the platform, read through the
// logical-input table (ni_input_codes.h).
class NiInputDI8GamePad : public NiInputGamePad {
 public:
  NiInputDI8GamePad(NiInputDeviceDesc* desc, int32_t axisMin, int32_t axisMax);
  ~NiInputDI8GamePad() override;
  uint32_t Update() override;
  uint32_t Acquire() override;
  uint32_t Unacquire() override;

  uint32_t Reserved0() override { return 0; }
  uint32_t Reserved1(uint32_t) override { return 0; }
  void Reserved2(uint32_t, uint32_t, uint32_t) override {}
  void Reserved3(uint32_t, uint32_t* value) override {
    if (value) *value = 0;
  }
  void Reserved4() override {}
  void Reserved5(uint32_t) override {}

  uint32_t GetChangedButtons() const { return m_uiChangedButtons; }
  uint32_t GetChangedAxes() const { return m_uiChangedAxes; }

  // Handles one event of the logical input `input` (0-20) with its data.
  void HandleEvent(uint32_t input, int32_t data);

 private:
  // The logical inputs' values the last read saw.
  int32_t m_aiLast[NiPadInput::kCount] = {};
  bool m_bRead = false;
  int32_t m_iAxisMin, m_iAxisMax;
  uint32_t m_uiChangedButtons = 0;
  uint32_t m_uiChangedAxes = 0;
};
