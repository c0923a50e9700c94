// The statistics: their numbers and display kinds, the computed values, the
// snapshot, the mini-objectives counters complete, and their save section
// against bytes written by hand.
#include "gameplay/stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

// CStats keeps its values in static state, so the reset on both sides stops one test's numbers
// from reaching the next.
class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CStats::Initialise();
  }
  void TearDown() override { ResetAllGameState(); }
};

struct KindCase {
  int32_t number;
  StatDisplayKind kind;
  const char* name;
};

// GoogleTest needs a unique name of letters, digits and underscores for each case. The statistic
// number gives that, as in Stat260.
std::string KindCaseName(const ::testing::TestParamInfo<KindCase>& info) {
  return "Stat" + std::to_string(info.param.number);
}

// There is no set-up here, so names and kinds have to be available without CStats::Initialise.
class StatKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(StatKindTest, NumberHasItsNameAndDisplayKind) {
  const KindCase& c = GetParam();
  EXPECT_EQ(CStats::GetDisplayKind(c.number), c.kind);
  EXPECT_STREQ(CStats::GetStatName(c.number), c.name);
}

// The rows include the edges of the table: 259 is the last stored statistic, 260 the marker behind
// it, 261 the first computed one and 381 the last of all.
const KindCase kKindCases[] = {
    {0, kStatMoney, "MONEY_EARNED"},
    {1, kStatRatio, "ROOM_TROPHIES_UNLOCKED"},
    {2, kStatTime, "TIME_PLAYED"},
    {3, kStatInt, "TIMES_BUSTED"},
    {5, kStatDistance, "DISTANCE_TRAVELLED_ON_FOOT"},
    {11, kStatDistance, "DISTANCE_SWAM"},
    {12, kStatInt, "NUMBER_OF_TIMES_YOU_HAVE_BEEN_TATTLED_ON"},
    {63, kStatMoney, "MONEY_SPENT_ON_TATTOOS"},
    {154, kStatInt, "PUNISHMENT_POINTS_ACCUMULATED"},
    {156, kStatTime, "TIME_OUT_AFTER_CURFEW"},
    {229, kStatMoney, "MONEY_SPENT_ON_FUTURE_STREET_RACER_3D"},
    {253, kStatTime, "TIME_ON_AQUA_BIKE"},
    {259, kStatInt, "REMOVED017"},
    {260, kStatInt, "END_OF_STORED_STATS_MARKER"},
    {261, kStatPct, "TOTAL_PCT_COMPLETED"},
    {262, kStatInt, "MISSIONS_COMPLETED"},
    {269, kStatRatio, "NUMBER_OF_FANTASY_CARDS_OBTAINED"},
    {271, kStatString, "FAVOURITE_BIKE_MODEL"},
    {280, kStatRatio, "NUMBER_OF_FIGHTING_MOVES_UNLOCKED"},
    {299, kStatPct, "FOOD_ITEMS_ACCURACY"},
    {301, kStatString, "HATED_MOST_BY"},
    {305, kStatString, "LEAST_ATTENDED_CLASS"},
    {306, kStatInt, "NUMBER_OF_CLASSES_ATTENDED"},
    {336, kStatPct, "MUSIC_CLASS_SUCCESS_PCT"},
    {377, kStatPct, "SHOOTING_GALLERY_SUCCESS_PCT"},
    {381, kStatPct, "DUNK_TANK_SUCCESS_PCT"},
};
INSTANTIATE_TEST_SUITE_P(Stats, StatKindTest, ::testing::ValuesIn(kKindCases), KindCaseName);

TEST_F(StatsTest, NumbersOutsideTheTableHaveNoNameAndWritesBeyondTheStoredAreRefused) {
  EXPECT_EQ(CStats::GetStatName(-1), nullptr);
  EXPECT_EQ(CStats::GetStatName(382), nullptr);
  // Stored values end at 259. The marker at 260 has a name but no storage, so writing to it must
  // change nothing, just like writing to a number outside the table.
  CStats::SetStatInt(260, 5);
  CStats::SetStatInt(-1, 5);
  CStats::IncrementStat(400, 5);
  CStats::AddStatFloat(1000, 1.0f);
  EXPECT_EQ(CStats::GetStatInt(260), 0);
  EXPECT_EQ(CStats::GetStatInt(-1), 0);
  EXPECT_EQ(CStats::GetStatInt(400), 0);
}

TEST_F(StatsTest, EachComputedNumberHasOneFormulaOfOneType) {
  CStats::SetStatInt(54, 7);
  CStats::SetStatInt(55, 3);
  // Statistic 272 is the difference of two stored counts, 7 - 3 = 4. It is an integer formula, so
  // asking for it as a float gives 0 and not 4.0.
  EXPECT_EQ(CStats::GetStatInt(272), 4);
  EXPECT_EQ(CStats::GetStatFloat(272), 0.0f);
  CStats::SetStatInt(15, 4);
  CStats::SetStatInt(16, 1);
  // 1 of 4 is 25 percent, available as a float only. The integer getter answers 0 for percentages
  // instead of rounding them.
  EXPECT_EQ(CStats::GetStatFloat(263), 25.0f);
  EXPECT_EQ(CStats::GetStatInt(263), 0);
  EXPECT_EQ(CStats::GetStatInt(261), 0);
  EXPECT_EQ(CStats::GetStatFloat(262), 0.0f);
}

TEST_F(StatsTest, PercentagesOfZeroAreZeroAndAboveAHundredShowAHundred) {
  // StatPct takes the part and then the whole. A whole of zero must not be divided by, and results
  // are held between 0 and 100.
  EXPECT_EQ(StatPct(5.0f, 0.0f), 0.0f);
  EXPECT_EQ(StatPct(300.0f, 100.0f), 100.0f);
  EXPECT_EQ(StatPct(-3.0f, 10.0f), 0.0f);
  // More hits than throws.
  CStats::SetStatInt(70, 2);
  // 9 of 2 would be 450 percent, so this goes through the upper limit.
  CStats::SetStatInt(71, 9);
  EXPECT_EQ(CStats::GetStatFloat(274), 100.0f);
  // Knocked-out counts are the other half of the rivalry percentages.
  CStats::SetStatInt(90, 3);
  CStats::SetStatInt(91, 1);
  // The whole is the sum of both counts: 3 of 3 + 1 is 75 percent.
  EXPECT_EQ(CStats::GetStatFloat(284), 75.0f);
  CStats::SetStatInt(159, 1);
  CStats::SetStatInt(165, 2);
  // Statistic 302 adds up counts, here 1 + 2.
  EXPECT_EQ(CStats::GetStatInt(302), 3);
}

TEST_F(StatsTest, NameStatisticsNeedASingleWinner) {
  // With every count at zero there is no winner, so the answer is the word NONE and not the first
  // name in the list.
  EXPECT_STREQ(CStats::GetStatString(300), "NONE");
  CStats::SetStatInt(143, 4);  // jocks
  EXPECT_STREQ(CStats::GetStatString(300), "FAC_JOCKS");
  CStats::SetStatInt(137, 4);  // zelkos, equally often
  EXPECT_STREQ(CStats::GetStatString(300), "NONE");
  CStats::SetStatInt(137, 5);
  EXPECT_STREQ(CStats::GetStatString(300), "FAC_ZELKOS");

  EXPECT_STREQ(CStats::GetStatString(271), "NONE");
  // The favourite bike settles ties differently from the faction names: 245 and 250 both hold 9,
  // and the lower number wins.
  CStats::SetStatInt(245, 9);
  CStats::SetStatInt(250, 9);
  EXPECT_STREQ(CStats::GetStatString(271), "BC_COP_BIKE");  // the first maximum

  // A statistic that is not of the string kind gives a null pointer, which callers must tell apart
  // from "NONE".
  EXPECT_EQ(CStats::GetStatString(3), nullptr);
}

TEST_F(StatsTest, IncrementingTheStoredValueWraps) {
  // This is the largest int32_t, and adding 1 must give the smallest. Signed overflow is undefined
  // in C++, so the sum cannot be made as a plain int32_t addition.
  CStats::SetStatInt(3, 0x7FFFFFFF);
  CStats::IncrementStat(3, 1);
  EXPECT_EQ(CStats::GetStatInt(3), INT32_MIN);
  // These values have exact float representations, so the sum can be compared without a tolerance.
  CStats::SetStatFloat(5, 1.5f);
  CStats::AddStatFloat(5, 2.25f);
  EXPECT_EQ(CStats::GetStatFloat(5), 3.75f);
}

TEST_F(StatsTest, TimePlayedGrowsOnlyWhileTracking) {
  CFrameTimer::m_gameTimeMs = 1000;
  CStats::Initialise();
  CFrameTimer::m_gameTimeMs = 1500;
  // An update while tracking is off adds nothing but still moves the starting point to 1500. The
  // next one therefore counts 1800 - 1500 = 300, not 800.
  CStats::UpdateTimers();
  EXPECT_EQ(CStats::GetStatInt(2), 0);
  CStats::SetTracking(true);
  CFrameTimer::m_gameTimeMs = 1800;
  CStats::UpdateTimers();
  EXPECT_EQ(CStats::GetStatInt(2), 300);
}

struct MiniObjectivePeds : PedService {
  bool done[24] = {};
  // Counts the calls, because the flags alone would not show a second completion of the same
  // objective.
  int completions = 0;
  bool IsMiniObjectiveComplete(int32_t objective) override { return done[objective]; }
  void CompleteMiniObjective(int32_t objective) override {
    done[objective] = true;
    ++completions;
  }
};

TEST_F(StatsTest, ACounterPassingItsThresholdCompletesItsMiniObjectiveOnce) {
  MiniObjectivePeds peds;
  ScopedService<PedService> guard(&peds);
  // The threshold is 500 and reaching it is enough: 499 completes nothing and 500 completes
  // objective 2. At 501 and 506 the objective is already done, while the counter itself keeps
  // growing.
  CStats::SetStatInt(40, 498);
  CStats::IncrementStat(40, 1);
  EXPECT_EQ(peds.completions, 0);
  CStats::IncrementStat(40, 1);
  EXPECT_TRUE(peds.done[2]);
  CStats::IncrementStat(40, 1);
  CStats::IncrementStat(40, 5);
  EXPECT_EQ(peds.completions, 1);
  EXPECT_EQ(CStats::GetStatInt(40), 506);
  // Other counters complete nothing.
  CStats::IncrementStat(41, 5000);
  EXPECT_EQ(peds.completions, 1);
}

TEST_F(StatsTest, ThePrincipalDiffIsTheChangeSinceTheSnapshot) {
  CStats::SetStatInt(46, 10);
  CStats::SetStatInt(0, 100);
  // The snapshot is taken here, and later changes are measured against it. Row 0 follows statistic
  // 46, so it gives 13 - 10 = 3.
  CStats::UpdatePrincipalStats();
  CStats::IncrementStat(46, 3);
  CStats::IncrementStat(0, 50);
  EXPECT_EQ(CStats::GetPrincipalDiff(0), 3);
  // Rows naming statistic 0 give the change in money earned.
  for (int32_t row : {12, 13, 16, 28, 34, 35}) EXPECT_EQ(CStats::GetPrincipalDiff(row), 50) << row;
  // This gives the number of the statistic a row follows, not its value.
  EXPECT_EQ(CStats::GetSnapshotStat(36), 302);
  // There are 38 rows, 0 to 37, and a row outside them reports no change.
  EXPECT_EQ(CStats::GetPrincipalDiff(38), 0);
  EXPECT_EQ(CStats::GetPrincipalDiff(-1), 0);
}

TEST_F(StatsTest, TheSectionMatchesBytesWrittenByHand) {
  // Four different bytes make the byte order visible: the section is little-endian, so 04 comes
  // first.
  CStats::SetStatInt(0, 0x01020304);
  CStats::SetStatFloat(5, 1.0f);
  CStats::SetStatInt(259, -2);
  CStats::UpdatePrincipalStats();  // row 0 (statistic 46) is 0
  // Changed after the snapshot on purpose: the stored value must be written as 7 while row 0 of
  // the snapshot stays 0.
  CStats::SetStatInt(46, 7);
  // The section is 16 bytes of header, 260 values of four bytes up to 1056, 38 snapshot rows up to
  // 1208, and then zeros to the end.
  std::vector<uint8_t> expected(1468, 0);
  // version 1, size 1468 (0x5BC), 260 values (0x104), 38 rows.
  const uint8_t header[16] = {1, 0, 0, 0, 0xBC, 0x05, 0, 0, 0x04, 0x01, 0, 0, 38, 0, 0, 0};
  std::memcpy(expected.data(), header, sizeof header);
  const uint8_t money[4] = {0x04, 0x03, 0x02, 0x01};
  std::memcpy(expected.data() + 16, money, 4);
  // 1.0f is 0x3F800000, stored lowest byte first.
  const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
  std::memcpy(expected.data() + 16 + 5 * 4, one, 4);
  expected[16 + 46 * 4] = 7;
  const uint8_t minusTwo[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  std::memcpy(expected.data() + 16 + 259 * 4, minusTwo, 4);
  // Snapshot rows 12, 13, 16, 28, 34, 35 hold money earned.
  for (int row : {12, 13, 16, 28, 34, 35}) std::memcpy(expected.data() + 1056 + 4 * row, money, 4);

  // The buffer starts out filled with 0xAA so that a byte the writer leaves untouched, reserved
  // ones included, fails the comparison.
  std::vector<uint8_t> section(1468, 0xAA);
  CStats::WriteSaveData(section.data());
  EXPECT_EQ(section, expected);
}

TEST_F(StatsTest, ASoundSectionRestoresValuesAndSnapshot) {
  CStats::SetStatInt(154, 12);
  CStats::UpdatePrincipalStats();
  CStats::SetStatInt(154, 20);
  CStats::SetStatFloat(7, 2.5f);
  std::vector<uint8_t> section(1468);
  CStats::WriteSaveData(section.data());
  // Wipes values and snapshot, so what is checked below can only come from the section.
  CStats::Initialise();
  ASSERT_TRUE(CStats::ReadSaveData(section.data()));
  EXPECT_EQ(CStats::GetStatInt(154), 20);
  // Row 18 follows statistic 154. The difference 20 - 12 = 8 comes out right only if both the
  // value and its snapshot were restored.
  EXPECT_EQ(CStats::GetPrincipalDiff(18), 8);
  EXPECT_EQ(CStats::GetStatFloat(7), 2.5f);
}

struct Damage {
  const char* name;
  // Byte offset into the section at which one bit is flipped.
  size_t at;
};

class StatsDamageTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CStats::Initialise();
  }
  void TearDown() override { ResetAllGameState(); }
};

TEST_P(StatsDamageTest, RestoresNothing) {
  CStats::SetStatInt(3, 9);
  std::vector<uint8_t> section(1468);
  CStats::WriteSaveData(section.data());
  // Flipping the lowest bit changes the byte whatever it held: the version goes from 1 to 0, a
  // reserved zero becomes 1.
  section[GetParam().at] ^= 1;
  // The live value now differs from the saved 9, so a refused section that had still been partly
  // applied would show here.
  CStats::SetStatInt(3, 4);
  EXPECT_FALSE(CStats::ReadSaveData(section.data()));
  EXPECT_EQ(CStats::GetStatInt(3), 4);
}

// The first four offsets are the header fields. 1208 is the first byte after the snapshot rows and
// 1464 starts the last four bytes, so the reserved part must be zero right to its end.
const Damage kDamages[] = {{"Version", 0},          {"Size", 4},
                           {"StoredCount", 8},      {"Rows", 12},
                           {"FirstReserved", 1208}, {"LastReserved", 1464}};
INSTANTIATE_TEST_SUITE_P(Sections, StatsDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return i.param.name; });

}  // namespace
