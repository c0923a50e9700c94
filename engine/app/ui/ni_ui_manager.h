// The single owner of the engine's on-screen UI: the skin and the font, the
// input system and the cursor, the tables binding keys, mouse buttons,
// gamepad buttons and sticks to slots, the focus walk over the top-level
// groups, the split of a mouse drag between the UI and camera navigation,
// the conversions between UI units and pixels, and the drawing of every
// render group. At most one exists; the game keeps none.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "engine/app/ui/ni_font.h"
#include "engine/app/ui/ni_ui_base_element.h"
#include "engine/app/ui/ni_ui_signal.h"
#include "engine/app/ui/ni_ui_skin.h"
#include "engine/core/ni_render_frame.h"

class NiUIGroup;

// What a hotkey reports, and what its signal carries.
namespace NiUIInputFlag {
constexpr uint8_t kHeld = 1;
constexpr uint8_t kPressed = 2;
constexpr uint8_t kReleased = 4;
}  // namespace NiUIInputFlag

using NiUISlot8 = NiUIBaseSlot1<uint8_t>;

class NiUIHotkey : public NiRefObject {
 public:
  uint32_t m_uiKey = 0;  // key code, mouse button or gamepad button (-1 for a stick)
  uint32_t m_uiModifier = 0;
  uint32_t m_uiAxis = 0;  // gamepad sticks only
  NiUISignal1<uint8_t> m_kSignal;
  uint8_t m_ucFlags = 0;
  bool m_bIsButton = true;  // gamepad records only
};
using NiUIHotkeyPtr = NiPointer<NiUIHotkey>;

class NiUIManager : public NiRefObject {
 public:
  // Where the cursor is, in pixels; the cursor's own class answers it once it
  // is there. Without an answer the hover test does not run.
  using CursorPositionFunction = bool (*)(NiRefObject* cursor, int32_t& x, int32_t& y);

  static void Create();
  static NiUIManager* Get() { return ms_pkManager; }
  static void Shutdown();
  static void SetCursorPositionFunction(CursorPositionFunction function) {
    ms_pfnCursorPosition = function;
  }

  bool Initialize(NiInputSystem* input, const char* skinPath, NiRefObject* cursor);

  bool AddKeyboardHotkey(uint32_t key, NiUISlot8* slot, uint8_t flags, uint32_t modifier);
  bool AddMouseHotkey(uint32_t button, NiUISlot8* slot, uint8_t flags, uint32_t modifier);
  bool AddGamepadHotkey(uint32_t button, NiUISlot8* slot, uint8_t flags, uint32_t modifier);
  bool AddGamepadStick(uint32_t axis, NiUISlot8* slot);
  int32_t RemoveKeyboardHotkey(uint32_t key, NiUISlot8* slot, uint32_t modifier);
  int32_t RemoveMouseHotkey(uint32_t button, NiUISlot8* slot, uint32_t modifier);
  int32_t RemoveGamepadHotkey(uint32_t button, NiUISlot8* slot, uint32_t modifier);
  int32_t RemoveGamepadStick(uint32_t axis, NiUISlot8* slot);
  bool AddMouseDragSlot(NiUISlot8* slot);
  void RemoveMouseDragSlot(NiUISlot8* slot);

  void AddGroup(NiUIGroup* group);
  NiUIGroup* SetFocusedGroup(int32_t index);
  void RegisterRenderGroup(NiUIRenderGroup* group);
  void PrepareRenderGroups();
  void Draw(NiRenderer* renderer);
  void UpdateInput();

  void FocusNext(uint8_t flags);
  void FocusPrevious(uint8_t flags);
  void ActivateFocused(uint8_t flags);
  void HandleMouseButton(uint8_t flags);

  NiUIRect UIToScreen(const NiUIRect& rect) const;
  NiUIPixelRect UIToPixels(const NiUIRect& rect) const;
  void PixelsToUI(float width, float height, float& x, float& y) const;
  void ScreenToUI(float width, float height, float& x, float& y) const;

  const NiUISkin& GetSkin() const { return m_kSkin; }
  NiUISkin& GetSkin() { return m_kSkin; }
  NiFont* GetFont() const { return m_spFont; }
  float GetCharacterWidth() const { return m_fCharWidth; }
  float GetCharacterHeight() const { return m_fCharHeight; }
  NiInputSystem* GetInputSystem() const { return m_spInputSystem; }
  bool HasMouse() const { return m_bMouse; }
  bool HasKeyboard() const { return m_bKeyboard; }
  bool HasGamepad() const { return m_bGamepad; }
  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsInputEnabled() const { return m_bInputEnabled; }
  bool IsCursorOverGroup() const { return m_bCursorOverGroup; }
  bool DragGoesToNavigation() const { return m_bDragToNavigation; }
  int32_t GetFocusedGroupIndex() const { return m_iFocusedGroup; }
  uint32_t GetGroupCount() const { return uint32_t(m_kGroups.size()); }
  NiUIGroup* GetGroup(uint32_t i) const;
  uint32_t GetRenderGroupCount() const { return uint32_t(m_kRenderGroups.size()); }
  NiUIRenderGroup* GetRenderGroup(uint32_t i) const {
    return i < m_kRenderGroups.size() ? m_kRenderGroups[i].Get() : nullptr;
  }
  float GetScreenWidth() const { return m_fScreenWidth; }
  float GetScreenHeight() const { return m_fScreenHeight; }
  // Signals emitted by the hotkeys and the drag since creation.
  uint64_t GetEmittedCount() const { return m_ulEmitted; }
  NiUISignal1<uint8_t>& MouseDragSignal() { return m_kMouseDrag; }

 private:
  NiUIManager();
  ~NiUIManager() override;
  int32_t FindHotkey(const std::vector<NiUIHotkeyPtr>& list, uint32_t key, uint32_t modifier,
                     bool gamepadButton) const;
  bool AddHotkey(std::vector<NiUIHotkeyPtr>& list, uint32_t key, NiUISlot8* slot, uint8_t flags,
                 uint32_t modifier, bool gamepadButton);
  int32_t RemoveHotkey(std::vector<NiUIHotkeyPtr>& list, uint32_t key, NiUISlot8* slot,
                       uint32_t modifier, bool gamepadButton);
  void Emit(NiUIHotkey& hotkey, uint8_t flags);
  void HoverTest();

  NiUIMemberSlot1<NiUIManager, uint8_t> m_kFocusNextSlot, m_kFocusPreviousSlot, m_kActivateSlot,
      m_kMouseButtonSlot;
  NiUISignal1<uint8_t> m_kMouseDrag;
  int32_t m_iFocusedGroup = -1;
  NiUISkin m_kSkin;
  NiFontPtr m_spFont;
  NiInputSystemPtr m_spInputSystem;
  NiPointer<NiRefObject> m_spCursor;
  std::vector<NiUIHotkeyPtr> m_kMouseHotkeys, m_kGamepadHotkeys, m_kKeyboardHotkeys;
  std::vector<NiPointer<NiUIGroup>> m_kGroups;
  std::vector<NiUIRenderGroupPtr> m_kRenderGroups;
  NiUIRect m_kUIRect{0.0f, 1.0f, 0.0f, 1.0f};
  float m_fScreenWidth = 0.0f, m_fScreenHeight = 0.0f;
  float m_fCharWidth = 0.0f, m_fCharHeight = 0.0f;
  bool m_bMouse = false, m_bKeyboard = false, m_bGamepad = false;
  bool m_bMouseDragSlotAdded = false;
  bool m_bInputEnabled = true;
  bool m_bCursorOverGroup = false;
  bool m_bDragToNavigation = false;
  bool m_bVisible = true;
  uint64_t m_ulEmitted = 0;

  static NiUIManager* ms_pkManager;
  static CursorPositionFunction ms_pfnCursorPosition;
};

// Draws the UI manager, when there is one, as a step of the render frame.
class NiUIManagerRenderClick : public NiRenderClick {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  uint32_t GetNumObjectsDrawn() const override { return 1; }
  float GetCullTime() const override { return 0.0f; }
  float GetRenderTime() const override { return m_fRenderTime; }
  void PerformRendering(uint32_t frameID) override;

 private:
  float m_fRenderTime = 0.0f;
};
using NiUIManagerRenderClickPtr = NiPointer<NiUIManagerRenderClick>;
