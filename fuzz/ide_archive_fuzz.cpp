// The model definition block reader over arbitrary bytes, into a fresh model
// table every few hundred inputs so the stores do not simply fill up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "world/loading/file_loader.h"
#include "world/models/model_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int runs = 0;
  if (runs++ % 256 == 0) {
    plat::SetLogMuted(true);
    RecordMainThreadId();
    ResetAllGameState();
    CModelInfo::Initialise();
  }
  // An exact copy, so any read past the block is caught.
  std::vector<uint8_t> block(data, data + size);
  CFileLoader::LoadIDEBlock(block.data(), static_cast<uint32_t>(block.size()));
  plat::ClearLog();
  return 0;
}
