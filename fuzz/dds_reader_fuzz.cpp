// The DirectDraw surface reader over arbitrary bytes, cube maps allowed.
#include "engine/app/support/ni_dds_image_reader.h"
#include "fuzz/image_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NiDdsImageReader reader;
  return FuzzImageReader(reader, data, size, true);
}
