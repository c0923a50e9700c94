/*
 * Implements a text label, a two-state picture button and a collapsible group that uses one of
 * each as its title bar. Toggling the button emits a signal that reaches SetExpanded through a
 * slot; this shows or hides the children and lays the group out again at full or title height. The
 * title parts are kept outside m_kChildren, so drawing, hit testing and focus handle them
 * separately. Mouse and keyboard share m_iFocusedChild, which holds a child index, kTitleButton or
 * kNoFocus and decides where Activate and MouseButton go.
 */
#include "engine/app/ui/ni_ui_group.h"

#include <cmath>

#include "engine/app/ui/ni_ui_manager.h"

NiClassRecord NiUILabel::ms_RTTI("NiUILabel", &NiUIBaseElement::ms_RTTI);
NiClassRecord NiUIImageButton::ms_RTTI("NiUIImageButton", &NiUIBaseElement::ms_RTTI);
NiClassRecord NiUIGroup::ms_RTTI("NiUIGroup", &NiUIRenderGroup::ms_RTTI);

namespace {
constexpr NiColorA kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}

// --- Label -----------------------------------------------------------------------

NiUILabel::NiUILabel(const char* text, const NiColorA& background, const NiColorA& textColor)
    : NiUIBaseElement(false),
      m_kText(text ? text : ""),
      m_kBackground(background),
      m_kTextColor{textColor.r, textColor.g, textColor.b, 1.0f} {}

NiUILabel::~NiUILabel() { m_spFontString = nullptr; }

void NiUILabel::Draw(NiRenderer* renderer) {
  // Only the text is drawn here; the background quad lies in the shared geometry.
  if (m_bVisible && m_spFontString) m_spFontString->Draw(renderer);
}

void NiUILabel::UpdateDisplay() {
  NiUIManager* manager = NiUIManager::Get();
  if (m_spScreenElements && manager) {
    if (m_bVisible)
      SetQuad(m_spScreenElements, m_iFirstPolygon, m_kUIRect,
              manager->GetSkin().GetOuterRect(NiUISkin::UI_LABEL, NiUISkin::kNormalized),
              m_kBackground);
    else
      HideQuad(m_spScreenElements, m_iFirstPolygon);
  }
  UpdateChildDisplays();
}

// Fits the text into the pixel rectangle: tabs become blanks, long lines are wrapped, then lines
// are dropped from the end until the height fits. It works on m_kLaidOut so that m_kText stays
// whole for a later layout at another size.
void NiUILabel::LayoutText() {
  NiUIManager* manager = NiUIManager::Get();
  NiFont* font = manager ? manager->GetFont() : nullptr;
  if (!font) return;
  if (!m_spFontString)
    m_spFontString = new NiScreenFontString(font, NiFontString::COLORED, kTextCapacity, "",
                                            m_kTextColor, m_kPixelRect.left, m_kPixelRect.top);
  m_spFontString->SetPosition(m_kPixelRect.left, m_kPixelRect.top);
  const int32_t W = m_kPixelRect.right - m_kPixelRect.left;
  const int32_t H = m_kPixelRect.bottom - m_kPixelRect.top;
  // A label without area keeps the text it last showed.
  if (W == 0 || H == 0) return;
  m_kLaidOut.clear();
  for (char c : m_kText) {
    if (c == '\t')
      m_kLaidOut += "    ";
    else
      m_kLaidOut += c;
  }
  float tw = 0.0f, th = 0.0f;
  font->MeasureText(m_kLaidOut.c_str(), tw, th, NiFont::kLeftToRight);
  if (float(W) < tw) {
    bool changed = false;
    size_t start = 0;
    // Each pass handles one line and either moves start forward or shortens the text, so the loop
    // ends. With W = 50 and glyphs 10 wide, "ab cdefg" reaches 50 at d, so the blank becomes a
    // line feed; "cdefg" reaches 50 at g and has no blank, so a feed is inserted before g.
    while (start < m_kLaidOut.size()) {
      float run = 0.0f;
      size_t blank = std::string::npos;
      size_t i = start;
      bool reached = false;
      for (; i < m_kLaidOut.size() && m_kLaidOut[i] != '\n'; ++i) {
        if (m_kLaidOut[i] == ' ') blank = i;
        float cw = 0.0f, ch = 0.0f;
        font->MeasureChar(m_kLaidOut[i], cw, ch);
        run += cw;
        // A line that exactly fills the width is broken too.
        if (run >= float(W)) {
          reached = true;
          break;
        }
      }
      if (!reached) {
        start = i + 1;  // past the line feed, or past the end
        continue;
      }
      changed = true;
      if (blank != std::string::npos) {
        m_kLaidOut[blank] = '\n';
        start = blank + 1;
      } else if (i == start) {
        // A glyph wider than the label alone: it is dropped.
        m_kLaidOut.erase(i, 1);
      } else {
        m_kLaidOut.insert(i, 1, '\n');
        start = i + 1;
      }
    }
    if (changed) font->MeasureText(m_kLaidOut.c_str(), tw, th, NiFont::kLeftToRight);
  }
  // Cuts from the last line feed to the end and measures again. If a single line is still too
  // high, the label shows nothing.
  while (th > float(H)) {
    const size_t feed = m_kLaidOut.rfind('\n');
    if (feed == std::string::npos) {
      m_spFontString->SetText("");
      return;
    }
    m_kLaidOut.erase(feed);
    font->MeasureText(m_kLaidOut.c_str(), tw, th, NiFont::kLeftToRight);
  }
  m_spFontString->SetText(m_kLaidOut.c_str());
  // Must follow SetText because the alignment uses the extent of the new text.
  PositionText();
}

void NiUILabel::PositionText() {
  // Before the first successful layout there is no font string. Alignments set earlier take effect
  // when LayoutText calls this.
  if (!m_spFontString) return;
  float w = 0.0f, h = 0.0f;
  m_spFontString->GetExtent(w, h);
  const float width = float(m_kPixelRect.right - m_kPixelRect.left);
  const float height = float(m_kPixelRect.bottom - m_kPixelRect.top);
  // Zero offsets mean top and left. For height 30 and text height 12, BOTTOM gives 18 and
  // VERT_CENTER gives 9; fractions are cut off below.
  float v = 0.0f, u = 0.0f;
  if (m_ucVerticalAlignment == BOTTOM) v = height - h;
  if (m_ucVerticalAlignment == VERT_CENTER) v = (height - h) / 2.0f;
  if (m_ucHorizontalAlignment == RIGHT) u = width - w;
  if (m_ucHorizontalAlignment == HORIZ_CENTER) u = (width - w) / 2.0f;
  m_spFontString->SetPosition(m_kPixelRect.left + int32_t(u), m_kPixelRect.top + int32_t(v));
}

// --- Image button ----------------------------------------------------------------

NiUIImageButton::NiUIImageButton() : NiUIBaseElement(true) {}

void NiUIImageButton::Activate(uint8_t flags) {
  // Only a press toggles the button; calls without that flag change nothing.
  if (flags & NiUIInputFlag::kPressed) SetState(!m_bState);
}

bool NiUIImageButton::SetFocus(bool focus) {
  if (!NiUIManager::Get()) return false;
  if (m_bInteractive) {
    if (focus)
      m_kFocusGained.Emit();
    else
      m_kFocusLost.Emit();
    m_bFocused = focus;
  }
  // The quad is rewritten only when the highlight really changes. Unlike the base version, this
  // returns true even for a button that is not interactive.
  if (m_ucHighlighted != uint8_t(focus)) {
    m_ucHighlighted = uint8_t(focus);
    UpdateDisplay();
  }
  return true;
}

bool NiUIImageButton::MouseMove(uint32_t x, uint32_t y) {
  const bool reported = NiUIBaseElement::MouseMove(x, y);
  // Hovering switches the highlight on but leaving does not switch it off. SetFocus(false) does,
  // which the group calls when its focus moves to another child.
  if (m_bMouseOver && !m_ucHighlighted) {
    m_ucHighlighted = 1;
    UpdateDisplay();
  }
  return reported;
}

void NiUIImageButton::UpdateDisplay() {
  NiUIManager* manager = NiUIManager::Get();
  if (m_spScreenElements && manager) {
    const uint32_t picture = m_auiPictures[m_bState ? (m_ucHighlighted ? ON_HIGH : ON_DEFAULT)
                                                    : (m_ucHighlighted ? OFF_HIGH : OFF_DEFAULT)];
    // "No picture" draws nothing.
    if (m_bVisible && picture < NiUISkin::NUM_PICTURES)
      SetQuad(m_spScreenElements, m_iFirstPolygon, FitPicture(picture, m_kUIRect),
              manager->GetSkin().GetOuterRect(picture, NiUISkin::kNormalized), kWhite);
    else
      HideQuad(m_spScreenElements, m_iFirstPolygon);
  }
  UpdateChildDisplays();
}

void NiUIImageButton::SetState(bool state) {
  m_bState = state;
  UpdateDisplay();
  // Emitted last, so handlers see the new state and picture. It is also emitted when the state did
  // not change.
  m_kToggled.Emit(uint8_t(state));
}

// --- Group -----------------------------------------------------------------------

NiUIGroup::NiUIGroup(const char* title, float titleHeight, bool expanded)
    : NiUIRenderGroup(2), m_fTitleHeight(titleHeight), m_bExpanded(expanded) {
  m_kExpandSlot.Initialize(this, &NiUIGroup::SetExpanded);
  NiUIManager* manager = NiUIManager::Get();
  const NiUISkin::Color c =
      manager ? manager->GetSkin().GetColor(NiUISkin::TEXT_ON_UI_DEFAULT) : NiUISkin::Color{};
  m_spTitleLabel =
      new NiUILabel(title, NiColorA{0.0f, 0.0f, 0.0f, 0.0f}, NiColorA{c.r, c.g, c.b, c.a});
  m_spTitleLabel->SetParent(this);
  m_spTitleLabel->m_ucVerticalAlignment = NiUILabel::VERT_CENTER;
  m_spTitleLabel->m_ucHorizontalAlignment = NiUILabel::LEFT;
  m_spTitleLabel->PositionText();
  m_spTitleButton = new NiUIImageButton;
  // The state is set before the slot is connected, so this first signal does not run SetExpanded
  // on a half-built group.
  m_spTitleButton->SetState(expanded);
  m_spTitleButton->m_auiPictures[NiUIImageButton::ON_DEFAULT] = NiUISkin::UI_MIN_DEFAULT;
  m_spTitleButton->m_auiPictures[NiUIImageButton::ON_HIGH] = NiUISkin::UI_MIN_HIGH;
  m_spTitleButton->m_auiPictures[NiUIImageButton::OFF_DEFAULT] = NiUISkin::UI_MAX_DEFAULT;
  m_spTitleButton->m_auiPictures[NiUIImageButton::OFF_HIGH] = NiUISkin::UI_MAX_HIGH;
  m_spTitleButton->SetParent(this);
  m_spTitleButton->ToggledSignal().Connect(&m_kExpandSlot);
  // The render group constructor passes false. Without this, MouseMove would report no hit for the
  // group.
  m_bInteractive = true;
}

NiUIGroup::~NiUIGroup() {
  m_spTitleButton = nullptr;
  m_spTitleLabel = nullptr;
}

// The title parts follow the ordinary children: with three children, 0 to 2 are those, 3 is the
// button and 4 the label.
NiUIBaseElement* NiUIGroup::GetChild(uint32_t i) const {
  const uint32_t n = uint32_t(m_kChildren.size());
  if (i < n) return m_kChildren[i];
  if (i == n) return m_spTitleButton;
  if (i == n + 1) return m_spTitleLabel;
  return nullptr;
}

void NiUIGroup::Draw(NiRenderer* renderer) {
  NiUIRenderGroup::Draw(renderer);
  // The base Draw returns silently for a hidden group, so the test is repeated before the title
  // parts, which the base does not draw.
  if (!m_bVisible) return;
  m_spTitleLabel->Draw(renderer);
  m_spTitleButton->Draw(renderer);
}

void NiUIGroup::Activate(uint8_t flags) {
  if (!m_bVisible) return;
  if (NiUIBaseElement* e = GetFocusedChild()) e->Activate(flags);
}

void NiUIGroup::MouseButton(uint8_t flags) {
  if (!m_bVisible) return;
  if (NiUIBaseElement* e = GetFocusedChild()) e->MouseButton(flags);
}

NiUIBaseElement* NiUIGroup::GetFocusedChild() const {
  if (m_iFocusedChild == kNoFocus) return nullptr;
  if (m_iFocusedChild == kTitleButton) return m_spTitleButton;
  // The index can outlast a removed child; callers therefore check for null.
  return size_t(m_iFocusedChild) < m_kChildren.size() ? m_kChildren[size_t(m_iFocusedChild)].Get()
                                                      : nullptr;
}

bool NiUIGroup::SetFocus(bool focus) {
  m_bFocused = focus;
  if (!focus) {
    // The child is fetched before the index is cleared and told afterwards, so its focus-lost
    // handlers already find the group without a focused child.
    NiUIBaseElement* had = GetFocusedChild();
    m_iFocusedChild = kNoFocus;
    if (had) had->SetFocus(false);
    return true;
  }
  if (m_iFocusedChild == kNoFocus) {
    m_iFocusedChild = kTitleButton;
    m_spTitleButton->SetFocus(true);
  } else if (NiUIBaseElement* e = GetFocusedChild()) {
    e->SetFocus(true);
  }
  return true;
}

void NiUIGroup::SetVisible(bool visible) {
  NiUIBaseElement::SetVisible(visible);
  // The base call has just shown every child; this hides them again if the group is collapsed.
  if (visible) SetExpanded(m_bExpanded);
}

void NiUIGroup::UpdateLayout() {
  if (m_bExpanded) {
    NiUIBaseElement::UpdateLayout();
    return;
  }
  // While collapsed, the title height stands in for the full height during layout, so the frame
  // and hit rectangle shrink to the title bar. The full height is put back for the next expansion.
  const float height = m_fHeight;
  m_fHeight = m_fTitleHeight;
  NiUIBaseElement::UpdateLayout();
  m_fHeight = height;
}

bool NiUIGroup::HitTest(uint32_t x, uint32_t y) {
  if (x < uint32_t(m_kHitRect.left) || x > uint32_t(m_kHitRect.right) ||
      y < uint32_t(m_kHitRect.top) || y > uint32_t(m_kHitRect.bottom))
    return false;
  // This test has side effects: it passes the move on and shifts the focus index. The title button
  // comes first and is the only part that reacts while the group is collapsed.
  if (m_spTitleButton->MouseMove(x, y)) {
    if (m_iFocusedChild >= 0)
      if (NiUIBaseElement* e = GetFocusedChild()) e->SetFocus(false);
    m_iFocusedChild = kTitleButton;
    return true;
  }
  if (!m_bExpanded) return false;
  for (size_t i = 0; i < m_kChildren.size(); ++i) {
    if (!m_kChildren[i]->MouseMove(x, y)) continue;
    if (m_iFocusedChild == kTitleButton) m_spTitleButton->SetFocus(false);
    // The child that already has the focus is left alone, so moving the pointer within it causes
    // no focus loss.
    if (m_iFocusedChild >= 0 && size_t(m_iFocusedChild) != i)
      if (NiUIBaseElement* e = GetFocusedChild()) e->SetFocus(false);
    m_iFocusedChild = int32_t(i);
    return true;
  }
  // Bare frame area counts as a miss and leaves the focus index as it was.
  return false;
}

void NiUIGroup::LayoutContents() {
  m_kOuter = m_kUIRect;
  m_kInner = InsetByBorders(m_kOuter, NiUISkin::UI_GROUP);
  const float bl = m_kInner.left - m_kOuter.left, bt = m_kInner.top - m_kOuter.top;
  const float iw = std::fabs(m_kInner.right - m_kInner.left);
  // The title row loses the border height above and below: a title height of 0.06 with a border of
  // 0.01 leaves 0.04. The inner width is split 90 to 10 between label and button.
  const float th = m_fTitleHeight - 2.0f * bt;
  m_spTitleLabel->SetOffset(bl, bt);
  m_spTitleLabel->SetSize(0.9f * iw, th);
  m_spTitleButton->SetOffset(bl + 0.9f * iw, bt);
  m_spTitleButton->SetSize(0.1f * iw, th);
  m_kHitRect = m_kPixelRect;
}

void NiUIGroup::UpdateDisplay() {
  NiUIManager* manager = NiUIManager::Get();
  if (m_spScreenElements && manager) {
    const NiUISkin& skin = manager->GetSkin();
    // The frame uses the rectangles stored by the last LayoutContents, so a new size shows only
    // after UpdateLayout.
    if (m_bVisible)
      SetNineSlice(m_spScreenElements, m_iFirstPolygon, m_kOuter, m_kInner,
                   skin.GetOuterRect(NiUISkin::UI_GROUP, NiUISkin::kNormalized),
                   skin.GetInnerRect(NiUISkin::UI_GROUP, NiUISkin::kNormalized), kWhite);
    else
      HideNineSlice(m_spScreenElements, m_iFirstPolygon);
  }
  UpdateChildDisplays();
}

void NiUIGroup::AddChild(NiUIBaseElement* element) {
  if (!element) return;
  element->SetVisible(m_bExpanded);
  NiUIRenderGroup::AddChild(element);
}

void NiUIGroup::SetExpanded(uint8_t expanded) {
  m_bExpanded = expanded != 0;
  for (const NiUIBaseElementPtr& child : m_kChildren) child->SetVisible(m_bExpanded);
  // The layout reads m_bExpanded to choose the height, so the flag must be set first. UpdateLayout
  // returns early without a renderer, hence the separate display update.
  UpdateLayout();
  UpdateDisplay();
}

bool NiUIGroup::FocusNextChild() {
  // Relies on kNoFocus, kTitleButton and 0 being consecutive, so that one increment enters the
  // group at the button and the next reaches the first child. False means the walk has left the
  // group.
  ++m_iFocusedChild;
  if (m_iFocusedChild == kTitleButton) {
    m_spTitleButton->SetFocus(true);
    return true;
  }
  if (!m_spTitleButton->GetState()) {
    m_spTitleButton->SetFocus(false);
    m_iFocusedChild = kNoFocus;
    return false;
  }
  const int32_t n = int32_t(m_kChildren.size());
  if (m_iFocusedChild >= n) {
    // The index is already past the end, so the element losing the focus is the last child, or the
    // button if there are no children.
    if (n > 0)
      m_kChildren[size_t(n - 1)]->SetFocus(false);
    else
      m_spTitleButton->SetFocus(false);
    m_iFocusedChild = kNoFocus;
    return false;
  }
  if (m_iFocusedChild == 0)
    m_spTitleButton->SetFocus(false);
  else
    m_kChildren[size_t(m_iFocusedChild - 1)]->SetFocus(false);
  // Elements that refuse the focus are skipped. With a label at 0 and an image button at 1, the
  // walk from the title button ends at 1.
  for (int32_t i = m_iFocusedChild; i < n; ++i) {
    if (m_kChildren[size_t(i)]->SetFocus(true)) {
      m_iFocusedChild = i;
      return true;
    }
    m_kChildren[size_t(i)]->SetFocus(false);
  }
  m_iFocusedChild = kNoFocus;
  return false;
}

bool NiUIGroup::FocusPreviousChild() {
  const int32_t n = int32_t(m_kChildren.size());
  // Entering backwards starts one past the last child, so with three children the loop below tries
  // 2 first. A collapsed or empty group starts at 0 and goes straight to the title button.
  if (m_iFocusedChild == kNoFocus) m_iFocusedChild = m_bExpanded ? n : 0;
  const int32_t m = m_iFocusedChild;
  if (m == 0) {
    if (n > 0 && m_bExpanded) m_kChildren[0]->SetFocus(false);
    m_spTitleButton->SetFocus(true);
    m_iFocusedChild = kTitleButton;
    return true;
  }
  if (m == kTitleButton) {
    m_spTitleButton->SetFocus(false);
    // Leaving the group: the next walk back starts again from its end.
    m_iFocusedChild = kNoFocus;
    return false;
  }
  // At the starting value n no child has the focus yet, so there is nothing to clear.
  if (m < n) m_kChildren[size_t(m)]->SetFocus(false);
  for (int32_t i = m - 1; i >= 0; --i) {
    if (m_kChildren[size_t(i)]->SetFocus(true)) {
      m_iFocusedChild = i;
      return true;
    }
    m_kChildren[size_t(i)]->SetFocus(false);
  }
  // No earlier child took the focus, so it falls back to the title button; the next step back
  // leaves the group.
  m_spTitleButton->SetFocus(true);
  m_iFocusedChild = kTitleButton;
  return true;
}
