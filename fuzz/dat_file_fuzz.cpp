// The world data-file readers over an arbitrary text item of the trigger
// archive: perimeters, triggers, point lists and points of interest into the
// real pools and store, then an unload of the tag, so every input starts from
// the placeholders alone.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/memory_heap.h"
#include "app/game_state.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tools/lib/img_archive_writer.h"
#include "world/entities/poi_lists.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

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

// Plain writes: the replacing writer's flushes would dominate each run.
void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    std::filesystem::create_directories(FuzzRoot() + "/Dat");
    RecordMainThreadId();
    ResetAllGameState();
    return true;
  }();
  (void)once;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ImgArchiveWriter img;
  if (!img.AddItem("fuzz.dat", text.data(), text.size())) return 0;
  WriteRaw(FuzzRoot() + "/Dat/Trigger.DIR", img.DirBytes());
  WriteRaw(FuzzRoot() + "/Dat/Trigger.IMG", img.ImgBytes());
  DATManager::Initialise();
  DATManager::LoadDat("fuzz.dat", 2);
  const int32_t slot = FindTriggerIndexByName("t");
  if (Trigger* t = GetTriggerByIndex(slot)) t->IsPointInside(CVector(1.0f, 1.0f, 0.0f));
  DATManager::UnloadDat(2);
  if (DATManager::TriggerPool()->GetNoOfUsedSpaces() != 1) __builtin_trap();
  if (CPOIStore::GetPoiCount() != 0 || CPOIStore::GetListCount() != 0) __builtin_trap();
  DATManager::Shutdown();
  plat::ClearRecordedCalls();
  plat::ClearLog();
  return 0;
}
