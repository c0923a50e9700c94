#include "story/story_state.h"

#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"

void ResetStoryState() {
  ResetMissionMgrState();
  ResetCutsceneMgrState();
  ResetSaveGameMgrState();
  ResetSaveBlockState();
  ResetSchoolScheduleState();
}
