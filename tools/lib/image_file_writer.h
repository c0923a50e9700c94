#pragma once
// Writers of the image files textures may load straight into the device:
// DirectDraw surfaces, Targa and Windows bitmaps, from 32-bit texels given
// as B, G, R, A bytes, top row first. Tests and the demo tree share them.
#include <cstdint>
#include <vector>

namespace image_file {

// A DDS of one format: `format` is a device format number (A8R8G8B8,
// X8R8G8B8, R5G6B5, A8R3G3B2, L8, DXT1...) whose level bytes the caller gives packed,
// every face's levels in order (six faces for a cube).
std::vector<uint8_t> WriteDDS(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                              bool cube, const std::vector<uint8_t>& levelBytes);
// A true-colour Targa of 24 or 32 bits (32 keeps alpha, marked by 8 alpha
// bits), bottom row first unless `topFirst`, run-length packed on request.
std::vector<uint8_t> WriteTGA(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& bgra, bool packed, bool topFirst);
// Any Targa layout: the header fields as given, the identification text,
// the colour map's entries as the file stores them, and the pixels in the
// file's own bytes, top row first (reordered bottom row first unless the
// descriptor's bit 5 is set), packed into run-length packets when the image
// type is 9 to 11 (pixels of at least 8 bits).
struct TgaImageSpec {
  uint8_t imageType = 2;
  uint16_t colorMapFirst = 0;
  uint16_t colorMapLength = 0;
  uint8_t colorMapEntryBits = 0;
  std::vector<uint8_t> colorMap;  // present when colorMapLength > 0
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelDepth = 24;
  uint8_t descriptor = 0;
  std::vector<uint8_t> id;
  std::vector<uint8_t> pixels;
};
std::vector<uint8_t> WriteTGAImage(const TgaImageSpec& spec);
// An SGI image (big-endian): `channels` samples a pixel, interleaved, top
// row first; two-byte samples are stored as the sample's byte then 0.
// Run-length files give each row of each channel its own packets (repeats
// of equal samples, copies otherwise), ending in a zero count.
struct SgiImageSpec {
  uint8_t bytesPerChannel = 1;
  bool runLength = false;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t channels = 3;
  std::vector<uint8_t> pixels;
};
std::vector<uint8_t> WriteSGIImage(const SgiImageSpec& spec);
// Any uncompressed bitmap layout: 4, 8, 24 or 32 bits, a negative height
// for top row first in the file, the palette's B, G, R, 0 entries and the
// colours-used field as given, `gap` bytes between palette and pixels, and
// the pixels top row first (one index a byte for 4 and 8 bits, packed by the
// writer; B, G, R(, A) bytes otherwise), each row padded to four bytes.
struct BmpImageSpec {
  uint16_t bits = 24;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint8_t> palette;
  uint32_t gap = 0;
  std::vector<uint8_t> pixels;
};
std::vector<uint8_t> WriteBMPImage(const BmpImageSpec& spec);
// A bitmap of 24 or 32 bits (plain info header, bottom row first), or of 8
// bits with a palette: `bgra` then holds one index a texel and `palette`
// B, G, R, 0 quadruples.
std::vector<uint8_t> WriteBMP(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette = {});

}  // namespace image_file
