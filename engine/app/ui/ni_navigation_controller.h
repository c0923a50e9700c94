// Camera navigation: controllers that move a scene object (usually the
// camera) from keyboard, mouse and gamepad. The fly controller moves the
// object freely and turns it in place; the orbit controller turns it around
// a centre at a radius and moves the centre. Each has six axes driven by a
// negative and a positive binding; while active its bindings are hotkeys of
// the UI manager, digital inputs add fixed steps, analog inputs are polled
// once a frame and the update turns the amounts into a transform. The
// navigation manager keeps exactly one controller active.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/ui/ni_ui_signal.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_ref_object.h"

// Passed from the controller left to the one taken up.
struct NiNavigationTransferState {
  NiAVObject* m_pkObject = nullptr;
  float m_fDistance = 0.0f;
  uint8_t m_ucKeepOwnDistance = 0;
};

class NiNavigationController : public NiRefObject {
 public:
  static constexpr uint32_t kAxisCount = 6;
  static constexpr uint32_t kBindingCount = 12;
  // Device mask bits of a binding.
  enum : int32_t {
    KEYBOARD_KEY = 1,
    MOUSE_AXIS = 2,
    MOUSE_BUTTON = 4,
    GAMEPAD_STICK = 8,
    GAMEPAD_BUTTON = 16
  };
  struct Binding {
    int32_t m_iDeviceMask = 0;
    int32_t m_iKey = 0;
    int32_t m_iKeyModifier = 0;
    int32_t m_iMouseButton = -1;
    int32_t m_iMouseModifier = 0;
    int32_t m_iMouseAxis = 0;
    int32_t m_iGamepadButton = -1;
    int32_t m_iGamepadModifier = 0;
    int32_t m_iStickAxis = 0;
  };
  static_assert(sizeof(Binding) == 36);

  explicit NiNavigationController(const char* name);
  ~NiNavigationController() override;

  virtual bool SetActive(bool active, NiNavigationTransferState& state);
  virtual const char* GetAxisName(uint32_t axis) const = 0;
  virtual bool IsAxisEnabled(uint32_t axis) const {
    return axis < kAxisCount && m_abAxisEnabled[axis];
  }
  virtual void Update() = 0;
  virtual void HandleMouseAxis(uint32_t axis, float value) = 0;
  virtual void HandleStickAxis(uint32_t axis, float value) = 0;

  void Poll();
  void HandleMouseDrag(uint8_t flags);
  bool IsActive() const { return m_bActive; }
  bool IsMouseLook() const { return m_bMouseLook; }
  bool IsWheelRegistered() const { return m_bWheelRegistered; }
  bool IsStickRegistered(uint32_t axis) const { return axis < 8 && m_abStickRegistered[axis]; }
  const char* GetName() const { return m_kName.c_str(); }
  const Binding& GetBinding(uint32_t i) const { return m_akBindings[i % kBindingCount]; }
  void SetBinding(uint32_t i, const Binding& b) {
    if (i < kBindingCount) m_akBindings[i] = b;
  }
  void SetAxisEnabled(uint32_t axis, bool on) {
    if (axis < kAxisCount) m_abAxisEnabled[axis] = on;
  }

 protected:
  // One digital step of a binding, from its hotkey.
  virtual void Step(uint32_t binding) = 0;
  // The navigation manager's last frame time.
  static float FrameTime();
  bool StepAllowed(uint32_t binding) const { return m_bActive && IsAxisEnabled(binding / 2); }
  // The hotkeys, drag slot and sticks of every enabled axis, added or removed.
  bool RegisterBindings(bool active);

  NiUIMemberSlot1<NiNavigationController, uint8_t> m_kMouseLookSlot;
  NiUIMemberSlot1<NiNavigationController, uint8_t> m_akBindingSlots[kBindingCount];
  Binding m_akBindings[kBindingCount];
  bool m_abAxisEnabled[kAxisCount] = {true, true, true, true, true, true};
  std::string m_kName;
  bool m_bActive = false;
  bool m_abStickRegistered[8] = {};
  bool m_bMouseLook = false;
  bool m_bWheelRegistered = false;
  float m_fMouseSensitivity = 0.0008f;
  float m_fMouseExponent = 2.0f;
  float m_fMouseMultiplier = 0.5f;
  float m_fStickExponent = 2.0f;
  float m_fStickMultiplier = 1.0f;

 private:
  template <uint32_t N>
  void BindingStep(uint8_t) {
    Step(N);
  }
};
using NiNavigationControllerPtr = NiPointer<NiNavigationController>;

// The six per-frame amounts both kinds keep.
struct NiNavigationAmounts {
  float m_fScale = 1.0f;
  float m_fTurnHorizontal = 0.0f, m_fTurnVertical = 0.0f;
  float m_fMoveHorizontal = 0.0f, m_fMoveVertical = 0.0f, m_fMoveForward = 0.0f;
  void Reset() { *this = NiNavigationAmounts(); }
};

class NiFlyNavigationController : public NiNavigationController {
 public:
  NiFlyNavigationController(NiAVObject* orientation, NiAVObject* controlled, const char* name,
                            float distance, const NiPoint3& up, bool invertPitch, bool invertYaw);
  ~NiFlyNavigationController() override;

  bool SetActive(bool active, NiNavigationTransferState& state) override;
  const char* GetAxisName(uint32_t axis) const override;
  void Update() override;
  void HandleMouseAxis(uint32_t axis, float value) override;
  void HandleStickAxis(uint32_t axis, float value) override;

  void SetUpAxis(const NiPoint3& up);
  void SetControlledObject(NiAVObject* object);
  void SetOrientationObject(NiAVObject* object);
  const NiPoint3& GetLookAt() const { return m_kLookAt; }
  const NiNavigationAmounts& GetAmounts() const { return m_kAmounts; }

  float m_fDistance = 0.25f;

 protected:
  void Step(uint32_t binding) override;

 private:
  void AimAtControlledObject();

  NiNavigationAmounts m_kAmounts;
  NiPoint3 m_kUp;
  NiPoint3 m_kLookAt{0.0f, 0.0f, 0.0f};
  NiPointer<NiAVObject> m_spOrientation;
  NiPointer<NiAVObject> m_spControlled;
  float m_fPitchSign = 1.0f, m_fYawSign = 1.0f;
};

class NiOrbitNavigationController : public NiNavigationController {
 public:
  NiOrbitNavigationController(NiAVObject* controlled, const char* name, float radius,
                              const NiPoint3& up);
  ~NiOrbitNavigationController() override;

  bool SetActive(bool active, NiNavigationTransferState& state) override;
  const char* GetAxisName(uint32_t axis) const override;
  void Update() override;
  void HandleMouseAxis(uint32_t axis, float value) override;
  void HandleStickAxis(uint32_t axis, float value) override;

  void SetUpAxis(const NiPoint3& up);
  void SetControlledObject(NiAVObject* object);
  const NiPoint3& GetCentre() const { return m_kCentre; }
  const NiNavigationAmounts& GetAmounts() const { return m_kAmounts; }

  float m_fRadius = 0.25f;

 protected:
  void Step(uint32_t binding) override;

 private:
  void CentreOnControlledObject();

  NiNavigationAmounts m_kAmounts;
  NiPoint3 m_kCentre{0.0f, 0.0f, 0.0f};
  NiPoint3 m_kUp;
  NiPointer<NiAVObject> m_spControlled;
};

class NiNavigationManager : public NiRefObject {
 public:
  static bool Create();
  static NiNavigationManager* Get() { return ms_pkManager; }
  static void Shutdown();

  int32_t AddController(NiNavigationController* controller);
  void NextController();
  NiNavigationController* GetCurrentController() const;
  int32_t GetCurrentIndex() const { return m_iCurrent; }
  void Update();
  float GetFrameTime() const { return m_fFrameTime; }
  uint32_t GetControllerCount() const { return uint32_t(m_kControllers.size()); }
  NiUISignal1<NiNavigationController*>& ControllerChangedSignal() { return m_kChanged; }

 private:
  NiNavigationManager();
  ~NiNavigationManager() override;

  NiUISignal1<NiNavigationController*> m_kChanged;
  float m_fLastUpdate = 0.0f;
  float m_fFrameTime = 0.0f;
  std::vector<NiNavigationControllerPtr> m_kControllers;
  int32_t m_iCurrent = -1;

  static NiNavigationManager* ms_pkManager;
};
