#include "story/story_state.h"

#include "gameplay/game_clock.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"

void ResetStoryState() {
  ResetMissionMgrState();
  CMissionObjectiveMgr::Reset();
  CGiftRequirementTable::Reset();
  ResetCutsceneMgrState();
  ResetSaveGameMgrState();
  ResetSaveBlockState();
  ResetSchoolScheduleState();
}

void InstallStoryHooks() {
  GameClockStoryHooks clock;
  clock.missionActive = [] {
    return CMissionSlot::IsActive(CMissionMgr::GetPrimarySlot()) ||
           CMissionSlot::IsActive(CMissionMgr::GetSecondarySlot());
  };
  clock.missionStopsClock = [] {
    for (const CMissionSlot* s : {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()})
      if (CMissionSlot::IsActive(s) && CMissionMgr::GetMissionData(s->mission)->StopClock())
        return true;
    return false;
  };
  clock.missionPassed = [](int32_t index) {
    const CMissionStatus* status = CMissionMgr::GetMissionStatus(index);
    return status && status->passes > 0;
  };
  SetGameClockStoryHooks(clock);
}
