/*
 * Links live textures into one process-wide doubly linked list, serves small placeholder images,
 * and creates textures that can be rendered into. Construction appends to the list and destruction
 * unlinks, both under the shared list lock. Placeholder requests go to an installed callback or to
 * a default that builds each image on first use and caches it until released. Rendered textures
 * are handed out once the renderer has made its data for them.
 */
#include "engine/core/ni_texture.h"

#include "engine/core/ni_renderer.h"

NiImplementRTTI(NiTexture, NiObjectNET);
NiImplementRTTI(NiRenderedTexture, NiTexture);

NiTexture* NiTexture::ms_pkHead = nullptr;
NiTexture* NiTexture::ms_pkTail = nullptr;
NiCriticalSection NiTexture::ms_kListLock;

// Appends at the tail, which keeps the list oldest first. An empty list has a null tail, so the
// new texture becomes the head as well.
NiTexture::NiTexture() {
  NiCriticalSectionLock lock(ms_kListLock);
  m_pkPrev = ms_pkTail;
  if (ms_pkTail)
    ms_pkTail->m_pkNext = this;
  else
    ms_pkHead = this;
  ms_pkTail = this;
}

NiTexture::~NiTexture() {
  delete m_pkRendererData;
  // Each conditional picks the variable to patch: the neighbour's link, or the list's head or tail
  // when there is no neighbour. Removing the sole texture leaves both ends null.
  NiCriticalSectionLock lock(ms_kListLock);
  (m_pkPrev ? m_pkPrev->m_pkNext : ms_pkHead) = m_pkNext;
  (m_pkNext ? m_pkNext->m_pkPrev : ms_pkTail) = m_pkPrev;
}

// Counts by walking the list, so the cost grows with the number of textures. The lock is
// recursive, so a caller already holding it can call this.
uint32_t NiTexture::GetListCount() {
  NiCriticalSectionLock lock(ms_kListLock);
  uint32_t n = 0;
  for (const NiTexture* t = ms_pkHead; t; t = t->m_pkNext) ++n;
  return n;
}

void NiTexture::SetRendererData(RendererData* data) {
  // Setting the pointer already held must not delete it, or the texture would keep a dangling
  // pointer.
  if (data != m_pkRendererData) delete m_pkRendererData;
  m_pkRendererData = data;
}

void NiTexture::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObjectNET::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTexture"));
}

// --- Placeholder images --------------------------------------------------------------

namespace {
struct Colour {
  float r, g, b, a;
};
constexpr Colour kMagenta{1, 0, 1, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1}, kGreen{0, 1, 0, 1},
    kRed{1, 0, 0, 1}, kCyan{0, 1, 1, 1};
struct Placeholder {
  uint32_t faces;
  Colour a, b;
};
// Face count and two colours for each kind, indexed by the low bits of the request. Entries with
// two equal colours come out plain, the others as a checkerboard.
constexpr Placeholder kPlaceholders[NiTexture::PLACEHOLDER_COUNT] = {
    {1, kMagenta, kMagenta}, {1, kBlue, kYellow},     {6, kGreen, kRed}, {1, kCyan, kYellow},
    {1, kRed, kYellow},      {1, kMagenta, kMagenta}, {1, kCyan, kCyan}, {6, kGreen, kYellow},
    {6, kGreen, kMagenta},   {6, kGreen, kCyan}};

NiPixelFormat g_placeholderFormat = NiPixelFormat::RGBA32;
// The cache holds a reference to each image, so the raw pointers returned below stay valid at
// least until ReleasePlaceholders.
NiPixelDataPtr g_placeholders[NiTexture::PLACEHOLDER_COUNT];
NiTexture::PlaceholderFunction g_placeholderFunction = nullptr;

// Scales each component to 0..255, truncating, then moves it to its channel: 0.5 gives 127. The
// mask drops bits that fall outside the channel.
uint32_t Pack(const NiPixelFormat& f, const Colour& c) {
  const float values[4] = {c.r, c.g, c.b, c.a};
  const uint32_t comps[4] = {NiPixelFormat::COMP_RED, NiPixelFormat::COMP_GREEN,
                             NiPixelFormat::COMP_BLUE, NiPixelFormat::COMP_ALPHA};
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t shift = f.GetChannelShift(comps[i]);
    // Shifting a 32-bit value by 32 or more is undefined, so a channel reporting such a shift is
    // skipped.
    if (shift < 32) word |= (uint32_t(values[i] * 255.0f) << shift) & f.GetChannelMask(comps[i]);
  }
  return word;
}

NiPixelData* DefaultPlaceholder(const NiObject*, uint32_t kind) {
  // Clears the marker bit to leave the table index: 0x80000001 selects entry 1, blue and yellow.
  // Indices past the table give null.
  const uint32_t index = kind & ~NiTexture::PLACEHOLDER_KIND;
  if (index >= NiTexture::PLACEHOLDER_COUNT) return nullptr;
  if (g_placeholders[index]) return g_placeholders[index];
  const Placeholder& p = kPlaceholders[index];
  NiPixelDataPtr image = new NiPixelData(32, 32, g_placeholderFormat, 1, p.faces);
  const uint32_t bytes = g_placeholderFormat.GetBitsPerPixel() / 8u;
  const uint32_t a = Pack(g_placeholderFormat, p.a), b = Pack(g_placeholderFormat, p.b);
  for (uint32_t face = 0; face < image->GetNumFaces(); ++face) {
    uint8_t* out = image->GetPixels(0, face);
    if (!out) break;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) {
        // Splits the image into four 16 x 16 squares. At x 20, y 5 the quotients are 1 and 0, so
        // the pixel takes colour b; at x 20, y 20 both are 1 and it takes a.
        const uint32_t word = (y / 16 == x / 16) ? a : b;
        // Writes the packed word low byte first, whatever the byte order of the machine.
        for (uint32_t k = 0; k < bytes && k < 4; ++k) *out++ = uint8_t(word >> (8 * k));
      }
  }
  g_placeholders[index] = image;
  return image;
}
}  // namespace

NiPixelData* NiTexture::GetPlaceholderPixelData(const NiObject* requester, uint32_t kind) {
  if (!(kind & PLACEHOLDER_KIND)) return nullptr;
  return (g_placeholderFunction ? g_placeholderFunction : &DefaultPlaceholder)(requester, kind);
}

void NiTexture::SetPlaceholderFunction(PlaceholderFunction function) {
  g_placeholderFunction = function;
}

void NiTexture::SetPlaceholderPixelFormat(const NiPixelFormat& format) {
  g_placeholderFormat = format;
  // Cached images were built in the previous format; dropping them makes the next request build
  // new ones.
  ReleasePlaceholders();
}

void NiTexture::ResetPlaceholderPixelFormat() { g_placeholderFormat = NiPixelFormat::RGBA32; }

const NiPixelFormat& NiTexture::GetPlaceholderPixelFormat() { return g_placeholderFormat; }

void NiTexture::ReleasePlaceholders() {
  for (NiPixelDataPtr& p : g_placeholders) p = nullptr;
}

// --- Rendered textures ---------------------------------------------------------------

bool NiIsTextureSideAllowed(uint32_t side, const NiRenderer* renderer) {
  // A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64. Zero would pass that
  // test too, hence the separate check.
  if (side && (side & (side - 1)) == 0) return true;
  return renderer && (renderer->GetFlags() & (0x4 | 0x8)) != 0;
}

NiRenderedTexture* NiRenderedTexture::Create(uint32_t width, uint32_t height, NiRenderer* renderer,
                                             const FormatPrefs& prefs, uint32_t flags) {
  if (!renderer || !NiIsTextureSideAllowed(width, renderer) ||
      !NiIsTextureSideAllowed(height, renderer))
    return nullptr;
  auto* texture = new NiRenderedTexture;
  texture->SetFormatPreferences(prefs);
  texture->m_spBuffer = new Ni2DBuffer(width, height);
  if (!renderer->CreateRenderedTextureRendererData(texture, flags)) {
    // No smart pointer holds the texture yet, so it has to be destroyed here, which also takes it
    // off the live list.
    texture->DeleteThis();
    return nullptr;
  }
  return texture;
}
