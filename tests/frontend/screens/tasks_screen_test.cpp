/*
 * Checks which rows the tasks screen lists and what the accept button does to them. With no
 * mission running it lists the offered missions under two titles, and accept toggles the blip of
 * the selected one; with a mission running it lists that mission's objectives instead. Mission
 * state has to be prepared before Open, since the tests read the list straight after it.
 */
#include "frontend/screens/tasks_screen.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/menu_input.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "story/missions/mission_objectives.h"

namespace {

class TasksScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
  // Simulates one full press: the clock moves on 500 ms, the button goes from 0 to 1 for the
  // Update, and it is then released and read once more so the next call counts as a new press.
  void Press(int button) {
    CFrameTimer::m_gameTimeMs += 500;
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    screen.Update();
    g_pads[0].current.actions[button] = 0.0f;
    ReadMenuInput();
  }
  void Offer(int32_t mission) {
    CMissionMgr::GetMissionStatus(mission)->flags |= kMissionAvailable;
  }
  FETasks screen;
};

TEST_F(TasksScreenTest, NothingOnOfferListsBothEmptyRows) {
  SetInterimMissions({"1_01", "1_02"});
  screen.Open();
  ASSERT_EQ(screen.list.GetCount(), 4);
  EXPECT_EQ(screen.list.GetItem(0), &screen.titles[0]);
  EXPECT_EQ(screen.list.GetItem(1), &screen.noItems[0]);
  EXPECT_EQ(screen.list.GetItem(2), &screen.titles[1]);
  EXPECT_EQ(screen.list.GetItem(3), &screen.noItems[1]);
  EXPECT_EQ(screen.taskCount, 0);
  // Titles and empty rows cannot be selected, so a list made only of these has no selection.
  EXPECT_EQ(screen.list.GetSelected(), -1);
}

TEST_F(TasksScreenTest, TasksRunLastToFirstAndAcceptTogglesTheSelectedBlip) {
  SetInterimMissions({"1_01", "1_02", "1_03"});
  Offer(0);
  Offer(2);
  screen.Open();
  ASSERT_EQ(screen.taskCount, 2);
  EXPECT_EQ(screen.tasks[0].mission, 2);
  EXPECT_EQ(screen.tasks[1].mission, 0);
  // Row 0 is a title, so the first selectable row is 1. It holds tasks[0], mission 2, which is why
  // accept changes that mission's flags.
  EXPECT_EQ(screen.list.GetSelected(), 1);
  Press(kPadA);
  EXPECT_TRUE(CMissionMgr::GetMissionStatus(2)->flags & kMissionBlipHidden);
  Press(kPadA);
  EXPECT_FALSE(CMissionMgr::GetMissionStatus(2)->flags & kMissionBlipHidden);
  EXPECT_TRUE(CMissionMgr::GetMissionStatus(2)->flags & kMissionAvailable);
}

TEST_F(TasksScreenTest, ARunningMissionListsItsObjectivesAndAcceptDoesNothing) {
  SetInterimMissions({"1_01", "1_02"});
  Offer(1);
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 0);
  ASSERT_TRUE(CMissionMgr::IsAnyMissionActive());
  // Added first but completed, so it must move behind OBJ_B to index 1.
  const int32_t done = CMissionObjectiveMgr::Add("OBJ_A", 0);
  CMissionObjectiveMgr::Add("OBJ_B", 0);
  CMissionObjectiveMgr::SetCompleted(done, true);
  screen.Open();
  ASSERT_EQ(screen.list.GetCount(), 3);
  EXPECT_EQ(screen.list.GetItem(0), &screen.taskTitle);
  EXPECT_EQ(screen.taskTitle.mission, 0);
  // Open objectives first, then the completed ones.
  EXPECT_EQ(screen.objectives[1].objective, done);
  // Mission 1 is on offer, so its blip could be toggled; comparing the whole flag byte shows that
  // accept leaves it untouched while mission 0 runs.
  const uint8_t before = CMissionMgr::GetMissionStatus(1)->flags;
  Press(kPadA);
  EXPECT_EQ(CMissionMgr::GetMissionStatus(1)->flags, before);
}

TEST_F(TasksScreenTest, ARunningMissionWithoutObjectivesSaysSo) {
  SetInterimMissions({"1_01"});
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 0);
  screen.Open();
  ASSERT_EQ(screen.list.GetCount(), 2);
  // The third empty row belongs to the objectives; the first two serve the lists of offered
  // missions.
  EXPECT_EQ(screen.list.GetItem(1), &screen.noItems[2]);
}

}  // namespace
