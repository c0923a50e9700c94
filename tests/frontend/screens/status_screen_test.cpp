#include "frontend/screens/status_screen.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/front_end_layout.h"
#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"

namespace {

class StatusScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

TEST(StatusRespectTest, ColourBandsMeetAtFiftyAndSeventyFive) {
  const std::pair<int32_t, int> cases[] = {{0, kFeRed},   {49, kFeRed},    {50, kFeBlue},
                                           {74, kFeBlue}, {75, kFeGreen},  {100, kFeGreen},
                                           {-5, kFeRed},  {1000, kFeGreen}};
  for (const auto& [respect, colour] : cases) EXPECT_EQ(StatusRespectColour(respect), colour);
}

TEST(StatusClassTest, NamesAndGroupsFollowTheClassIndex) {
  EXPECT_STREQ(GetStatusClassName(0), "CN_ART");
  EXPECT_STREQ(GetStatusClassName(7), "CN_PHOTO");
  EXPECT_STREQ(GetStatusClassGroup(6), "Wrestling_Dummy");
  EXPECT_STREQ(GetStatusClassGroup(9), "Class_Music");
  EXPECT_EQ(GetStatusClassName(10), nullptr);
  EXPECT_EQ(GetStatusClassGroup(-1), nullptr);
}

TEST_F(StatusScreenTest, GradeBoxesShowChecksThenTheFailedMark) {
  CPlayerSlot::SetClassGrade(1, 2);
  CPlayerSlot::SetStatusFlag(1, true);
  EXPECT_EQ(GetGradeBoxMark(1, 0), kGradeCheck);
  EXPECT_EQ(GetGradeBoxMark(1, 1), kGradeCheck);
  EXPECT_EQ(GetGradeBoxMark(1, 2), kGradeCross);
  EXPECT_EQ(GetGradeBoxMark(1, 3), kGradeDash);
  // Without a failed mark and no class on offer the box at the count is a dash.
  CPlayerSlot::SetStatusFlag(1, false);
  EXPECT_EQ(GetGradeBoxMark(1, 2), kGradeDash);
  // Music (9) lies beyond the 8-bit result set: it never shows a cross.
  CPlayerSlot::SetClassGrade(9, 5);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(GetGradeBoxMark(9, k), kGradeCheck);
  EXPECT_EQ(GetGradeBoxMark(8, 0), kGradeDash);
}

TEST_F(StatusScreenTest, NoCompletedTaskListsTheCardAndTheEmptyRow) {
  SetInterimMissions({"1_01", "1_02"});
  FEStatus status;
  status.Open();
  EXPECT_EQ(status.completedCount, 0);
  ASSERT_EQ(status.list.GetCount(), 2);
  EXPECT_EQ(status.list.GetItem(0), &status.card);
  EXPECT_EQ(status.list.GetItem(1), &status.noTasks);
}

TEST_F(StatusScreenTest, CompletedTasksFollowMissionOrder) {
  SetInterimMissions({"1_01", "1_02", "1_03"});
  CMissionMgr::GetMissionStatus(2)->flags |= kMissionMarkedCompleted;
  CMissionMgr::GetMissionStatus(0)->flags |= kMissionMarkedCompleted;
  // Passed but not marked completed does not count.
  CMissionMgr::GetMissionStatus(1)->passes = 1;
  FEStatus status;
  status.Open();
  ASSERT_EQ(status.completedCount, 2);
  EXPECT_EQ(status.completed[0].mission, 0);
  EXPECT_EQ(status.completed[1].mission, 2);
  EXPECT_EQ(status.list.GetCount(), 3);
  EXPECT_FALSE(IsTaskCompleted(1));
  EXPECT_FALSE(IsTaskCompleted(-1));
  EXPECT_FALSE(IsTaskCompleted(99));
}

// Strings the card hands the printer when its top is at t.
uint32_t PrintedAt(FEStatus::CStatusItem& card, float t) {
  CTextFont::ResetForFrame();
  card.Draw(100.0f, t, 440.0f, 284.0f, false);
  return CTextFont::StringsPrintedThisFrame();
}

TEST_F(StatusScreenTest, TheCardDrawsOnlyThePartsInsideTheBand) {
  FEStatus::CStatusItem card;
  // Top at 346: the title band, the two period headings and the first class
  // row, which stands exactly on the band's foot (two names).
  EXPECT_EQ(PrintedAt(card, 346.0f), 5u);
  // One unit lower the class row has left the band.
  EXPECT_EQ(PrintedAt(card, 347.0f), 3u);
  // Scrolled up until only the lower rows are inside: the title is gone.
  EXPECT_LT(PrintedAt(card, -300.0f), PrintedAt(card, 0.0f));
  // Far below the band nothing at all.
  EXPECT_EQ(PrintedAt(card, 395.0f), 0u);
}

}  // namespace
