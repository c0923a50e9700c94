/*
 * Turns a big-endian SGI stream into 8-bit RGB or RGBA pixels, stored top row first. ReadFile
 * calls ReadHeader, which leaves the size, channel count, sample size and packing in members. It
 * then reads the row tables and the sample data into memory and spreads each channel over its own
 * byte of the pixels, through UnpackRow when the rows are packed. Grey pictures are widened to
 * full colour last, in place. ReadFile holds the lock while it calls ReadHeader, which takes it
 * again, so the lock must be re-entrant.
 */
#include "engine/app/support/ni_sgi_image_reader.h"

#include <algorithm>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_system.h"
#include "platform/log.h"

namespace {
constexpr uint16_t kMagic = 474;
constexpr uint32_t kHeaderSize = 512;

// Reads the gap instead of seeking over it, which makes a file that ends inside it fail here. A
// count above the 512-byte buffer fails without reading.
bool Skip(NiBinaryStream& stream, uint32_t count) {
  uint8_t scratch[512];
  return count <= sizeof scratch && stream.Read(scratch, count) == count;
}

// One run-length row of one channel into every `stride`-th byte from `to`;
// false when a packet reaches past the data (the row keeps what it got).
bool UnpackRow(const uint8_t* data, size_t size, size_t at, uint32_t sampleBytes, uint8_t* to,
               uint32_t stride, uint32_t width) {
  // Stops at the width: a literal packet that is too long is still consumed, but its extra samples
  // are dropped and cannot spill into the next row.
  uint32_t written = 0;
  auto sample = [&](size_t& p, uint8_t& out) {
    if (p + sampleBytes > size) return false;
    out = data[p];  // a two-byte sample gives its high byte
    p += sampleBytes;
    return true;
  };
  size_t p = at;
  for (;;) {
    uint8_t head = 0;
    if (!sample(p, head)) return false;
    // A two-byte count word keeps its count in the low byte.
    const uint8_t count = sampleBytes == 2 ? data[p - 1] : head;
    const uint32_t n = count & 0x7F;
    // A zero count ends the row. Pixels not reached by then keep the zeros that ReadFile filled
    // in.
    if (n == 0) return true;
    // The high bit marks literal samples: 0x83 copies the next three, while 0x03 repeats the next
    // one three times.
    if (count & 0x80) {
      for (uint32_t i = 0; i < n; ++i) {
        uint8_t v = 0;
        if (!sample(p, v)) return false;
        if (written < width) to[size_t(written++) * stride] = v;
      }
    } else {
      uint8_t v = 0;
      if (!sample(p, v)) return false;
      for (uint32_t i = 0; i < n && written < width; ++i) to[size_t(written++) * stride] = v;
    }
  }
}
}  // namespace

bool NiSgiImageReader::CanReadFile(const char* extension) const {
  if (!extension) return false;
  for (const char* e : {".sgi", ".rgb", ".rgba", ".int", ".inta"})
    if (NiStricmp(extension, e) == 0) return true;
  return false;
}

bool NiSgiImageReader::ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height,
                                  NiPixelFormat& format, bool& mipmapped, uint32_t& faces) {
  // Set before the first multi-byte read, and still needed afterwards for the row tables ReadFile
  // takes from the same stream.
  stream.SetEndianSwap(true);
  faces = 1;
  uint16_t magic = 0;
  if (!stream.ReadValue(magic) || magic != kMagic || !stream.ReadValue(m_ucRunLength)) return false;
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint16_t dimension = 0;
  uint32_t minimum = 0, maximum = 0, colorMap = 0;
  // Up to the maximum the fields take 20 bytes; 84 skipped, 4 for the colour map word and 404
  // skipped bring the stream to 512, which is kHeaderSize.
  if (!stream.ReadValue(m_ucBytesPerChannel) || !stream.ReadValue(dimension) ||
      !stream.ReadValue(m_usWidth) || !stream.ReadValue(m_usHeight) ||
      !stream.ReadValue(m_usChannels) || !stream.ReadValue(minimum) || !stream.ReadValue(maximum) ||
      !Skip(stream, 84) || !stream.ReadValue(colorMap) || !Skip(stream, 404)) {
    plat::Log("image files: an SGI image ends inside its header");
    return false;
  }
  if (m_ucRunLength > 1 || m_usChannels > 4 ||
      (m_ucBytesPerChannel != 1 && m_ucBytesPerChannel != 2))
    return false;
  // No channel means no samples, so nothing in the file bounds the picture
  // its size asks for: a few header bytes could ask for gigabytes.
  if (m_usChannels == 0) {
    plat::Log("image files: an SGI image has no channels: nothing to read");
    return false;
  }
  // Two channels are grey and alpha, so they need four bytes a pixel just as four channels do.
  m_kFormat = m_usChannels == 2 || m_usChannels == 4 ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
  width = m_usWidth;
  height = m_usHeight;
  format = m_kFormat;
  mipmapped = false;
  return true;
}

NiPixelDataPtr NiSgiImageReader::ReadFile(NiBinaryStream& stream, NiPixelData* reuse) {
  NiCriticalSectionLock hold(m_kReadCriticalSection);
  uint32_t width = 0, height = 0, faces = 0;
  NiPixelFormat format;
  bool mipmapped = false;
  if (!ReadHeader(stream, width, height, format, mipmapped, faces)) return nullptr;
  if (width == 0 || height == 0) {
    plat::Log("image files: an SGI image is %ux%u pixels: nothing to read", width, height);
    return nullptr;
  }
  const uint32_t channels = m_usChannels;
  const uint32_t rows = channels * height;
  std::vector<uint32_t> offsets, lengths;
  uint64_t dataSize = 0;
  if (m_ucRunLength) {
    // Two tables of 32-bit words, one entry per row and channel: 64 rows of three channels need
    // 192 * 8 = 1536 bytes. Tested before the vectors are sized.
    if (uint64_t(rows) * 8 > stream.GetBytesLeft()) {
      plat::Log("image files: an SGI image's row tables run past the file's end");
      return nullptr;
    }
    offsets.resize(rows);
    lengths.resize(rows);
    for (uint32_t& o : offsets) stream.ReadValue(o);
    // The lengths only size the block read below. UnpackRow ends at a zero count or at the end of
    // the whole block, not at a row's own length.
    for (uint32_t& l : lengths) {
      stream.ReadValue(l);
      dataSize += l;
    }
  } else {
    dataSize = uint64_t(m_ucBytesPerChannel) * width * channels * height;
  }
  // Packed rows may share bytes, so their lengths can add up to more than
  // the file holds: what is there is read.
  if (!m_ucRunLength && dataSize > stream.GetBytesLeft()) {
    plat::Log("image files: an SGI image of %ux%u pixels and %u channels has only %llu bytes",
              width, height, channels, static_cast<unsigned long long>(stream.GetBytesLeft()));
    return nullptr;
  }
  dataSize = std::min<uint64_t>(dataSize, stream.GetBytesLeft());
  std::vector<uint8_t> data(size_t(dataSize), 0);
  if (dataSize && stream.Read(data.data(), uint32_t(dataSize)) != dataSize) return nullptr;

  NiPixelDataPtr pixelData =
      Fits(reuse, width, height, m_kFormat) ? reuse : new NiPixelData(width, height, m_kFormat);
  const uint32_t stride = pixelData->GetPixelStride();
  uint8_t* base = pixelData->GetPixels(0);
  if (!base || uint64_t(stride) * width * height > pixelData->GetSizeInBytes(0)) return nullptr;
  // A reused buffer may hold an earlier picture, and a packed row may end before the width.
  std::fill_n(base, size_t(stride) * width * height, uint8_t(0));
  // Row offsets count from the start of the file, but the data block starts behind header and
  // tables. With 192 table entries that is 512 + 1536 = 2048, so offset 2048 becomes index 0.
  const uint64_t tableEnd = kHeaderSize + 8ull * rows;
  bool damaged = false;
  for (uint32_t c = 0; c < channels && c < stride; ++c)
    for (uint32_t r = 0; r < height; ++r) {
      // Flips the picture: of four rows, file row 0 lands in row 3. Adding c selects the channel's
      // byte within the pixel.
      uint8_t* to = base + (size_t(height - 1 - r) * width) * stride + c;
      if (m_ucRunLength) {
        const uint32_t offset = offsets[r + height * c];
        if (offset < tableEnd || !UnpackRow(data.data(), data.size(), size_t(offset - tableEnd),
                                            m_ucBytesPerChannel, to, stride, width))
          damaged = true;
      } else {
        const uint8_t* from = data.data() + (size_t(c) * height + r) * width * m_ucBytesPerChannel;
        // For two-byte samples this picks the first byte, which is the high one in big-endian
        // order.
        for (uint32_t x = 0; x < width; ++x) to[size_t(x) * stride] = from[x * m_ucBytesPerChannel];
      }
    }
  if (damaged) {
    plat::Log("image files: an SGI image's packed rows point outside its data");
    return nullptr;
  }
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    uint8_t* p = base + i * stride;
    if (channels == 1) {
      p[1] = p[2] = p[0];
    } else if (channels == 2) {
      // Alpha was unpacked into the second byte, so it must move to the fourth before grey
      // overwrites it.
      p[3] = p[1];
      p[1] = p[2] = p[0];
    }
  }
  pixelData->MarkAsChanged();
  return pixelData;
}
