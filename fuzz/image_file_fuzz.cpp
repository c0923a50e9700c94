// The image reader of the direct-load path over arbitrary bytes: the first
// byte picks the kind (DDS, TGA, BMP), the rest is the file. A file read
// must hold exactly its levels' bytes within the size limits.
#include <cstdint>
#include <cstdlib>

#include "engine/dx9/ni_dx9_image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kKinds[] = {".dds", ".tga", ".bmp"};
  NiDX9ImageFile image;
  const char* reason = nullptr;
  if (!NiDX9ReadImageFile(data + 1, size - 1, kKinds[data[0] % 3], &image, &reason)) {
    if (!reason) std::abort();
    return 0;
  }
  if (!image.width || !image.height || image.width > NiDX9ImageFile::kMaxEdge ||
      image.height > NiDX9ImageFile::kMaxEdge || !image.levels ||
      image.levels > NiDX9ImageFile::kMaxLevels || (image.faces != 1 && image.faces != 6) ||
      !NiDX9ImageFile::RowBytes(image.format, 1) ||
      image.bits.size() != image.LevelOffset(image.faces, 0))
    std::abort();
  return 0;
}
