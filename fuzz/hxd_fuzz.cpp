// The hierarchy-file reader over arbitrary bytes, then the group and
// animation look-ups over whatever it accepted.
#include <cstdint>
#include <vector>

#include "anim/am_hierarchy.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"

// Loads a hierarchy from a memory stream over a copy of the input and closes the stream before
// using the result. Only a load that returns 0 is probed further. A broken expectation traps, so
// the fuzzer records that input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  std::vector<uint8_t> bytes(data, data + size);
  CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  AM_Hierarchy h;
  const int result = h.Load("fuzz", stream);
  CDataStream::Close(stream);
  if (result == 0) {
    if (h.groupCount == 0 || h.jointCount > 64) __builtin_trap();
    for (uint32_t i = 0; i < h.animationCount; ++i)
      h.FindAnimation(h.animations[i].nameKey, nullptr, nullptr);
    int32_t index = 0;
    // Later groups may repeat this name, yet the first match must win, so 0 is the only index
    // accepted.
    h.FindAnimGroup(h.groups[0].name, &index);
    if (index != 0) __builtin_trap();
    // Runs one past the last group on purpose: with 3 groups g goes from 0 to 3, and 3 is out of
    // range.
    for (uint32_t g = 0; g <= h.groupCount; ++g) {
      h.AddGroupRef(g);
      h.ReleaseGroup(g, true);
      h.UnloadGroup(g);
    }
  }
  plat::ClearLog();
  return 0;
}
