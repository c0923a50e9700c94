// The scene-file pixel reader over arbitrary bytes: a file it accepts holds
// exactly one pixel-data object, which converts as a texture would.
#include <cstdint>
#include <cstdlib>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    return true;
  }();
  (void)once;
  if (size > 0xFFFFFFFFu) return 0;
  NiNifImageReader reader;
  NiMemStream stream(data, static_cast<uint32_t>(size));
  NiPixelDataPtr image = reader.ReadFile(stream, nullptr);
  if (image) {
    if (NiImageConverter* c = NiImageConverter::GetImageConverter())
      c->ConvertPixelData(*image, image->GetPixelFormat(), nullptr, false);
  }
  plat::ClearLog();
  return 0;
}
