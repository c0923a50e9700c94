/*
 * Keeps a mouse cursor as a textured square in screen space and draws it through the renderer.
 * SetImage loads the texture and, the first time, builds the square; until then the position is
 * only stored and Draw does nothing. Positions and hot spots are held in pixels and divided by the
 * render target's size whenever the square is placed. The system cursor adds a table of hot spots
 * and atlas cells, and moves the texture coordinates from cell to cell instead of loading another
 * image. One global pointer holds it between Create and Destroy.
 */
#include "engine/app/ni_cursor.h"

#include "platform/log.h"

NiClassRecord NiCursor::ms_RTTI("NiCursor", nullptr);
NiClassRecord NiSystemCursor::ms_RTTI("NiSystemCursor", &NiCursor::ms_RTTI);

namespace {
// Pixels throughout: the hot spot counts from the cell's own corner, the atlas pair from the
// image's corner.
struct CursorCell {
  uint32_t m_uiHotX, m_uiHotY, m_uiAtlasX, m_uiAtlasY;
};
// Two rows of eight cells in the atlas.
constexpr CursorCell kCells[NiSystemCursor::kTypeCount] = {
    {15, 16, 0, 0},   {15, 15, 32, 0},  {15, 15, 64, 0},   {16, 15, 96, 0},
    {15, 15, 128, 0}, {11, 5, 160, 0},  {15, 15, 192, 0},  {15, 15, 224, 0},
    {15, 15, 0, 32},  {13, 14, 32, 32}, {15, 15, 64, 32},  {5, 3, 96, 32},
    {8, 6, 128, 32},  {10, 6, 160, 32}, {15, 15, 192, 32}, {4, 2, 224, 32},
};

NiSystemCursorPtr g_spSystemCursor;
// The geometry data's changed bit for texture coordinates.
constexpr uint16_t kTextureChanged = 8;

// An internal frame counts as ready even with no active target group; the other two states need
// one.
bool ScreenSpaceReady(const NiRenderer& renderer) {
  const uint32_t state = renderer.GetFrameState();
  const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                       state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                       state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
  return inFrame &&
         (renderer.IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME);
}
}  // namespace

NiCursor::NiCursor(NiRenderer* renderer) : m_spRenderer(renderer) {}

NiCursor::~NiCursor() = default;

bool NiCursor::IsKindOf(const NiClassRecord* record) const {
  return GetClassRecord()->IsKindOf(record);
}

// Null or an object of another class gives false and leaves x and y untouched.
bool NiCursor::PositionOf(NiRefObject* cursor, int32_t& x, int32_t& y) {
  auto* self = dynamic_cast<NiCursor*>(cursor);
  if (!self) return false;
  x = self->m_iX;
  y = self->m_iY;
  return true;
}

void NiCursor::GetTargetSize(float& width, float& height) const {
  // The group is a bare pointer that the cursor does not own, so it must stay alive for as long as
  // it is set here.
  NiRenderTargetGroup* group = m_pkRenderTarget;
  if (!group && m_spRenderer) group = m_spRenderer->GetDefaultRenderTargetGroup();
  width = group ? float(group->GetWidth(0)) : 0.0f;
  height = group ? float(group->GetHeight(0)) : 0.0f;
  // A target of no size would divide by zero: one pixel stands in.
  if (width <= 0.0f) width = 1.0f;
  if (height <= 0.0f) height = 1.0f;
}

void NiCursor::GetViewerStrings(NiViewerStringsArray* strings) const {
  if (!strings) return;
  strings->Add(NiMakeViewerHeader("NiCursor"));
  strings->Add(NiMakeViewerUInt("m_uiFlags", m_uiFlags));
  strings->Add(NiMakeViewerUInt("m_uiHotSpotX", m_uiHotSpotX));
  strings->Add(NiMakeViewerUInt("m_uiHotSpotY", m_uiHotSpotY));
  if (m_spTexture) m_spTexture->AddDescriptionStrings(strings);
  if (m_spElements) m_spElements->AddDescriptionStrings(strings);
}

// The count starts at zero, so the cursor is hidden until the first Show(true). It may go
// negative: after two hides from zero it takes three shows to reach 1 and be drawn.
int32_t NiCursor::Show(bool show) { return show ? ++m_iShowCount : --m_iShowCount; }

// The axes are judged apart, so one can be taken while the other is refused. With a rectangle of 0
// to 800 by 0 to 600, (900, 300) changes only y and still returns true. Right and bottom are
// exclusive, so the default empty rectangle accepts no position.
bool NiCursor::SetPosition(int32_t x, int32_t y) {
  bool taken = false;
  if (x != m_iX && x >= m_kRect.m_left && x < m_kRect.m_right) m_iX = x, taken = true;
  if (y != m_iY && y >= m_kRect.m_top && y < m_kRect.m_bottom) m_iY = y, taken = true;
  if (taken) UpdatePosition();
  return taken;
}

bool NiCursor::Move(int32_t dx, int32_t dy) {
  // A move that would leave the rectangle is dropped for its axis, not
  // clamped to the edge. Sums are taken wide so a huge step cannot wrap.
  bool taken = false;
  const int64_t x = int64_t(m_iX) + dx, y = int64_t(m_iY) + dy;
  // Only the edge in the direction of travel is tested, so a cursor left outside by a new
  // rectangle can step back in. With a right edge of 800 and x at 790, a step of 9 is taken and a
  // step of 10 is dropped.
  if ((dx > 0 && x < m_kRect.m_right) || (dx < 0 && x >= m_kRect.m_left))
    m_iX = int32_t(x), taken = true;
  if ((dy > 0 && y < m_kRect.m_bottom) || (dy < 0 && y >= m_kRect.m_top))
    m_iY = int32_t(y), taken = true;
  if (taken) UpdatePosition();
  return taken;
}

void NiCursor::Draw() {
  if (m_iShowCount <= 0 || !m_spRenderer || !m_spElements) return;
  NiRenderer& renderer = *m_spRenderer;
  if (ScreenSpaceReady(renderer)) renderer.SetScreenSpaceCameraData(nullptr);
  m_spElements->RenderImmediate(&renderer);
}

bool NiCursor::SetImage(const char* fileName) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 2;  // 32-bit colour
  prefs.m_eAlphaFmt = 1;     // one-bit alpha
  prefs.m_eMipMapped = 0;    // no mipmaps
  NiSourceTexturePtr texture =
      fileName ? NiSourceTexture::CreateFromFile(fileName, prefs) : nullptr;
  if (!texture) return false;
  // A missing or unreadable file still makes a texture (the renderer shows a
  // placeholder): only pixels read from the file count as an image.
  texture->LoadPixelDataFromFile();
  if (!texture->GetSourcePixelData() || !texture->GetWidth() || !texture->GetHeight()) {
    plat::Log("cursor: the image '%s' could not be read", fileName);
    return false;
  }
  // Members change only from here on, so a failed load leaves the earlier image in use.
  m_spTexture = texture;
  if (!m_spTexturing) m_spTexturing = new NiTexturingProperty;
  // The square shares this property, so on later calls replacing its base map is enough to change
  // the picture.
  m_spTexturing->SetBaseMap(
      new NiTexturingProperty::Map(m_spTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T, 0));
  m_spTexturing->SetApplyMode(0);

  float w = 0.0f, h = 0.0f;
  GetTargetSize(w, h);
  if (!m_spElements) {
    if (!m_spAlpha) {
      m_spAlpha = new NiAlphaProperty;
      m_spAlpha->SetFlags(uint16_t(m_spAlpha->GetFlags() | 1));
    }
    if (!m_spZBuffer) {
      m_spZBuffer = new NiZBufferProperty;
      m_spZBuffer->SetZBufferTest(false);
      m_spZBuffer->SetZBufferWrite(true);
    }
    auto* data = new NiScreenElementsData(false, false, 1, 1, 1, 4, 1, 2, 1);
    m_spElements = new NiScreenElements(data);
    const int32_t polygon = data->Insert(4);  // a fan: two triangles
    const float size = float(NiSystemCursor::kCellSize);
    // Sizes are fractions of the target, shifted so the hot spot lies at the local origin. On an
    // 800 x 600 target, hot spot (10, 6) gives a corner of (-0.0125, -0.01) and a size of 0.04 by
    // 0.0533.
    data->SetRectangle(polygon, -float(m_uiHotSpotX) / w, -float(m_uiHotSpotY) / h, size / w,
                       size / h);
    data->SetTextures(polygon, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    data->UpdateBound();
    m_spElements->AddProperty(m_spTexturing);
    m_spElements->AddProperty(m_spAlpha);
    m_spElements->AddProperty(m_spZBuffer);
    m_spElements->SetTranslate(NiPoint3(float(m_iX) / w, float(m_iY) / h, 0.5f));
  }
  m_uiImageWidth = m_spTexture->GetWidth();
  m_uiImageHeight = m_spTexture->GetHeight();
  m_spElements->Update(0.0f);
  m_spElements->UpdateProperties();
  return true;
}

// Returns false before the first image; the stored position is then applied when SetImage builds
// the square.
bool NiCursor::UpdatePosition() {
  if (!m_spElements) return false;
  float w = 0.0f, h = 0.0f;
  GetTargetSize(w, h);
  m_spElements->SetTranslate(NiPoint3(float(m_iX) / w, float(m_iY) / h, 0.5f));
  m_spElements->Update(0.0f);
  return true;
}

// --- The system cursor ---------------------------------------------------------

NiSystemCursor::NiSystemCursor(NiRenderer* renderer) : NiCursor(renderer) {
  // The type's default initialiser has already run, so this reads cell 13, whose atlas corner
  // equals the defaults of m_uiAtlasX and m_uiAtlasY.
  const CursorCell& cell = kCells[m_uiType];
  m_uiHotSpotX = cell.m_uiHotX;
  m_uiHotSpotY = cell.m_uiHotY;
}

NiSystemCursor::~NiSystemCursor() = default;

NiSystemCursor* NiSystemCursor::Get() { return g_spSystemCursor; }

NiSystemCursor* NiSystemCursor::Create(NiRenderer* renderer, const Rect& rect, uint32_t flags,
                                       uint32_t type, const char* imageFile,
                                       NiRenderTargetGroup* group) {
  // When a cursor exists, all the arguments of this call are ignored.
  if (g_spSystemCursor) return g_spSystemCursor;
  NiSystemCursorPtr cursor = new NiSystemCursor(renderer);
  cursor->SetFlags(flags);
  cursor->SetRect(rect);
  // The target must be set before SetImage, which divides by its size.
  cursor->SetRenderTargetGroup(group);
  if (!cursor->SetImage(imageFile ? imageFile : kDefaultImage)) return nullptr;
  // SetImage recorded the size of the whole atlas; the cursor is one cell of it.
  cursor->m_uiImageWidth = kCellSize;
  cursor->m_uiImageHeight = kCellSize;
  cursor->SetType(type);
  // Needed even after SetType, which returns early for the default type 13 and would leave the
  // whole atlas stretched over the square.
  cursor->UpdateTextureCoords();
  g_spSystemCursor = cursor;
  return g_spSystemCursor;
}

void NiSystemCursor::Destroy() { g_spSystemCursor = nullptr; }

uint32_t NiSystemCursor::SetType(uint32_t type) {
  const uint32_t previous = m_uiType;
  if (type == m_uiType) return previous;
  if (type >= kTypeCount) {
    plat::Log("cursor: no cursor type %u; the type stays %u", type, m_uiType);
    return previous;
  }
  m_uiType = type;
  const CursorCell& cell = kCells[type];
  m_uiHotSpotX = cell.m_uiHotX;
  m_uiHotSpotY = cell.m_uiHotY;
  m_uiAtlasX = cell.m_uiAtlasX;
  m_uiAtlasY = cell.m_uiAtlasY;
  UpdateTextureCoords();
  return previous;
}

bool NiSystemCursor::UpdateTextureCoords() {
  if (!m_spElements || !m_spTexture) return false;
  float w = 0.0f, h = 0.0f;
  GetTargetSize(w, h);
  const float size = float(kCellSize);
  NiScreenElementsData* data = m_spElements->GetScreenData();
  // Index 0 is the single polygon that SetImage inserted. The rectangle is rewritten because the
  // hot spot differs between types.
  data->SetRectangle(0, -float(m_uiHotSpotX) / w, -float(m_uiHotSpotY) / h, size / w, size / h);
  data->UpdateBound();
  m_spElements->Update(0.0f);
  const float tw = float(m_spTexture->GetWidth()), th = float(m_spTexture->GetHeight());
  if (tw <= 0.0f || th <= 0.0f) return false;
  // For type 5 on a 256 x 64 image, the cell at (160, 0) gives left 0.625, right 0.75, top 0 and
  // bottom 0.5.
  const float left = float(m_uiAtlasX) / tw, top = float(m_uiAtlasY) / th;
  data->SetTextures(0, 0, left, top, left + size / tw, top + size / th);
  data->MarkAsChanged(kTextureChanged);
  return true;
}

void NiSystemCursor::GetViewerStrings(NiViewerStringsArray* strings) const {
  if (!strings) return;
  strings->Add(NiMakeViewerHeader("NiSystemCursor"));
  NiCursor::GetViewerStrings(strings);
}
