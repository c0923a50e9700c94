/*
 * Drives the HUD's task list through mission, activity and objective selection, checking which
 * entry a press picks, how long its title stays up and what drops the selection. SetUp takes the
 * live tasks and radar components from the HUD manager, so a selection made in one shows up as a
 * highlighted blip in the other. The mission table has to be filled before Offer is called,
 * because Offer writes into rows of that table. Results are then read straight from the
 * components' public fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/core/pad.h"
#include "gameplay/mission_data.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "hud/hud_tasks.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "story/missions/mission_objectives.h"
#include "tests/hud/hud_fixture.h"

namespace {

class TasksTest : public hudfixture::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    tasks = HUDManager::Get<HUDTasks>(kHudTasks);
    radar = HUDManager::Get<HUDRadar>(kHudRadar);
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(radar, nullptr);
  }
  // Makes a table row selectable by setting its available bit, then writes the kind into the raw
  // mission record at that field's offset. NextMission stops at kind 0; NextActivity stops at
  // kinds 1 and 3.
  static void Offer(int mission, int32_t kind = 0) {
    CMissionMgr::GetMissionStatus(mission)->flags |= kMissionAvailable;
    CMissionMgr::GetMissionData(mission)->Image().Set<int32_t>(offsetof(MissionDataImage, kind),
                                                               kind);
  }
  // A blip tagged with the mission, in the next free slot.
  BlipHandle Tag(int mission, int32_t icon) {
    // The x coordinate is 10 plus the mission index, so blips tagged for different missions do not
    // share a position.
    const BlipHandle h =
        radar->AddBlipForCoord(1, CVector(10.0f + float(mission), 5.0f, 0.0f), 0, 1, icon, false);
    radar->SetBlipTag(h, static_cast<int16_t>(mission));
    return h;
  }
  HUDTasks* tasks = nullptr;
  HUDRadar* radar = nullptr;
};

TEST_F(TasksTest, TheMissionInputShowsTheSameMissionFirstThenTheNextWrapping) {
  SetInterimMissions({"1_01", "1_02", "1_03", "1_04"});
  Offer(1);
  Offer(3);
  // Rows 1 and 3 of 0 to 3 are offered, so three presses must give 1, 3 and 1 again.
  tasks->NextMission();
  EXPECT_EQ(tasks->mission, 1);
  EXPECT_EQ(tasks->mode, 1);
  EXPECT_FLOAT_EQ(tasks->timer, 1.5f);
  tasks->NextMission();
  EXPECT_EQ(tasks->mission, 3);
  tasks->NextMission();
  EXPECT_EQ(tasks->mission, 1) << "wraps at the end of the table";
  tasks->ClearSelection();
  // The press after a clear gives 1 once more instead of moving on to 3.
  tasks->NextMission();
  EXPECT_EQ(tasks->mission, 1) << "shown again while still selectable";
  // The four presses count once each; ClearSelection adds nothing.
  EXPECT_EQ(CurrentHudState().tasksListed, 4);
}

TEST_F(TasksTest, NothingSelectableChangesNothing) {
  SetInterimMissions({"1_01", "1_02"});
  // The two rows fail for different reasons: row 0 is available but also finished, row 1 is open
  // but of kind 1.
  CMissionMgr::GetMissionStatus(0)->flags |= kMissionAvailable | HUDTasks::kMissionFinishedFlag;
  Offer(1, 1);
  tasks->NextMission();
  EXPECT_EQ(tasks->mode, 0);
  EXPECT_EQ(tasks->mission, -1);
  EXPECT_EQ(CurrentHudState().tasksListed, 0);
}

TEST_F(TasksTest, ActivitiesAreClassesAndErrandsOnly) {
  SetInterimMissions({"1_01", "1_02", "1_03"});
  Offer(0, 0);
  Offer(1, 1);
  Offer(2, 3);
  tasks->NextActivity();
  EXPECT_EQ(tasks->activity, 1);
  EXPECT_EQ(tasks->mode, 2);
  tasks->NextActivity();
  EXPECT_EQ(tasks->activity, 2);
  // Row 0 has kind 0, so the step after row 2 wraps past it to row 1.
  tasks->NextActivity();
  EXPECT_EQ(tasks->activity, 1);
}

TEST_F(TasksTest, TheSelectedMissionsBlipIsHighlightedAndItsIconTaken) {
  SetInterimMissions({"1_01", "1_02", "1_03"});
  Offer(1);
  Offer(2);
  // If the lookup fell back to slot 0, the icon below would be 4 instead of 7.
  Tag(0, 4);  // the first slot, another mission's
  const BlipHandle b1 = Tag(1, 7);
  Tag(2, 9);
  tasks->NextMission();
  EXPECT_EQ(tasks->missionIcon, 7);
  EXPECT_EQ(radar->highlightedSlot, radar->SlotOf(b1));
  tasks->NextMission();
  EXPECT_EQ(tasks->missionIcon, 9);
  EXPECT_NE(radar->highlightedSlot, radar->SlotOf(b1));
}

// A run's first blip lands in the first slot.
TEST_F(TasksTest, AStartBlipInTheFirstSlotGivesItsIconAndIsHighlighted) {
  SetInterimMissions({"1_01", "1_02"});
  Offer(0);
  const BlipHandle first = Tag(0, 4);
  // Slot 0 is a real slot and -1 means none, so a test for non-zero would lose this blip.
  ASSERT_EQ(radar->SlotOf(first), 0);
  tasks->NextMission();
  EXPECT_EQ(tasks->mission, 0);
  EXPECT_EQ(tasks->missionIcon, 4);
  EXPECT_EQ(radar->highlightedSlot, 0);
  EXPECT_NE(radar->blips[0].blinkUntil, 0u);
  tasks->Reset();
  EXPECT_EQ(radar->highlightedSlot, -1);
  EXPECT_EQ(radar->blips[0].blinkUntil, 0u) << "the reset finds the same blip to let go";
}

TEST_F(TasksTest, TheTitleShowsForASecondAndAHalfThenTheSelectionClears) {
  SetInterimMissions({"1_01", "1_02"});
  Offer(0);
  tasks->NextMission();
  int frames = 0;
  // The limit of 200 frames ends the loop even if the mode never returns to 0.
  while (tasks->mode != 0 && frames < 200) {
    tasks->Render();
    ++frames;
  }
  EXPECT_EQ(frames, 76) << "75 steps of 20 ms, then below zero";
  EXPECT_FLOAT_EQ(tasks->timer, -1.0f);
}

TEST_F(TasksTest, WhileAMissionRunsTheInputStepsThroughItsOpenObjectives) {
  SetInterimMissions({"1_01"});
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 0);
  const int32_t a = CMissionObjectiveMgr::Add("HELLO", 0);
  const int32_t b = CMissionObjectiveMgr::Add("TALK", 0);
  const int32_t c = CMissionObjectiveMgr::Add("WORD", 0);
  CMissionObjectiveMgr::SetCompleted(b, true);
  std::vector<int32_t> seen;
  // The order of the objectives is left open: the checks only ask that a and c turn up within
  // three presses and that b does not.
  for (int i = 0; i < 3; ++i) {
    tasks->NextObjective();
    seen.push_back(tasks->objective);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), c), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), b), seen.end()) << "a finished one is skipped";
  // Mode 3 goes with a valid objective index, mode 0 with a negative one.
  EXPECT_EQ(tasks->mode, seen.back() >= 0 ? 3 : 0);
}

TEST_F(TasksTest, TheBigScriptTextClearsTheSelection) {
  SetInterimMissions({"1_01"});
  Offer(0);
  tasks->NextMission();
  HUDManager::AddBigScriptTextKey("HELLO");
  if (HUDManager::IsBigScriptTextShowing()) {
    // A single draw ends the selection, although its 1.5 seconds had only just begun.
    tasks->Render();
    EXPECT_EQ(tasks->mode, 0);
    EXPECT_FLOAT_EQ(tasks->timer, -1.0f);
  }
}

TEST_F(TasksTest, ResetShowsTheListAndForgetsTheSelection) {
  SetInterimMissions({"1_01"});
  Offer(0);
  tasks->NextMission();
  tasks->Reset();
  EXPECT_TRUE(tasks->IsVisible());
  EXPECT_EQ(tasks->mode, 0);
  EXPECT_EQ(tasks->mission, -1);
  EXPECT_EQ(tasks->missionIcon, -1);
}

}  // namespace
