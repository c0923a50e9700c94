#pragma once
// The controls screen's rows: rebinding the keyboard/mouse/controller map and
// the XInput pad's masks, the mouse sensitivity, the two steering choices and
// the map resets. Each row edits while listening; HandleInput returns true
// when the edit is finished.
#include <cstdint>

class FEControls {
 public:
  class CControlOption {
   public:
    virtual ~CControlOption() = default;
    virtual bool HandleInput(int xinputPad) = 0;
    uint8_t listening = 0;
  };
  // One of the 25 game buttons on pad 0; a code another button held moves to
  // that button, so no two buttons share a code.
  class DIButtonMap final : public CControlOption {
   public:
    explicit DIButtonMap(int b) : button(b) {}
    bool HandleInput(int xinputPad) override;
    int button;
  };
  // One of the 16 XInput buttons' masks, swapped the same way.
  class XButtonMap final : public CControlOption {
   public:
    explicit XButtonMap(int b) : button(b) {}
    bool HandleInput(int xinputPad) override;
    int button;
  };
  class CMouseSensitivityOption final : public CControlOption {
   public:
    // The stored value: the override when positive, else the base.
    void Refresh();
    bool HandleInput(int xinputPad) override;
    float value = 0.0f;
  };
  // Mouse steering in vehicles (vehicle = true) or the on-foot lock of the
  // movement direction.
  class CSteeringFlagOption final : public CControlOption {
   public:
    explicit CSteeringFlagOption(bool v) : vehicle(v) {}
    void Refresh();
    bool HandleInput(int xinputPad) override;
    bool vehicle;
    uint8_t value = 0;
  };
  // Back to the default keyboard/mouse map, or the XInput masks.
  class CResetKeyMapOption final : public CControlOption {
   public:
    explicit CResetKeyMapOption(bool x) : xinput(x) {}
    bool HandleInput(int xinputPad) override;
    bool xinput;
  };
};
