/*
 * Brings the story subsystem back to its start by running each part's own reset in a fixed
 * sequence, from the missions through cutscenes, conversations and speech to saves and the
 * schedule. It holds no state itself.
 */
#include "story/story_state.h"

#include <cstdio>
#include <cstring>

#include "acttree/core/registry.h"
#include "acttree/nodes/butes_tree.h"
#include "gameplay/game_clock.h"
#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/game_completion.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_objectives.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/schedule/school_period_schedule.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"
#include "world/region/ipl_loaders.h"

// A story part that gains process-wide state needs its reset called here, or old values survive
// this function.
void ResetStoryState() {
  ResetMissionMgrState();
  CMissionObjectiveMgr::Reset();
  CGiftRequirementTable::Reset();
  ResetPersistentEntitiesState();
  ResetCutsceneMgrState();
  ResetConversationMgrState();
  CDialogSpeech::Reset();
  CLipSyncTable::Reset();
  ResetSaveGameMgrState();
  ResetSaveBlockState();
  ResetSchoolScheduleState();
}
