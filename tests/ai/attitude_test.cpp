/*
 * Checks attitudes from the single set up to the manager that holds the defaults and overrides by
 * from-type. Levels run from 0 (Abhor) to 4 (Adore), and 5 marks an entry that is not set. A
 * lookup falls through layers: a ped's own set or an override answers first, and a 5 there passes
 * the question on to the defaults. Deterioration works on a delta beside the default level, which
 * Update wears off with the game clock. The manager and the clock are shared state, so the fixture
 * resets both around each of its tests.
 */
#include "ai/paths/attitude_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/ai_tables_writer.h"
#include "world/entities/pools.h"

namespace {

struct VariableCase {
  const char* name;
  int32_t base;
  int32_t delta;
  int32_t want;
};

class VariableAttitudeTest : public ::testing::TestWithParam<VariableCase> {};

TEST_P(VariableAttitudeTest, BaseMovesByAThirdOfTheDelta) {
  const VariableCase& c = GetParam();
  CVariableAttitudeSet set;
  set.SetAttitude(3, c.base);
  set.deltas[3] = c.delta;
  EXPECT_EQ(set.GetAttitude(3), c.want);
}

// The delta is divided by 3 towards zero and the sum is held to 0..4. So 3 with -3 gives 2, 3 with
// -2 stays 3 because -2 / 3 is 0, 3 with -20 gives -3 and is raised to 0, and 4 with 6 gives 6 and
// is lowered to 4. A base of 5 ends at 4 as well.
INSTANTIATE_TEST_SUITE_P(Table, VariableAttitudeTest,
                         ::testing::Values(VariableCase{"DigMinusThree", 3, -3, 2},
                                           VariableCase{"DigMinusTwo", 3, -2, 3},
                                           VariableCase{"DigMinusTwenty", 3, -20, 0},
                                           VariableCase{"AdorePlusSix", 4, 6, 4},
                                           VariableCase{"NoEntryReadsAdore", 5, 0, 4}),
                         CaseName());

// PLAYER1 is kept in slot 12, right after the twelve factions, so slot and type number differ
// there. Type 12 itself has no slot and reads 2 even though values[12] holds 0. Type 0 is inside
// the set but was not written, so it shows the bare 5.
TEST(AttitudeSet, TypesOutsideTheSetReadDispassionate) {
  CAttitudeSet set;
  set.SetAttitude(kPedTypePlayer1, 0);
  set.SetAttitude(12, 0);
  set.SetAttitude(14, 0);
  EXPECT_EQ(set.values[12], 0);
  EXPECT_EQ(set.GetAttitude(kPedTypePlayer1), 0);
  EXPECT_EQ(set.GetAttitude(12), 2);
  EXPECT_EQ(set.GetAttitude(14), 2);
  EXPECT_EQ(set.GetAttitude(-1), 2);
  EXPECT_EQ(set.GetAttitude(0), 5);
}

class AttitudeManagerTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    // Releases whatever an earlier test left, so Initialise starts afresh; the clock goes to 0
    // because the deterioration test counts its minute from there.
    ReleaseAttitudes();
    savedTime = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 0;
  }
  void TearDown() override {
    ReleaseAttitudes();
    CFrameTimer::m_gameTimeMs = savedTime;
    TempDataRootTest::TearDown();
  }
  uint32_t savedTime = 0;
};

// Twelve lines in the file's form: words two characters apart.
std::string TwelveLines(const char* first) {
  // Builds one caller-chosen row for from-type 0, eleven equal rows for 1 to 11, and a thirteenth
  // all of Abhor that should have no effect. The comment and the blank line must not count as
  // rows.
  std::string text = "# from-type rows\n\n";
  text += std::string(first) + "\n";
  for (int i = 1; i < 12; ++i)
    text += "Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Averse\n";
  text +=
      "Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor, Abhor\n";
  return text;
}

TEST_F(AttitudeManagerTest, ReadsTheFileRowsInOrder) {
  // The file has to be in place before Initialise, which reads it. The thirteenth word of a row is
  // the attitude to PLAYER1, so Averse gives 1.
  Put("Config/Dat/Attitude.dat",
      TwelveLines("Abhor, Averse, Dispassionate, Dig, Adore, Adore, Adore, Adore, Adore, "
                  "Adore, Adore, Adore, Averse"));
  CAttitudeManager::Initialise();
  ASSERT_TRUE(CAttitudeManager::Exists());
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 0), 0);
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 2), 2);
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 3), 3);
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, kPedTypePlayer1), 1);
  EXPECT_EQ(CAttitudeManager::GetAttitude(11, 5), 3);
  // The thirteenth row is beyond the table; DEFAULT and PLAYER1 have no row.
  EXPECT_EQ(CAttitudeManager::GetAttitude(12, 0), 2);
  EXPECT_EQ(CAttitudeManager::GetAttitude(kPedTypePlayer1, 0), 2);
}

TEST_F(AttitudeManagerTest, OneBlankBetweenWordsAndUnknownNames) {
  // The reader steps two characters past each word: one blank loses the
  // next word's first letter.
  CAttitudeManager::Initialise();
  // After "Abhor" the two-character step passes the blank and the "A", leaving "verse". The comma
  // and blank after that word are two characters, so "Bogus" is read whole.
  const std::string text = "Abhor Averse, Bogus, Dig\n";
  CAttitudeManager::ReadDefaults(text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 0), 0);
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 1), 0);  // "verse": -1, clamped
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 2), 0);  // "Bogus": -1
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 3), 3);
  EXPECT_EQ(CAttitudeManager::GetAttitude(0, 4), 4);  // no word: 5 reads Adore
}

TEST_F(AttitudeManagerTest, MissingFileReadsAdoreAndOverridesShowThrough) {
  CAttitudeManager::Initialise();
  // No file was written, so the entry is still 5, which is read as 4.
  EXPECT_EQ(CAttitudeManager::GetAttitude(3, 4), 4);
  CAttitudeManager::SetOverride(3, 4, 0);
  EXPECT_EQ(CAttitudeManager::GetAttitude(3, 4), 0);
  // An override of 5 means none, so the default shows again; that is why the new default of 1 is
  // seen straight after.
  CAttitudeManager::SetOverride(3, 4, 5);
  EXPECT_EQ(CAttitudeManager::GetAttitude(3, 4), 4);
  CAttitudeManager::SetDefault(3, 4, 1);
  EXPECT_EQ(CAttitudeManager::GetAttitude(3, 4), 1);
  // From-types without sets change nothing.
  CAttitudeManager::SetOverride(13, 4, 0);
  CAttitudeManager::SetDefault(-1, 4, 0);
  CAttitudeManager::Deteriorate(12, 4);
  EXPECT_EQ(CAttitudeManager::GetAttitude(13, 4), 2);
  // Sets up both things that ResetToDefaults must undo: the override and the ambient rumble flag.
  CAttitudeManager::SetOverride(2, 4, 0);
  g_rumbleModeAmbient = 1;
  CAttitudeManager::ResetToDefaults();
  EXPECT_EQ(CAttitudeManager::GetAttitude(2, 4), 4);
  EXPECT_EQ(g_rumbleModeAmbient, 0);
}

TEST_F(AttitudeManagerTest, ThreeDeteriorationsDropALevelAndAMinuteBringsItBack) {
  CAttitudeManager::Initialise();
  CAttitudeManager::SetDefault(6, kPedTypePlayer1, 3);
  // Three calls bring the delta to -3, a full third step, so level 3 reads 2.
  for (int i = 0; i < 3; ++i) CAttitudeManager::Deteriorate(6, kPedTypePlayer1);
  EXPECT_EQ(CAttitudeManager::GetAttitude(6, kPedTypePlayer1), 2);
  CFrameTimer::m_gameTimeMs = 59999;
  CAttitudeManager::Update();
  EXPECT_EQ(CAttitudeManager::GetAttitude(6, kPedTypePlayer1), 2);
  // Only one point comes back after the minute, taking the delta from -3 to -2. That is enough for
  // the whole level, as -2 / 3 is 0.
  CFrameTimer::m_gameTimeMs = 60000;
  CAttitudeManager::Update();
  EXPECT_EQ(CAttitudeManager::GetAttitude(6, kPedTypePlayer1), 3);
  CFrameTimer::m_gameTimeMs = 61000;
  CAttitudeManager::Update();
  // One second later no further point has come back. Index 12 is PLAYER1's slot, not its type
  // number.
  EXPECT_EQ(CAttitudeManager::Get()->defaults[6].deltas[12], -2);
}

TEST_F(AttitudeManagerTest, APedsOwnSetDefersWithFive) {
  // The pools must exist before a ped is made, and both peds are deleted before the pools shut
  // down.
  CPools::Initialise();
  CAttitudeManager::Initialise();
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->facts.Faction = 2;
  CAttitudeManager::SetDefault(2, kPedTypePlayer1, 1);
  // The ped's own entry is still 5, so its faction's default answers; once set to 3, its own entry
  // wins.
  EXPECT_EQ(GetPedAttitudeToType(ped, kPedTypePlayer1), 1);
  SetPedAttitudeToType(ped, kPedTypePlayer1, 3);
  EXPECT_EQ(GetPedAttitudeToType(ped, kPedTypePlayer1), 3);
  // ResetAll clears the ped's own entry but leaves the faction default of 1, which shows through
  // again.
  CAttitudeManager::ResetAll();
  EXPECT_EQ(GetPedAttitudeToType(ped, kPedTypePlayer1), 1);
  // A new ped in the same slot starts from 5 again.
  SetPedAttitudeToType(ped, kPedTypePlayer1, 0);
  delete ped;
  CPed* next = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(next, nullptr);
  next->facts.Faction = 2;
  EXPECT_EQ(GetPedAttitudeToType(next, kPedTypePlayer1), 1);
  // Without a ped the answer is the neutral 2.
  EXPECT_EQ(GetPedAttitudeToType(nullptr, 0), 2);
  delete next;
  CPools::ShutDown();
}

}  // namespace

namespace {

// A table of one row gives one line, with no filling up to twelve. The comma and blank between
// words are the two characters the attitude reader steps over, so the written form must keep both.
TEST(AiTableWriters, MatchTheFormWrittenByHand) {
  std::array<std::string, 13> row;
  row.fill("Dig");
  row[0] = "Abhor";
  row[12] = "Adore";
  EXPECT_EQ(WriteAttitudeTable({row}),
            "# attitude towards PREFECT .. ZELKO, then PLAYER1\n"
            "Abhor, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Dig, Adore\n");
  EXPECT_EQ(WriteExcluderTable({{"MaleOnly", "boysdorm"}, {"Everyone", "hall"}}),
            "EXCLUDERS\nMaleOnly boysdorm\nEveryone hall\n");
}

}  // namespace
