// The world data-file readers over an arbitrary text item of the trigger
// archive: perimeters, triggers and point lists into the real pools, then an
// unload of the tag, so every input starts from the placeholders alone.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tools/lib/world_data_writer.h"
#include "world/streaming/dat_manager.h"
#include "world/streaming/triggers.h"

namespace {
const std::string& FuzzRoot() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/dat_file_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/dat_file_fuzz_failed");
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    RecordMainThreadId();
    ResetAllGameState();
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!WriteTriggerArchive(FuzzRoot(), {{"fuzz.dat", text}})) return 0;
  DATManager::Initialise();
  DATManager::LoadDat("fuzz.dat", 2);
  const int32_t slot = FindTriggerIndexByName("t");
  if (Trigger* t = GetTriggerByIndex(slot)) t->IsPointInside(CVector(1.0f, 1.0f, 0.0f));
  DATManager::UnloadDat(2);
  if (DATManager::TriggerPool()->GetNoOfUsedSpaces() != 1) __builtin_trap();
  DATManager::Shutdown();
  plat::ClearRecordedCalls();
  plat::ClearLog();
  return 0;
}
