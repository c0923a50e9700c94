// The compiled-chunk code check over arbitrary bytes: whatever the chunk
// holds, it answers without reading past the bytes it was given.
#include <cstddef>
#include <cstdint>

#include "script/chunk_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char why[96];
  CheckCompiledChunk(data, size, why, sizeof why);
  return 0;
}
