// The bitmap reader over arbitrary bytes; an image it accepts is converted
// to 32-bit colour, as a texture would be.
#include <cstdint>
#include <cstdlib>

#include "engine/app/support/ni_bmp_image_reader.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NiImageFileConverter* converter = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    auto* c = new NiImageFileConverter;
    c->IncRefCount();
    return c;
  }();
  if (size > 0xFFFFFFFFu) return 0;
  NiBmpImageReader reader;
  NiMemStream stream(data, static_cast<uint32_t>(size));
  NiPixelDataPtr image = reader.ReadFile(stream, nullptr);
  if (image) {
    if (!image->GetWidth(0) || !image->GetHeight(0) || image->GetNumFaces() != 1) std::abort();
    if (converter->CanConvertPixelData(image->GetPixelFormat(), NiPixelFormat::RGBA32))
      converter->ConvertPixelData(*image, NiPixelFormat::RGBA32, nullptr, false);
  }
  plat::ClearLog();
  return 0;
}
