/*
 * Checks how the statistics screen turns the flat layout table into a category bar and the rows of
 * the selected category. The tests fill the table through CStats, open the screen and compare each
 * row's entry, which is an index into that table counting groups and headings too. Selecting
 * another category or changing the pads takes effect here once BuildRows runs again.
 */
#include "frontend/screens/stats_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/pad.h"
#include "app/game_state.h"
#include "gameplay/stats.h"

namespace {

class StatsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // The layout is cleared alongside the game state, because every test builds its own table from
    // entry 0.
    CStats::ClearLayout();
  }
  void TearDown() override {
    CStats::ClearLayout();
    ResetAllGameState();
  }
};

TEST_F(StatsScreenTest, TheBarHoldsTheCategoriesAndTheRowsTheFirstOnesEntries) {
  CStats::AddLayoutGroup("STATS_GENERAL");
  CStats::AddLayoutHeading("STATS_TIME");
  CStats::AddLayoutStat("STAT_A", 1);
  CStats::AddLayoutStat("STAT_B", 2);
  CStats::AddLayoutGroup("STATS_FIGHTS");
  CStats::AddLayoutStat("STAT_C", 3);
  FEStats stats;
  stats.Open();
  ASSERT_EQ(stats.categories.GetCount(), 2);
  EXPECT_EQ(stats.categoryEntries[0], 0);
  // Entries count from 0: group, heading, STAT_A, STAT_B, then the second group at 4 and STAT_C at
  // 5. The first category therefore owns entries 1 to 3.
  EXPECT_EQ(stats.categoryEntries[1], 4);
  ASSERT_EQ(stats.rowCount, 3);
  EXPECT_EQ(stats.rows[0].entry, 1);
  EXPECT_EQ(stats.rows[0].selectable, 1) << "a sub-heading is selectable";
  EXPECT_EQ(stats.rows[1].entry, 2);
  EXPECT_EQ(stats.rows[1].selectable, 0) << "a value is not";
  EXPECT_EQ(stats.list.GetCount(), 3);
  // The second category: its one value.
  stats.categories.SelectNext();
  stats.BuildRows();
  ASSERT_EQ(stats.rowCount, 1);
  EXPECT_EQ(stats.rows[0].entry, 5);
  stats.Close();
  EXPECT_EQ(stats.rowCount, 0);
  EXPECT_EQ(stats.rows, nullptr) << "the rows go as the screen closes";
}

TEST_F(StatsScreenTest, ThePadOnlyStatisticWaitsForAPad) {
  CStats::AddLayoutGroup("STATS_GENERAL");
  CStats::AddLayoutStat("STAT_A", 1);
  CStats::AddLayoutStat("STAT_PAD", kStatsPadOnlyStat);
  CStats::AddLayoutStat("STAT_B", 2);
  ASSERT_FALSE(StatsShowPadStatistic());
  FEStats stats;
  stats.Open();
  ASSERT_EQ(stats.rowCount, 2);
  EXPECT_EQ(stats.rows[0].entry, 1);
  // The pad-only statistic is entry 2 and is skipped, so the second row jumps to entry 3.
  EXPECT_EQ(stats.rows[1].entry, 3);
  for (CPad& pad : g_pads) pad.isXInput = 1;
  ASSERT_TRUE(StatsShowPadStatistic());
  stats.BuildRows();
  EXPECT_EQ(stats.rowCount, 3);
}

TEST_F(StatsScreenTest, ACategoryOfMoreRowsThanTheListHoldsShowsTheFirstOnes) {
  CStats::AddLayoutGroup("STATS_GENERAL");
  for (int i = 0; i < kStatsRowCapacity + 20; ++i)
    CStats::AddLayoutStat(("STAT_" + std::to_string(i)).c_str(), 1 + i % 40);
  FEStats stats;
  stats.Open();
  EXPECT_EQ(stats.rowCount, kStatsRowCapacity);
  // Entry 0 is the group itself, so row r shows entry r + 1 and the last row that fits shows the
  // entry numbered kStatsRowCapacity.
  EXPECT_EQ(stats.rows[kStatsRowCapacity - 1].entry, kStatsRowCapacity);
}

TEST_F(StatsScreenTest, AnEmptyTableGivesAnEmptyScreen) {
  FEStats stats;
  stats.Open();
  EXPECT_EQ(stats.categories.GetCount(), 0);
  EXPECT_EQ(stats.rowCount, 0);
  stats.Render();  // nothing to draw, nothing to fail
}

}  // namespace
