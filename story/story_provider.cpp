#include "story/story_provider.h"

#include "story/missions/mission_mgr.h"

int32_t StoryProvider::FindMission(HashID key) {
  return static_cast<int32_t>(CMissionMgr::FindMission(key));
}

bool StoryProvider::MissionPassed(int32_t mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && s->passes > 0;
}
