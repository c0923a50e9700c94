/*
 * Reads DirectDraw surfaces, flat or cube, into pixel data the engine can use. ReadHeader stops
 * the stream at the first pixel and leaves two formats in members, the file's and the one to
 * produce, along with the channel masks, levels and faces. ReadFile checks that every level is
 * present, then fills the faces in turn, each from its largest level down. A level is copied as it
 * is, copied with red and blue exchanged, or rebuilt pixel by pixel in ReadLevel, depending on how
 * the two formats differ.
 */
#include "engine/app/support/ni_dds_image_reader.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_system.h"
#include "platform/log.h"

namespace {
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
// The magic as it reads when the file's byte order is the opposite one.
constexpr uint32_t kSwappedMagic = 0x44445320;
constexpr uint32_t kRequiredFlags = 0x1007;  // caps, height, width, pixel format
constexpr uint32_t kDepthFlag = 0x800000;
constexpr uint32_t kFourCCFlag = 0x4;
constexpr uint32_t kRGBFlag = 0x40;
constexpr uint32_t kAlphaPixelsFlag = 0x1;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

// The first letter takes the lowest byte, as in a little-endian read: DXT1 is 0x31545844. Going
// through uint8_t keeps a negative char from spreading its sign over the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// The float codes name formats the engine keeps in its table of device
// formats (by DXGI number).
const NiPixelFormat* FormatOfCode(uint32_t code) {
  // A null result makes ReadHeader refuse the file.
  switch (code) {
    case 111:
      return NiPixelFormat::GetStaticDXGIFormat(54);  // R16 half
    case 112:
      return NiPixelFormat::GetStaticDXGIFormat(34);  // R16G16 half
    case 113:
      return NiPixelFormat::GetStaticDXGIFormat(10);  // R16G16B16A16 half
    case 114:
      return NiPixelFormat::GetStaticDXGIFormat(41);  // R32 float
    case 115:
      return NiPixelFormat::GetStaticDXGIFormat(16);  // R32G32 float
    case 116:
      return NiPixelFormat::GetStaticDXGIFormat(2);  // R32G32B32A32 float
    case FourCC('D', 'X', 'T', '1'):
      return &NiPixelFormat::DXT1;
    case FourCC('D', 'X', 'T', '3'):
      return &NiPixelFormat::DXT3;
    case FourCC('D', 'X', 'T', '5'):
      return &NiPixelFormat::DXT5;
    default:
      return nullptr;
  }
}

// Good for at most the 64 bytes of scratch; a larger count fails without reading. The header needs
// 44, 20 and 12.
bool Skip(NiBinaryStream& stream, uint32_t count) {
  uint8_t scratch[64];
  return count <= sizeof scratch && stream.Read(scratch, count) == count;
}

// A channel's value widened to 8 bits by repeating its bits from the top, so
// its largest value becomes 255; wider channels keep their top 8 bits.
uint8_t Widen(uint32_t pixel, uint32_t mask) {
  // An empty mask has no lowest bit: the shift below would be by 32, which is undefined.
  if (!mask) return 0;
  const uint32_t bits = uint32_t(std::popcount(mask));
  uint32_t v = (pixel & mask) >> std::countr_zero(mask);
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  v <<= 8 - bits;
  // Each pass doubles the bits that are filled. A 5-bit 31 starts as 248 and becomes 255 in one
  // pass; a 1-bit 1 goes 128, 192, 240, 255.
  for (uint32_t s = bits; s < 8; s *= 2) v |= v >> s;
  return uint8_t(v);
}

// Bytes of one level of `format` in the file.
uint64_t FileLevelBytes(const NiPixelFormat& format, uint32_t w, uint32_t h) {
  // Compressed formats store whole 4x4 blocks, so sizes round up: a 10x6 DXT1 level has 3 x 2
  // blocks, 48 bytes, and a 1x1 level still takes 8.
  switch (format.GetFormat()) {
    case NiPixelFormat::FORMAT_DXT1:
      return uint64_t((h + 3) / 4) * ((w + 3) / 4) * 8;
    case NiPixelFormat::FORMAT_DXT3:
    case NiPixelFormat::FORMAT_DXT5:
      return uint64_t((h + 3) / 4) * ((w + 3) / 4) * 16;
    default:
      return uint64_t(format.GetBitsPerPixel() / 8) * w * h;
  }
}
}  // namespace

bool NiDdsImageReader::CanReadFile(const char* extension) const {
  return extension && NiStricmp(extension, ".dds") == 0;
}

bool NiDdsImageReader::ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height,
                                  NiPixelFormat& format, bool& mipmapped, uint32_t& faces) {
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  stream.SetEndianSwap(false);
  uint32_t magic = 0;
  if (!stream.ReadValue(magic)) return false;
  // Swapping stays on for the rest of the header, and ReadLevel later asks the stream for it to
  // learn the byte order of the pixels.
  if (magic == kSwappedMagic)
    stream.SetEndianSwap(true);
  else if (magic != kMagic)
    return false;
  uint32_t size = 0, flags = 0, pitch = 0, depth = 0, mipmaps = 0;
  uint32_t pfSize = 0, pfFlags = 0, code = 0, caps1 = 0, caps2 = 0;
  // Height comes before width in the file. The pitch is read only to move on; level sizes come
  // from FileLevelBytes.
  if (!stream.ReadValue(size) || !stream.ReadValue(flags) || !stream.ReadValue(m_uiHeight) ||
      !stream.ReadValue(m_uiWidth) || !stream.ReadValue(pitch) || !stream.ReadValue(depth) ||
      !stream.ReadValue(mipmaps) || !Skip(stream, 44) || !stream.ReadValue(pfSize) ||
      !stream.ReadValue(pfFlags) || !stream.ReadValue(code)) {
    plat::Log("image files: a DirectDraw surface ends inside its header");
    return false;
  }
  // 124 is the header's size without the magic.
  if (size != 124 || (flags & kRequiredFlags) != kRequiredFlags) return false;
  if ((flags & kDepthFlag) && depth != 0) return false;
  // The reader keeps its members between files, so masks from an earlier one are cleared.
  std::fill(std::begin(m_auiMask), std::end(m_auiMask), 0u);
  if (pfFlags & kFourCCFlag) {
    const NiPixelFormat* known = FormatOfCode(code);
    if (!known) return false;
    // Passes the bit count and the four masks, which a coded format does not use, so that both
    // branches end at the caps.
    if (!Skip(stream, 20)) {
      plat::Log("image files: a DirectDraw surface ends inside its header");
      return false;
    }
    // Equal formats send ReadFile down its plain copying path.
    m_kFileFormat = m_kFormat = *known;
  } else if (pfFlags & kRGBFlag) {
    uint32_t bits = 0;
    if (!stream.ReadValue(bits) || !stream.ReadValue(m_auiMask[0]) ||
        !stream.ReadValue(m_auiMask[1]) || !stream.ReadValue(m_auiMask[2]) ||
        !stream.ReadValue(m_auiMask[3])) {
      plat::Log("image files: a DirectDraw surface ends inside its header");
      return false;
    }
    // Without the flag the mask means nothing; zero makes ReadLevel write an alpha of 255.
    if (!(pfFlags & kAlphaPixelsFlag)) m_auiMask[3] = 0;
    if (bits != 16 && bits != 24 && bits != 32) return false;
    m_kFileFormat = NiPixelFormat::CreateFromMasks(uint8_t(bits), m_auiMask[0], m_auiMask[1],
                                                   m_auiMask[2], m_auiMask[3]);
    m_kFileFormat.SetLittleEndian(true);
    // 16-bit pixels are widened to a byte per channel, with a fourth only if the file has alpha.
    // 32-bit ones always keep four.
    if (bits == 16)
      m_kFormat = m_auiMask[3] ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
    else
      m_kFormat = bits == 24 ? NiPixelFormat::RGB24 : NiPixelFormat::RGBA32;
  } else {
    return false;
  }
  if (!stream.ReadValue(caps1) || !stream.ReadValue(caps2) || !Skip(stream, 12)) {
    plat::Log("image files: a DirectDraw surface ends inside its header");
    return false;
  }
  if (!(caps1 & kCapsComplex) && !(caps1 & (kCapsTexture | kCapsMipmap))) return false;
  if (caps2 & kCaps2Volume) return false;
  const bool cube = (caps2 & kCaps2Cube) != 0;
  // ReadFile lays out six faces for a cube, so one that lacks any of them is refused.
  if (cube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) return false;
  m_uiFaces = cube ? 6 : 1;
  faces = m_uiFaces;
  width = m_uiWidth;
  height = m_uiHeight;
  format = m_kFormat;
  // A single level is no chain. A count of 0 still passes, and ReadFile takes it to mean the full
  // chain.
  mipmapped = (caps1 & kCapsComplex) && (caps1 & kCapsMipmap) && mipmaps != 1;
  m_uiLevels = mipmapped ? mipmaps : 1;
  return true;
}

bool NiDdsImageReader::ReadLevel(NiBinaryStream& stream, uint8_t* to, uint32_t pixels) {
  const uint32_t fileBytes = m_kFileFormat.GetBitsPerPixel() / 8u;
  const uint32_t outBytes = m_kFormat.GetBitsPerPixel() / 8u;
  const bool bigEndian = stream.GetEndianSwap();
  uint8_t chunk[512];
  // Whole pixels only, so none is split between two reads: 256 of 2 bytes or 128 of 4.
  const uint32_t perChunk = sizeof chunk / fileBytes;
  for (uint32_t done = 0; done < pixels;) {
    const uint32_t n = std::min(perChunk, pixels - done);
    if (stream.Read(chunk, n * fileBytes) != n * fileBytes) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = chunk + i * fileBytes;
      uint32_t pixel = 0;
      // Builds the pixel's value in the file's byte order, since the masks apply to the value: the
      // bytes 00 F8, or F8 00 in a big-endian file, both give 0xF800.
      for (uint32_t b = 0; b < fileBytes; ++b)
        pixel |= uint32_t(p[b]) << (8 * (bigEndian ? fileBytes - 1 - b : b));
      uint8_t* q = to + size_t(done + i) * outBytes;
      // With 5-6-5 masks, 0xF800 comes out as 255, 0, 0.
      for (uint32_t c = 0; c < 3; ++c) q[c] = Widen(pixel, m_auiMask[c]);
      if (outBytes == 4) q[3] = m_auiMask[3] ? Widen(pixel, m_auiMask[3]) : 255;
    }
    done += n;
  }
  return true;
}

NiPixelDataPtr NiDdsImageReader::ReadFile(NiBinaryStream& stream, NiPixelData* reuse) {
  // Held from the header to the last pixel, as another read through this object would replace the
  // masks and formats in use.
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint32_t width = 0, height = 0, faces = 0;
  NiPixelFormat format;
  bool mipmapped = false;
  if (!ReadHeader(stream, width, height, format, mipmapped, faces)) return nullptr;
  if (width == 0 || height == 0) {
    plat::Log("image files: a DirectDraw surface is %ux%u pixels: nothing to read", width, height);
    return nullptr;
  }
  const uint32_t chain = NiPixelData::ComputeMipmapLevels(width, height);
  const uint32_t levels = m_uiLevels ? m_uiLevels : chain;
  // Halving ends at 1x1, so further levels would have no size of their own.
  if (levels > chain) {
    plat::Log("image files: a %ux%u DirectDraw surface names %u levels; it can hold %u", width,
              height, levels, chain);
    return nullptr;
  }
  // Every face's levels must be there before anything is made for them.
  uint64_t needed = 0;
  // Each side halves but stops at 1: 8x2, 4x1, 2x1, 1x1.
  for (uint32_t l = 0, w = width, h = height; l < levels; ++l) {
    needed += FileLevelBytes(m_kFileFormat, w, h);
    w = std::max(w >> 1, 1u);
    h = std::max(h >> 1, 1u);
  }
  needed *= m_uiFaces;
  if (needed > stream.GetBytesLeft()) {
    plat::Log(
        "image files: a DirectDraw surface's %u levels of %u faces need %llu bytes; the file "
        "has %llu",
        levels, m_uiFaces, static_cast<unsigned long long>(needed),
        static_cast<unsigned long long>(stream.GetBytesLeft()));
    return nullptr;
  }
  NiPixelDataPtr pixelData;
  // Fits is not given the levels or faces, so these are compared here before the old object is
  // taken.
  if (Fits(reuse, width, height, m_kFormat) && reuse->GetNumMipmapLevels() == levels &&
      reuse->GetNumFaces() == m_uiFaces)
    pixelData = reuse;
  else
    pixelData = new NiPixelData(width, height, m_kFormat, levels, m_uiFaces);
  if (pixelData->GetNumMipmapLevels() != levels || pixelData->GetNumFaces() != m_uiFaces)
    return nullptr;  // too large to make
  const bool direct = NiPixelFormat::Equals(m_kFormat, m_kFileFormat);
  for (uint32_t face = 0; face < m_uiFaces; ++face)
    for (uint32_t l = 0; l < levels; ++l) {
      uint8_t* to = pixelData->GetPixels(l, face);
      const uint32_t bytes = pixelData->GetSizeInBytes(l);
      bool ok = to != nullptr;
      if (ok && direct) {
        ok = stream.Read(to, bytes) == bytes;
      } else if (ok && m_kFileFormat.GetBitsPerPixel() == 24) {
        ok = stream.Read(to, bytes) == bytes;
        // A red mask of 0xFF0000 puts red in the third byte of a little-endian pixel, so the outer
        // two bytes change places.
        if (ok && m_auiMask[0] == 0xFF0000)
          for (uint32_t i = 0; i + 2 < bytes; i += 3) std::swap(to[i], to[i + 2]);
      } else if (ok) {
        // Left for 16-bit pixels and for 32-bit ones whose channels lie in another order.
        ok = ReadLevel(stream, to, pixelData->GetWidth(l) * pixelData->GetHeight(l));
      }
      if (!ok) {
        plat::Log("image files: a DirectDraw surface ends inside level %u of face %u", l, face);
        return nullptr;
      }
    }
  pixelData->MarkAsChanged();
  return pixelData;
}
