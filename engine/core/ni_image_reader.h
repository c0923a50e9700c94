#pragma once
// The base of the image-file readers the converter keeps, one per file
// format. A reader keeps what its header said between ReadHeader and the
// rest of ReadFile, so each public operation holds the reader's lock; the
// same thread may enter again.
#include <cstdint>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_system.h"

class NiBinaryStream;

class NiImageReader {
 public:
  // Four-bit palette indices, two a byte, the first in the high half.
  static const NiPixelFormat PAL4;
  static const NiPixelFormat PALA4;

  NiImageReader() = default;
  NiImageReader(const NiImageReader&) = delete;
  NiImageReader& operator=(const NiImageReader&) = delete;
  virtual ~NiImageReader() = default;

  // The extension with its dot, compared without regard to case.
  virtual bool CanReadFile(const char* extension) const = 0;
  // The header, then the pixels: into `reuse` when its size and format are
  // the file's, else into new pixel data. Null for a file that cannot be used.
  virtual NiPixelDataPtr ReadFile(NiBinaryStream& stream, NiPixelData* reuse) = 0;
  virtual bool ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height,
                          NiPixelFormat& format, bool& mipmapped, uint32_t& faces) = 0;

 protected:
  // Whether `reuse` may take an image of this size and format.
  static bool Fits(const NiPixelData* reuse, uint32_t width, uint32_t height,
                   const NiPixelFormat& format) {
    return reuse && reuse->GetWidth(0) == width && reuse->GetHeight(0) == height &&
           NiPixelFormat::Equals(reuse->GetPixelFormat(), format);
  }
  NiCriticalSection m_kReadCriticalSection;
};
// The application's readers know the base by this name too.
using NiImageFileReader = NiImageReader;
