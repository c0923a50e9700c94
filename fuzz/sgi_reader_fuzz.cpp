// The SGI image reader over arbitrary bytes.
#include "engine/app/support/ni_sgi_image_reader.h"
#include "fuzz/image_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NiSgiImageReader reader;
  return FuzzImageReader(reader, data, size, false);
}
