/*
 * Loads bitmap fonts and answers size and texture-coordinate questions about their glyphs. A
 * character code leads through hash buckets to a glyph number, which indexes the pixel rectangles
 * and the texture indices. LoadFromFile opens the file and ReadFont fills these tables: the
 * current format through LoadFromStream and then a LoadTexture call per texture, older ones
 * through LoadOldFormat, which loads its single texture itself. The measuring and coordinate
 * methods only read the tables, so a load has to come first.
 */
#include "engine/app/ui/ni_font.h"

#include <cstring>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiClassRecord NiFont::ms_RTTI("NiFont", nullptr);

namespace {
// A value read whole, or left as it was.
template <typename T>
void ReadKeep(NiBinaryStream& stream, T& value) {
  T read{};
  if (stream.ReadValue(read)) value = read;
}
// Sign-extends, so byte 0xE9 becomes code 0xFFE9 while 'A' stays 65. Old fonts are stored under
// such codes and narrow text is looked up with them; changing one side alone would lose the
// characters above 127.
uint16_t Widen(char c) { return uint16_t(int16_t(int8_t(c))); }
}  // namespace

NiFont::NiFont(NiRenderer* renderer) : m_spRenderer(renderer) {}

NiFont::~NiFont() {
  // The textures go first, while the font still has its renderer.
  Clear();
  m_spRenderer = nullptr;
}

void NiFont::Clear() {
  for (auto& bucket : m_akBuckets) bucket.clear();
  m_kGlyphTextures.clear();
  m_kGlyphRects.clear();
  m_kTextures.clear();
}

NiFont* NiFont::Create(NiRenderer* renderer, const char* path) {
  auto* font = new NiFont(renderer);
  if (!font->LoadFromFile(path)) {
    delete font;
    return nullptr;
  }
  return font;
}

bool NiFont::LoadFromFile(const char* path) {
  // The copy below needs room for the terminator too, so a path of exactly NI_MAX_PATH characters
  // is refused.
  if (!path || std::strlen(path) >= NI_MAX_PATH) {
    m_uiLastError = kErrorOpen;
    return false;
  }
  char standard[NI_MAX_PATH];
  std::strcpy(standard, path);
  NiPath::Standardize(standard);
  NiFile* file = NiFile::Open(standard, NiFile::READ_ONLY, 32768);
  if (!file || !file->IsGood()) {
    delete file;
    m_uiLastError = kErrorOpen;
    plat::Log("font: '%s' could not be opened", path);
    return false;
  }
  file->SetEndianSwap(false);
  const bool ok = ReadFont(*file);
  delete file;
  if (!ok) plat::Log("font: '%s' is not a font file this engine reads", path);
  return ok;
}

bool NiFont::ReadFont(NiBinaryStream& stream) {
  uint32_t version = 0;
  bool ok = LoadFromStream(stream, version);
  // For older versions the texture is already loaded at this point; only the current format leaves
  // empty slots to fill.
  if (ok && version == kCurrentVersion) {
    for (uint32_t i = 0; ok && i < m_uiTextureCount; ++i) ok = LoadTexture(stream, i);
  }
  return ok;
}

// A repeated code takes the later glyph instead of a second entry, so each code occurs once in its
// bucket.
void NiFont::InsertGlyph(uint16_t code, uint16_t glyph) {
  std::vector<MapEntry>& bucket = m_akBuckets[code % kBuckets];
  for (MapEntry& e : bucket)
    if (e.code == code) {
      e.glyph = glyph;
      return;
    }
  bucket.insert(bucket.begin(), MapEntry{code, glyph});
}

bool NiFont::LoadFromStream(NiBinaryStream& stream, uint32_t& version) {
  uint32_t magic = 0;
  ReadKeep(stream, magic);
  if (magic != kMagic) {
    m_uiLastError = kErrorOpen;
    return false;
  }
  // If the version cannot be read, this highest value stays and is turned away as too new.
  uint32_t v = 0xFFFFFFFFu;
  ReadKeep(stream, v);
  version = v;
  if (v > kCurrentVersion) {
    m_uiLastError = kErrorVersion;
    return false;
  }
  // Tables are dropped only after magic and version pass, so a wrong file leaves the loaded glyphs
  // alone. A failure after this line leaves the font partly filled.
  Clear();
  if (v < kCurrentVersion) return LoadOldFormat(stream, v);
  uint32_t nameLength = 0;
  ReadKeep(stream, nameLength);
  // The name and its end must fit the name field.
  if (nameLength >= kNameSize || stream.GetBytesLeft() < nameLength + 1) return false;
  char name[kNameSize] = {};
  // The stored terminator is read along with the name: a length of 5 takes 6 bytes. The zero
  // written at nameLength below ends the name whatever that byte was.
  stream.Read(name, nameLength + 1);
  name[kNameSize - 1] = 0;
  std::memcpy(m_acName, name, kNameSize);
  m_acName[nameLength] = 0;
  ReadKeep(stream, m_uiHeight);
  ReadKeep(stream, m_uiCharHeight);
  ReadKeep(stream, m_usFileMetric);
  ReadKeep(stream, m_usLineHeight);
  ReadKeep(stream, m_uiFlags);
  uint32_t count = 0;
  ReadKeep(stream, count);
  // Codes, texture indices and rectangles: eleven bytes a glyph, all there.
  if (uint64_t(count) * 11 > stream.GetBytesLeft() || count > 0xFFFF + 1u) return false;
  m_uiGlyphCount = count;
  // The file keeps codes, texture indices and rectangles as three separate arrays, so each is read
  // whole before the next.
  std::vector<uint16_t> codes(count);
  for (uint32_t i = 0; i < count; ++i) ReadKeep(stream, codes[i]);
  for (uint32_t i = 0; i < count; ++i) InsertGlyph(codes[i], uint16_t(i));
  m_kGlyphTextures.assign(count, 0);
  if (count) stream.Read(m_kGlyphTextures.data(), count);
  m_kGlyphRects.assign(size_t(count) * 4, 0);
  for (uint32_t i = 0; i < count * 4; ++i) ReadKeep(stream, m_kGlyphRects[i]);
  uint32_t textures = 0;
  ReadKeep(stream, textures);
  // Every texture record holds at least its three words.
  if (uint64_t(textures) * 12 > stream.GetBytesLeft()) return false;
  m_uiTextureCount = textures;
  // Makes empty slots only; ReadFont fills them from the records that follow in the stream.
  m_kTextures.resize(textures);
  return true;
}

// Reads the versions before the current one. They hold no texture index per glyph, so
// m_kGlyphTextures stays empty and GetGlyphTexture answers 0, the one texture loaded at the end.
bool NiFont::LoadOldFormat(NiBinaryStream& stream, uint32_t version) {
  if (version == 0) {
    char discarded[kNameSize];
    if (stream.Read(discarded, kNameSize) != kNameSize) return false;
  }
  ReadKeep(stream, m_uiHeight);
  ReadKeep(stream, m_uiCharHeight);
  ReadKeep(stream, m_uiFlags);
  uint32_t count = 0;
  ReadKeep(stream, count);
  // A byte code and four floats a glyph.
  if (uint64_t(count) * 17 > stream.GetBytesLeft() || count > 0xFFFF + 1u) return false;
  m_uiGlyphCount = count;
  std::vector<uint8_t> codes(count);
  if (count) stream.Read(codes.data(), count);
  uint32_t w = 0, h = 0, ignored = 0;
  ReadKeep(stream, w);
  ReadKeep(stream, h);
  ReadKeep(stream, ignored);
  m_kGlyphRects.assign(size_t(count) * 4, 0);
  for (uint32_t i = 0; i < count; ++i) {
    InsertGlyph(Widen(char(codes[i])), uint16_t(i));
    float r[4] = {};
    for (float& f : r) ReadKeep(stream, f);
    // Old rectangles are fractions of the texture size and become whole pixels, rounded down: 0.25
    // of a width of 256 is 64.
    const uint32_t scale[4] = {w, h, w, h};
    for (int k = 0; k < 4; ++k) {
      // Out-of-range values (not finite, negative, past 16 bits) clamp.
      double t = double(r[k]) * scale[k];
      // Written as a negated test so that a NaN, which fails every comparison, also becomes zero.
      if (!(t >= 0.0)) t = 0.0;
      if (t > 65535.0) t = 65535.0;
      m_kGlyphRects[size_t(i) * 4 + k] = uint16_t(uint32_t(t));
    }
  }
  if (version < 2) {
    uint32_t skipped[4];
    for (uint32_t& s : skipped) ReadKeep(stream, s);
  }
  m_usFileMetric = m_usLineHeight = uint16_t(m_uiCharHeight & 0xFFFF);
  return LoadTexture(stream, uint32_t(m_kTextures.size()));
}

bool NiFont::LoadTexture(NiBinaryStream& stream, uint32_t index) {
  uint32_t width = 0, height = 0, bits = 0;
  ReadKeep(stream, width);
  ReadKeep(stream, height);
  ReadKeep(stream, bits);
  const uint64_t bytes = uint64_t(width) * height * bits / 8;
  // Sides up to 16384 keep the byte product below 2 to the power 60. Larger sides might wrap it,
  // but they are refused here whatever it came to.
  if (width == 0 || height == 0 || bytes > stream.GetBytesLeft() || width > 16384 || height > 16384)
    return false;
  NiPixelDataPtr pixels = new NiPixelData(width, height, NiPixelFormat::RGBA32, 1, 1);
  // The bits-per-pixel word only says how much to read; what does not fit
  // the 32-bit image is skipped, what it lacks stays zero.
  const uint32_t room = pixels->GetSizeInBytes(0);
  const uint32_t take = uint32_t(bytes < room ? bytes : room);
  stream.Read(pixels->GetPixels(0, 0), take);
  // Moves past the bytes that were not taken, so the next texture record starts where it should.
  if (bytes > take) stream.SeekRelative(int32_t(bytes - take));
  NiSourceTexture* texture = NiSourceTexture::Create(pixels);
  if (!texture) return false;
  if (index >= m_kTextures.size()) m_kTextures.resize(index + 1);
  m_kTextures[index] = texture;
  return true;
}

uint16_t NiFont::FindGlyph(uint16_t code) const {
  for (const MapEntry& e : m_akBuckets[code % kBuckets])
    if (e.code == code) return e.glyph;
  // An unknown code gives glyph 0, so it is measured and placed as the first glyph of the font.
  return 0;
}

// The result points into the table, so it must not be kept across a load or Clear. A glyph outside
// the table gets a zero rectangle, never null.
const uint16_t* NiFont::GetGlyphRect(uint16_t glyph) const {
  static const uint16_t kNone[4] = {0, 0, 0, 0};
  return size_t(glyph) * 4 + 4 <= m_kGlyphRects.size() ? &m_kGlyphRects[size_t(glyph) * 4] : kNone;
}

uint8_t NiFont::GetGlyphTexture(uint16_t glyph) const {
  return glyph < m_kGlyphTextures.size() ? m_kGlyphTextures[glyph] : 0;
}

void NiFont::MeasureChar(char character, float& width, float& height) const {
  const uint16_t* r = GetGlyphRect(FindGlyph(Widen(character)));
  width = float(uint16_t(r[2] - r[0]));
  height = float(uint16_t(r[3] - r[1]));
}

template <typename Char>
void NiFont::Measure(const Char* text, float& width, float& height, uint8_t direction) const {
  // Returns without writing width or height, so the caller's values stay.
  if (!text || direction > kBottomToTop) return;
  const uint16_t h = uint16_t(m_uiCharHeight & 0xFFFF);
  uint16_t total = h, current = 0, most = 0;
  // Relies on the two horizontal directions being numbered before the vertical ones, with
  // kBottomToTop last.
  const bool horizontal = direction <= kRightToLeft;
  for (const Char* p = text; *p; ++p) {
    const uint16_t code = sizeof(Char) == 1 ? Widen(char(*p)) : uint16_t(*p);
    // A line feed starts a new line, or a new column in vertical text. With a character height of
    // 16, "AB\nC" is 32 high horizontally and as wide as its wider line; vertically it is 32 wide
    // and 32 high.
    if (code == 10) {
      current = 0;
      total = uint16_t(total + h);
      continue;
    }
    if (horizontal) {
      const uint16_t* r = GetGlyphRect(FindGlyph(code));
      current = uint16_t(current + uint16_t(r[2] - r[0]));
    } else {
      // Vertical text advances by the character height, whatever the glyph's own rectangle.
      current = uint16_t(current + h);
    }
    if (current > most) most = current;
  }
  if (horizontal) {
    width = most;
    height = total;
  } else {
    width = total;
    height = most;
  }
}

void NiFont::MeasureText(const char* text, float& width, float& height, uint8_t direction) const {
  Measure(text, width, height, direction);
}

void NiFont::MeasureWideText(const char16_t* text, float& width, float& height,
                             uint8_t direction) const {
  Measure(text, width, height, direction);
}

void NiFont::GetGlyphTexCoords(uint16_t code, float* rect) const {
  if (!rect) return;
  const uint16_t glyph = FindGlyph(code);
  const uint16_t* r = GetGlyphRect(glyph);
  const NiSourceTexture* texture = GetTexture(GetGlyphTexture(glyph));
  // Without a texture or its size the divisor is 1, which avoids a division by zero and hands back
  // plain pixel values. Otherwise, edge 64 in a texture 256 wide gives 0.25.
  const float w = texture && texture->GetWidth() ? float(texture->GetWidth()) : 1.0f;
  const float h = texture && texture->GetHeight() ? float(texture->GetHeight()) : 1.0f;
  rect[0] = r[0] / w;
  rect[1] = r[1] / h;
  rect[2] = r[2] / w;
  rect[3] = r[3] / h;
}

void NiFont::GetGlyphTexCoords(char character, float* rect) const {
  // Widens as the measuring methods do, so a narrow character finds the same glyph in both.
  GetGlyphTexCoords(Widen(character), rect);
}

void NiFont::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  if (!strings) return;
  strings->Add(NiMakeViewerHeader(ms_RTTI.GetName()));
  strings->Add(NiMakeViewerFormatted("%s = %s", "m_acName", m_acName));
  strings->Add(NiMakeViewerFormatted("%s = %u", "m_uiHeight", m_uiHeight));
  strings->Add(NiMakeViewerFormatted("%s = %u", "m_uiCharHeight", m_uiCharHeight));
  strings->Add(NiMakeViewerFormatted("%s = %u", "m_uiFlags", m_uiFlags));
  strings->Add(NiMakeViewerFormatted("%s = %u", "m_uiGlyphCount", m_uiGlyphCount));
  strings->Add(NiMakeViewerFormatted("%s = %u", "Num Textures", GetNumTextures()));
}
