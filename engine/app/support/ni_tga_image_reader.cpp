/*
 * Turns a Targa stream into palettized, RGB or RGBA pixel data, stored top row first. ReadHeader
 * picks a Row routine with its pixel format and resets the packet state. ReadFile then refuses
 * what has no routine, reads the colour map, checks that enough bytes remain, and passes each row
 * through m_kRowBuffer: DecodeRow or a plain read fills it and ConvertRow writes it out. The steps
 * depend on this order, since each leaves its results in members for the next. ReadFile holds the
 * lock throughout and ReadHeader takes it again, so it must be re-entrant.
 */
#include "engine/app/support/ni_tga_image_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_system.h"
#include "platform/log.h"

namespace {
// A colour map ends below this index.
constexpr uint32_t kColorMapLimit = 0x3FFF;
// A run-length packet covers at most 128 pixels.
constexpr uint64_t kMaxRun = 128;

// Splits a little-endian 5-5-5 pixel into bytes, each five-bit value in the upper bits. The top
// bit of hi is dropped. White, 0x7FFF, becomes 248, 248, 248 because the low three bits stay zero.
void From555(uint8_t lo, uint8_t hi, uint8_t* rgb) {
  rgb[0] = uint8_t((hi & 0x7C) << 1);
  rgb[1] = uint8_t(((lo >> 2) & 0x38) | (hi << 6));
  rgb[2] = uint8_t(lo << 3);
}

// A zero count succeeds without touching the stream, as with an empty identification field; a
// short read fails.
bool ReadBytes(NiBinaryStream& stream, void* to, uint32_t count) {
  return count == 0 || stream.Read(to, count) == count;
}
}  // namespace

bool NiTgaImageReader::CanReadFile(const char* extension) const {
  return extension && (NiStricmp(extension, ".tga") == 0 || NiStricmp(extension, ".targa") == 0);
}

bool NiTgaImageReader::ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height,
                                  NiPixelFormat& format, bool& mipmapped, uint32_t& faces) {
  stream.SetEndianSwap(false);
  faces = 1;
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint16_t xOrigin = 0, yOrigin = 0;
  if (!stream.ReadValue(m_ucIDLength) || !stream.ReadValue(m_ucColorMapType) ||
      !stream.ReadValue(m_ucImageType) || !stream.ReadValue(m_usColorMapFirstIndex) ||
      !stream.ReadValue(m_usColorMapLength) || !stream.ReadValue(m_ucColorMapEntrySize) ||
      !stream.ReadValue(xOrigin) || !stream.ReadValue(yOrigin) || !stream.ReadValue(m_usWidth) ||
      !stream.ReadValue(m_usHeight) || !stream.ReadValue(m_ucPixelDepth) ||
      !stream.ReadValue(m_ucImageDescriptor)) {
    plat::Log("image files: a Targa file ends inside its header");
    return false;
  }
  // The length is a single byte, so 255 bytes hold the longest field. It must be read away because
  // the colour map or the pixels follow it.
  uint8_t skip[255];
  if (!ReadBytes(stream, skip, m_ucIDLength)) {
    plat::Log("image files: a Targa file ends inside its identification field");
    return false;
  }
  // Bit 0x20 set means the top row comes first in the file; clear means the bottom row does.
  m_bBottomUp = (m_ucImageDescriptor & 0x20) == 0;
  switch (m_ucImageType) {
    case 1:
    case 9:
      m_bColorMapped = true;
      break;
    case 2:
    case 3:
    case 10:
    case 11:
      m_bColorMapped = false;
      break;
    default:
      return false;
  }
  // The packed types 9, 10 and 11 are the plain types 1, 2 and 3 plus 8.
  m_bRunLength = m_ucImageType >= 9;
  // In a mapped image the pixels are indices, so whether there is alpha depends on the size of a
  // map entry, not of a pixel.
  m_b32Bit = (m_bColorMapped ? m_ucColorMapEntrySize : m_ucPixelDepth) == 32;
  // Each pixel depth has one row routine; the format is the one that routine
  // writes, so a row never outgrows the pixel data.
  m_eRow = Row::NONE;
  switch (m_ucPixelDepth) {
    case 4:
      m_ucBytesPerPixel = 0;
      // A map of any length but 16 leaves Row::NONE, which ReadFile refuses.
      if (m_bColorMapped && m_usColorMapLength == 16) m_eRow = Row::INDEX4;
      m_kFormat = m_b32Bit ? NiImageReader::PALA4 : NiImageReader::PAL4;
      break;
    case 8:
      m_ucBytesPerPixel = 1;
      m_eRow = m_bColorMapped ? Row::INDEX8 : Row::GREY8;
      if (m_bColorMapped)
        m_kFormat = m_b32Bit ? NiPixelFormat::PALA8 : NiPixelFormat::PAL8;
      else
        m_kFormat = NiPixelFormat::RGB24;
      break;
    case 15:
    case 16:
      m_ucBytesPerPixel = 2;
      m_eRow = m_bColorMapped ? Row::MAPPED16 : Row::RGB555;
      m_kFormat = m_bColorMapped && m_b32Bit ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
      break;
    case 24:
      m_ucBytesPerPixel = 3;
      m_eRow = Row::BGR24;
      m_kFormat = NiPixelFormat::RGB24;
      break;
    case 32:
      m_ucBytesPerPixel = 4;
      m_eRow = Row::BGRA32;
      m_kFormat = NiPixelFormat::RGBA32;
      break;
    // An unknown depth still passes here, so a caller gets the picture's size; Row::NONE makes
    // ReadFile refuse the pixels.
    default:
      m_ucBytesPerPixel = 0;
      m_kFormat = m_b32Bit ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
      break;
  }
  if (m_ucPixelDepth == 4 && !m_bColorMapped) return false;
  // Packet state outlives a row and also a file. Without the reset, a run left over from an
  // earlier file would be painted into this one.
  m_uiRunCount = 0;
  m_bRunRepeats = false;
  width = m_usWidth;
  height = m_usHeight;
  format = m_kFormat;
  mipmapped = false;
  return true;
}

bool NiTgaImageReader::ReadColorMap(NiBinaryStream& stream) {
  m_kColorMap.assign(m_usColorMapLength, NiPalette::PaletteEntry{});
  // Rounds up to whole bytes: 15 bits take 2. The largest size, 255 bits, gives 32, which is just
  // what the buffer below holds.
  const uint32_t entryBytes = (uint32_t(m_ucColorMapEntrySize) + 7) / 8;
  if (uint64_t(entryBytes) * m_usColorMapLength > stream.GetBytesLeft()) {
    plat::Log("image files: a Targa colour map of %u entries runs past the file's end",
              m_usColorMapLength);
    return false;
  }
  for (NiPalette::PaletteEntry& e : m_kColorMap) {
    uint8_t b[32] = {};
    if (!ReadBytes(stream, b, entryBytes)) return false;
    switch (m_ucColorMapEntrySize) {
      case 8:
        e = {b[0], b[0], b[0], 255};
        break;
      case 15:
      case 16:
        // Writes three bytes starting at the red one, so red, green and blue must stay adjacent
        // and in this order in the entry.
        From555(b[0], b[1], &e.m_ucRed);
        e.m_ucAlpha = 255;
        break;
      case 24:
        e = {b[2], b[1], b[0], 255};
        break;
      case 32:
        e = {b[2], b[1], b[0], b[3]};
        break;
      default:
        break;  // entries of other sizes stay unconverted
    }
  }
  return true;
}

// Fills m_kRowBuffer with one row of unpacked pixels, still in the file's byte order. False means
// the stream ended first.
bool NiTgaImageReader::DecodeRow(NiBinaryStream& stream, uint32_t width) {
  const uint32_t bpp = m_ucBytesPerPixel;
  uint8_t* out = m_kRowBuffer.data();
  uint32_t missing = width;
  while (missing) {
    if (m_uiRunCount == 0) {
      uint8_t h = 0;
      if (!stream.ReadValue(h)) return false;
      m_bRunRepeats = h >= 128;
      // Both kinds cover 1 to 128 pixels: header 128 repeats one pixel once and 255 repeats it 128
      // times, while 0 is one literal pixel and 127 is 128 of them.
      m_uiRunCount = m_bRunRepeats ? h - 127u : h + 1u;
      if (m_bRunRepeats && !ReadBytes(stream, m_aucRunValue, bpp)) return false;
    }
    // Takes no more than the row still needs. With a width of 100, a packet of 128 gives 100
    // pixels here and leaves 28 in m_uiRunCount for the next call.
    const uint32_t n = std::min(m_uiRunCount, missing);
    if (m_bRunRepeats) {
      for (uint32_t i = 0; i < n; ++i) std::memcpy(out + i * bpp, m_aucRunValue, bpp);
    } else if (!ReadBytes(stream, out, n * bpp)) {
      return false;
    }
    out += n * bpp;
    missing -= n;
    m_uiRunCount -= n;
  }
  return true;
}

void NiTgaImageReader::ConvertRow(uint8_t* to, uint32_t width) const {
  const uint8_t* from = m_kRowBuffer.data();
  const uint8_t first = uint8_t(m_usColorMapFirstIndex);
  switch (m_eRow) {
    case Row::INDEX4:
      for (uint32_t i = 0; i < width / 2; ++i) to[i] = uint8_t(from[i] - first);
      break;
    case Row::INDEX8:
      // The palette starts with the map's first entry, so the index is shifted to match: with a
      // first index of 16, pixel 20 becomes 4.
      for (uint32_t i = 0; i < width; ++i) to[i] = uint8_t(from[i] - first);
      break;
    case Row::GREY8:
      for (uint32_t i = 0; i < width; ++i) to[i * 3] = to[i * 3 + 1] = to[i * 3 + 2] = from[i];
      break;
    case Row::RGB555:
      for (uint32_t i = 0; i < width; ++i) From555(from[i * 2], from[i * 2 + 1], to + i * 3);
      break;
    // Two-byte indices can exceed what a palette holds, so the colours are looked up here and
    // written out directly.
    case Row::MAPPED16: {
      const uint32_t stride = m_b32Bit ? 4 : 3;
      for (uint32_t i = 0; i < width; ++i) {
        const uint32_t index = uint32_t(from[i * 2] | (from[i * 2 + 1] << 8));
        // An index outside the map is black (and clear).
        NiPalette::PaletteEntry e{};
        // The lower bound is tested first, because the unsigned subtraction would wrap for a
        // smaller index.
        if (index >= m_usColorMapFirstIndex && index - m_usColorMapFirstIndex < m_kColorMap.size())
          e = m_kColorMap[index - m_usColorMapFirstIndex];
        uint8_t* p = to + i * stride;
        p[0] = e.m_ucRed;
        p[1] = e.m_ucGreen;
        p[2] = e.m_ucBlue;
        if (m_b32Bit) p[3] = e.m_ucAlpha;
      }
      break;
    }
    case Row::BGR24:
      for (uint32_t i = 0; i < width; ++i) {
        // The file stores blue first, so red and blue change places.
        to[i * 3] = from[i * 3 + 2];
        to[i * 3 + 1] = from[i * 3 + 1];
        to[i * 3 + 2] = from[i * 3];
      }
      break;
    case Row::BGRA32:
      for (uint32_t i = 0; i < width; ++i) {
        to[i * 4] = from[i * 4 + 2];
        to[i * 4 + 1] = from[i * 4 + 1];
        to[i * 4 + 2] = from[i * 4];
        to[i * 4 + 3] = from[i * 4 + 3];
      }
      break;
    case Row::NONE:
      break;
  }
}

NiPixelDataPtr NiTgaImageReader::ReadFile(NiBinaryStream& stream, NiPixelData* reuse) {
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint32_t width = 0, height = 0, faces = 0;
  NiPixelFormat format;
  bool mipmapped = false;
  if (!ReadHeader(stream, width, height, format, mipmapped, faces)) return nullptr;
  if (m_eRow == Row::NONE) {
    plat::Log("image files: a Targa file of %u-bit pixels (image type %u) cannot be read",
              m_ucPixelDepth, m_ucImageType);
    return nullptr;
  }
  if (width == 0 || height == 0) {
    plat::Log("image files: a Targa file is %ux%u pixels: nothing to read", width, height);
    return nullptr;
  }
  if (m_bRunLength && m_ucBytesPerPixel == 0) {
    plat::Log("image files: a run-length Targa file of 4-bit pixels cannot be read");
    return nullptr;
  }
  // Zero bytes per pixel stands for 4-bit pixels, two to a byte.
  const uint32_t fileRow = m_ucBytesPerPixel ? width * m_ucBytesPerPixel : width / 2;
  // A map is read even when the pixels do not use it, because it lies before them in the stream.
  if (m_ucColorMapType) {
    if (uint32_t(m_usColorMapFirstIndex) + m_usColorMapLength >= kColorMapLimit) return nullptr;
    if (!ReadColorMap(stream)) return nullptr;
  } else if (m_bColorMapped) {
    return nullptr;
  }
  // Every row must be there: plain rows byte for byte, packed rows at the
  // packets' best (128 pixels from one packet of a header and a value).
  const uint64_t left = stream.GetBytesLeft();
  const uint64_t pixels = uint64_t(width) * height;
  // For 64x64 pixels of 24 bits, plain rows need 12288 bytes, packed ones at least 32 packets of 4
  // bytes, 128 in all. This comes before the pixel data is made, so a tiny file cannot demand a
  // huge picture. Packed files that pass can still run out in DecodeRow.
  if (m_bRunLength ? (pixels + kMaxRun - 1) / kMaxRun * (1u + m_ucBytesPerPixel) > left
                   : uint64_t(fileRow) * height > left) {
    plat::Log("image files: a Targa file of %ux%u pixels has only %llu bytes of pixels", width,
              height, static_cast<unsigned long long>(left));
    return nullptr;
  }
  NiPixelDataPtr pixelData =
      Fits(reuse, width, height, m_kFormat) ? reuse : new NiPixelData(width, height, m_kFormat);
  if (m_bColorMapped && m_kFormat.IsPalettized()) {
    // The palette covers every index the pixels can hold; map entries past
    // it are not reachable and entries past the map are black.
    const uint32_t entries = m_ucPixelDepth == 4 ? 16 : 256;
    std::vector<NiPalette::PaletteEntry> palette(entries);
    std::copy_n(m_kColorMap.begin(), std::min<size_t>(entries, m_kColorMap.size()),
                palette.begin());
    pixelData->SetPalette(new NiPalette(m_b32Bit, entries, palette.data()));
  }
  const uint32_t stride = m_ucPixelDepth == 4 ? width / 2 : width * pixelData->GetPixelStride();
  uint8_t* base = pixelData->GetPixels(0);
  // ConvertRow checks no bounds on its target, so the whole picture must be known to fit before
  // the first row.
  if (!base || uint64_t(stride) * height > pixelData->GetSizeInBytes(0)) return nullptr;
  m_kRowBuffer.assign(std::max<uint32_t>(fileRow, 1), 0);
  for (uint32_t r = 0; r < height; ++r) {
    const bool ok =
        m_bRunLength ? DecodeRow(stream, width) : ReadBytes(stream, m_kRowBuffer.data(), fileRow);
    if (!ok) {
      plat::Log("image files: a Targa file's pixels end at row %u of %u", r, height);
      return nullptr;
    }
    // Of four rows stored bottom first, file row 0 goes to row 3.
    const uint32_t row = m_bBottomUp ? height - 1 - r : r;
    ConvertRow(base + uint64_t(row) * stride, width);
  }
  pixelData->MarkAsChanged();
  return pixelData;
}
