/*
 * Encodes pixel data held in memory as complete DDS, TGA, BMP and SGI files, returned as byte
 * vectors. WriteTGA and WriteBMP work out their headers from a few arguments, while the functions
 * that take a spec copy many header fields straight from it. Source pixels for TGA, BMP and SGI
 * are expected top row first, and the writers reorder them to suit the file. The two TGA writers
 * pack rows only after gathering them in file order; the SGI writer packs each row of each channel
 * separately. No state is kept between calls.
 */
#include "tools/lib/image_file_writer.h"

#include <algorithm>
#include <cstring>

namespace image_file {
namespace {

// Writes only the low 16 bits; anything above them is dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The first character goes in the lowest byte, so Put32 writes the four in reading order.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

}  // namespace

// The pixel bytes follow the 128-byte header unchanged, so the caller must already have laid out
// mip levels and cube faces in file order.
std::vector<uint8_t> WriteDDS(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                              bool cube, const std::vector<uint8_t>& levelBytes) {
  // Pixel-format flags, bit count and masks by device format.
  uint32_t pfFlags = 0x40, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
  switch (format) {
    case 21:  // A8R8G8B8
      pfFlags = 0x41, bits = 32, r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000u;
      break;
    case 22:  // X8R8G8B8
      bits = 32, r = 0xFF0000, g = 0xFF00, b = 0xFF;
      break;
    case 20:  // R8G8B8
      bits = 24, r = 0xFF0000, g = 0xFF00, b = 0xFF;
      break;
    case 23:  // R5G6B5
      bits = 16, r = 0xF800, g = 0x7E0, b = 0x1F;
      break;
    case 29:  // A8R3G3B2
      pfFlags = 0x41, bits = 16, r = 0xE0, g = 0x1C, b = 0x3, a = 0xFF00;
      break;
    case 50:  // L8
      pfFlags = 0x20000, bits = 8, r = 0xFF;
      break;
    default:  // a four-character code (DXT1, DXT3, DXT5) or a float format
      pfFlags = 0x4, fourCC = format;
      break;
  }
  std::vector<uint8_t> out;
  Put32(out, FourCC('D', 'D', 'S', ' '));
  Put32(out, 124);
  Put32(out, 0x1007 | (levels > 1 ? 0x20000 : 0));  // caps, height, width, format (+ levels)
  Put32(out, height);
  Put32(out, width);
  Put32(out, 0);  // pitch or linear size (not read)
  Put32(out, 0);  // depth
  Put32(out, levels > 1 ? levels : 0);
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);
  Put32(out, pfFlags);
  Put32(out, fourCC);
  Put32(out, bits);
  Put32(out, r);
  Put32(out, g);
  Put32(out, b);
  Put32(out, a);
  // The first value marks a texture, the second adds the mipmap and complex bits, and a cube needs
  // the complex bit even with a single level.
  Put32(out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
  // The cube map bit together with all six face bits.
  Put32(out, cube ? 0xFE00 : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), levelBytes.begin(), levelBytes.end());
  return out;
}

// The source has four bytes per texel whatever the output depth, and the first bits / 8 of them
// are kept: 24 bits drops alpha.
std::vector<uint8_t> WriteTGA(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& bgra, bool packed, bool topFirst) {
  const uint32_t bytes = bits / 8;
  std::vector<uint8_t> out;
  out.push_back(0);                // no identification field
  out.push_back(0);                // no colour map
  out.push_back(packed ? 10 : 2);  // true colour
  for (int i = 0; i < 5; ++i) out.push_back(0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out.push_back(uint8_t(bits));
  // The low bits give the number of alpha bits, and 0x20 says that the top row comes first. It
  // must agree with the row order chosen below.
  out.push_back(uint8_t((bits == 32 ? 8 : 0) | (topFirst ? 0x20 : 0)));
  std::vector<uint8_t> texels;
  for (uint32_t row = 0; row < height; ++row) {
    // With three rows and topFirst off, source rows 2, 1, 0 are written in that order.
    const uint32_t y = topFirst ? row : height - 1 - row;
    for (uint32_t x = 0; x < width; ++x)
      texels.insert(texels.end(), bgra.begin() + (y * width + x) * 4,
                    bgra.begin() + (y * width + x) * 4 + bytes);
  }
  if (!packed) {
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
  }
  // Runs of equal texels as run packets, everything else as raw packets.
  const uint32_t count = width * height;
  auto same = [&](uint32_t i, uint32_t j) {
    return std::memcmp(&texels[i * bytes], &texels[j * bytes], bytes) == 0;
  };
  for (uint32_t i = 0; i < count;) {
    // A packet holds at most 128 texels because its length less one must fit in seven bits.
    uint32_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      // The high bit marks a run: five equal texels give 0x84 followed by one texel.
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), &texels[i * bytes], &texels[i * bytes] + bytes);
      i += run;
      continue;
    }
    uint32_t raw = 1;
    // Stops in front of a texel that equals its successor, leaving that pair to a run packet. For
    // A B C C the raw packet takes A and B, with header 1. The inner bound keeps the comparison
    // inside the image, and a lone last texel joins the raw packet.
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    out.insert(out.end(), &texels[i * bytes], &texels[(i + raw) * bytes]);
    i += raw;
  }
  return out;
}

// Most header fields come from the spec as given. The image type and the descriptor also steer the
// encoding below, so they decide both what the header says and how the pixels are laid out.
std::vector<uint8_t> WriteTGAImage(const TgaImageSpec& spec) {
  std::vector<uint8_t> out;
  out.push_back(uint8_t(spec.id.size()));
  out.push_back(spec.colorMapLength ? 1 : 0);
  out.push_back(spec.imageType);
  Put16(out, spec.colorMapFirst);
  Put16(out, spec.colorMapLength);
  out.push_back(spec.colorMapEntryBits);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, spec.width);
  Put16(out, spec.height);
  out.push_back(spec.pixelDepth);
  out.push_back(spec.descriptor);
  out.insert(out.end(), spec.id.begin(), spec.id.end());
  out.insert(out.end(), spec.colorMap.begin(), spec.colorMap.end());
  const bool topFirst = (spec.descriptor & 0x20) != 0;
  // Four-bit pixels are packed two to a byte; other depths round up to whole bytes, so 15 bits
  // take (15 + 7) / 8 = 2.
  const uint32_t rowBytes =
      spec.pixelDepth == 4 ? spec.width / 2u : spec.width * ((spec.pixelDepth + 7u) / 8u);
  std::vector<uint8_t> rows;
  for (uint32_t row = 0; row < spec.height; ++row) {
    const uint32_t y = topFirst ? row : spec.height - 1u - row;
    const size_t at = size_t(y) * rowBytes;
    // Copying ends at the first row that does not fit in the source. In bottom-first order the
    // last source row is read first, so a short source then gives no rows at all.
    if (at + rowBytes > spec.pixels.size()) break;
    rows.insert(rows.end(), spec.pixels.begin() + at, spec.pixels.begin() + at + rowBytes);
  }
  // Types from 9 up are the packed ones. Depths below 8 also take this path, since the packets
  // below work on whole bytes per pixel.
  if (spec.imageType < 9 || spec.pixelDepth < 8) {
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
  }
  // Runs of equal pixels as repeat packets, everything else as raw packets;
  // packets run on across rows.
  const uint32_t bytes = (spec.pixelDepth + 7u) / 8u;
  // Counted from the rows really gathered, not from width times height, so a short source is never
  // read past its end.
  const uint32_t count = uint32_t(rows.size() / bytes);
  auto same = [&](uint32_t i, uint32_t j) {
    return std::memcmp(&rows[i * bytes], &rows[j * bytes], bytes) == 0;
  };
  for (uint32_t i = 0; i < count;) {
    uint32_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), &rows[i * bytes], &rows[i * bytes] + bytes);
      i += run;
      continue;
    }
    uint32_t raw = 1;
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    out.insert(out.end(), rows.begin() + i * bytes, rows.begin() + (i + raw) * bytes);
    i += raw;
  }
  return out;
}

// For 8 bits the source holds one palette index per pixel; for other depths it holds four bytes,
// of which the first bits / 8 are kept.
std::vector<uint8_t> WriteBMP(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette) {
  // Rows are padded to a multiple of four bytes: five pixels at 24 bits need 15 bytes and get (120
  // + 31) / 32 * 4 = 16.
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  // A palette passed with another depth is ignored, here and in the offset.
  const uint32_t paletteBytes = bits == 8 ? uint32_t(palette.size()) : 0;
  const uint32_t offset = 14 + 40 + paletteBytes;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);  // no compression
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, bits == 8 ? paletteBytes / 4 : 0);
  Put32(out, 0);
  if (bits == 8) out.insert(out.end(), palette.begin(), palette.end());
  for (uint32_t row = 0; row < height; ++row) {
    // A positive height in the header means bottom row first, so the source is read from its last
    // row upwards.
    const uint32_t y = height - 1 - row;
    std::vector<uint8_t> line(stride, 0);
    for (uint32_t x = 0; x < width; ++x) {
      if (bits == 8)
        line[x] = pixels[y * width + x];
      else
        std::memcpy(&line[x * (bits / 8)], &pixels[(y * width + x) * 4], bits / 8);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// The format is big-endian and planar: one channel's rows, bottom first, then the next channel's.
// The source is interleaved, so samples are fetched through sampleAt.
std::vector<uint8_t> WriteSGIImage(const SgiImageSpec& spec) {
  auto be16 = [](std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
  };
  auto be32 = [&](std::vector<uint8_t>& o, uint32_t v) {
    be16(o, v >> 16);
    be16(o, v & 0xFFFF);
  };
  std::vector<uint8_t> out;
  be16(out, 474);
  out.push_back(spec.runLength ? 1 : 0);
  out.push_back(spec.bytesPerChannel);
  be16(out, 3);
  be16(out, spec.width);
  be16(out, spec.height);
  be16(out, spec.channels);
  be32(out, 0);
  be32(out, 255);
  // Pads the 20 header bytes written so far to the fixed 512; the offset table or the samples
  // start right after.
  out.resize(512, 0);
  const uint32_t w = spec.width, h = spec.height, n = spec.channels;
  auto sampleAt = [&](uint32_t c, uint32_t fileRow, uint32_t x) -> uint8_t {
    // With w = 2, h = 2, n = 3, channel 1 of file row 0 at x = 1 is byte (1 * 2 + 1) * 3 + 1 = 10.
    // Samples past the end of the source read as zero.
    const size_t at = (size_t(h - 1 - fileRow) * w + x) * n + c;
    return at < spec.pixels.size() ? spec.pixels[at] : 0;
  };
  auto put = [&](std::vector<uint8_t>& o, uint8_t v) {
    o.push_back(v);
    // The 8-bit sample becomes the high byte of a big-endian word, so 0x80 is stored as 0x8000.
    if (spec.bytesPerChannel == 2) o.push_back(0);
  };
  // A count: a two-byte count word keeps it in its low byte.
  auto count = [&](std::vector<uint8_t>& o, uint8_t v) {
    if (spec.bytesPerChannel == 2) o.push_back(0);
    o.push_back(v);
  };
  if (!spec.runLength) {
    for (uint32_t c = 0; c < n; ++c)
      for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x) put(out, sampleAt(c, r, x));
    return out;
  }
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets(size_t(n) * h), lengths(size_t(n) * h);
  // Two tables of four-byte entries, one entry per row and channel, come before the data: three
  // channels of four rows give 512 + 96 = 608.
  const uint32_t dataStart = 512 + 8 * n * h;
  for (uint32_t c = 0; c < n; ++c)
    for (uint32_t r = 0; r < h; ++r) {
      const size_t start = data.size();
      for (uint32_t x = 0; x < w;) {
        uint32_t run = 1;
        while (x + run < w && run < 127 && sampleAt(c, r, x + run) == sampleAt(c, r, x)) ++run;
        if (run > 1) {
          count(data, uint8_t(run));
          put(data, sampleAt(c, r, x));
          x += run;
          continue;
        }
        uint32_t copy = 1;
        while (x + copy < w && copy < 127 &&
               !(x + copy + 1 < w && sampleAt(c, r, x + copy) == sampleAt(c, r, x + copy + 1)))
          ++copy;
        // The high bit has the opposite meaning to TGA: it marks literal samples. Three of them
        // give 0x83, while a run of three gives plain 3.
        count(data, uint8_t(0x80 | copy));
        for (uint32_t i = 0; i < copy; ++i) put(data, sampleAt(c, r, x + i));
        x += copy;
      }
      // A zero count ends the row and is included in its stored length.
      count(data, 0);
      // Offsets are measured from the start of the file. Entries are grouped by channel: with four
      // rows, row 2 of channel 1 is entry 2 + 4 * 1 = 6.
      offsets[r + h * c] = dataStart + uint32_t(start);
      lengths[r + h * c] = uint32_t(data.size() - start);
    }
  for (uint32_t o : offsets) be32(out, o);
  for (uint32_t l : lengths) be32(out, l);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A negative height means the rows are stored top first; the header keeps the sign. A negative
// width counts as zero pixels, though the header still holds the given value.
std::vector<uint8_t> WriteBMPImage(const BmpImageSpec& spec) {
  const uint32_t width = uint32_t(std::max(spec.width, 0));
  // Subtracting in unsigned arithmetic gives the magnitude without signed overflow: -3 becomes 3.
  const uint32_t height = spec.height < 0 ? 0u - uint32_t(spec.height) : uint32_t(spec.height);
  // Four-bit rows round up to a whole byte: five pixels take three bytes, which the stride then
  // pads to four.
  const uint32_t rowBytes = spec.bits == 4 ? (width + 1) / 2 : width * (spec.bits / 8u);
  const uint32_t stride = (rowBytes + 3) & ~3u;
  // The gap is a stretch of zero bytes between palette and pixels, and the offset must count it
  // for readers to find the pixels.
  const uint32_t offset = 14 + 40 + uint32_t(spec.palette.size()) + spec.gap;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(spec.width));
  Put32(out, uint32_t(spec.height));
  Put16(out, 1);
  Put16(out, spec.bits);
  Put32(out, spec.compression);
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, spec.colorsUsed);
  Put32(out, 0);
  out.insert(out.end(), spec.palette.begin(), spec.palette.end());
  out.insert(out.end(), spec.gap, 0);
  // Four-bit sources still use a whole byte per pixel; packing happens only in the output line.
  const uint32_t pixelBytes = spec.bits <= 8 ? 1 : spec.bits / 8u;
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t y = spec.height < 0 ? row : height - 1 - row;
    std::vector<uint8_t> line(stride, 0);
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = (size_t(y) * width + x) * pixelBytes;
      // When the source runs out, the rest of the line stays zero but is still written in full, so
      // the file keeps the size its header states.
      if (at + pixelBytes > spec.pixels.size()) break;
      // The even pixel takes the high half of the byte: values 3 and 10 give 0x3A. The line must
      // start zeroed because the halves are merged by OR.
      if (spec.bits == 4)
        line[x / 2] |= uint8_t((spec.pixels[at] & 0x0F) << (x % 2 ? 0 : 4));
      else
        std::memcpy(&line[x * pixelBytes], &spec.pixels[at], pixelBytes);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

}  // namespace image_file
