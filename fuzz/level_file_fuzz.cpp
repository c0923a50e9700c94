// The level loader over an arbitrary level file (IMGIDE lines name archives
// that mostly do not exist), and the in-memory data-line reader over the
// same bytes.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "world/loading/file_loader.h"
#include "world/models/model_info.h"

namespace {
// Makes the scratch directory on the first call and returns the same path afterwards. The string
// is never freed, so the exit handler can still call this function to learn what to delete. The
// handler is registered only when mkdtemp succeeded.
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/level_file_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/level_file_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int runs = 0;
  // Runs 0, 256, 512 and so on start from fresh state; the inputs between them build on what
  // earlier ones left.
  if (runs++ % 256 == 0) {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    RecordMainThreadId();
    ResetAllGameState();
    CModelInfo::Initialise();
  }
  // Mode "wb" truncates, so a short input keeps no tail of a longer earlier one.
  if (FILE* f = std::fopen((FuzzRoot() + "/level.dat").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CFileLoader::LoadLevel("level.dat");
  const char* text = reinterpret_cast<const char*>(data);
  uint32_t left = static_cast<uint32_t>(size);
  while (left > 0) {
    uint32_t used = 0;
    ReadDataLineFromBuffer(text, left, &used);
    // A line must use at least one byte, or the loop would never end, and no more than remain, or
    // the unsigned left would wrap.
    if (used == 0 || used > left) __builtin_trap();
    text += used;
    left -= used;
  }
  plat::ClearLog();
  return 0;
}
