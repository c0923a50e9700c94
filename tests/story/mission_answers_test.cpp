// What the mission conditions are told of the running missions: the story's
// provider answers from the mission manager's slots and statuses.
#include <gtest/gtest.h>

#include "app/core/name_hash.h"
#include "app/game_state.h"
#include "gameplay/punishment_system.h"
#include "peds/player_slot.h"
#include "services/school_rule_facts.h"
#include "services/story_service.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "story/missions/mission_slot.h"
#include "story/save/save_block.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"

namespace {

// The three names get the indices 0, 1 and 2 in this order, and the tests use those numbers.
// `story_` puts the real StoryProvider behind svc::Story(), so the answers come from the manager's
// own static state, which is reset before and after a test.
class MissionAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    SetInterimMissions({"1_01", "1_02", "1_03"});
  }
  void TearDown() override { ResetAllGameState(); }
  ScopedProvider<StoryService, StoryProvider> story_;
};

TEST_F(MissionAnswersTest, NothingRunningAnswersEmptySlots) {
  int32_t state = 7;
  EXPECT_FALSE(svc::Story().SlotMissionState(0, &state));
  EXPECT_FALSE(svc::Story().SlotMissionState(1, &state));
  EXPECT_FALSE(svc::Story().SlotMissionState(2, &state)) << "no third slot";
  EXPECT_EQ(svc::Story().RunningMission(0), -1);
  EXPECT_EQ(svc::Story().RunningMission(5), -1);
  // RunningMission gives -1 for a slot that runs nothing, so asking for mission -1 must not count
  // as a match with an idle slot.
  EXPECT_FALSE(svc::Story().SlotRunsMission(0, -1));
  EXPECT_FALSE(svc::Story().AnyMissionRunning());
  EXPECT_FALSE(svc::Story().IsMissionRunning(0));
  EXPECT_FALSE(svc::Story().ClassMissionActive());
  int32_t answer = 0;
  // The return value says that the question was answered; the answer itself is in the number. Here
  // it is 2, and with an exitable mission that has not been asked it is 1.
  ASSERT_TRUE(svc::Story().AskExitMission(false, &answer));
  EXPECT_EQ(answer, 2) << "no exitable mission";
}

// Slot 0 is the primary slot, so slot 1 must still answer as empty while mission 1 runs.
TEST_F(MissionAnswersTest, ARunningMissionIsSeenInItsSlot) {
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 1);
  int32_t state = 0;
  ASSERT_TRUE(svc::Story().SlotMissionState(0, &state));
  EXPECT_EQ(state, kSlotRunning);
  EXPECT_FALSE(svc::Story().SlotMissionState(1, &state));
  EXPECT_EQ(svc::Story().RunningMission(0), 1);
  EXPECT_EQ(svc::Story().CurrentMission(), 1);
  EXPECT_TRUE(svc::Story().SlotRunsMission(0, 1));
  EXPECT_FALSE(svc::Story().SlotRunsMission(0, 2));
  EXPECT_FALSE(svc::Story().SlotRunsMission(1, 1));
  EXPECT_TRUE(svc::Story().IsMissionRunning(1));
  EXPECT_FALSE(svc::Story().IsMissionRunning(2));
  EXPECT_TRUE(svc::Story().AnyMissionRunning());
  int32_t answer = 0;
  ASSERT_TRUE(svc::Story().AskExitMission(false, &answer));
  EXPECT_EQ(answer, 1) << "exitable, not asked";
}

TEST_F(MissionAnswersTest, StatusesPassesAndTheLaunchFlagComeFromTheManager) {
  CMissionStatus* s = CMissionMgr::GetMissionStatus(2);
  ASSERT_NE(s, nullptr);
  s->passes = 3;
  s->flags = kMissionAvailable;
  CMissionMgr::GetMissionStatus(0)->flags = kMissionMarkedCompleted;
  // The statuses were written directly, so the passed missions have to be counted again before the
  // total is read. Mission 2's three passes and mission 0's completed mark give 1.
  CMissionMgr::RecountPassedMissions();
  uint16_t passes = 0;
  uint32_t flags = 0;
  ASSERT_TRUE(svc::Story().MissionStatus(2, &passes, &flags));
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(flags, kMissionAvailable);
  EXPECT_FALSE(svc::Story().MissionStatus(9, &passes, &flags)) << "out of the table";
  int32_t total = 0;
  ASSERT_TRUE(svc::Story().TotalSuccessCount(&total));
  EXPECT_EQ(total, 1) << "missions passed, not passes";
  EXPECT_TRUE(svc::Story().MissionUnlocked(0));
  EXPECT_FALSE(svc::Story().MissionUnlocked(2)) << "passed is not the unlocked bit";
  EXPECT_FALSE(svc::Story().MissionUnlocked(-1));
  EXPECT_FALSE(svc::Story().CanLaunchMission());
  // Set and cleared by hand, since no mission is launched here; CanLaunchMission follows this
  // flag.
  CMissionMgr::s_launchedThisFrame = 1;
  EXPECT_TRUE(svc::Story().CanLaunchMission());
  CMissionMgr::s_launchedThisFrame = 0;
}

}  // namespace

namespace {

// Errand 4 was not set and -1 is no errand; both read as 0 and not as an error.
TEST_F(MissionAnswersTest, ErrandCountsComeFromThePlayerSlot) {
  CPlayerSlot::SetErrandCompletion(3, 2);
  EXPECT_EQ(svc::Story().ErrandCompletions(3), 2);
  EXPECT_EQ(svc::Story().ErrandCompletions(4), 0);
  EXPECT_EQ(svc::Story().ErrandCompletions(-1), 0);
}

TEST_F(MissionAnswersTest, TheSchoolRulesClassCountAndTheSchoolDay) {
  int32_t skipped = -1;
  ASSERT_TRUE(svc::Story().ClassesSkipped(&skipped));
  EXPECT_EQ(skipped, 0);
  CPunishmentSystem::SetClassSkipCount(3);
  ASSERT_TRUE(svc::Story().ClassesSkipped(&skipped));
  EXPECT_EQ(skipped, 3);
  SchoolDayFacts day;
  // 9 is a value the answer must overwrite: with no class on offer the field has to come back as
  // -1.
  day.classMissionAvailable = 9;
  ASSERT_TRUE(svc::Story().SchoolDay(&day));
  EXPECT_EQ(day.classMissionAvailable, -1) << "no class on offer";
  EXPECT_FALSE(day.classMissionRunning);
  EXPECT_EQ(day.nextClassPeriod, -1) << "no periods without the schedule";
}

}  // namespace

namespace {

TEST_F(MissionAnswersTest, TheTutorialAnswersSetTheManagersFlagsAndForceAMission) {
  StoryService& story = svc::Story();
  story.SetTutorialPause(true);
  EXPECT_TRUE(story.TutorialPauseHolds());
  story.SetTutorialPause(false);
  EXPECT_FALSE(story.TutorialPauseHolds());
  CMissionMgr::s_tutorialDone = 0;
  story.CompleteActiveTutorial();
  EXPECT_EQ(CMissionMgr::s_tutorialDone, 1);
  // "1_02" is index 1 of the table. The unknown name below must leave the flags as they are, which
  // is checked on mission 0, where a failed search could land by mistake.
  story.ForceTutorialAvailable(ComputeNameHash("1_02"));
  EXPECT_NE(CMissionMgr::GetMissionStatus(1)->flags & kMissionForcedAvailable, 0);
  story.ForceTutorialAvailable(ComputeNameHash("NO_SUCH_MISSION"));  // changes nothing
  EXPECT_EQ(CMissionMgr::GetMissionStatus(0)->flags & kMissionForcedAvailable, 0);
}

// A null controller belongs to no mission, and an index below or past the table has no title key.
// Callers get -1 or null for these and have to check for it.
TEST_F(MissionAnswersTest, TriggersAskWhetherAMissionCanStartAndWhoseControllerPlays) {
  StoryService& story = svc::Story();
  EXPECT_TRUE(story.CanStartMission(1, true));
  EXPECT_EQ(story.MissionOfController(nullptr), -1);
  EXPECT_EQ(story.MissionTitleKey(-1), nullptr);
  EXPECT_EQ(story.MissionTitleKey(99), nullptr);
}

// -7 is no index the table could give. It is still there after a miss, so a failed search leaves
// the caller's index untouched and the return value must be checked.
TEST_F(MissionAnswersTest, DataFilesFindMissionsByNameKeyAndMissNamesOutsideTheTable) {
  struct Case {
    const char* name;
    bool found;
    int32_t index;
  };
  const Case cases[] = {{"1_01", true, 0}, {"1_03", true, 2}, {"9_99", false, -7}, {"", false, -7}};
  for (const Case& c : cases) {
    int32_t index = -7;
    EXPECT_EQ(svc::Story().MissionIndexForData(ComputeNameHash(c.name), index), c.found) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  SetInterimMissions({});
  int32_t index = -7;
  EXPECT_FALSE(svc::Story().MissionIndexForData(ComputeNameHash("1_01"), index)) << "no table";
}

// The answer is read from the cutscene manager's loaded flag at the time of the call, so it
// changes back as soon as the flag is cleared.
TEST_F(MissionAnswersTest, TheCutsceneGlobalIsTheLoadedCutsceneData) {
  EXPECT_FALSE(svc::Story().CutsceneGlobalSet());
  CCutsceneMgr::s_dataLoaded = 1;
  EXPECT_TRUE(svc::Story().CutsceneGlobalSet());
  CCutsceneMgr::s_dataLoaded = 0;
  EXPECT_FALSE(svc::Story().CutsceneGlobalSet());
}

// The flag is cleared by every pass, even of a slot that runs nothing.
TEST_F(MissionAnswersTest, APassClearsTheSavedPositionsLastFlag) {
  for (const bool running : {true, false}) {
    SetSavedPositionFlag(true);
    if (running) RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 1);
    CMissionMgr::GetPrimarySlot()->Succeed(false, false);
    EXPECT_EQ(GetSavedPositionInfo().savedFlag, 0) << running;
  }
  // Without a pass the flag stays at 1, which shows that the zeros above came from Succeed and not
  // from reading the flag.
  SetSavedPositionFlag(true);
  EXPECT_EQ(GetSavedPositionInfo().savedFlag, 1);
}

}  // namespace
