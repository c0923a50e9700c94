#pragma once
// The controls screen: rebinding the keyboard/mouse/controller map and the
// XInput pad's masks, the XInput switch, the mouse sensitivity, the two
// steering choices and the map resets, on two pages chosen by a bar. Each row
// edits while listening; HandleInput returns true when the edit is finished.
// Bindings change live; the controller settings file is written on closing.
#include <cstdint>

#include "app/core/controller_settings.h"
#include "app/core/name_hash.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

constexpr int kControlsKeyboardRows = 4 + kKeyMapActions;
constexpr int kControlsXInputRows = 2 + kLogicalPadButtons;

class FEControls final : public FrontEndScreen {
 public:
  class CControlOption : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    virtual float GetRowHeight() const { return 15.0f; }
    // Right-aligned at x; the width drawn.
    virtual float DrawValue(float x, float y, bool selected);
    virtual void GetValueText(char16_t* out, int size, bool selected) const;
    virtual bool HandleInput(int xinputPad) = 0;

    HashID label = 0;
    uint8_t listening = 0;
    int32_t highlightColour = 0;
    int32_t normalColour = 0;
    float dataXOffset = 0.0f;
  };
  class CButtonMap : public CControlOption {
   public:
    explicit CButtonMap(int b) : button(b) {}
    float GetRowHeight() const override { return 20.0f; }
    float DrawValue(float x, float y, bool selected) override;
    virtual int GetDeviceType() const = 0;
    int button;
  };
  // One of the 25 game buttons on pad 0; a code another button held moves to
  // that button, so no two buttons share a code.
  class DIButtonMap final : public CButtonMap {
   public:
    explicit DIButtonMap(int b = 0) : CButtonMap(b) {}
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    int GetDeviceType() const override { return 0; }
  };
  // One of the 16 XInput buttons' masks, swapped the same way.
  class XButtonMap final : public CButtonMap {
   public:
    explicit XButtonMap(int b = 0) : CButtonMap(b) {}
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    int GetDeviceType() const override { return 1; }
  };
  // Whether the XInput pad is the playing pad.
  class CEnableXInput final : public CControlOption {
   public:
    void Refresh();
    float GetRowHeight() const override { return 25.0f; }
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    uint8_t value = 0;
  };
  class CMouseSensitivityOption final : public CControlOption {
   public:
    // The stored value: the override when positive, else the base.
    void Refresh();
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    float value = 0.0f;
  };
  // Mouse steering in vehicles (vehicle = true) or the on-foot lock of the
  // movement direction.
  class CSteeringFlagOption : public CControlOption {
   public:
    explicit CSteeringFlagOption(bool v) : vehicle(v) {}
    void Refresh();
    float GetRowHeight() const override { return vehicle ? 25.0f : 15.0f; }
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    bool vehicle;
    uint8_t value = 0;
  };
  class CCamControlSteeringOption final : public CSteeringFlagOption {
   public:
    CCamControlSteeringOption() : CSteeringFlagOption(true) {}
  };
  class CLockMovementDirOption final : public CSteeringFlagOption {
   public:
    CLockMovementDirOption() : CSteeringFlagOption(false) {}
  };
  // Back to the default keyboard/mouse map, or the XInput masks; the first
  // accept only asks.
  class CResetKeyMapOption final : public CControlOption {
   public:
    explicit CResetKeyMapOption(bool x) : xinput(x) {}
    void GetValueText(char16_t* out, int size, bool selected) const override;
    bool HandleInput(int xinputPad) override;
    bool xinput;
  };

  FEControls();
  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;

  int Page() const { return categories.GetSelected(); }
  FEScrollingSelectionListWindow& CurrentList();
  // The first pad record that is an XInput pad, -1 for none.
  static int FindXInputPad();

  FESelectionListWindowT<2> categories;
  FEScrollingSelectionListWindowT<kControlsKeyboardRows> keyboardList;
  FEScrollingSelectionListWindowT<kControlsXInputRows> xinputList;
  DIButtonMap keyboardButtons[kKeyMapActions];
  XButtonMap xinputButtons[kLogicalPadButtons];
  CEnableXInput enableXInput;
  CMouseSensitivityOption sensitivity;
  CCamControlSteeringOption vehicleSteering;
  CLockMovementDirOption footSteering;
  CResetKeyMapOption resetKeyboard{false};
  CResetKeyMapOption resetXInput{true};
  HashID keyboardLabels[kKeyMapActions] = {};
  HashID xinputLabels[kLogicalPadButtons] = {};
  float dataXOffset = 0.0f;
  int32_t selectedRow = 0;
  uint8_t editing = 0;
  int32_t xinputPad = -1;
  uint8_t swallowAccept = 0;

 private:
  void RebuildLists();
};

// The game buttons' names in the layout, 0..24.
const char* GetControlButtonName(int button);
