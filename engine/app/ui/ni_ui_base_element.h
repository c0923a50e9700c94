// Every on-screen UI item: a rectangle placed relative to its parent in UI
// units (fractions of the UI rectangle), with visibility, focus and
// mouse-over state, five signals and a share of the polygons of the one
// screen-geometry object its render group draws. A render group owns that
// geometry and the elements that draw into it. The helpers below write
// skin pictures into the geometry: one quad, a picture fitted into a
// rectangle and a nine-part frame.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/app/ui/ni_ui_signal.h"
#include "engine/app/ui/ni_ui_skin.h"
#include "engine/core/ni_class_record.h"
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_screen_elements.h"

// Left, right, top, bottom.
using NiUIRect = NiUISkin::Rect;
struct NiUIPixelRect {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class NiUIBaseElement : public NiRefObject {
 public:
  static NiClassRecord ms_RTTI;

  explicit NiUIBaseElement(bool interactive);
  ~NiUIBaseElement() override;
  NiUIBaseElement(const NiUIBaseElement&) = delete;
  NiUIBaseElement& operator=(const NiUIBaseElement&) = delete;

  virtual const NiClassRecord* GetClassRecord() const { return &ms_RTTI; }
  virtual void Draw(NiRenderer* renderer) = 0;
  virtual void Activate(uint8_t flags) = 0;
  virtual void MouseButton(uint8_t flags) = 0;
  virtual bool SetFocus(bool focus);
  virtual void SetVisible(bool visible);
  virtual bool MouseMove(uint32_t x, uint32_t y);
  virtual bool SetScreenGeometry(NiScreenElements* geometry);
  virtual uint32_t GetChildCount() const { return 0; }
  virtual NiUIBaseElement* GetChild(uint32_t) const { return nullptr; }
  virtual void UpdateLayout();
  virtual uint32_t GetPolygonCount() const = 0;
  virtual bool HitTest(uint32_t x, uint32_t y);
  virtual void LayoutContents() {}
  virtual void UpdateChildLayouts();
  virtual void UpdateDisplay() { UpdateChildDisplays(); }
  virtual void UpdateChildDisplays();

  void SetParent(NiUIBaseElement* parent) { m_pkParent = parent; }
  NiUIBaseElement* GetParent() const { return m_pkParent; }
  void SetOffset(float x, float y) {
    m_fOffsetX = x;
    m_fOffsetY = y;
  }
  void SetSize(float width, float height) {
    m_fWidth = width;
    m_fHeight = height;
  }
  void GetOffset(float& x, float& y) const {
    x = m_fOffsetX;
    y = m_fOffsetY;
  }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  const NiUIRect& GetUIRect() const { return m_kUIRect; }
  const NiUIPixelRect& GetPixelRect() const { return m_kPixelRect; }
  NiScreenElements* GetScreenGeometry() const { return m_spScreenElements; }
  int32_t GetFirstPolygon() const { return m_iFirstPolygon; }
  bool IsFocused() const { return m_bFocused; }
  bool IsVisible() const { return m_bVisible; }
  bool IsMouseOver() const { return m_bMouseOver; }
  bool IsInteractive() const { return m_bInteractive; }

  NiUISignal0& ShownSignal() { return m_kShown; }
  NiUISignal0& HiddenSignal() { return m_kHidden; }
  NiUISignal0& FocusGainedSignal() { return m_kFocusGained; }
  NiUISignal0& FocusLostSignal() { return m_kFocusLost; }

 protected:
  NiUIRect m_kUIRect{0.0f, 0.0f, 0.0f, 0.0f};
  NiUIPixelRect m_kPixelRect;
  float m_fOffsetX = 0.0f, m_fOffsetY = 0.0f;
  float m_fWidth = 0.0f, m_fHeight = 0.0f;
  NiUIBaseElement* m_pkParent = nullptr;
  NiUISignal0 m_kShown, m_kHidden, m_kFocusGained, m_kFocusLost;
  // Kept for elements of other kinds; none here emits it.
  NiUISignal0 m_kSpare;
  int32_t m_iFirstPolygon = -1;
  NiScreenElementsPtr m_spScreenElements;
  bool m_bFocused = false;
  bool m_bVisible = true;
  bool m_bMouseOver = false;
  bool m_bInteractive = false;
};
using NiUIBaseElementPtr = NiPointer<NiUIBaseElement>;

class NiUIRenderGroup : public NiUIBaseElement {
 public:
  static NiClassRecord ms_RTTI;

  explicit NiUIRenderGroup(uint8_t drawOrder);
  ~NiUIRenderGroup() override;

  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void Draw(NiRenderer* renderer) override;
  void Activate(uint8_t) override {}
  void MouseButton(uint8_t) override {}
  uint32_t GetChildCount() const override { return uint32_t(m_kChildren.size()); }
  NiUIBaseElement* GetChild(uint32_t i) const override {
    return i < m_kChildren.size() ? m_kChildren[i].Get() : nullptr;
  }
  uint32_t GetPolygonCount() const override { return 0; }
  virtual void AddChild(NiUIBaseElement* element);
  virtual void RemoveChild(NiUIBaseElement* element);

  uint8_t GetDrawOrder() const { return m_ucDrawOrder; }

 protected:
  std::vector<NiUIBaseElementPtr> m_kChildren;
  uint8_t m_ucDrawOrder = 0;
};
using NiUIRenderGroupPtr = NiPointer<NiUIRenderGroup>;

// Screen-geometry helpers. A null geometry or the polygon -1 fails.
int32_t ReservePolygons(uint32_t count, NiScreenElements* geometry);
bool SetQuad(NiScreenElements* geometry, int32_t index, const NiUIRect& rect,
             const NiUIRect& texture, const NiColorA& color);
void HideQuad(NiScreenElements* geometry, int32_t index);
bool SetNineSlice(NiScreenElements* geometry, int32_t first, const NiUIRect& outer,
                  const NiUIRect& inner, const NiUIRect& outerTexture, const NiUIRect& innerTexture,
                  const NiColorA& color);
void HideNineSlice(NiScreenElements* geometry, int32_t first);
NiUIRect InsetByBorders(const NiUIRect& outer, uint32_t picture);
NiUIRect FitPicture(uint32_t picture, const NiUIRect& rect);
// Every polygon written by the helpers since the start (tests read it to see
// that geometry is rebuilt only when an element changes).
uint64_t GetUIPolygonWriteCount();
