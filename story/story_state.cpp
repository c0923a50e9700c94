#include "story/story_state.h"

#include <cstdio>
#include <cstring>

#include "acttree/core/registry.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/pad.h"
#include "frontend/text_database.h"
#include "gameplay/game_clock.h"
#include "peds/player_slot.h"
#include "render/objects/txd_store.h"
#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/game_completion.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_hooks.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"
#include "world/region/ipl_loaders.h"

void ResetStoryState() {
  ResetMissionMgrState();
  CMissionObjectiveMgr::Reset();
  CGiftRequirementTable::Reset();
  ResetPersistentEntitiesState();
  ResetCutsceneMgrState();
  ResetConversationMgrState();
  ResetSaveGameMgrState();
  ResetSaveBlockState();
  ResetSchoolScheduleState();
}

namespace {
// A mission's texture dictionary by file: its slot is named by the file's
// base name and holds one reference while the mission keeps it.
int32_t LoadMissionDictionary(const char* file) {
  if (!file) return -1;
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  char name[64];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(base, ".")), base);
  const int slot = CTxdStore::FindOrAddSlot(name);
  if (slot < 0) return -1;
  if (!CTxdStore::GetDictionary(slot) && !CTxdStore::LoadSlotFile(slot, file)) return -1;
  CTxdStore::AddSlotRef(slot);
  return slot;
}

void ReleaseMissionDictionary(int32_t slot) {
  if (slot < 0) return;
  if (CTxdStore::GetNumRefs(slot) > 0) CTxdStore::DropSlotRef(slot);
  CTxdStore::DeleteSlot(slot);
}
}  // namespace

void InstallStoryHooks() {
  // The mission texts and the mission's own texture dictionary.
  MissionPresentationHooks show = GetMissionPresentationHooks();
  show.loadMissionText = [](const char* file, int32_t textSlot) {
    char name[64];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(file ? std::strcspn(file, ".") : 0),
                  file ? file : "");
    if (textSlot == 1)
      CTextDatabase::LoadSecondaryMissionTableByName(name);
    else
      CTextDatabase::LoadMissionTableByName(name);
  };
  show.loadTextureDictionary = LoadMissionDictionary;
  show.releaseTextureDictionary = ReleaseMissionDictionary;
  show.endConversation = CConversationMgr::End;
  show.findTexture = [](int32_t slot, const char* name) -> NiTexture* {
    const TexDictionary* d = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
    return d && name ? d->FindTexture(name) : nullptr;
  };
  SetMissionPresentationHooks(show);
  // The player slot's script-saved value 28 holds the last story mission.
  MissionWorldHooks world = GetMissionWorldHooks();
  world.storeLastStoryMission = [](int32_t mission) { CPlayerSlot::SetStoredCounter(28, mission); };
  // The retry question's buttons, on the pad that plays.
  world.padPressed = [](int32_t button) { return IsPadButtonBeingPressed(button, 0); };
  SetMissionWorldHooks(world);
}
