#pragma once
// Writers of the image files textures may load straight into the device:
// DirectDraw surfaces, Targa and Windows bitmaps, from 32-bit texels given
// as B, G, R, A bytes, top row first. Tests and the demo tree share them.
#include <cstdint>
#include <vector>

namespace image_file {

// A DDS of one format: `format` is a device format number (A8R8G8B8,
// X8R8G8B8, R5G6B5, L8, DXT1...) whose level bytes the caller gives packed,
// every face's levels in order (six faces for a cube).
std::vector<uint8_t> WriteDDS(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                              bool cube, const std::vector<uint8_t>& levelBytes);
// A true-colour Targa of 24 or 32 bits (32 keeps alpha, marked by 8 alpha
// bits), bottom row first unless `topFirst`, run-length packed on request.
std::vector<uint8_t> WriteTGA(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& bgra, bool packed, bool topFirst);
// A bitmap of 24 or 32 bits (plain info header, bottom row first), or of 8
// bits with a palette: `bgra` then holds one index a texel and `palette`
// B, G, R, 0 quadruples.
std::vector<uint8_t> WriteBMP(uint32_t width, uint32_t height, uint32_t bits,
                              const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette = {});

}  // namespace image_file
