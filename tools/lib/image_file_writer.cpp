#include "tools/lib/image_file_writer.h"

#include <algorithm>
#include <cstring>

namespace image_file {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

}  // namespace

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
  Put32(out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
  Put32(out, cube ? 0xFE00 : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), levelBytes.begin(), levelBytes.end());
  return out;
}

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
  out.push_back(uint8_t((bits == 32 ? 8 : 0) | (topFirst ? 0x20 : 0)));
  std::vector<uint8_t> texels;
  for (uint32_t row = 0; row < height; ++row) {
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
    uint32_t run = 1;
    while (i + run < count && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), &texels[i * bytes], &texels[i * bytes] + bytes);
      i += run;
      continue;
    }
    uint32_t raw = 1;
    while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    out.insert(out.end(), &texels[i * bytes], &texels[(i + raw) * bytes]);
    i += raw;
  }
  return out;
}

std::vector<uint8_t> WriteBMP(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette) {
  const uint32_t stride = (width * bits + 31) / 32 * 4;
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

}  // namespace image_file
