// The save folder's files from arbitrary bytes: the first byte says which
// file the rest becomes (the slot table, the gallery, or slot 0's file under
// a table that marks it used); then the start-up check, the newest-slot
// search, a load and the gallery's operations run over it. Nothing may read
// outside its buffers, and a gallery the manager reports holds at most 15.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "story/save/save_game_mgr.h"
#include "tools/lib/save_slot_writer.h"

namespace {
std::string Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/zgame_save_fuzz_XXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "");
  }();
  return folder;
}

void Put(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), ResetAllGameState(), true);
  (void)ready;
  if (size < 1 || Folder().empty()) return 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Folder(), ec))
    std::filesystem::remove(e.path(), ec);
  plat::SetSaveFolder(Folder());
  ResetSaveGameMgrState();
  CFrameTimer::Initialise();
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    Put(kSlotTableFileName, data, size);
  } else if (mode == 1) {
    Put(kGalleryFileName, data, size);
  } else {
    SlotEntryImage used;
    used.used = 1;
    const std::vector<uint8_t> table = WriteSlotTableFile({used}, 0);
    Put(kSlotTableFileName, table.data(), table.size());
    Put(SaveSlotFileName(0), data, size);
  }
  CSaveGameMgr::Initialise();
  CSaveGameMgr::Process();
  for (int i = 0; i < 8 && !CSaveGameMgr::StartupCheck(); ++i) {
  }
  const int32_t newest = CSaveGameMgr::FindNewestSlot(false);
  if (newest < 0 || newest >= kSaveSlotCount) __builtin_trap();
  CSaveGameMgr::LoadSlotAtStart(newest);
  if (mode == 1) {
    int32_t count = -1;
    if (CSaveGameMgr::ReadPhotoCount(&count, false) && (count < 0 || count > kGalleryPhotos))
      __builtin_trap();
    std::vector<uint8_t> photo(kPhotoSize);
    CSaveGameMgr::ReadPhoto(0, photo.data());
    CSaveGameMgr::DeletePhoto(static_cast<int32_t>(size % 16));
    CSaveGameMgr::AddPhoto(data, size);
  }
  ResetSaveGameMgrState();
  plat::SetSaveFolder("");
  return 0;
}
