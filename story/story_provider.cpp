#include "story/story_provider.h"

#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"
#include "story/missions/persistent_entities.h"

// The cutscene manager's stand-in never plays a cutscene, so the second of
// its playing flags is always clear: loaded data alone moves the sphere.
bool StoryProvider::CutsceneSpheresFollowJoint2() { return CCutsceneMgr::s_dataLoaded != 0; }

// The world's placement files ask:
bool StoryProvider::PlacementConditionMet(uint32_t kind, uint32_t key) {
  return PersistentEntities::IsConditionMet(static_cast<int32_t>(kind), key);
}

bool StoryProvider::IsCutsceneLoading() { return CCutsceneMgr::IsLoading(); }

void StoryProvider::RemoveEverythingForCutscene() {
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
}

int32_t StoryProvider::FindMission(HashID key) {
  return static_cast<int32_t>(CMissionMgr::FindMission(key));
}

bool StoryProvider::MissionPassed(int32_t mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && s->passes > 0;
}

// The game clock asks:
bool StoryProvider::ConversationRunning() { return CConversationMgr::IsActive(); }

bool StoryProvider::CutsceneRunning() { return CCutsceneMgr::IsRunning(); }

bool StoryProvider::AnyMissionActive() {
  return CMissionSlot::IsActive(CMissionMgr::GetPrimarySlot()) ||
         CMissionSlot::IsActive(CMissionMgr::GetSecondarySlot());
}

bool StoryProvider::MissionStopsClock() {
  for (const CMissionSlot* s : {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()})
    if (CMissionSlot::IsActive(s) && CMissionMgr::GetMissionData(s->mission)->StopClock())
      return true;
  return false;
}

void StoryProvider::EndConversation() { CConversationMgr::End(); }
