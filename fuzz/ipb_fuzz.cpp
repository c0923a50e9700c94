// The placement-file reader over arbitrary bytes: once whole with the
// world-data flag, once sliced without it (the clock is not advanced, so a
// slice may or may not end; every call must leave a context the next call
// can use).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/log.h"
#include "world/region/ipl_file.h"

namespace {
struct Sink : IplFileFormat::IplLoader {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  std::vector<uint8_t> bytes(data, data + size);
  Sink sink;
  IplLoadContext whole;
  whole.worldData = true;
  whole.wholeLoad = true;
  if (ReadBinaryIpl(sink, bytes.data(), bytes.size(), whole) == IplReadResult::kPaused)
    __builtin_trap();
  IplLoadContext sliced;
  for (int calls = 0; calls < 100000; ++calls) {
    const IplReadResult r = ReadBinaryIpl(sink, bytes.data(), bytes.size(), sliced);
    if (r != IplReadResult::kPaused) break;
    if (sliced.position > bytes.size()) __builtin_trap();
  }
  plat::ClearLog();
  return 0;
}
