// The version file's reading over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "render/version_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t major = 0;
  ParseVersionBytes(data, size, &major);
  return 0;
}
