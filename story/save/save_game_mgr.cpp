#include "story/save/save_game_mgr.h"

#include "platform/call_record.h"
#include "story/save/save_block.h"

namespace {
bool g_saveMgrExists = false;
uint8_t g_saveBlock[kSaveBlockSize];
}  // namespace

uint8_t CSaveGameMgr::s_saveBlockLoaded = 0;

void CSaveGameMgr::Initialise() {
  plat::RecordCall("CSaveGameMgr::Initialise");
  g_saveMgrExists = true;
}
void CSaveGameMgr::Process() { plat::RecordCall("CSaveGameMgr::Process"); }
bool CSaveGameMgr::Exists() { return g_saveMgrExists; }
uint8_t* CSaveGameMgr::GetSaveBlock() { return s_saveBlockLoaded ? g_saveBlock : nullptr; }

void ResetSaveGameMgrState() {
  g_saveMgrExists = false;
  CSaveGameMgr::s_saveBlockLoaded = 0;
}
