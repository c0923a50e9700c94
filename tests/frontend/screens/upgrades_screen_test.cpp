/*
 * Covers the upgrades screen from its name table to its pad handling. Passed missions and class
 * grades are turned into unlock flags by ComputeUpgradeFlags, and BuildUpgradeRows then walks one
 * category, placing headings and showing a locked text for entries without a flag. The order
 * matters: the flags must be computed before the rows are built, or the rows show old unlocks. The
 * last test runs the same path through the screen itself, with headings read from a text archive.
 */
#include "frontend/screens/upgrades_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"
#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "story/save/upgrades_save.h"
#include "tools/lib/text_archive_writer.h"

namespace {

// Each heading stands before the first upgrade of its run, as the layout puts it.
constexpr int32_t kLayoutHeadings[kUpgradeHeadingCount] = {0,  6,  22, 27, 32, 37,
                                                           42, 47, 52, 57, 62};

class UpgradesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // Only these six missions exist in the fixture, so Pass must be given one of them: it writes
    // through the looked-up status without checking it.
    SetInterimMissions({"1_06_01", "1_06_02", "1_06_03", "1_06_04", "1_06_07", "1_06_08"});
  }
  void TearDown() override { ResetAllGameState(); }
  void Pass(const char* mission) {
    CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(ComputeNameHash(mission)))->passes = 1;
  }
  // Builds into the fixture's own rows and selection with the layout's heading positions; the
  // return value is the number of rows used.
  int32_t Build(int32_t category) {
    return BuildUpgradeRows(category, kLayoutHeadings, rows, kUpgradeRowCapacity, &selection);
  }
  CUpgradeItem rows[kUpgradeRowCapacity];
  // Starts at a value no test expects, so a build that failed to write the selection would be
  // noticed.
  int32_t selection = -2;
};

TEST(UpgradeNamesTest, KeysFollowTheTableAndLookUpBothWays) {
  // The keys are spelled UP_REMOVED at 11 and 21 but UP_REMVOED at 67 and 71. Lookup goes by this
  // text, so each spelling has to stay as it is. Indexes just outside the table, -1 and 72, give
  // INVALID.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "UP_HOBO1"},       {5, "UP_HOBO6"},       {6, "UP_GYM1"},          {11, "UP_REMOVED001"},
      {21, "UP_REMOVED011"}, {22, "UP_CHEM1"},      {36, "UP_PHOTOGRAPHY5"}, {56, "UP_MATH5"},
      {66, "UP_ENGLISH5"},   {67, "UP_REMVOED012"}, {71, "UP_REMVOED016"},   {-1, "INVALID"},
      {72, "INVALID"},
  };
  for (const auto& [index, name] : cases) EXPECT_STREQ(GetUpgradeName(index), name) << index;
  // Collecting the names proves that all 72 differ; a duplicate would also break the way back from
  // name to index.
  std::set<std::string> seen;
  for (int32_t i = 0; i < kUpgradeCount; ++i) {
    EXPECT_EQ(FindUpgrade(GetUpgradeName(i)), i);
    seen.insert(GetUpgradeName(i));
  }
  EXPECT_EQ(seen.size(), 72u);
  EXPECT_EQ(FindUpgrade("UP_HOBO7"), -1);
  EXPECT_EQ(FindUpgrade(nullptr), -1);
  EXPECT_STREQ(GetUpgradeHeadingName(10), "UH_ENGLISH");
  EXPECT_EQ(GetUpgradeHeadingName(11), nullptr);
}

TEST_F(UpgradesTest, FreshGameShowsEveryFightingEntryLockedUnderItsHeadings) {
  ComputeUpgradeFlags();
  // Eleven upgrades, 0 to 10, plus two headings make 13 rows. The first heading takes row 0,
  // upgrades 0 to 5 take rows 1 to 6, and the second heading lands on row 7.
  ASSERT_EQ(Build(kUpgradeFighting), 13);
  EXPECT_EQ(selection, 1);
  for (int32_t r = 0; r < 13; ++r) {
    SCOPED_TRACE(r);
    if (r == 0 || r == 7) {
      EXPECT_FALSE(rows[r].selectable);
      EXPECT_EQ(rows[r].kind, 0);
      EXPECT_EQ(rows[r].text, ComputeNameHash(r == 0 ? "UH_HOBO" : "UH_GYM"));
    } else {
      EXPECT_TRUE(rows[r].selectable);
      EXPECT_EQ(rows[r].kind, 1);
      EXPECT_EQ(rows[r].text, ComputeNameHash("LOCKED"));
    }
  }
  EXPECT_EQ(CountFightingUpgrades(), 0);
}

TEST_F(UpgradesTest, MissionsAndGradesUnlockTheirEntriesWhenTheScreenOpens) {
  Pass("1_06_03");
  CPlayerSlot::SetClassGrade(0, 3);  // gym
  CPlayerSlot::SetClassGrade(9, 5);  // English
  CUpgradeFlags::Set(15, true);      // a removed entry keeps its loaded value
  CUpgradeFlags::Set(0, true);       // a fighting mission not complete clears it
  // The count comes from the sources and not from the flags: one passed mission plus gym grade 3
  // gives 4, although flag 0 is set and the flags have not been computed yet.
  EXPECT_EQ(CountFightingUpgrades(), 4);
  ComputeUpgradeFlags();
  // Mission 1_06_03 gives index 2, gym grade 3 gives 6 to 8, and English grade 5 gives 62 to 66.
  // Index 15 survives from before, while index 0 is cleared.
  for (int32_t i = 0; i < kUpgradeCount; ++i)
    EXPECT_EQ(CUpgradeFlags::Get(i),
              i == 2 || (i >= 6 && i <= 8) || i == 15 || (i >= 62 && i <= 66))
        << i;
  ASSERT_EQ(Build(kUpgradeFighting), 13);
  // Row 0 is a heading, so row 3 is upgrade 2. The second heading at row 7 shifts the gym entries
  // by two, so row 10 is upgrade 8, the last one that grade 3 unlocks.
  EXPECT_EQ(rows[3].text, ComputeNameHash("UP_HOBO3"));
  EXPECT_EQ(rows[10].text, ComputeNameHash("UP_GYM3"));
  EXPECT_EQ(rows[11].text, ComputeNameHash("LOCKED"));
  Pass("1_06_08");
  EXPECT_EQ(CountFightingUpgrades(), 5);
}

TEST_F(UpgradesTest, ClassRowsRunFromChemistryToEnglish) {
  CPlayerSlot::SetClassGrade(9, 1);
  ComputeUpgradeFlags();
  // Upgrades 22 to 66 are 45 entries, and nine headings bring them to 54 rows. Each class takes
  // one heading and five upgrades, so the headings stand six rows apart and the ninth is at row
  // 48.
  ASSERT_EQ(Build(kUpgradeClasses), 54);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(rows[0].text, ComputeNameHash("UH_CHEM"));
  EXPECT_EQ(rows[6].text, ComputeNameHash("UH_ART"));
  EXPECT_EQ(rows[48].text, ComputeNameHash("UH_ENGLISH"));
  EXPECT_EQ(rows[49].text, ComputeNameHash("UP_ENGLISH1"));
  EXPECT_EQ(rows[53].text, ComputeNameHash("LOCKED"));
}

TEST_F(UpgradesTest, HeadingsTheWalkNeverMeetsStillGiveBoundedRows) {
  // Neither -1 nor 500 equals an index the walk reaches, so no heading is ever placed and upgrades
  // fill the rows instead. That is why the selection is 0 here and not 1.
  const int32_t nowhere[kUpgradeHeadingCount] = {-1, 500, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  CUpgradeItem small[4];
  EXPECT_EQ(BuildUpgradeRows(kUpgradeFighting, nowhere, rows, kUpgradeRowCapacity, &selection), 13);
  EXPECT_EQ(selection, 0);
  // The capacity wins over the category's row count: the walk stops at 4 rows and does not write
  // past the small array.
  EXPECT_EQ(BuildUpgradeRows(kUpgradeClasses, nowhere, small, 4, &selection), 4);
  // Classes walk from 22: 50 upgrades are left, fewer than the 54 rows.
  EXPECT_EQ(BuildUpgradeRows(kUpgradeClasses, nowhere, rows, kUpgradeRowCapacity, &selection), 50);
}

// One frame with a pad button going down (or a direction newly held).
void Press(FEUpgrades& screen, int button) {
  CFrameTimer::m_gameTimeMs += 500;
  g_pads[0].previous.actions[button] = 0.0f;
  g_pads[0].current.actions[button] = 1.0f;
  ReadMenuInput();
  screen.Update();
  // The button goes up and the input is read again, so the next call starts from a released
  // button.
  g_pads[0].current.actions[button] = 0.0f;
  ReadMenuInput();
}

TEST_F(UpgradesTest, TheScreenReadsItsHeadingsAndSwitchesCategoriesWithItsRows) {
  TextArchiveWriter w;
  w.String("HeadingStyle", "Left Small 0 0 0 Yellow")
      .String("UH_GYM", "UP_GYM2")
      .String("UH_HOBO", "UP_NOSUCH");
  TextFileArchive archive(w.Text().data(), uint32_t(w.Text().size()));
  FEUpgrades screen;
  screen.Load(archive);
  EXPECT_EQ(screen.headingAt[0], 0);  // a name outside the table keeps the default
  // UP_GYM2 is upgrade 7, one later than the default 6, so the heading now follows UP_GYM1.
  EXPECT_EQ(screen.headingAt[1], 7);
  EXPECT_EQ(screen.headingStyle.colour, kFeYellow);
  CFrameTimer::m_gameTimeMs = 1000;
  screen.Open();
  ASSERT_NE(screen.rows, nullptr);
  EXPECT_EQ(screen.categories.GetCount(), 2);
  EXPECT_EQ(screen.rowCount, 13);
  EXPECT_EQ(screen.list.GetCount(), 13);
  EXPECT_EQ(screen.rows[8].kind, 0);  // the gym heading moved down one
  EXPECT_EQ(screen.list.GetSelected(), 1);
  Press(screen, kPadDpadRight);
  EXPECT_EQ(screen.categories.GetSelected(), 1);
  // Changing the category rebuilds the rows and the list together; a list left at 13 would no
  // longer match them.
  EXPECT_EQ(screen.rowCount, 54);
  EXPECT_EQ(screen.list.GetCount(), 54);
  Press(screen, kPadDpadLeft);
  EXPECT_EQ(screen.rowCount, 13);
  CurrentFrontEnd().screenOpen = 1;
  Press(screen, kPadB);
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 0);
  screen.Close();
  EXPECT_EQ(screen.rows, nullptr);
  EXPECT_EQ(screen.list.GetCount(), 0);
}

}  // namespace
