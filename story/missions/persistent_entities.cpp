/*
 * Decides whether a conditional entity should exist, judging by the mission statuses, the mission
 * in the primary slot, a short list of loaded keys and one override. The same global state counts
 * down a hold on the peds: EnsureSpecialEntitiesInMemory loads the player's surroundings and
 * starts the hold, and Update must then keep running to load what is still requested and finally
 * let the peds go.
 */
#include "story/missions/persistent_entities.h"

#include "app/core/loading_progress.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_store.h"
#include "world/streaming/streaming.h"
#include "services/ped_service.h"
#include "services/render_service.h"

namespace {

constexpr int64_t kNoOverride = -1;
constexpr const char* kLoadLabel = "CStreaming::LoadAllRequestedModels()";

struct State {
  HashID keys[PersistentEntities::kLoadedKeys] = {};
  int32_t keyCount = 0;
  int32_t holdFrames = 0;
  int64_t overrideKey = kNoOverride;
  int32_t overrideKind = 0;
};
State g;

bool Passed(int32_t mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && s->passes > 0;
}

bool PrimaryRuns(int32_t mission) {
  const CMissionSlot* slot = CMissionMgr::GetPrimarySlot();
  return mission >= 0 && CMissionSlot::IsActive(slot) && slot->mission == mission;
}

void Step(const char* title) {
  ShowLoadingProgress(title, kLoadLabel);
  CStreaming::LoadAllRequestedModels(false);
}

}  // namespace

// A key that has no mission status and a negative index meets kinds 1, 6 and 7 and fails 2, 3 and
// 4. Kind 5 ignores missions and searches the loaded keys.
bool PersistentEntities::IsConditionMet(int32_t kind, HashID key) {
  const int32_t mission = CMissionMgr::FindMission(key);
  bool met = false;
  switch (kind) {
    case 1:
      met = !Passed(mission) && !PrimaryRuns(mission);
      break;
    case 2:
      met = PrimaryRuns(mission);
      break;
    case 3:
      met = PrimaryRuns(mission) || Passed(mission);
      break;
    case 4:
      met = Passed(mission);
      break;
    case 5:
      for (int32_t i = 0; i < g.keyCount; ++i) met = met || g.keys[i] == key;
      break;
    case 6:
      met = !Passed(mission);
      break;
    case 7:
      met = !PrimaryRuns(mission);
      break;
    default:
      break;
  }
  // Override kind 0 makes its key fail whatever was found above. Another kind can only add a yes:
  // with kind 2 set, a kind 2 question is met though the mission is not running, while a kind 6
  // question keeps its own answer.
  if (g.overrideKey != kNoOverride && static_cast<HashID>(g.overrideKey) == key) {
    if (g.overrideKind == 0) return false;
    met = met || kind == g.overrideKind;
  }
  return met;
}

void PersistentEntities::AddLoadedKey(HashID key) {
  for (int32_t i = 0; i < g.keyCount; ++i)
    if (g.keys[i] == key) return;
  // With four keys held, a further one is dropped silently.
  if (g.keyCount < kLoadedKeys) g.keys[g.keyCount++] = key;
}

void PersistentEntities::RemoveLoadedKey(HashID key) {
  for (int32_t i = 0; i < g.keyCount; ++i)
    if (g.keys[i] == key) {
      // The last key fills the gap, so the list's order is not kept.
      g.keys[i] = g.keys[--g.keyCount];
      return;
    }
}

void PersistentEntities::SetOverride(const char* name, int32_t kind) {
  g.overrideKey = name ? static_cast<int64_t>(ComputeNameHash(name)) : kNoOverride;
  g.overrideKind = kind;
}

void PersistentEntities::EnsureSpecialEntitiesInMemory() {
  CVector at;
  svc::Peds().PlayerPosition(at);
  CColStore::EnsureCollisionIsInMemory(at);
  CIplStoreI::EnsureIplsAreInMemory(at, false);
  CColStore::EnsureCollisionIsInMemory(at);
  Step("PersistentEntities::EnsureSpecialEntitiesInMemory()- 1");
  svc::Render().ScanWhileLoading();
  Step("PersistentEntities::EnsureSpecialEntitiesInMemory()- 2");
  g.holdFrames = kHoldFrames;
  svc::Peds().HoldPedsForLoading(true);
}

void PersistentEntities::Update() {
  if (g.holdFrames == 0) return;
  Step("PersistentEntities::Update()");
  // From 4, the fourth call reaches zero and releases the peds.
  if (--g.holdFrames == 0) svc::Peds().HoldPedsForLoading(false);
}

// A restart drops the hold; the keys and override are the scripts' to reset.
void PersistentEntities::RestartReset() {
  if (g.holdFrames > 0) svc::Peds().HoldPedsForLoading(false);
  g.holdFrames = 0;
}

int32_t PersistentEntities::HoldFrames() { return g.holdFrames; }
int32_t PersistentEntities::LoadedKeyCount() { return g.keyCount; }

// This does not release the peds, so a running hold has to end through RestartReset first.
void ResetPersistentEntitiesState() { g = State{}; }
