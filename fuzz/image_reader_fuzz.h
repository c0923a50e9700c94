#pragma once
// One body for the image reader fuzz targets: the reader runs over arbitrary
// bytes and an image it accepts must have a size and its faces, and is
// converted to 32-bit colour, as a texture would be.
#include <cstdint>
#include <cstdlib>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_image_reader.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

inline int FuzzImageReader(NiImageFileReader& reader, const uint8_t* data, size_t size,
                           bool cubeMaps) {
  static NiImageFileConverter* converter = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    auto* c = new NiImageFileConverter;
    c->IncRefCount();
    return c;
  }();
  if (size > 0xFFFFFFFFu) return 0;
  NiMemStream stream(data, static_cast<uint32_t>(size));
  NiPixelDataPtr image = reader.ReadFile(stream, nullptr);
  if (image) {
    const uint32_t faces = image->GetNumFaces();
    if (!image->GetWidth(0) || !image->GetHeight(0) || (faces != 1 && !(cubeMaps && faces == 6)))
      std::abort();
    if (converter->CanConvertPixelData(image->GetPixelFormat(), NiPixelFormat::RGBA32))
      converter->ConvertPixelData(*image, NiPixelFormat::RGBA32, nullptr, false);
  }
  plat::ClearLog();
  return 0;
}
