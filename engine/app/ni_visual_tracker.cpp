/*
 * Draws live graphs over the rendered picture: a framed area with five scale labels, a scrolling
 * line per value source, and a title and legends in a built-in bitmap font. The NiVisualTracker
 * constructor lays out the panel, AddGraph adds a line with its legend, Update samples the
 * sources, and Draw puts out the lines and then the text. Lines are placed in fractions of the
 * screen, text in back-buffer pixels. A tracker's texts enter their textures in its m_kTextures
 * list and take them out when destroyed, so the list must outlive them. The font image and texture
 * are shared between texts.
 */
#include "engine/app/ni_visual_tracker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texturing_property.h"

NiClassRecord NiVisualTrackerRenderClick::ms_RTTI("NiVisualTrackerRenderClick",
                                                  &NiRenderClick::ms_RTTI);

// --- The built-in font ----------------------------------------------------------

namespace {

// 5 x 8 glyphs, one byte per column, the top row in bit 0; '!' to 'z'.
constexpr uint8_t kGlyphs[90][5] = {
    {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00}, {0x14, 0x7F, 0x14, 0x7F, 0x14},
    {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62}, {0x36, 0x49, 0x56, 0x20, 0x50},
    {0x00, 0x08, 0x07, 0x03, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00}, {0x00, 0x41, 0x22, 0x1C, 0x00},
    {0x2A, 0x1C, 0x7F, 0x1C, 0x2A}, {0x08, 0x08, 0x3E, 0x08, 0x08}, {0x00, 0x80, 0x70, 0x30, 0x00},
    {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x00, 0x60, 0x60, 0x00}, {0x20, 0x10, 0x08, 0x04, 0x02},
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00}, {0x72, 0x49, 0x49, 0x49, 0x46},
    {0x21, 0x41, 0x49, 0x4D, 0x33}, {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
    {0x3C, 0x4A, 0x49, 0x49, 0x31}, {0x41, 0x21, 0x11, 0x09, 0x07}, {0x36, 0x49, 0x49, 0x49, 0x36},
    {0x46, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x00, 0x14, 0x00, 0x00}, {0x00, 0x40, 0x34, 0x00, 0x00},
    {0x00, 0x08, 0x14, 0x22, 0x41}, {0x14, 0x14, 0x14, 0x14, 0x14}, {0x00, 0x41, 0x22, 0x14, 0x08},
    {0x02, 0x01, 0x59, 0x09, 0x06}, {0x3E, 0x41, 0x5D, 0x59, 0x4E}, {0x7C, 0x12, 0x11, 0x12, 0x7C},
    {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22}, {0x7F, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01}, {0x3E, 0x41, 0x41, 0x51, 0x73},
    {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00}, {0x20, 0x40, 0x41, 0x3F, 0x01},
    {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40}, {0x7F, 0x02, 0x1C, 0x02, 0x7F},
    {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E}, {0x7F, 0x09, 0x09, 0x09, 0x06},
    {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46}, {0x26, 0x49, 0x49, 0x49, 0x32},
    {0x03, 0x01, 0x7F, 0x01, 0x03}, {0x3F, 0x40, 0x40, 0x40, 0x3F}, {0x1F, 0x20, 0x40, 0x20, 0x1F},
    {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63}, {0x03, 0x04, 0x78, 0x04, 0x03},
    {0x61, 0x59, 0x49, 0x4D, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x41}, {0x02, 0x04, 0x08, 0x10, 0x20},
    {0x00, 0x41, 0x41, 0x41, 0x7F}, {0x04, 0x02, 0x01, 0x02, 0x04}, {0x40, 0x40, 0x40, 0x40, 0x40},
    {0x00, 0x03, 0x07, 0x08, 0x00}, {0x20, 0x54, 0x54, 0x78, 0x40}, {0x7F, 0x28, 0x44, 0x44, 0x38},
    {0x38, 0x44, 0x44, 0x44, 0x28}, {0x38, 0x44, 0x44, 0x28, 0x7F}, {0x38, 0x54, 0x54, 0x54, 0x18},
    {0x00, 0x08, 0x7E, 0x09, 0x02}, {0x18, 0xA4, 0xA4, 0x9C, 0x78}, {0x7F, 0x08, 0x04, 0x04, 0x78},
    {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x40, 0x3D, 0x00}, {0x7F, 0x10, 0x28, 0x44, 0x00},
    {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x78, 0x04, 0x78}, {0x7C, 0x08, 0x04, 0x04, 0x78},
    {0x38, 0x44, 0x44, 0x44, 0x38}, {0xFC, 0x18, 0x24, 0x24, 0x18}, {0x18, 0x24, 0x24, 0x18, 0xFC},
    {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x24}, {0x04, 0x04, 0x3F, 0x44, 0x24},
    {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C}, {0x3C, 0x40, 0x30, 0x40, 0x3C},
    {0x44, 0x28, 0x10, 0x28, 0x44}, {0x4C, 0x90, 0x90, 0x90, 0x7C}, {0x44, 0x64, 0x54, 0x4C, 0x44},
};
// MakeFontImage indexes the table with the character minus kFirst, so the rows must match the
// range exactly: '!' is 33 and 'z' is 122, which makes 90.
static_assert(sizeof(kGlyphs) / sizeof(kGlyphs[0]) ==
              NiTrackerFont::kLast - NiTrackerFont::kFirst + 1);

// The font image and its texture live while any text object does.
NiPointer<NiPixelData> g_fontImage;
NiPointer<NiSourceTexture> g_fontTexture;

// Returns a new image that nothing refers to yet; GetImage stores it in g_fontImage, which then
// keeps it alive.
NiPixelData* MakeFontImage() {
  using namespace NiTrackerFont;
  auto* image = new NiPixelData(kWidth, kHeight, NiPixelFormat::RGBA32, 1, 1);
  uint8_t* pixels = image->GetPixels();
  // Pixels that no glyph sets keep zero alpha as well as zero colour.
  std::memset(pixels, 0, size_t(kWidth) * kHeight * 4);
  for (int c = kFirst; c <= kLast; ++c) {
    const uint32_t g = uint32_t(c - kFirst);
    const uint32_t cellX = (g % kCellsPerRow) * kCellWidth,
                   cellY = (g / kCellsPerRow) * kCellHeight;
    // Each font pixel is 2 x 2, the glyph's 10 x 16 set in the 11 x 21 cell.
    for (uint32_t col = 0; col < 5; ++col)
      for (uint32_t row = 0; row < 8; ++row) {
        if (!(kGlyphs[g][col] >> row & 1)) continue;
        for (uint32_t dy = 0; dy < 2; ++dy)
          for (uint32_t dx = 0; dx < 2; ++dx) {
            // The glyph starts 2 pixels down in its cell. Column 4, row 7 fills x 8 to 9 and y 16
            // to 17, which leaves one blank column on the right and three blank rows below as
            // spacing.
            const uint32_t x = cellX + col * 2 + dx, y = cellY + 2 + row * 2 + dy;
            uint8_t* p = pixels + (size_t(y) * kWidth + x) * 4;
            // White with full alpha, so modulating it with a text's colour gives just that colour.
            p[0] = p[1] = p[2] = p[3] = 255;
          }
      }
  }
  return image;
}

// The result is null only when there is no renderer; one that is not ready for screen-space
// drawing is still returned, with its camera left alone.
NiRenderer* ScreenReadyRenderer() {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (renderer && NiScreenSpaceDrawingReady(*renderer)) renderer->SetScreenSpaceCameraData(nullptr);
  return renderer;
}

void BackBufferSize(float& w, float& h) {
  // These sizes stand when there is no renderer or no back buffer, so the tracker can still be
  // laid out.
  w = 640.0f, h = 480.0f;
  if (NiRenderer* renderer = NiRenderer::GetRenderer())
    if (const Ni2DBuffer* back = renderer->GetDefaultBackBuffer()) {
      w = float(back->GetWidth());
      h = float(back->GetHeight());
    }
}

// The height of a text line in pixels, equal to a font cell; the tracker divides it by the
// back-buffer height to get a screen fraction.
constexpr float kLinePixels = 21.0f;

}  // namespace

// Made on first use and then kept. The caller gets a plain pointer and must take its own reference
// if the image is to outlast the last text object.
NiPixelData* NiTrackerFont::GetImage() {
  if (!g_fontImage) g_fontImage = MakeFontImage();
  return g_fontImage;
}

// --- Text -------------------------------------------------------------------------

uint32_t NiTrackerText::ms_uiLive = 0;

// The list is optional and not owned. It receives the text's texture, which is how
// NiVisualTracker::Draw finds it, and it must still exist when the text is destroyed.
NiTrackerText::NiTrackerText(uint32_t capacity, std::vector<NiScreenTexturePtr>* list,
                             const NiColorA& color)
    : m_pkList(list), m_kColor(color), m_uiCapacity(capacity) {
  // The increment sits in the first operand of the ||, so it happens for each text. The first
  // text, or one that finds no texture, makes the shared one.
  if (ms_uiLive++ == 0 || !g_fontTexture)
    g_fontTexture = NiSourceTexture::Create(NiTrackerFont::GetImage());
  auto* texturing = new NiTexturingProperty;
  auto* base = new NiTexturingProperty::Map;
  base->SetTexture(g_fontTexture);
  texturing->SetBaseMap(base);
  texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
  m_spTexture = new NiScreenTexture(texturing);
  if (m_pkList) m_pkList->push_back(m_spTexture);
}

NiTrackerText::~NiTrackerText() {
  if (m_pkList) {
    // Only this text's own texture is removed, found by pointer; the rest keep their order, which
    // is the drawing order.
    auto at = std::find(m_pkList->begin(), m_pkList->end(), m_spTexture);
    if (at != m_pkList->end()) m_pkList->erase(at);
  }
  m_spTexture = nullptr;
  // The last text to go releases the shared font, and a later one builds it again.
  if (ms_uiLive && --ms_uiLive == 0) {
    g_fontTexture = nullptr;
    g_fontImage = nullptr;
  }
}

void NiTrackerText::SetPosition(int32_t x, int32_t y) {
  // Rebuild makes the rectangles anew, so an unchanged position is not worth the work.
  if (x == m_iX && y == m_iY) return;
  m_iX = x, m_iY = y;
  Rebuild();
}

void NiTrackerText::SetText(const char* text) {
  m_kText.assign(text ? text : "");
  // The capacity counts the end of text, as for a C buffer: 32 keeps 31 characters and 15 keeps
  // 14. Zero sets no limit.
  if (m_uiCapacity && m_kText.size() > m_uiCapacity - 1) m_kText.resize(m_uiCapacity - 1);
  Rebuild();
}

// Lays the text out from nothing, one rectangle per character the font has. Downward text grows
// below m_iY; otherwise the last line stays at m_iY and the earlier ones move up.
void NiTrackerText::Rebuild() {
  using namespace NiTrackerFont;
  m_spTexture->RemoveAllScreenRects();
  int32_t line = 0, column = 0;
  for (const char ch : m_kText) {
    const int code = int(uint8_t(ch));
    // A full row and a line feed share this branch, so a line feed that arrives just as the row is
    // full makes one break, not two.
    if (column >= int32_t(kColumns) || ch == '\n') {
      ++line, column = 0;
      if (!m_bDownward)
        for (uint16_t i = 0; i < m_spTexture->GetNumScreenRects(); ++i)
          m_spTexture->GetScreenRect(i)->m_sPixTop =
              int16_t(m_spTexture->GetScreenRect(i)->m_sPixTop - int16_t(kCellHeight));
      if (ch == '\n') continue;
    }
    // A character outside the font, such as a space, gets no rectangle but still takes up a
    // column.
    if (code >= kFirst && code <= kLast) {
      const uint32_t g = uint32_t(code - kFirst);
      const int32_t x = m_iX + column * int32_t(kCellWidth);
      const int32_t y = m_bDownward ? m_iY + line * int32_t(kCellHeight) : m_iY;
      // Positions go in as top, then left, both on the screen and in the font image, where the
      // glyph number gives the cell's row and column.
      m_spTexture->AddNewScreenRect(int16_t(y), int16_t(x), uint16_t(kCellWidth),
                                    uint16_t(kCellHeight),
                                    uint16_t((g / kCellsPerRow) * kCellHeight),
                                    uint16_t((g % kCellsPerRow) * kCellWidth), m_kColor);
    }
    ++column;
  }
  m_spTexture->MarkAsChanged(NiScreenTexture::EVERYTHING_MASK);
}

// --- Graphs -----------------------------------------------------------------------

NiVisualTracker::Graph::Graph(NiVisualTrackerSource* source, const char* name, const NiColor& color,
                              uint32_t samples, float interval, bool shown, float maximum,
                              const float area[4], std::vector<NiScreenTexturePtr>*)
    : m_pkSource(source),
      m_bShown(shown),
      m_uiSamples(std::max<uint32_t>(1, std::min<uint32_t>(samples, 0xFFFF))),
      m_fInterval(interval),
      m_kColor(color),
      m_fLastSampleTime(-FLT_MAX),
      m_kName(name ? name : ""),
      m_fMaximum(maximum),
      m_iLastPoint(int32_t(m_uiSamples) - 1) {
  std::copy(area, area + 4, m_afArea);
  // The initialiser limited the count to 1 to 65,535, so this cast loses nothing and there is a
  // last point to write to.
  const uint16_t n = uint16_t(m_uiSamples);
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * n));
  auto* flags = static_cast<uint8_t*>(NiMemAlloc(n));
  // Flag 1 joins a point to the next one; Sample clears it on the last point.
  for (uint16_t i = 0; i < n; ++i) points[i] = NiPoint3(0, 0, 0), flags[i] = 1;
  m_spLines = new NiLines(n, points, nullptr, nullptr, 0, 0, flags);
  auto* material = new NiMaterialProperty;
  material->m_emit = color;
  m_spLines->AddProperty(material);
  auto* depth = new NiZBufferProperty;
  // With depth testing and writing off, the line shows whatever the depth buffer holds and leaves
  // that buffer unchanged.
  depth->SetZBufferTest(false);
  depth->SetZBufferWrite(false);
  m_spLines->AddProperty(depth);
  // Puts the line's origin at the top left of the plot area, so Sample can count x and y from 0.
  m_spLines->SetTranslate({area[0], area[2], 0.0f});
  m_spLines->Update(0.0f);
  m_spLines->UpdateProperties();
  m_spLines->UpdateEffects();
}

// The graph owns its source and its legend. The legend's destructor reaches into the tracker's
// texture list, so graphs must go before that list does.
NiVisualTracker::Graph::~Graph() {
  delete m_pkSource;
  delete m_pkLegend;
  m_spLines = nullptr;
}

void NiVisualTracker::Graph::Sample(float time) {
  // -FLT_MAX marks a graph that has not sampled yet, so the first call takes a value at once.
  // Later calls wait out the interval: with 0.5, a sample at time 2.0 bars the next until 2.5.
  if (m_fLastSampleTime != -FLT_MAX && time - m_fLastSampleTime < m_fInterval) return;
  float v = m_pkSource ? m_pkSource->GetValue() : 0.0f;
  if (v > m_fMaximum) v = m_fMaximum;
  NiGeometryData* data = m_spLines->GetModelData();
  NiPoint3* p = data->GetVertices();
  const float width = m_afArea[1] - m_afArea[0], height = m_afArea[3] - m_afArea[2];
  const uint32_t n = m_uiSamples;
  // Scrolls the history: a point takes the height of its right neighbour and the oldest height
  // drops out. Going up through the indices reads each height before it is overwritten. With a
  // single sample the loop does not run.
  for (uint32_t i = 0; i + 1 < n; ++i) {
    p[i].y = p[i + 1].y;
    p[i].x = width * float(i) / float(n);
  }
  p[n - 1].x = width;
  // y grows downward, so a value at the maximum gives 0, the top edge. With maximum 60, value 15
  // and height 0.2, y is 0.2 - 0.2 * 0.25 = 0.15. A maximum of 0 puts the point on the bottom edge
  // instead of dividing by zero.
  p[n - 1].y = height - height * (m_fMaximum != 0.0f ? v / m_fMaximum : 0.0f);
  auto* lines = static_cast<NiLinesData*>(data);
  // The newest point has no successor to be joined to.
  if (uint8_t* flags = const_cast<uint8_t*>(lines->GetFlags())) flags[n - 1] = 0;
  data->MarkAsChanged(1);
  // The vertices were changed in place, so the bound has to be computed again from them.
  NiBound bound;
  bound.ComputeFromData(int(n), p);
  data->SetBound(bound);
  m_fLastSampleTime = time;
}

// --- Trackers ---------------------------------------------------------------------

NiVisualTracker::NiVisualTracker(float maximum, uint32_t decimals, float left, float right,
                                 float top, float bottom, const char* name, bool shown,
                                 uint32_t graphCount)
    : m_fLeft(left),
      m_fRight(right),
      m_fTop(top),
      m_fBottom(bottom),
      m_fMaximum(maximum),
      m_bShown(shown) {
  float W, H;
  BackBufferSize(W, H);
  // A text line as a fraction of the screen height: 21 / 480 = 0.04375 on 480 rows.
  const float L = kLinePixels / H;
  char buffer[256];
  std::snprintf(buffer, 255, "%s", name ? name : "");
  m_kName = buffer;
  m_kGraphs.reserve(graphCount);
  m_kTextures.reserve(graphCount + 1);

  const NiColorA white{1.0f, 1.0f, 1.0f, 1.0f};
  m_pkTitle = new NiTrackerText(32, &m_kTextures, white);
  // Room for the frame and the expected number of graph lines.
  m_spNode = new NiNode(uint16_t(graphCount + 1));
  m_spNode->SetTranslate({left, top, 0.1f});

  const float panelWidth = std::fabs(left - right), panelHeight = std::fabs(top - bottom);
  // The plot area is relative to the node at (left, top). A tenth of the width stays free on the
  // right for the labels, and a text line above and below for title and legends. On 480 rows a
  // panel 0.3 high gets an area from 0.04375 to 0.25625.
  m_fAreaLeft = 0.0f;
  m_fAreaRight = panelWidth * 0.9f;
  m_fAreaTop = L;
  m_fAreaBottom = panelHeight - L;
  const float areaWidth = m_fAreaRight - m_fAreaLeft, areaHeight = m_fAreaBottom - m_fAreaTop;

  // The outline (0-4) and three ticks at 3/4, 1/2 and 1/4 of the height.
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 11));
  auto* colors = static_cast<NiColorF*>(NiMemAlloc(sizeof(NiColorF) * 11));
  auto* flags = static_cast<uint8_t*>(NiMemAlloc(11));
  const NiPoint3 outline[11] = {{0, 0, 0},
                                {areaWidth, 0, 0},
                                {areaWidth, areaHeight, 0},
                                {0, areaHeight, 0},
                                {0, 0, 0},
                                {0, areaHeight * 0.25f, 0},
                                {areaWidth, areaHeight * 0.25f, 0},
                                {0, areaHeight * 0.5f, 0},
                                {areaWidth, areaHeight * 0.5f, 0},
                                {0, areaHeight * 0.75f, 0},
                                {areaWidth, areaHeight * 0.75f, 0}};
  // The zeros at 4, 6, 8 and 10 end the outline and the three ticks, so that no line links one to
  // the next.
  const uint8_t connect[11] = {1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0};
  for (int i = 0; i < 11; ++i) {
    points[i] = outline[i];
    colors[i] = NiColorF{1.0f, 1.0f, 1.0f, 1.0f};
    flags[i] = connect[i];
  }
  m_spFrame = new NiLines(11, points, colors, nullptr, 0, 0, flags);
  m_spFrame->SetTranslate({m_fAreaLeft, m_fAreaTop, 0.0f});
  m_spNode->AttachChild(m_spFrame);

  // Centres the title over the area at 11 pixels a character. On 640 columns, 9 characters take 99
  // / 640 = 0.155; an area 0.27 wide leaves 0.115, so the title starts 0.058 in from the left. A
  // name wider than the area gives a negative rest, which becomes 0.
  float freeWidth = areaWidth - float(m_kName.size()) * 11.0f / W;
  if (freeWidth > 1.0f || freeWidth < 0.0f) freeWidth = 0.0f;
  m_pkTitle->SetPosition(int32_t((left + freeWidth / 2.0f) * W), int32_t(top * H));
  m_pkTitle->SetText(m_kName.c_str());

  char format[16];
  // Builds the number format at run time: 2 decimals give "%.2f", so a maximum of 60 is labelled
  // 60.00, 45.00, 30.00, 15.00 and 0.00.
  std::snprintf(format, sizeof format, "%%.%uf", decimals);
  const float fractions[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
  const float labelX = (left + m_fAreaRight + 0.01f) * W;
  // Half a text line is taken off so that a label is centred on its rule. The labels follow at a
  // quarter of the area's height, which is 25.5 pixels for 0.2125 on 480 rows.
  const float firstY = (top + m_fAreaTop - L / 2.0f) * H;
  for (int i = 0; i < 5; ++i) {
    m_apkLabels[i] = new NiTrackerText(i == 4 ? 32 : 15, &m_kTextures, white);
    char text[14];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, double(maximum * fractions[i]));
#pragma GCC diagnostic pop
    m_apkLabels[i]->SetPosition(int32_t(labelX),
                                int32_t(firstY + float(i) * areaHeight / 4.0f * H));
    m_apkLabels[i]->SetText(text);
  }
  // Legends share the panel's bottom text line; AddGraph moves m_iLegendX along it.
  m_iLegendX = int32_t(left * W);
  m_iLegendY = int32_t((bottom - L) * H);
  m_spNode->Update(0.0f);
  m_spNode->UpdateProperties();
  m_spNode->UpdateEffects();
}

// Graphs, title and labels are deleted before m_kTextures is cleared, because each text searches
// that list for its own texture as it goes.
NiVisualTracker::~NiVisualTracker() {
  for (Graph* g : m_kGraphs) delete g;
  m_kGraphs.clear();
  delete m_pkTitle;
  for (NiTrackerText*& label : m_apkLabels) {
    delete label;
    label = nullptr;
  }
  m_kTextures.clear();
  m_spFrame = nullptr;
  m_spNode = nullptr;
}

// Takes ownership of the source, which the graph deletes. The tracker's one maximum is passed to
// each graph, so their lines share the scale on the labels.
void NiVisualTracker::AddGraph(NiVisualTrackerSource* source, const char* name,
                               const NiColor& color, uint32_t samples, float interval, bool shown) {
  const float area[4] = {m_fAreaLeft, m_fAreaRight, m_fAreaTop, m_fAreaBottom};
  auto* graph =
      new Graph(source, name, color, samples, interval, shown, m_fMaximum, area, &m_kTextures);
  m_spNode->AttachChild(graph->m_spLines);
  graph->m_pkLegend =
      new NiTrackerText(15, &m_kTextures, NiColorA{color.r, color.g, color.b, 1.0f});
  graph->m_pkLegend->SetPosition(m_iLegendX, m_iLegendY);
  graph->m_pkLegend->SetText(graph->m_kName.c_str());
  // Steps past this legend and one blank: "Frames" takes (6 + 1) * 11 = 77 pixels. The length is
  // read back from the legend, since SetText may have cut the name to 14 characters.
  m_iLegendX += int32_t(std::strlen(graph->m_pkLegend->GetText()) + 1) * 11;
  m_kGraphs.push_back(graph);
}

// Sampling does not depend on what is shown, so a hidden tracker or graph has its recent history
// ready when it appears.
void NiVisualTracker::Update(float time) {
  for (Graph* g : m_kGraphs) g->Sample(time);
  m_spNode->Update(time);
}

void NiVisualTracker::Draw() {
  if (!m_bShown) return;
  NiRenderer* renderer = ScreenReadyRenderer();
  if (!renderer) return;
  // Frame, graph lines and text are drawn in that order, so the text ends up over the lines.
  m_spFrame->RenderImmediate(renderer);
  for (Graph* g : m_kGraphs)
    if (g->m_bShown) g->m_spLines->RenderImmediate(renderer);
  for (const NiScreenTexturePtr& t : m_kTextures) NiRenderScreenTexture(renderer, t);
}

// --- The tracker click ------------------------------------------------------------

void NiVisualTrackerRenderClick::PerformRendering(uint32_t) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (renderer && NiScreenSpaceDrawingReady(*renderer))
    renderer->SetScreenSpaceCameraData(&m_kViewport);
  // The time covers the trackers' drawing but not the camera set-up above.
  const float start = NiGetElapsedSeconds();
  for (uint32_t i = 0; i < m_kTrackers.GetSize(); ++i)
    if (NiVisualTracker* t = m_kTrackers.GetAt(i)) t->Draw();
  m_fRenderTime = NiGetElapsedSeconds() - start;
  m_uiNumObjectsDrawn = m_uiObjectCounter;
}
