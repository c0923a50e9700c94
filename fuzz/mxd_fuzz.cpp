// The model-file reader over arbitrary bytes, with a hierarchy bound so the
// socket look-ups walk both tables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"

// Loads a model from a memory stream and, when the load returns 0, binds it to a small hierarchy
// built by hand. Each socket found by index is then searched for again by its name key. That
// second search must succeed and give an index that is not negative.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  std::vector<uint8_t> bytes(data, data + size);
  CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  AM_Model model;
  char hierarchyName[64];
  const int result = model.Load("fuzz", stream, hierarchyName);
  if (result != 10) CDataStream::Close(stream);
  if (result == 0) {
    if (hierarchyName[63] != '\0' && std::strlen(hierarchyName) > 63) __builtin_trap();
    if (model.socketOffsetCount > 32) __builtin_trap();
    AM_Hierarchy h;
    h.jointCount = 2;
    h.jointSockets = new AM_Socket[2]{{1, 0}, {2, 1}};
    model.hierarchy = &h;
    // Covers a negative index, the model's sockets, the two joint sockets and one index beyond:
    // with 4 offsets, i runs from -1 to 6.
    for (int32_t i = -1; i < static_cast<int32_t>(model.socketOffsetCount) + 3; ++i) {
      if (AM_Socket* s = GetModelSocket(&model, i)) {
        float x, y, z;
        s->GetOffsetAngles(&x, &y, &z);
        int32_t index = -1;
        if (!FindModelSocket(&model, s->nameKey, &index) || index < 0) __builtin_trap();
      }
    }
    // h is destroyed at the end of this block while model lives on, so the pointer is cleared
    // first.
    model.hierarchy = nullptr;
  }
  plat::ClearLog();
  return 0;
}
