/*
 * Turns an uncompressed bitmap into tightly packed, top-down pixels with red first, or into 8-bit
 * indices with a palette. ReadHeader leaves the sizes, bit count, palette length and data offset
 * in members, and ReadFile works from those, so the lock must cover both. ReadFile calls
 * ReadHeader with the lock already held, which means one thread has to be able to take it twice.
 * The size check comes before the allocation, so a short file costs no memory.
 */
#include "engine/app/support/ni_bmp_image_reader.h"

#include <algorithm>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_palette.h"
#include "engine/core/ni_system.h"
#include "platform/log.h"

namespace {
constexpr uint16_t kMagic = 0x4D42;  // "BM"
// The 14-byte file header and the 40-byte information header, the same fields ReadHeader reads one
// by one.
constexpr uint32_t kHeadersSize = 54;

// Refuses before reading when the stream is too short, then moves on in pieces: 600 bytes go as
// 256, 256 and 88.
bool Skip(NiBinaryStream& stream, uint64_t count) {
  if (count > stream.GetBytesLeft()) return false;
  uint8_t scratch[256];
  while (count) {
    const uint32_t n = uint32_t(std::min<uint64_t>(count, sizeof scratch));
    if (stream.Read(scratch, n) != n) return false;
    count -= n;
  }
  return true;
}
}  // namespace

bool NiBmpImageReader::CanReadFile(const char* extension) const {
  return extension && NiStricmp(extension, ".bmp") == 0;
}

bool NiBmpImageReader::ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height,
                                  NiPixelFormat& format, bool& mipmapped, uint32_t& faces) {
  stream.SetEndianSwap(false);
  faces = 1;
  uint16_t magic = 0;
  if (!stream.ReadValue(magic) || magic != kMagic) return false;
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint32_t fileSize = 0, headerSize = 0, compression = 0, imageSize = 0, colorsImportant = 0;
  uint16_t reserved1 = 0, reserved2 = 0, planes = 0;
  int32_t fileWidth = 0, fileHeight = 0, xResolution = 0, yResolution = 0;
  if (!stream.ReadValue(fileSize) || !stream.ReadValue(reserved1) || !stream.ReadValue(reserved2) ||
      !stream.ReadValue(m_uiPixelDataOffset) || !stream.ReadValue(headerSize) ||
      !stream.ReadValue(fileWidth) || !stream.ReadValue(fileHeight) || !stream.ReadValue(planes) ||
      !stream.ReadValue(m_usBitCount) || !stream.ReadValue(compression) ||
      !stream.ReadValue(imageSize) || !stream.ReadValue(xResolution) ||
      !stream.ReadValue(yResolution) || !stream.ReadValue(m_uiColorsUsed) ||
      !stream.ReadValue(colorsImportant)) {
    plat::Log("image files: a bitmap ends inside its headers");
    return false;
  }
  if (headerSize == 4) return false;
  switch (m_usBitCount) {
    case 4:
    case 8:
      // 4-bit files get the 8-bit format too; ReadFile spreads each half byte into a whole one.
      m_kFormat = NiPixelFormat::PAL8;
      break;
    case 24:
      m_kFormat = NiPixelFormat::RGB24;
      break;
    case 32:
      m_kFormat = NiPixelFormat::RGBA32;
      break;
    default:
      return false;
  }
  // 1 and 2 are the run-length encodings. Their rows have no fixed length, so the row sizes
  // ReadFile computes would not hold.
  if (compression == 1 || compression == 2) return false;
  if (fileWidth < 0) {
    plat::Log("image files: a bitmap is %d pixels wide", fileWidth);
    return false;
  }
  m_uiWidth = uint32_t(fileWidth);
  // A negative height marks a file stored from the top row down.
  m_bBottomUp = fileHeight >= 0;
  // Subtracting as unsigned turns -480 into 480 and also handles the lowest int32_t, which has no
  // positive counterpart to negate into.
  m_uiHeight = fileHeight >= 0 ? uint32_t(fileHeight) : 0u - uint32_t(fileHeight);
  // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8.
  if (m_uiColorsUsed == 0 && m_usBitCount != 24 && m_usBitCount != 32)
    m_uiColorsUsed = 1u << m_usBitCount;
  width = m_uiWidth;
  height = m_uiHeight;
  format = m_kFormat;
  mipmapped = false;
  return true;
}

NiPixelDataPtr NiBmpImageReader::ReadFile(NiBinaryStream& stream, NiPixelData* reuse) {
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint32_t width = 0, height = 0, faces = 0;
  NiPixelFormat format;
  bool mipmapped = false;
  if (!ReadHeader(stream, width, height, format, mipmapped, faces)) return nullptr;
  if (width == 0 || height == 0) {
    plat::Log("image files: a bitmap is %ux%u pixels: nothing to read", width, height);
    return nullptr;
  }
  // Worked out in 64 bits, since the count comes from the file and four times it may not fit in
  // 32.
  const uint64_t paletteBytes = uint64_t(m_uiColorsUsed) * 4;
  // Two 4-bit pixels share a byte and an odd one takes a byte of its own: 5 pixels need 3 bytes,
  // padded to 4. At 24 bits they need 15, padded to 16.
  const uint64_t fileRowBytes =
      m_usBitCount == 4 ? (uint64_t(width) + 1) / 2 : uint64_t(width) * (m_usBitCount / 8u);
  const uint64_t paddedRow = (fileRowBytes + 3) & ~uint64_t(3);
  // Bytes between the palette and the pixels. With 256 colours the palette ends at 54 + 1024 =
  // 1078, so an offset of 1082 leaves a gap of 4; an offset at or before the palette's end gives
  // 0.
  const uint64_t gap = m_uiPixelDataOffset > paletteBytes + kHeadersSize
                           ? m_uiPixelDataOffset - paletteBytes - kHeadersSize
                           : 0;
  // The last row needs no padding after it.
  const uint64_t needed = paletteBytes + gap + paddedRow * (height - 1) + fileRowBytes;
  if (needed > stream.GetBytesLeft()) {
    plat::Log(
        "image files: a %ux%u bitmap of %u bits needs %llu bytes after its headers, the "
        "file has %llu",
        width, height, m_usBitCount, static_cast<unsigned long long>(needed),
        static_cast<unsigned long long>(stream.GetBytesLeft()));
    return nullptr;
  }
  NiPixelDataPtr pixelData =
      Fits(reuse, width, height, m_kFormat) ? reuse : new NiPixelData(width, height, m_kFormat);
  if (m_kFormat.IsPalettized()) {
    // Entries past 256 are never reached by an index; those past the ones
    // the file gives are black.
    std::vector<NiPalette::PaletteEntry> palette(256);
    // Surplus entries are read as well, because the stream must pass them to reach the pixels.
    for (uint32_t i = 0; i < m_uiColorsUsed; ++i) {
      uint8_t bgrx[4];
      if (stream.Read(bgrx, 4) != 4) return nullptr;
      // The file stores blue, green, red and a spare byte; the palette wants red first and gets
      // full alpha.
      if (i < 256) palette[i] = {bgrx[2], bgrx[1], bgrx[0], 255};
    }
    pixelData->SetPalette(new NiPalette(false, 256, palette.data()));
  } else if (!Skip(stream, paletteBytes)) {
    return nullptr;
  }
  if (!Skip(stream, gap)) return nullptr;
  const uint32_t stride = width * pixelData->GetPixelStride();
  uint8_t* base = pixelData->GetPixels(0);
  if (!base || uint64_t(stride) * height > pixelData->GetSizeInBytes(0)) return nullptr;
  std::vector<uint8_t> row(size_t(paddedRow), 0);
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t take = uint32_t(r + 1 < height ? paddedRow : fileRowBytes);
    if (stream.Read(row.data(), take) != take) {
      plat::Log("image files: a bitmap's pixels end at row %u of %u", r, height);
      return nullptr;
    }
    // In a bottom-up file of 3 rows, file row 0 lands in row 2 and file row 2 in row 0. The output
    // has no padding, so it steps by stride and not by paddedRow.
    uint8_t* to = base + uint64_t(m_bBottomUp ? height - 1 - r : r) * stride;
    switch (m_usBitCount) {
      case 4:
        // The high half of a byte is the left pixel: 0x3A gives 3, then 10.
        for (uint32_t x = 0; x < width; ++x) to[x] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        break;
      case 8:
        std::copy_n(row.begin(), width, to);
        break;
      default: {
        const uint32_t bytes = m_usBitCount / 8u;
        for (uint32_t x = 0; x < width; ++x) {
          const uint8_t* p = &row[size_t(x) * bytes];
          uint8_t* q = to + size_t(x) * bytes;
          // Blue and red change places; a fourth byte is carried over as the file has it.
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
          if (bytes == 4) q[3] = p[3];
        }
        break;
      }
    }
  }
  // A reused object had its pixels overwritten in place, so it has to be told.
  pixelData->MarkAsChanged();
  return pixelData;
}
