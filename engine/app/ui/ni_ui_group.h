// The three concrete UI elements: a label (wrapped, clipped, aligned text on
// a coloured quad), an image button (a two-state toggle drawn with one of
// four skin pictures) and a group (a framed, collapsible window with a title
// label, a minimize/maximize button and its own focus walk).
#pragma once
#include <cstdint>
#include <string>

#include "engine/app/ui/ni_font_string.h"
#include "engine/app/ui/ni_ui_base_element.h"

class NiUILabel : public NiUIBaseElement {
 public:
  static NiClassRecord ms_RTTI;
  enum VerticalAlignment : uint8_t { TOP, BOTTOM, VERT_CENTER };
  enum HorizontalAlignment : uint8_t { LEFT, RIGHT, HORIZ_CENTER };
  // Room of the laid-out text and of the font string that draws it.
  static constexpr uint32_t kTextCapacity = 256;

  NiUILabel(const char* text, const NiColorA& background, const NiColorA& textColor);
  ~NiUILabel() override;

  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void Draw(NiRenderer* renderer) override;
  // A label takes no input, so activation and mouse buttons end in empty bodies.
  void Activate(uint8_t) override {}
  void MouseButton(uint8_t) override {}
  uint32_t GetPolygonCount() const override { return 1; }
  // The general layout call and a direct LayoutText call do the same work, so an owner that has
  // changed m_kText can use either.
  void LayoutContents() override { LayoutText(); }
  void UpdateDisplay() override;

  void LayoutText();
  void PositionText();

  // The owner writes the text, then lays the label out again.
  std::string m_kText;
  uint8_t m_ucVerticalAlignment = TOP;
  uint8_t m_ucHorizontalAlignment = LEFT;

  const std::string& GetLaidOutText() const { return m_kLaidOut; }
  NiScreenFontString* GetFontString() const { return m_spFontString; }
  const NiColorA& GetBackgroundColor() const { return m_kBackground; }

 private:
  NiColorA m_kBackground;
  NiColorA m_kTextColor;
  // Kept apart from m_kText: writing m_kText alone leaves this, and so GetLaidOutText, at the
  // previous text.
  std::string m_kLaidOut;
  // The label holds the counted reference; GetFontString lends a plain pointer that does not keep
  // the string alive.
  NiScreenFontStringPtr m_spFontString;
};
using NiUILabelPtr = NiPointer<NiUILabel>;

class NiUIImageButton : public NiUIBaseElement {
 public:
  static NiClassRecord ms_RTTI;
  // Slots pair the state with the highlight: 0 and 1 are the on pictures, 2 and 3 the off
  // pictures, the highlighted one second in each pair. PICTURE_SLOTS is 4 and sizes m_auiPictures,
  // so new slots go before it.
  enum PictureSlot { ON_DEFAULT, ON_HIGH, OFF_DEFAULT, OFF_HIGH, PICTURE_SLOTS };

  NiUIImageButton();
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void Draw(NiRenderer*) override {}
  void Activate(uint8_t flags) override;
  // A click and an activation from a key or pad take the same path with the same flags, so a
  // change to Activate alters both.
  void MouseButton(uint8_t flags) override { Activate(flags); }
  bool SetFocus(bool focus) override;
  bool MouseMove(uint32_t x, uint32_t y) override;
  uint32_t GetPolygonCount() const override { return 1; }
  void UpdateDisplay() override;

  void SetState(bool state);
  bool GetState() const { return m_bState; }
  uint8_t GetHighlighted() const { return m_ucHighlighted; }
  NiUISignal1<uint8_t>& ToggledSignal() { return m_kToggled; }

  // Written directly by the owner.
  uint32_t m_auiPictures[PICTURE_SLOTS] = {NiUISkin::NUM_PICTURES, NiUISkin::NUM_PICTURES,
                                           NiUISkin::NUM_PICTURES, NiUISkin::NUM_PICTURES};

 private:
  NiUISignal1<uint8_t> m_kToggled;
  bool m_bState = false;
  uint8_t m_ucHighlighted = 0;
};
using NiUIImageButtonPtr = NiPointer<NiUIImageButton>;

class NiUIGroup : public NiUIRenderGroup {
 public:
  static NiClassRecord ms_RTTI;
  // Focus is a signed index: children count from 0 up, and the two negative markers stay outside
  // that range. Code that indexes children with the focus value must rule both out first.
  static constexpr int32_t kNoFocus = -2;
  static constexpr int32_t kTitleButton = -1;

  NiUIGroup(const char* title, float titleHeight, bool expanded);
  ~NiUIGroup() override;

  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  void Draw(NiRenderer* renderer) override;
  void Activate(uint8_t flags) override;
  void MouseButton(uint8_t flags) override;
  bool SetFocus(bool focus) override;
  void SetVisible(bool visible) override;
  // The two extra entries stand for the title label and the title button, which have members of
  // their own: three added children give a count of 5.
  uint32_t GetChildCount() const override { return uint32_t(m_kChildren.size()) + 2; }
  NiUIBaseElement* GetChild(uint32_t i) const override;
  void UpdateLayout() override;
  uint32_t GetPolygonCount() const override { return 9; }
  bool HitTest(uint32_t x, uint32_t y) override;
  void LayoutContents() override;
  void UpdateDisplay() override;
  void AddChild(NiUIBaseElement* element) override;

  // The result steers the manager's focus walk: true ends the walk at this group, false sends it
  // on to the next one. FocusPreviousChild answers in the same way.
  virtual bool FocusNextChild();
  virtual bool FocusPreviousChild();
  NiUIBaseElement* GetFocusedChild() const;
  int32_t GetFocusedChildIndex() const { return m_iFocusedChild; }
  // Takes a uint8_t rather than a bool, which matches the argument of the button's ToggledSignal
  // and of m_kExpandSlot.
  void SetExpanded(uint8_t expanded);
  bool IsExpanded() const { return m_bExpanded; }
  NiUILabel* GetTitleLabel() const { return m_spTitleLabel; }
  NiUIImageButton* GetTitleButton() const { return m_spTitleButton; }
  const NiUIRect& GetOuterRect() const { return m_kOuter; }
  const NiUIRect& GetInnerRect() const { return m_kInner; }

 private:
  float m_fTitleHeight = 0.0f;
  NiUILabelPtr m_spTitleLabel;
  bool m_bExpanded = true;
  NiUIRect m_kOuter{0.0f, 0.0f, 0.0f, 0.0f}, m_kInner{0.0f, 0.0f, 0.0f, 0.0f};
  NiUIImageButtonPtr m_spTitleButton;
  NiUIMemberSlot1<NiUIGroup, uint8_t> m_kExpandSlot;
  // Held in pixels, like the coordinates HitTest receives, while the outer and inner rectangles
  // are floating-point.
  NiUIPixelRect m_kHitRect;
  int32_t m_iFocusedChild = kNoFocus;
};
using NiUIGroupPtr = NiPointer<NiUIGroup>;
