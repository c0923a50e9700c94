// The JPEG decoder over arbitrary bytes: it refuses or decodes, never more.
#include <cstddef>
#include <cstdint>

#include "platform/jpeg_codec.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  plat::gpu::Image image;
  if (plat::jpeg::Decode(data, size, &image) &&
      image.rgba.size() != size_t(image.width) * image.height * 4)
    __builtin_trap();
  plat::ClearLog();
  return 0;
}
