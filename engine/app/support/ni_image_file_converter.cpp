#include "engine/app/support/ni_image_file_converter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/app/support/ni_bmp_image_reader.h"
#include "engine/app/support/ni_dds_image_reader.h"
#include "engine/app/support/ni_sgi_image_reader.h"
#include "engine/app/support/ni_tga_image_reader.h"
#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"

namespace {

using PF = NiPixelFormat;

bool IsPowerOfTwo(uint32_t n) { return n && (n & (n - 1)) == 0; }

// RGB or RGBA kind, little-endian, untiled, 16, 24 or 32 bits, every channel
// a colour of 1 to 8 bits or filler.
bool IsPlainColour(const PF& f) {
  if (f.GetFormat() != PF::FORMAT_RGB && f.GetFormat() != PF::FORMAT_RGBA) return false;
  if (!f.GetLittleEndian() || f.GetTiling() != PF::TILE_NONE) return false;
  const uint32_t bpp = f.GetBitsPerPixel();
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  uint32_t total = 0;
  for (uint32_t i = 0; i < PF::NUM_COMPS; ++i) {
    const PF::Channel& c = f.GetChannel(i);
    if (c.component == PF::COMP_EMPTY) break;
    if (c.component == PF::COMP_FILLER) {
      total += c.bits;
      continue;
    }
    if (c.component > PF::COMP_ALPHA || c.representation != PF::REP_NORM_INT || c.bits == 0 ||
        c.bits > 8)
      return false;
    total += c.bits;
  }
  return total <= bpp;
}

// Red, green, blue and alpha of 8 bits each in any order: BGRA32, ARGB32, RGBA32.
bool IsFourBytes(const PF& f) {
  if (!IsPlainColour(f) || f.GetBitsPerPixel() != 32 || f.GetFormat() != PF::FORMAT_RGBA)
    return false;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < PF::NUM_COMPS; ++i) {
    const PF::Channel& c = f.GetChannel(i);
    if (c.component > PF::COMP_ALPHA || c.bits != 8) return false;
    seen |= 1u << c.component;
  }
  return seen == 0xFu;
}

bool IsRgb24OrRgba32(const PF& f) { return PF::Equals(f, PF::RGB24) || PF::Equals(f, PF::RGBA32); }

// Where red, green, blue and alpha sit in a pixel, and how many bits each
// loses against 8.
struct Descriptor {
  explicit Descriptor(const PF& f) : bytes(f.GetBitsPerPixel() / 8u) {
    for (uint32_t c = 0; c < 4; ++c) {
      mask[c] = f.GetChannelMask(c);
      if (!mask[c]) continue;
      shift[c] = uint8_t(f.GetChannelShift(c));
      loss[c] = uint8_t(8 - __builtin_popcount(mask[c]));
    }
  }
  uint32_t Read(const uint8_t* p) const {
    uint32_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b) v |= uint32_t(p[b]) << (8 * b);
    return v;
  }
  void Write(uint8_t* p, uint32_t v) const {
    for (uint32_t b = 0; b < bytes; ++b) p[b] = uint8_t(v >> (8 * b));
  }
  uint8_t Get(uint32_t pixel, uint32_t c) const {
    return uint8_t(((pixel & mask[c]) >> shift[c]) << loss[c]);
  }
  uint32_t Put(uint32_t c, uint8_t v) const {
    return ((uint32_t(v) >> loss[c]) << shift[c]) & mask[c];
  }

  uint32_t bytes;
  uint32_t mask[4] = {};
  uint8_t shift[4] = {};
  uint8_t loss[4] = {8, 8, 8, 8};
};

// A source without alpha reads as opaque.
void ConvertLevel(uint8_t* dst, uint32_t dstBytes, const Descriptor& to, const uint8_t* src,
                  uint32_t srcBytes, const Descriptor& from, uint32_t pixels) {
  if (!to.bytes || !from.bytes) return;
  pixels = std::min({pixels, dstBytes / to.bytes, srcBytes / from.bytes});
  for (uint32_t i = 0; i < pixels; ++i, src += from.bytes, dst += to.bytes) {
    const uint32_t p = from.Read(src);
    const uint8_t alpha = from.mask[3] ? from.Get(p, 3) : 0xFF;
    to.Write(dst, to.Put(0, from.Get(p, 0)) | to.Put(1, from.Get(p, 1)) |
                      to.Put(2, from.Get(p, 2)) | to.Put(3, alpha));
  }
}

bool IsPaletteIndices(const PF& f) {
  return f.IsPalettized() && (f.GetBitsPerPixel() == 4 || f.GetBitsPerPixel() == 8);
}

// Palette indices (4-bit ones high half first) through a table of the packed
// destination value of every index; indices past the palette's entries are
// black, clear unless the destination is opaque.
void ConvertPaletteLevel(uint8_t* dst, uint32_t dstBytes, const Descriptor& to, const uint8_t* src,
                         uint32_t srcBytes, const NiPalette& palette, bool withAlpha,
                         uint32_t bitsPerIndex, uint32_t pixels) {
  if (!to.bytes) return;
  const uint32_t count = bitsPerIndex == 4 ? 16 : 256;
  uint32_t table[256] = {};
  const NiPalette::PaletteEntry* entries = palette.GetEntries();
  for (uint32_t i = 0; i < count; ++i) {
    NiPalette::PaletteEntry e{};
    if (entries && i < palette.GetNumEntries()) e = entries[i];
    table[i] = to.Put(0, e.m_ucRed) | to.Put(1, e.m_ucGreen) | to.Put(2, e.m_ucBlue) |
               to.Put(3, withAlpha ? e.m_ucAlpha : 0xFF);
  }
  const uint64_t indices = bitsPerIndex == 4 ? uint64_t(srcBytes) * 2 : srcBytes;
  pixels = uint32_t(std::min<uint64_t>({pixels, dstBytes / to.bytes, indices}));
  for (uint32_t i = 0; i < pixels; ++i, dst += to.bytes) {
    const uint32_t index =
        bitsPerIndex == 4 ? (i % 2 ? src[i / 2] & 0x0F : src[i / 2] >> 4) : src[i];
    to.Write(dst, table[index]);
  }
}

// Each pixel of a level the truncated average of the 2 x 2 block (or, for a
// level one pixel wide or high, the pair) under it in the level before.
void BoxLevel(NiPixelData& data, uint32_t level, uint32_t face, uint32_t channels) {
  const uint32_t pw = data.GetWidth(level - 1), ph = data.GetHeight(level - 1);
  const uint32_t w = data.GetWidth(level), h = data.GetHeight(level);
  const uint8_t* prev = data.GetPixels(level - 1, face);
  uint8_t* out = data.GetPixels(level, face);
  if (!prev || !out || !pw || !ph) return;
  auto at = [&](uint32_t x, uint32_t y, uint32_t c) {
    return uint32_t(prev[(size_t(std::min(y, ph - 1)) * pw + std::min(x, pw - 1)) * channels + c]);
  };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < channels; ++c) {
        uint8_t& o = out[(size_t(y) * w + x) * channels + c];
        if (pw == 1)
          o = uint8_t((at(0, 2 * y, c) + at(0, 2 * y + 1, c)) >> 1);
        else if (ph == 1)
          o = uint8_t((at(2 * x, 0, c) + at(2 * x + 1, 0, c)) >> 1);
        else
          o = uint8_t((at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                       at(2 * x + 1, 2 * y + 1, c)) >>
                      2);
      }
}

}  // namespace

NiImageFileConverter::NiImageFileConverter() {
  // Each goes to the head: the scene-file reader is asked first.
  AddReader(new NiBmpImageReader);
  AddReader(new NiDdsImageReader);
  AddReader(new NiSgiImageReader);
  AddReader(new NiTgaImageReader);
  AddReader(new NiNifImageReader);
}

NiImageFileConverter::~NiImageFileConverter() {
  while (!m_kReaders.empty()) {
    delete m_kReaders.front();
    m_kReaders.pop_front();
  }
}

void NiImageFileConverter::AddReader(NiImageFileReader* reader) {
  if (reader) m_kReaders.push_front(reader);
}

namespace {
constexpr uint32_t kReadBufferSize = 32 * 1024;

// The extension of a standardized name, with its dot; false for a name too
// long for the engine's path buffer.
bool ExtensionOf(const char* path, char (&standard)[NI_MAX_PATH], char (&extension)[NI_MAX_PATH]) {
  if (!path || std::strlen(path) >= NI_MAX_PATH) return false;
  std::snprintf(standard, sizeof(standard), "%s", path);
  NiPath::Standardize(standard);
  NiFilename parts(standard);
  std::snprintf(extension, sizeof(extension), "%s", parts.GetExt());
  return true;
}
}  // namespace

bool NiImageFileConverter::IsAnImageFile(const char* path) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return false;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    return file && file->IsGood();
  }
  return false;
}

bool NiImageFileConverter::ReadImageFileInfo(const char* path, NiPixelFormat& format,
                                             bool& mipmapped, uint32_t& width, uint32_t& height,
                                             uint32_t& faces) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return false;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    if (!file || !file->IsGood()) return false;
    if (reader->ReadHeader(*file, width, height, format, mipmapped, faces)) return true;
  }
  return false;
}

NiPixelDataPtr NiImageFileConverter::ReadImageFile(const char* path, NiPixelData* reuse) {
  char standard[NI_MAX_PATH];
  char extension[NI_MAX_PATH];
  if (!ExtensionOf(path, standard, extension)) return nullptr;
  for (NiImageFileReader* reader : m_kReaders) {
    if (!reader->CanReadFile(extension)) continue;
    std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, kReadBufferSize));
    if (!file || !file->IsGood()) return nullptr;
    if (NiPixelDataPtr pixels = reader->ReadFile(*file, reuse)) return pixels;
  }
  return nullptr;
}

bool NiImageFileConverter::CanConvertPixelData(const NiPixelFormat& source,
                                               const NiPixelFormat& destination) {
  if (PF::Equals(source, destination)) return true;
  if (destination.IsBlockCompressed()) return false;
  // Byte swaps, 24-bit destinations, palettes and bump maps wait for the
  // full routine table.
  if (source.GetLittleEndian() != destination.GetLittleEndian()) return false;
  if (!IsPlainColour(destination) || destination.GetBitsPerPixel() == 24) return false;
  if (IsRgb24OrRgba32(source) || source.IsBlockCompressed()) return true;
  // Palettes: 4-bit indices into 32-bit colour, 8-bit ones into 16 or 32.
  if (IsPaletteIndices(source))
    return destination.GetBitsPerPixel() == 32 ||
           (source.GetBitsPerPixel() == 8 && destination.GetBitsPerPixel() == 16);
  // 5:5:5:1 in either colour order, into either.
  if (PF::Equals(source, PF::RGBA16) || PF::Equals(source, PF::BGRA16)) {
    const uint32_t red = destination.GetChannelMask(0), blue = destination.GetChannelMask(2);
    return destination.GetBitsPerPixel() == 16 && destination.GetChannelMask(3) == 0x8000u &&
           destination.GetChannelMask(1) == 0x03E0u &&
           ((red == 0x001Fu && blue == 0x7C00u) || (red == 0x7C00u && blue == 0x001Fu));
  }
  return IsFourBytes(source) && IsFourBytes(destination);
}

bool NiImageFileConverter::ConvertPixelDataFormat(NiPixelData& destination,
                                                  const NiPixelData& source, int32_t level) {
  if (destination.GetWidth(0) != source.GetWidth(0) ||
      destination.GetHeight(0) != source.GetHeight(0) ||
      destination.GetNumFaces() != source.GetNumFaces())
    return false;
  uint32_t first = 0, last = destination.GetNumMipmapLevels();
  if (level < 0) {
    if (source.GetNumMipmapLevels() < last) return false;
  } else {
    first = uint32_t(level);
    last = first + 1;
    if (first >= destination.GetNumMipmapLevels() || first >= source.GetNumMipmapLevels())
      return false;
  }
  const PF& to = destination.GetPixelFormat();
  const PF& from = source.GetPixelFormat();
  const bool equal = PF::Equals(from, to);
  if (!equal && !CanConvertPixelData(from, to)) return false;
  const bool indexed = !equal && IsPaletteIndices(from);
  if (indexed && !source.GetPalette()) return false;
  const Descriptor toDesc(to), fromDesc(from);
  for (uint32_t face = 0; face < destination.GetNumFaces(); ++face)
    for (uint32_t l = first; l < last; ++l) {
      uint8_t* dst = destination.GetPixels(l, face);
      const uint8_t* src = source.GetPixels(l, face);
      if (!dst || !src) return false;
      const uint32_t dstBytes = destination.GetSizeInBytes(l), srcBytes = source.GetSizeInBytes(l);
      if (equal)
        std::memcpy(dst, src, std::min(dstBytes, srcBytes));
      else if (indexed)
        ConvertPaletteLevel(dst, dstBytes, toDesc, src, srcBytes, *source.GetPalette(),
                            from.GetFormat() == PF::FORMAT_PALALPHA, from.GetBitsPerPixel(),
                            destination.GetWidth(l) * destination.GetHeight(l));
      else
        ConvertLevel(dst, dstBytes, toDesc, src, srcBytes, fromDesc,
                     destination.GetWidth(l) * destination.GetHeight(l));
    }
  if (equal && source.GetPalette()) {
    if (destination.GetPalette())
      destination.GetPalette()->Assign(*source.GetPalette());
    else
      destination.SetPalette(new NiPalette(*source.GetPalette()));
  }
  destination.MarkAsChanged();
  return true;
}

NiPixelDataPtr NiImageFileConverter::GenerateMipmapLevels(const NiPixelData& source,
                                                          NiPixelData* reuse) {
  const PF& format = source.GetPixelFormat();
  if (!IsRgb24OrRgba32(format)) return nullptr;
  const uint32_t channels = format.GetBitsPerPixel() / 8u;
  NiPixelDataPtr out;
  if (reuse && PF::Equals(reuse->GetPixelFormat(), format) && reuse->GetNumMipmapLevels() >= 2 &&
      reuse->GetNumFaces() == source.GetNumFaces() && reuse->GetWidth(0) == source.GetWidth(0) &&
      reuse->GetHeight(0) == source.GetHeight(0))
    out = reuse;
  else
    out = new NiPixelData(source.GetWidth(0), source.GetHeight(0), format, 0, source.GetNumFaces());
  if (out != &source && !ConvertPixelDataFormat(*out, source, 0)) return nullptr;
  for (uint32_t face = 0; face < out->GetNumFaces(); ++face)
    for (uint32_t level = 1; level < out->GetNumMipmapLevels(); ++level)
      BoxLevel(*out, level, face, channels);
  out->MarkAsChanged();
  return out;
}

NiPixelDataPtr NiImageFileConverter::ConvertPixelData(const NiPixelData& source,
                                                      const NiPixelFormat& destination,
                                                      NiPixelData* reuse, bool mipmap) {
  const PF& from = source.GetPixelFormat();
  if (from.GetLittleEndian() != destination.GetLittleEndian()) return nullptr;
  NiPixelDataPtr current = const_cast<NiPixelData*>(&source);
  if (from.IsBlockCompressed() && from.GetFormat() != destination.GetFormat()) {
    current = m_kDxtDecompressor.Decompress(source);
    if (!current) return nullptr;
  }
  const uint32_t kind = destination.GetFormat();
  if (mipmap && current->GetNumMipmapLevels() <= 1 && IsPowerOfTwo(current->GetWidth(0)) &&
      IsPowerOfTwo(current->GetHeight(0)) &&
      (kind == PF::FORMAT_RGB || kind == PF::FORMAT_RGBA || kind == PF::FORMAT_BUMP ||
       kind == PF::FORMAT_BUMPLUMA)) {
    if (NiPixelDataPtr levels = GenerateMipmapLevels(*current, reuse)) current = levels;
  }
  if (reuse && PF::Equals(reuse->GetPixelFormat(), destination) &&
      (!mipmap || reuse->GetNumMipmapLevels() > 1)) {
    if (reuse == current) return reuse;
    if (ConvertPixelDataFormat(*reuse, *current, -1)) return reuse;
  }
  NiPixelDataPtr out = new NiPixelData(current->GetWidth(0), current->GetHeight(0), destination,
                                       current->GetNumMipmapLevels(), current->GetNumFaces());
  return ConvertPixelDataFormat(*out, *current, -1) ? out : nullptr;
}
