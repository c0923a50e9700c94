/*
 * Implements the behaviour shared by on-screen elements and render groups, and the helpers that
 * write skin pictures into screen geometry. SetScreenGeometry reserves an element's polygons,
 * UpdateLayout turns its offset and size into UI and pixel rectangles, and UpdateDisplay rewrites
 * the polygons from them. Layout runs from parent to child because a child's rectangle starts at
 * its parent's finished one. Visibility, layout and geometry changes recurse through GetChildCount
 * and GetChild and then call UpdateDisplay, so the quads are rebuilt on a change and not while
 * drawing.
 */
#include "engine/app/ui/ni_ui_base_element.h"

#include <cmath>

#include "engine/app/ui/ni_ui_manager.h"

NiClassRecord NiUIBaseElement::ms_RTTI("NiUIBaseElement", nullptr);
NiClassRecord NiUIRenderGroup::ms_RTTI("NiUIRenderGroup", &NiUIBaseElement::ms_RTTI);

namespace {
// Counts polygons, not calls: a nine-part frame adds nine. It is raised before the data is
// written, so a write that then fails is counted too.
uint64_t g_polygonWrites = 0;

// Inside a frame with a render target bound (or in the renderer's own
// internal frame): the screen-space camera may be set.
bool ScreenSpaceReady(const NiRenderer& renderer) {
  const uint32_t state = renderer.GetFrameState();
  const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                       state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                       state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
  return inFrame &&
         (renderer.IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME);
}
}  // namespace

uint64_t GetUIPolygonWriteCount() { return g_polygonWrites; }

NiUIBaseElement::NiUIBaseElement(bool interactive) : m_bInteractive(interactive) {}

NiUIBaseElement::~NiUIBaseElement() { m_spScreenElements = nullptr; }

bool NiUIBaseElement::SetFocus(bool focus) {
  // The refusal tells a caller walking through elements, such as NiUIGroup::FocusNextChild, to try
  // the next one.
  if (!m_bInteractive) return false;
  // The signal goes out before m_bFocused changes, so a handler that asks IsFocused still gets the
  // old value. It is also sent when the state stays the same.
  if (focus)
    m_kFocusGained.Emit();
  else
    m_kFocusLost.Emit();
  m_bFocused = focus;
  return true;
}

void NiUIBaseElement::SetVisible(bool visible) {
  m_bVisible = visible;
  // Children take the parent's value over their own, so a child hidden separately is shown again
  // with its parent.
  for (uint32_t i = 0; i < GetChildCount(); ++i)
    if (NiUIBaseElement* child = GetChild(i)) child->SetVisible(visible);
  UpdateDisplay();
  if (visible)
    m_kShown.Emit();
  else
    m_kHidden.Emit();
}

bool NiUIBaseElement::MouseMove(uint32_t x, uint32_t y) {
  const bool inside = HitTest(x, y);
  // Hovering reuses the focus signals but leaves m_bFocused alone. They are sent only when the
  // pointer crosses the edge, which is why m_bMouseOver is compared before it is overwritten.
  if (m_bInteractive) {
    if (inside && !m_bMouseOver) m_kFocusGained.Emit();
    if (!inside && m_bMouseOver) m_kFocusLost.Emit();
  }
  m_bMouseOver = inside;
  return inside && m_bInteractive;
}

bool NiUIBaseElement::SetScreenGeometry(NiScreenElements* geometry) {
  if (!geometry) return false;
  const uint32_t count = GetPolygonCount();
  // An element without polygons stores neither geometry nor index, but its children are still
  // offered the geometry. The parent reserves first, so its polygons have lower indices than its
  // children's. A failed reservation stores -1, which the write helpers reject.
  if (count > 0) {
    m_spScreenElements = geometry;
    m_iFirstPolygon = ReservePolygons(count, geometry);
  }
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    NiUIBaseElement* child = GetChild(i);
    if (child && !child->SetScreenGeometry(geometry)) return false;
  }
  UpdateDisplay();
  return true;
}

void NiUIBaseElement::UpdateLayout() {
  if (!NiRenderer::GetRenderer()) return;
  // Only the parent's left and top matter; its size does not clip the child. With parent left 0.2,
  // offset 0.1 and width 0.3, the element spans 0.3 to 0.6. Without a parent the offset is
  // absolute.
  const NiUIRect parent = m_pkParent ? m_pkParent->GetUIRect() : NiUIRect{0.0f, 0.0f, 0.0f, 0.0f};
  m_kUIRect.left = m_fOffsetX + parent.left;
  m_kUIRect.right = m_kUIRect.left + m_fWidth;
  m_kUIRect.top = m_fOffsetY + parent.top;
  m_kUIRect.bottom = m_kUIRect.top + m_fHeight;
  if (NiUIManager* manager = NiUIManager::Get()) m_kPixelRect = manager->UIToPixels(m_kUIRect);
  // LayoutContents must come before the child layouts because it may set the children's offsets
  // and sizes, as NiUIGroup does for its title parts.
  LayoutContents();
  UpdateChildLayouts();
  UpdateDisplay();
}

bool NiUIBaseElement::HitTest(uint32_t x, uint32_t y) {
  // Both ends count: left 10 and right 20 accept the eleven columns 10 to 20, and two elements
  // sharing an edge both accept it.
  return x >= uint32_t(m_kPixelRect.left) && x <= uint32_t(m_kPixelRect.right) &&
         y >= uint32_t(m_kPixelRect.top) && y <= uint32_t(m_kPixelRect.bottom);
}

void NiUIBaseElement::UpdateChildLayouts() {
  for (uint32_t i = 0; i < GetChildCount(); ++i)
    if (NiUIBaseElement* child = GetChild(i)) child->UpdateLayout();
}

void NiUIBaseElement::UpdateChildDisplays() {
  for (uint32_t i = 0; i < GetChildCount(); ++i)
    if (NiUIBaseElement* child = GetChild(i)) child->UpdateDisplay();
}

// --- Render groups ---------------------------------------------------------------

NiUIRenderGroup::NiUIRenderGroup(uint8_t drawOrder)
    : NiUIBaseElement(false), m_ucDrawOrder(drawOrder) {
  // Virtual calls made on the group during registration still resolve to this class, not to a
  // derived one. The draw order is already set and can be read. The manager must exist first, or
  // the group is not registered here.
  if (NiUIManager* manager = NiUIManager::Get()) manager->RegisterRenderGroup(this);
}

NiUIRenderGroup::~NiUIRenderGroup() { m_kChildren.clear(); }

void NiUIRenderGroup::Draw(NiRenderer* renderer) {
  if (!m_bVisible || !renderer) return;
  if (ScreenSpaceReady(*renderer)) renderer->SetScreenSpaceCameraData(nullptr);
  // Renders in one call the quads that children reserved in this geometry. The children's own Draw
  // then adds what is not a polygon, such as label text.
  if (m_spScreenElements) m_spScreenElements->RenderImmediate(renderer);
  for (const NiUIBaseElementPtr& child : m_kChildren) child->Draw(renderer);
}

void NiUIRenderGroup::AddChild(NiUIBaseElement* element) {
  if (!element) return;
  // The child takes on the group's visibility. It gets no geometry and no layout here, so both
  // have to follow separately.
  element->SetVisible(m_bVisible);
  m_kChildren.push_back(element);
  element->SetParent(this);
}

void NiUIRenderGroup::RemoveChild(NiUIBaseElement* element) {
  if (!element) return;
  // The last child fills the gap, so removing B from A, B, C, D leaves A, D, C. Child indices
  // therefore do not survive a removal.
  for (size_t i = 0; i < m_kChildren.size(); ++i) {
    if (m_kChildren[i] != element) continue;
    // The parent pointer is left: the element may still be drawn into this
    // group's polygons, which are not given back.
    m_kChildren[i] = m_kChildren.back();
    m_kChildren.pop_back();
    return;
  }
}

// --- Geometry helpers ------------------------------------------------------------

int32_t ReservePolygons(uint32_t count, NiScreenElements* geometry) {
  NiScreenElementsData* data = geometry ? geometry->GetScreenData() : nullptr;
  if (!data || count == 0) return -1;
  // The old count is the index of the first new polygon: with 12 present, reserving 9 returns 12
  // and the run is 12 to 20. Users address their polygons as first plus an offset, so the run must
  // stay contiguous.
  const int32_t first = data->GetPolygonCount();
  for (uint32_t i = 0; i < count; ++i)
    if (data->Insert(4) < 0) return -1;
  return first;
}

bool SetQuad(NiScreenElements* geometry, int32_t index, const NiUIRect& rect,
             const NiUIRect& texture, const NiColorA& color) {
  NiUIManager* manager = NiUIManager::Get();
  NiScreenElementsData* data = geometry ? geometry->GetScreenData() : nullptr;
  if (!data || index < 0 || !manager) return false;
  ++g_polygonWrites;
  const NiUIRect s = manager->UIToScreen(rect);
  // The chain stops at the first failure and leaves earlier parts written. Texture edges are
  // passed as left, top, right, bottom, while NiUIRect itself is ordered left, right, top, bottom.
  return data->SetRectangle(index, s.left, s.top, std::fabs(s.right - s.left),
                            std::fabs(s.bottom - s.top)) &&
         data->SetColors(index, NiColorF{color.r, color.g, color.b, color.a}) &&
         data->SetTextures(index, 0, texture.left, texture.top, texture.right, texture.bottom);
}

// Hides by shrinking to zero size, since reserved polygons are not given back. The index stays
// valid for a later SetQuad.
void HideQuad(NiScreenElements* geometry, int32_t index) {
  NiScreenElementsData* data = geometry ? geometry->GetScreenData() : nullptr;
  if (!data || index < 0) return;
  ++g_polygonWrites;
  data->SetRectangle(index, 0.0f, 0.0f, 0.0f, 0.0f);
}

bool SetNineSlice(NiScreenElements* geometry, int32_t first, const NiUIRect& outer,
                  const NiUIRect& inner, const NiUIRect& T, const NiUIRect& I,
                  const NiColorA& color) {
  NiUIManager* manager = NiUIManager::Get();
  NiScreenElementsData* data = geometry ? geometry->GetScreenData() : nullptr;
  if (!data || first < 0 || !manager) return false;
  g_polygonWrites += 9;
  const NiUIRect s = manager->UIToScreen(outer), q = manager->UIToScreen(inner);
  // (x from, x to, y from, y to) and (left, top, right, bottom) per part.
  const float xs[4] = {s.left, q.left, q.right, s.right};
  const float ys[4] = {s.top, q.top, q.bottom, s.bottom};
  const float us[4] = {T.left, I.left, I.right, T.right};
  const float vs[4] = {T.top, I.top, I.bottom, T.bottom};
  bool ok = true;
  for (int p = 0; p < 9 && ok; ++p) {
    // Column and row pick neighbouring edges from the tables. Part 5 has c = 2 and r = 1: it runs
    // from q.right to s.right and from q.top to q.bottom, the middle of the right border.
    const int c = p % 3, r = p / 3;
    ok = data->SetRectangle(first + p, xs[c], ys[r], std::fabs(xs[c + 1] - xs[c]),
                            std::fabs(ys[r + 1] - ys[r]));
  }
  for (int p = 0; p < 9 && ok; ++p)
    ok = data->SetColors(first + p, NiColorF{color.r, color.g, color.b, color.a});
  for (int p = 0; p < 9 && ok; ++p) {
    const int c = p % 3, r = p / 3;
    ok = data->SetTextures(first + p, 0, us[c], vs[r], us[c + 1], vs[r + 1]);
  }
  return ok;
}

void HideNineSlice(NiScreenElements* geometry, int32_t first) {
  NiScreenElementsData* data = geometry ? geometry->GetScreenData() : nullptr;
  if (!data || first < 0) return;
  g_polygonWrites += 9;
  for (int p = 0; p < 9; ++p) data->SetRectangle(first + p, 0.0f, 0.0f, 0.0f, 0.0f);
}

NiUIRect InsetByBorders(const NiUIRect& outer, uint32_t picture) {
  NiUIManager* manager = NiUIManager::Get();
  if (!manager) return outer;
  // The four values are border widths, not positions, so right and bottom are subtracted below.
  const NiUIRect b = manager->GetSkin().GetBorderSizes(picture, NiUISkin::kScreen);
  float left, top, right, bottom;
  manager->ScreenToUI(b.left, b.top, left, top);
  manager->ScreenToUI(b.right, b.bottom, right, bottom);
  NiUIRect inner{outer.left + left, outer.right - right, outer.top + top, outer.bottom - bottom};
  const float cx = (outer.left + outer.right) * 0.5f, cy = (outer.top + outer.bottom) * 0.5f;
  // Borders wider than the rectangle meet at its centre. For 0 to 0.1 with borders of 0.08, left
  // 0.08 and right 0.02 both become 0.05. Otherwise the edges would cross and SetNineSlice would
  // give the middle part a positive width again.
  if (inner.left > cx) inner.left = cx;
  if (inner.top > cy) inner.top = cy;
  if (inner.right < cx) inner.right = cx;
  if (inner.bottom < cy) inner.bottom = cy;
  return inner;
}

NiUIRect FitPicture(uint32_t picture, const NiUIRect& rect) {
  NiUIManager* manager = NiUIManager::Get();
  if (!manager) return rect;
  const NiUIRect o = manager->GetSkin().GetOuterRect(picture, NiUISkin::kScreen);
  float pw, ph;
  manager->ScreenToUI(std::fabs(o.right - o.left), std::fabs(o.bottom - o.top), pw, ph);
  const float w = rect.right - rect.left, h = rect.bottom - rect.top;
  // A picture without width or height gets the ratio 1, which avoids a division by zero.
  const float sx = pw > 0.0f ? w / pw : 1.0f, sy = ph > 0.0f ? h / ph : 1.0f;
  // Pictures are shrunk but never enlarged, and keep their proportions. A 0.4 by 0.1 picture in a
  // 0.2 by 0.1 rectangle has the ratios 0.5 and 1, so it is drawn 0.2 by 0.05 with 0.025 free
  // above and below.
  const float scale = (sx >= 1.0f && sy >= 1.0f) ? 1.0f : (sx < sy ? sx : sy);
  const float dx = (w - pw * scale) * 0.5f, dy = (h - ph * scale) * 0.5f;
  return NiUIRect{rect.left + dx, rect.right - dx, rect.top + dy, rect.bottom - dy};
}
