#pragma once
// Image files a source texture may load straight into a device texture:
// DirectDraw surfaces (".dds": plain and block-compressed 2D textures and
// full cube maps with their stored levels), Targa (".tga": true-colour,
// grey and colour-mapped, plain or run-length packed) and Windows bitmaps
// (".bmp": 1 to 32 bits, palettes and bit fields). Targa and bitmap images
// become 32-bit texels with a box-filtered level chain when both sides are
// powers of two. Everything is read from memory and checked against the
// bytes there; a file that cannot be used gives false and the reason.
#include <cstddef>
#include <cstdint>
#include <vector>

struct NiDX9ImageFile {
  static constexpr uint32_t kMaxEdge = 16384;
  static constexpr uint32_t kMaxLevels = 15;

  bool cube = false;
  uint32_t format = 0;  // the device format number
  uint32_t width = 0, height = 0;
  uint32_t levels = 0;
  uint32_t faces = 0;  // 1, or 6 for a cube (+x, -x, +y, -y, +z, -z)
  // Every face's levels in order, each level's rows packed.
  std::vector<uint8_t> bits;

  // Bytes of one row (a row of 4 x 4 blocks for compressed formats) and
  // the row count of a level; 0 for a format the reader never gives.
  static uint32_t RowBytes(uint32_t format, uint32_t width);
  static uint32_t RowCount(uint32_t format, uint32_t height);
  uint32_t LevelWidth(uint32_t level) const;
  uint32_t LevelHeight(uint32_t level) const;
  uint64_t LevelBytes(uint32_t level) const;
  // Where a face's level starts in `bits`.
  uint64_t LevelOffset(uint32_t face, uint32_t level) const;
};

// By the extension (".dds", ".tga", ".bmp", any case); `reason` (may be
// null) gets a short text when the answer is false.
bool NiDX9ReadImageFile(const uint8_t* data, size_t size, const char* extension,
                        NiDX9ImageFile* out, const char** reason);
bool NiDX9ReadDDS(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason);
bool NiDX9ReadTGA(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason);
bool NiDX9ReadBMP(const uint8_t* data, size_t size, NiDX9ImageFile* out, const char** reason);
