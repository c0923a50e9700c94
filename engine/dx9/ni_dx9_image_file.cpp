/*
 * Turns the bytes of a DDS, TGA or BMP file held in memory into an NiDX9ImageFile: a format, a
 * size, and one block of bits holding every level of every face. DDS data keeps its stored format,
 * faces and levels, apart from a red and blue swap for one channel order. TGA and BMP pixels are
 * decoded to 32-bit texels by way of Start32, and BuildChain then makes the smaller levels. The
 * readers and the level methods share RowBytes and RowCount, so size checks and offsets agree. A
 * refused file returns false through Fail, with a fixed text as the reason.
 */
#include "engine/dx9/ni_dx9_image_file.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/dx9/ni_dx9_pixel_format.h"

namespace {

// Decoded level 0 is held at most this large (a 4096 x 4096 32-bit image).
constexpr uint64_t kMaxLevelBytes = 64ull << 20;

// Bytes are joined by hand, so the result does not depend on the alignment of the pointer or the
// byte order of the machine. Callers check the size first.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The text is stored as a pointer and not copied, so it must outlive the call; the callers here
// pass string literals. A null `reason` is allowed.
bool Fail(const char** reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// Returns 0 for block-compressed and unknown formats; RowBytes asks BlockBytes first, so
// compressed formats do not reach this table there.
uint32_t BytesPerTexel(uint32_t format) {
  switch (format) {
    case d3dfmt::A8R8G8B8:
    case d3dfmt::X8R8G8B8:
    case d3dfmt::G16R16F:
    case d3dfmt::R32F:
      return 4;
    case d3dfmt::R8G8B8:
      return 3;
    case d3dfmt::R5G6B5:
    case d3dfmt::X1R5G5B5:
    case d3dfmt::A1R5G5B5:
    case d3dfmt::A4R4G4B4:
    case d3dfmt::A8L8:
    case d3dfmt::R16F:
      return 2;
    case d3dfmt::A8:
    case d3dfmt::L8:
      return 1;
    case d3dfmt::A16B16G16R16F:
    case d3dfmt::G32R32F:
      return 8;
    case d3dfmt::A32B32G32R32F:
      return 16;
    default:
      return 0;
  }
}

// Bytes of one 4 x 4 block. The result 0 also serves as the test for a format that is not
// block-compressed.
uint32_t BlockBytes(uint32_t format) {
  if (format == d3dfmt::DXT1) return 8;
  if (format == d3dfmt::DXT3 || format == d3dfmt::DXT5) return 16;
  return 0;
}

// Levels down to 1 x 1, counted from the longer side: 256 x 64 gives 9, for 256, 128, 64, 32, 16,
// 8, 4, 2 and 1.
uint32_t FullChain(uint32_t width, uint32_t height) {
  return uint32_t(std::bit_width(std::max(width, height)));
}

// The level chain below level 0 of a 32-bit image, each texel the mean of
// the 2 x 2 (or 2 x 1 at a side of one) texels above it.
void BuildChain(NiDX9ImageFile& image) {
  // A side that is not a power of two gets level 0 alone, since halving it would not pair the
  // texels evenly.
  const bool pow2 = std::has_single_bit(image.width) && std::has_single_bit(image.height);
  image.levels = pow2 ? FullChain(image.width, image.height) : 1;
  uint64_t total = 0;
  for (uint32_t level = 0; level < image.levels; ++level) total += image.LevelBytes(level);
  // Level 0 lies at the start of the bits, so growing the vector keeps it in place. The row
  // pointers below are taken after this because the resize may move the storage.
  image.bits.resize(size_t(total));
  for (uint32_t level = 1; level < image.levels; ++level) {
    const uint32_t sw = image.LevelWidth(level - 1), sh = image.LevelHeight(level - 1);
    const uint32_t dw = image.LevelWidth(level), dh = image.LevelHeight(level);
    const uint8_t* src = image.bits.data() + image.LevelOffset(0, level - 1);
    uint8_t* dst = image.bits.data() + image.LevelOffset(0, level);
    for (uint32_t y = 0; y < dh; ++y) {
      // The clamp handles a side that has already reached one. From 2 x 1 to 1 x 1 both rows are
      // row 0, so each texel counts twice: values 10 and 13 give a sum of 46, and (46 + 2) / 4 is
      // 12, the mean 11.5 rounded up.
      const uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
      for (uint32_t x = 0; x < dw; ++x) {
        const uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
        for (uint32_t c = 0; c < 4; ++c) {
          const uint32_t sum = src[(y0 * sw + x0) * 4 + c] + src[(y0 * sw + x1) * 4 + c] +
                               src[(y1 * sw + x0) * 4 + c] + src[(y1 * sw + x1) * 4 + c];
          dst[(y * dw + x) * 4 + c] = uint8_t((sum + 2) / 4);
        }
      }
    }
  }
}

// Starts a 32-bit image of one face; false when level 0 would be too big.
bool Start32(NiDX9ImageFile& out, uint32_t width, uint32_t height, bool alpha) {
  // The caller's image is replaced from here on, so a reader that fails later leaves it partly
  // filled; its contents count only when the reader returns true.
  out = NiDX9ImageFile{};
  out.format = alpha ? d3dfmt::A8R8G8B8 : d3dfmt::X8R8G8B8;
  out.width = width;
  out.height = height;
  out.levels = 1;
  out.faces = 1;
  // The product is formed in 64 bits, so large sides cannot wrap around and slip under the limit.
  if (uint64_t(width) * height * 4 > kMaxLevelBytes) return false;
  out.bits.assign(size_t(width) * height * 4, 0);
  return true;
}

// Blue comes first in memory because A8R8G8B8 is a little-endian 32-bit value with blue in its low
// byte.
void Put(uint8_t* texel, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  texel[0] = b;
  texel[1] = g;
  texel[2] = r;
  texel[3] = a;
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255, and
// 16 becomes 128 | 4 = 132.
uint8_t Expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }

// A channel under a bit mask, scaled to 8 bits; `absent` for an empty mask.
uint8_t Channel(uint32_t texel, uint32_t mask, uint8_t absent) {
  if (!mask) return absent;
  const uint32_t shift = uint32_t(std::countr_zero(mask));
  const uint32_t bits = uint32_t(std::popcount(mask));
  const uint32_t v = (texel & mask) >> shift;
  // Wide channels keep their top 8 bits: 1023 in a 10-bit channel becomes 1023 >> 2 = 255.
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  const uint32_t max = (1u << bits) - 1;
  // Scales with rounding: 32 in a 6-bit channel gives (32 * 255 + 31) / 63 = 130, and the largest
  // value gives 255.
  return uint8_t((v * 255 + max / 2) / max);
}

}  // namespace

// Block formats round up to whole blocks, so a DXT1 row 5 texels wide takes 2 blocks, or 16 bytes.
// An unknown format gives 0.
uint32_t NiDX9ImageFile::RowBytes(uint32_t format, uint32_t width) {
  if (const uint32_t block = BlockBytes(format)) return (width + 3) / 4 * block;
  return BytesPerTexel(format) * width;
}

// Counts rows of blocks for a compressed format: a height of 5 texels is 2 rows.
uint32_t NiDX9ImageFile::RowCount(uint32_t format, uint32_t height) {
  return BlockBytes(format) ? (height + 3) / 4 : height;
}

// A side stops at 1 while the other goes on shrinking. The test for 32 is needed because shifting
// a 32-bit value that far is undefined.
uint32_t NiDX9ImageFile::LevelWidth(uint32_t level) const {
  return level < 32 ? std::max(1u, width >> level) : 1;
}
uint32_t NiDX9ImageFile::LevelHeight(uint32_t level) const {
  return level < 32 ? std::max(1u, height >> level) : 1;
}
uint64_t NiDX9ImageFile::LevelBytes(uint32_t level) const {
  return uint64_t(RowBytes(format, LevelWidth(level))) * RowCount(format, LevelHeight(level));
}
// Faces are stored one after another, each with its whole chain. With 4 x 4 32-bit faces of 3
// levels, a face takes 64 + 16 + 4 = 84 bytes, so face 1, level 1 starts at 84 + 64 = 148. Passing
// the face count with level 0 gives the size of all the bits.
uint64_t NiDX9ImageFile::LevelOffset(uint32_t face, uint32_t level) const {
  uint64_t faceBytes = 0, before = 0;
  for (uint32_t l = 0; l < levels; ++l) {
    if (l == level) before = faceBytes;
    faceBytes += LevelBytes(l);
  }
  return faceBytes * face + before;
}

// The extension, with its dot and in any case, picks the reader; the contents are not used to
// guess another kind.
bool NiDX9ReadImageFile(const uint8_t* data, size_t size, const char* extension,
                        NiDX9ImageFile* out, const char** reason) {
  if (!data || !out || !extension) return Fail(reason, "no image");
  if (strcasecmp(extension, ".dds") == 0) return NiDX9ReadDDS(data, size, out, reason);
  if (strcasecmp(extension, ".tga") == 0) return NiDX9ReadTGA(data, size, out, reason);
  if (strcasecmp(extension, ".bmp") == 0) return NiDX9ReadBMP(data, size, out, reason);
  return Fail(reason, "not an image file kind read here");
}

// --- DirectDraw surfaces ---

bool NiDX9ReadDDS(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason) {
  constexpr uint32_t kHeaderBytes = 128;
  constexpr uint32_t kMipMapCount = 0x20000, kCapsMipMap = 0x400000;
  constexpr uint32_t kCube = 0x200, kAllFaces = 0xFC00, kVolume = 0x200000;
  constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40,
                     kLuminance = 0x20000;
  if (!data || !out) return Fail(reason, "no image");
  if (size < kHeaderBytes || Le32(data) != 0x20534444u) return Fail(reason, "not a DDS file");
  // Header offsets below count from after the 4-byte magic, and the pixel format block starts 72
  // bytes in. Both blocks store their own size, 124 and 32, which is checked before other fields
  // are used.
  const uint8_t* h = data + 4;
  if (Le32(h) != 124 || Le32(h + 72) != 32) return Fail(reason, "DDS header sizes wrong");
  const uint32_t flags = Le32(h + 4), height = Le32(h + 8), width = Le32(h + 12);
  const uint32_t mipCount = Le32(h + 24);
  const uint8_t* pf = h + 72;
  const uint32_t pfFlags = Le32(pf + 4), fourCC = Le32(pf + 8), bitCount = Le32(pf + 12);
  const uint32_t rMask = Le32(pf + 16), gMask = Le32(pf + 20), bMask = Le32(pf + 24),
                 aMask = Le32(pf + 28);
  const uint32_t caps = Le32(h + 104), caps2 = Le32(h + 108);
  if (!width || !height || width > NiDX9ImageFile::kMaxEdge || height > NiDX9ImageFile::kMaxEdge)
    return Fail(reason, "DDS size out of range");
  if (caps2 & kVolume) return Fail(reason, "DDS volume textures are not supported");
  // A cube map must name all six faces, because the size sum and the face offsets assume a
  // complete set.
  const bool cube = (caps2 & kCube) != 0;
  if (cube && ((caps2 & kAllFaces) != kAllFaces || width != height))
    return Fail(reason, "DDS cube map without six square faces");

  uint32_t format = 0;
  bool swapRedBlue = false;
  if (pfFlags & kFourCC) {
    // The field holds either DXT letters or, for the float formats, a plain D3DFORMAT number. Both
    // equal the d3dfmt constants, so an accepted value is used directly as the format.
    switch (fourCC) {
      case d3dfmt::DXT1:
      case d3dfmt::DXT3:
      case d3dfmt::DXT5:
      case d3dfmt::R16F:
      case d3dfmt::G16R16F:
      case d3dfmt::A16B16G16R16F:
      case d3dfmt::R32F:
      case d3dfmt::G32R32F:
      case d3dfmt::A32B32G32R32F:
        format = fourCC;
        break;
      default:
        return Fail(reason, "DDS format not supported");
    }
  } else if (pfFlags & kRgb) {
    // Alpha needs both the flag and a mask. In the 32-bit cases a mask other than the top byte
    // falls back to X8R8G8B8, which leaves that byte unused.
    const bool alpha = (pfFlags & kAlphaPixels) && aMask;
    if (bitCount == 32 && rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF)
      format = alpha && aMask == 0xFF000000u ? d3dfmt::A8R8G8B8 : d3dfmt::X8R8G8B8;
    else if (bitCount == 32 && rMask == 0xFF && gMask == 0xFF00 && bMask == 0xFF0000) {
      // Red sits in the low byte here, so the texels are described as the usual order and the two
      // bytes are swapped once the bits are copied.
      format = alpha && aMask == 0xFF000000u ? d3dfmt::A8R8G8B8 : d3dfmt::X8R8G8B8;
      swapRedBlue = true;
    } else if (bitCount == 24 && rMask == 0xFF0000 && gMask == 0xFF00 && bMask == 0xFF)
      format = d3dfmt::R8G8B8;
    else if (bitCount == 16 && rMask == 0xF800 && gMask == 0x7E0 && bMask == 0x1F)
      format = d3dfmt::R5G6B5;
    else if (bitCount == 16 && rMask == 0x7C00 && gMask == 0x3E0 && bMask == 0x1F)
      format = alpha && aMask == 0x8000 ? d3dfmt::A1R5G5B5 : d3dfmt::X1R5G5B5;
    else if (bitCount == 16 && rMask == 0xF00 && gMask == 0xF0 && bMask == 0xF && alpha &&
             aMask == 0xF000)
      format = d3dfmt::A4R4G4B4;
    else
      return Fail(reason, "DDS format not supported");
  } else if (pfFlags & kLuminance) {
    if (bitCount == 8 && rMask == 0xFF)
      format = d3dfmt::L8;
    else if (bitCount == 16 && rMask == 0xFF && (pfFlags & kAlphaPixels) && aMask == 0xFF00)
      format = d3dfmt::A8L8;
    else
      return Fail(reason, "DDS format not supported");
  } else if ((pfFlags & kAlphaOnly) && bitCount == 8 && aMask == 0xFF) {
    format = d3dfmt::A8;
  } else {
    return Fail(reason, "DDS format not supported");
  }

  NiDX9ImageFile image;
  image.cube = cube;
  image.format = format;
  image.width = width;
  image.height = height;
  image.faces = cube ? 6 : 1;
  // A level count is used only when a flag vouches for it and it is not zero; otherwise the file
  // has level 0 alone. Stored levels are taken as they are, and a short chain is not extended.
  image.levels = ((flags & kMipMapCount) || (caps & kCapsMipMap)) && mipCount ? mipCount : 1;
  if (image.levels > FullChain(width, height)) return Fail(reason, "DDS level count too large");
  if (image.LevelBytes(0) > kMaxLevelBytes) return Fail(reason, "DDS image too large");
  // Asking for the face after the last gives the total size. The subtraction below cannot wrap
  // because the header size was checked first, and bytes beyond the total are ignored.
  const uint64_t total = image.LevelOffset(image.faces, 0);
  if (total > size - kHeaderBytes) return Fail(reason, "DDS file shorter than its levels");
  image.bits.assign(data + kHeaderBytes, data + kHeaderBytes + total);
  if (swapRedBlue)
    for (size_t i = 0; i + 3 < image.bits.size(); i += 4)
      std::swap(image.bits[i], image.bits[i + 2]);
  *out = std::move(image);
  // The caller's image is assigned only at the end, so a refused DDS file leaves it untouched.
  return true;
}

// --- Targa ---

bool NiDX9ReadTGA(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason) {
  if (!data || !out) return Fail(reason, "no image");
  if (size < 18) return Fail(reason, "TGA header cut short");
  const uint32_t idLength = data[0], mapType = data[1], type = data[2];
  const uint32_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
  const uint32_t width = Le16(data + 12), height = Le16(data + 14);
  const uint32_t depth = data[16], descriptor = data[17];
  const bool packed = type >= 9;
  // Types 9 to 11 are the run-length packed forms of 1 to 3, so taking off 8 gives the same kind
  // for both.
  const uint32_t kind = packed ? type - 8 : type;  // 1 mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3 || (packed && type > 11)) return Fail(reason, "TGA kind not supported");
  if (!width || !height) return Fail(reason, "TGA size out of range");
  if (mapType > 1) return Fail(reason, "TGA colour map kind not supported");

  uint32_t mapEntry = 0;
  // A colour map may come with an image that does not use it. Its size is still worked out, since
  // the pixels begin after it; with no map the entry size stays 0 and the stored length adds
  // nothing.
  if (mapType == 1) {
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
      return Fail(reason, "TGA colour map entry size not supported");
    mapEntry = (mapBits + 7) / 8;
  }
  uint32_t texelBytes = 0;
  bool alpha = false;
  const uint32_t alphaBits = descriptor & 0xF;
  if (kind == 1) {
    if (mapType != 1 || depth != 8) return Fail(reason, "TGA colour-mapped image not supported");
    texelBytes = 1;
    alpha = mapBits == 32;
  } else if (kind == 2) {
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
      return Fail(reason, "TGA depth not supported");
    texelBytes = (depth + 7) / 8;
    // Alpha counts only if the descriptor gives it at least one bit; otherwise texels become
    // opaque, whatever their spare bits hold. 15-bit texels never carry alpha.
    alpha = (depth == 32 || depth == 16) && alphaBits > 0;
  } else {
    if (depth != 8 && depth != 16) return Fail(reason, "TGA depth not supported");
    texelBytes = depth / 8;
    alpha = depth == 16;
  }
  const uint64_t mapStart = 18 + uint64_t(idLength);
  // With no id and 256 map entries of 24 bits, the pixels start at 18 + 768 = 786.
  const uint64_t pixelStart = mapStart + uint64_t(mapLength) * mapEntry;
  if (pixelStart > size) return Fail(reason, "TGA colour map cut short");
  const uint64_t texels = uint64_t(width) * height;
  // Checked before the image memory is taken. For unpacked data this is the full size, so the loop
  // below reads without further checks; for packed data it is only a lower bound, and each packet
  // is checked again.
  const uint64_t available = size - pixelStart;
  // Packed data needs at least one header and texel per 128 texels.
  if (packed ? available < (texels + 127) / 128 * (1 + texelBytes)
             : available < texels * texelBytes)
    return Fail(reason, "TGA pixels cut short");
  if (!Start32(*out, width, height, alpha)) return Fail(reason, "TGA image too large");

  const uint8_t* map = data + mapStart;
  // Writes one stored texel as 32 bits. It fails only for a colour index outside the map; the
  // caller must make sure the bytes at `p` exist.
  auto decode = [&](const uint8_t* p, uint8_t* texel) -> bool {
    uint32_t bits = 0;
    const uint8_t* entry = p;
    uint32_t entryBits = depth;
    if (kind == 1) {
      // The map's first entry stands for index `mapFirst`: with a first index of 16, index 20
      // reads entry 4. Testing the lower bound first keeps the subtraction from wrapping.
      if (p[0] < mapFirst || p[0] - mapFirst >= mapLength) return false;
      entry = map + (p[0] - mapFirst) * mapEntry;
      entryBits = mapBits;
    } else if (kind == 3) {
      Put(texel, p[0], p[0], p[0], depth == 16 ? p[1] : 255);
      return true;
    }
    switch (entryBits) {
      case 15:
      case 16:
        bits = Le16(entry);
        // Each colour takes 5 bits with blue lowest. The top bit is alpha only when the image has
        // it: then 0 means clear and 1 opaque.
        Put(texel, Expand5(bits & 0x1F), Expand5(bits >> 5 & 0x1F), Expand5(bits >> 10 & 0x1F),
            alpha && !(bits & 0x8000) ? 0 : 255);
        break;
      case 24:
        Put(texel, entry[0], entry[1], entry[2], 255);
        break;
      default:
        Put(texel, entry[0], entry[1], entry[2], alpha ? entry[3] : 255);
        break;
    }
    return true;
  };

  // Rows are stored bottom first unless the descriptor says top first;
  // right to left when it says so.
  const bool topFirst = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
  // Maps a position in stored order to its place in a top-first image. In a 4 x 3 image stored
  // bottom first and left to right, index 1 is row 0, column 1, so it lands at y = 2, x = 1, byte
  // 36.
  auto texelAt = [&](uint64_t index) {
    const uint32_t row = uint32_t(index / width), column = uint32_t(index % width);
    const uint32_t y = topFirst ? row : height - 1 - row;
    const uint32_t x = rightToLeft ? width - 1 - column : column;
    return out->bits.data() + (uint64_t(y) * width + x) * 4;
  };
  const uint8_t* p = data + pixelStart;
  const uint8_t* end = data + size;
  uint64_t index = 0;
  while (index < texels) {
    if (!packed) {
      if (!decode(p, texelAt(index))) return Fail(reason, "TGA colour index outside the map");
      p += texelBytes;
      ++index;
      continue;
    }
    if (p >= end) return Fail(reason, "TGA pixels cut short");
    const uint32_t header = *p++;
    // The low 7 bits hold the count less one, and the top bit tells a run from plain texels: 0x83
    // is one texel repeated 4 times, 0x03 is 4 separate texels. Packets may cross row ends, as the
    // index runs over the whole image.
    const uint32_t count = (header & 0x7F) + 1;
    if (count > texels - index) return Fail(reason, "TGA packet runs past the image");
    if (header & 0x80) {
      if (uint64_t(end - p) < texelBytes) return Fail(reason, "TGA pixels cut short");
      // A run is decoded once and then copied, each copy finding its own place through texelAt.
      uint8_t texel[4];
      if (!decode(p, texel)) return Fail(reason, "TGA colour index outside the map");
      p += texelBytes;
      for (uint32_t i = 0; i < count; ++i) std::memcpy(texelAt(index++), texel, 4);
    } else {
      if (uint64_t(end - p) < uint64_t(count) * texelBytes)
        return Fail(reason, "TGA pixels cut short");
      for (uint32_t i = 0; i < count; ++i, p += texelBytes)
        if (!decode(p, texelAt(index++))) return Fail(reason, "TGA colour index outside the map");
    }
  }
  // Must come after every texel of level 0 is written, as each smaller level is averaged from the
  // one above.
  BuildChain(*out);
  return true;
}

// --- Windows bitmaps ---

bool NiDX9ReadBMP(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason) {
  constexpr uint32_t kRgb = 0, kBitFields = 3;
  if (!data || !out) return Fail(reason, "no image");
  // 26 bytes are the 14-byte file header and the smallest info header of 12, enough for the fields
  // read before the header size is known.
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return Fail(reason, "not a BMP file");
  const uint32_t pixelStart = Le32(data + 10), headerBytes = Le32(data + 14);
  const bool core = headerBytes == 12;
  if (!core && (headerBytes < 40 || headerBytes > 124))
    return Fail(reason, "BMP header kind not supported");
  if (uint64_t(14) + headerBytes > size) return Fail(reason, "BMP header cut short");
  const uint8_t* h = data + 14;
  // 64 bits let a negative 32-bit height be negated without overflow, even the lowest one.
  int64_t width = 0, height = 0;
  uint32_t planes = 0, bits = 0, compression = kRgb, colours = 0;
  if (core) {
    width = Le16(h + 4);
    height = Le16(h + 6);
    planes = Le16(h + 8);
    bits = Le16(h + 10);
  } else {
    width = int32_t(Le32(h + 4));
    height = int32_t(Le32(h + 8));
    planes = Le16(h + 12);
    bits = Le16(h + 14);
    compression = Le32(h + 16);
    colours = Le32(h + 32);
  }
  // A negative height marks rows stored top first. The 12-byte header reads its height as
  // unsigned, so it is always bottom first.
  const bool topFirst = height < 0;
  if (topFirst) height = -height;
  if (width <= 0 || height <= 0 || width > NiDX9ImageFile::kMaxEdge ||
      height > NiDX9ImageFile::kMaxEdge || planes != 1)
    return Fail(reason, "BMP size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(reason, "BMP depth not supported");
  if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32)))
    return Fail(reason, "BMP compression not supported");

  // Masks are kept in the order red, green, blue, alpha. Without bit fields, 16-bit texels are
  // 5-5-5 and there is no alpha mask, so every texel comes out opaque.
  uint32_t masks[4] = {0, 0, 0, 0};
  uint64_t tableStart = 14 + uint64_t(headerBytes);
  if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  if (compression == kBitFields) {
    // The masks follow a plain info header, or sit inside a larger one.
    const uint8_t* m = h + 40;
    // A 40-byte header has three masks after it, so the file must hold 12 more bytes. A larger one
    // needs at least 52 bytes for the colour masks and 56 for the alpha mask.
    if (headerBytes == 40) {
      if (tableStart + 12 > size) return Fail(reason, "BMP bit fields cut short");
      tableStart += 12;
    } else if (headerBytes < 52) {
      return Fail(reason, "BMP bit fields cut short");
    }
    masks[0] = Le32(m), masks[1] = Le32(m + 4), masks[2] = Le32(m + 8);
    masks[3] = headerBytes >= 56 ? Le32(m + 12) : 0;
  }
  uint8_t palette[256][4] = {};
  uint32_t paletteCount = 0;
  if (bits <= 8) {
    // A stored count of 0 means the full palette for the depth, such as 16 entries for 4 bits.
    paletteCount = colours ? colours : 1u << bits;
    if (paletteCount > 256) return Fail(reason, "BMP palette too large");
    // Entries are 3 bytes with the 12-byte header and 4 with the others, where the fourth byte is
    // ignored and the colour made opaque.
    const uint32_t entry = core ? 3 : 4;
    if (tableStart + uint64_t(paletteCount) * entry > size)
      return Fail(reason, "BMP palette cut short");
    for (uint32_t i = 0; i < paletteCount; ++i) {
      const uint8_t* e = data + tableStart + i * entry;
      Put(palette[i], e[0], e[1], e[2], 255);
    }
  }
  // Rows are padded to 4 bytes: 5 texels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 gives 16
  // bytes, not 15.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  if (uint64_t(pixelStart) + stride * uint64_t(height) > size)
    return Fail(reason, "BMP pixels cut short");
  const bool alpha = masks[3] != 0;
  if (!Start32(*out, uint32_t(width), uint32_t(height), alpha))
    return Fail(reason, "BMP image too large");

  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = data + pixelStart + stride * uint64_t(row);
    const uint64_t y = topFirst ? uint64_t(row) : uint64_t(height - 1 - row);
    uint8_t* dst = out->bits.data() + y * uint64_t(width) * 4;
    for (int64_t x = 0; x < width; ++x, dst += 4) {
      if (bits <= 8) {
        const uint64_t bit = uint64_t(x) * bits;
        // The leftmost texel sits in the highest bits of a byte. At 4 bits, x = 2 starts at bit 8
        // and shifts byte 1 by 4, while x = 3 starts at bit 12 and shifts it by 0.
        const uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // The palette may hold fewer colours than the depth can index, so each index is checked.
        if (index >= paletteCount) return Fail(reason, "BMP colour index outside the palette");
        std::memcpy(dst, palette[index], 4);
      } else if (bits == 24) {
        const uint8_t* p = src + x * 3;
        Put(dst, p[0], p[1], p[2], 255);
      } else {
        const uint32_t texel = bits == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
        // Put takes blue first, hence the reversed masks. A missing colour mask gives 0, a missing
        // alpha mask 255.
        Put(dst, Channel(texel, masks[2], 0), Channel(texel, masks[1], 0),
            Channel(texel, masks[0], 0), Channel(texel, masks[3], 255));
      }
    }
  }
  BuildChain(*out);
  return true;
}
