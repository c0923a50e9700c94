/*
 * Answers story queries from a handful of process-wide variables, while many of the entry points
 * do nothing but log their own name through plat::RecordCall. The mission list, the two slots and
 * the flags are the only state that changes here. A mission is looked up by key to get an index,
 * and the index then fetches its data. ResetStoryState puts the shared state back, so one run does
 * not leak into the next.
 */
#include "story/story_services.h"

#include "platform/call_record.h"
#include "story/story_services_state.h"

// Outside the unnamed namespace because story_services_state.h declares it for other files. A
// mission's index is its position here, so clearing or refilling the list invalidates indices and
// data pointers already handed out.
std::vector<CMissionData> g_standInMissions;

namespace {
CMissionSlot g_primary;
CMissionSlot g_secondary;
bool g_saveMgrExists = false;
uint8_t g_saveBlock[16];
}  // namespace

uint8_t CMissionMgr::s_tutorialPause = 0;
uint8_t CCutsceneMgr::s_dataLoaded = 0;
uint8_t CCutsceneMgr::s_allowsFrontEnd = 0;
uint8_t CCutsceneMgr::s_forbidsCarGenerators = 0;
uint8_t CSaveGameMgr::s_saveBlockLoaded = 0;

bool CMissionSlot::IsActive(const CMissionSlot* slot) { return slot && slot->active; }

// The call is recorded before the null check, so stopping a null slot still shows in the record.
void CMissionSlot::Stop(CMissionSlot* slot) {
  plat::RecordCall("CMissionSlot::Stop");
  if (slot) slot->active = 0;
}

// True only when this call ends an active slot: with active at 1 the first call returns true and a
// second returns false. The other arguments have no effect.
bool CMissionSlot::Fail(CMissionSlot* slot, int, int, int, int, int, const void*, int) {
  plat::RecordCall("CMissionSlot::Fail");
  if (!slot || !slot->active) return false;
  slot->active = 0;
  return true;
}

void CMissionMgr::Load(const char*, const char*) { plat::RecordCall("CMissionMgr::Load"); }

// Linear search in list order, so the first of duplicate keys wins: for keys A, B, B, looking up B
// gives 1.
int CMissionMgr::FindMission(HashID key) {
  plat::RecordCall("CMissionMgr::FindMission");
  for (size_t i = 0; i < g_standInMissions.size(); ++i)
    if (g_standInMissions[i].key == key) return static_cast<int>(i);
  return -1;
}

CMissionData* CMissionMgr::GetMissionData(int index) {
  // Rejects the -1 of a failed FindMission, so its result can be passed straight in and comes back
  // as null.
  if (index < 0 || static_cast<size_t>(index) >= g_standInMissions.size()) return nullptr;
  return &g_standInMissions[static_cast<size_t>(index)];
}

CMissionSlot* CMissionMgr::GetPrimarySlot() { return &g_primary; }
CMissionSlot* CMissionMgr::GetSecondarySlot() { return &g_secondary; }
void CMissionMgr::Update() { plat::RecordCall("CMissionMgr::Update"); }
void CMissionMgr::RestartReset() { plat::RecordCall("CMissionMgr::RestartReset"); }
void CMissionMgr::Shutdown() { plat::RecordCall("CMissionMgr::Shutdown"); }
void CMissionMgr::TutorialStep() { plat::RecordCall("CMissionMgr::TutorialStep"); }

void RenderMissionSlotOverlay(CMissionSlot*) { plat::RecordCall("RenderMissionSlotOverlay"); }

void PersistentEntities::Update() { plat::RecordCall("PersistentEntities::Update"); }
void PersistentEntities::RestartReset() { plat::RecordCall("PersistentEntities::RestartReset"); }

void CGameCompletionMgr::Initialise() { plat::RecordCall("CGameCompletionMgr::Initialise"); }
void ReleaseCompletionRecords() { plat::RecordCall("ReleaseCompletionRecords"); }

void CCutsceneMgr::Reset() { plat::RecordCall("CCutsceneMgr::Reset"); }
void CCutsceneMgr::Update() { plat::RecordCall("CCutsceneMgr::Update"); }
void CCutsceneMgr::Shutdown() {
  plat::RecordCall("CCutsceneMgr::Shutdown");
  // Only this flag drops, which makes IsLoading false; the other two cutscene flags keep their
  // values until ResetStoryState.
  s_dataLoaded = 0;
}
void CCutsceneMgr::RenderOverlay() { plat::RecordCall("CCutsceneMgr::RenderOverlay"); }
bool CCutsceneMgr::IsLoading() { return s_dataLoaded != 0; }
void CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory() {
  plat::RecordCall("CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory");
}
void ClearCutsceneBank() { plat::RecordCall("ClearCutsceneBank"); }
void UpdateLipSync() { plat::RecordCall("UpdateLipSync"); }
void ReleaseLipSyncSlots() { plat::RecordCall("ReleaseLipSyncSlots"); }

void CSaveGameMgr::Initialise() {
  plat::RecordCall("CSaveGameMgr::Initialise");
  g_saveMgrExists = true;
}
void CSaveGameMgr::Process() { plat::RecordCall("CSaveGameMgr::Process"); }
bool CSaveGameMgr::Exists() { return g_saveMgrExists; }
// Null until the loaded flag is set. Reading the block does not clear the flag, so repeated calls
// return the same pointer.
const void* CSaveGameMgr::GetSaveBlock() { return s_saveBlockLoaded ? g_saveBlock : nullptr; }
void DistributeSaveBlock(const void*) { plat::RecordCall("DistributeSaveBlock"); }

void ResetStoryState() {
  g_standInMissions.clear();
  // Assigned in place, so slot pointers obtained earlier stay valid and now see an inactive slot.
  g_primary = CMissionSlot{};
  g_secondary = CMissionSlot{};
  g_saveMgrExists = false;
  CMissionMgr::s_tutorialPause = 0;
  CCutsceneMgr::s_dataLoaded = CCutsceneMgr::s_allowsFrontEnd = 0;
  CCutsceneMgr::s_forbidsCarGenerators = 0;
  CSaveGameMgr::s_saveBlockLoaded = 0;
}
