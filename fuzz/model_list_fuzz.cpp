// The model-list reader over arbitrary bytes: every entry goes through the
// manager's model loading, whose pool must come out consistent.
#include <cstdint>
#include <vector>

#include "anim/am_manager.h"
#include "app/core/file_buffer.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  ResetAnimationState();
  AM_Manager::Initialise();
  std::vector<uint8_t> bytes(data, data + size);
  CDataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
  CDataStream* stream = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  if (AM_Manager::ReadModelList(stream, "fuzz")) CDataStream::Close(stream);
  if (AM_Manager::ModelsInUse() > AM_Manager::kModelCapacity) __builtin_trap();
  ResetAnimationState();
  plat::ClearLog();
  return 0;
}
