/*
 * Feeds hand-written text to the two ped data parsers, ParsePedTypes and PedStatsTable, and checks
 * the records that come out. Names of models, weapons and missions are turned into numbers during
 * the parse, so what CModelInfo and the story service know beforehand decides the result. The
 * fixture sets up the model list first and afterwards releases both tables, which would otherwise
 * carry over.
 */
#include "peds/ped_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

void LoadTypes(const std::string& text) {
  ParsePedTypes(text.data(), static_cast<uint32_t>(text.size()));
}

// 64 words after the name: statistic i is given as `values[i]` when set, else "0".
std::string StatsLine(const char* name, std::initializer_list<std::pair<int, const char*>> values,
                      int words = kPedStatCount) {
  // `words` must not exceed kPedStatCount, the size of this array, and indexes in `values` must
  // stay below it. A smaller `words` drops the tail: 3 gives the name and statistics 0 to 2.
  std::string w[kPedStatCount];
  for (auto& s : w) s = "0";
  for (const auto& [i, v] : values) w[i] = v;
  std::string line = name;
  for (int i = 0; i < words; ++i) line += " " + w[i];
  return line + "\n";
}

void LoadStats(const std::string& text) {
  PedStatsTable::LoadText(text.data(), static_cast<uint32_t>(text.size()));
}

class PedStatsTest : public ::testing::Test {
 protected:
  void SetUp() override { CModelInfo::Initialise(); }
  void TearDown() override {
    PedStatsTable::Shutdown();
    ReleasePedTypes();
    CModelInfo::ShutDown();
  }
  ScopedService<StoryService> noStory_;
};

TEST_F(PedStatsTest, TypeFileFillsNamedTypesAndLeavesTheRestAtDefaults) {
  LoadTypes(
      "# comment\n"
      "\n"
      "COP\t100, 50 25 7.5 3 11 22\r\n"
      "cop 1 1 1 1 1 1 1\n"  // names are case-sensitive
      "NOSUCH 1 1 1 1 1 1 1\n"
      "JOCK 1 2\n");
  const PedTypeRecord* cop = GetPedTypeRecord(kPedTypeCop);
  ASSERT_NE(cop, nullptr);
  // The first three numbers are divided by 50, so 100, 50 and 25 become 2, 1 and 0.5; the fourth
  // and fifth are taken as they stand.
  EXPECT_FLOAT_EQ(cop->typeValue1, 2.0f);
  EXPECT_FLOAT_EQ(cop->typeValue2, 1.0f);
  EXPECT_FLOAT_EQ(cop->typeValue3, 0.5f);
  EXPECT_FLOAT_EQ(cop->typeValue4, 7.5f);
  EXPECT_FLOAT_EQ(cop->typeValue5, 3.0f);
  EXPECT_EQ(cop->typeValue6, 22);  // column 8
  EXPECT_EQ(cop->typeValue7, 11);  // column 7
  const PedTypeRecord* jock = GetPedTypeRecord(2);
  ASSERT_NE(jock, nullptr);
  // The JOCK line has two numbers instead of seven and is dropped whole: typeValue1 stays at 0
  // despite the 1 given for it.
  EXPECT_FLOAT_EQ(jock->typeValue3, -1.0f);
  EXPECT_FLOAT_EQ(jock->typeValue1, 0.0f);
  EXPECT_EQ(GetPedTypeRecord(15), nullptr);
  EXPECT_EQ(GetPedTypeRecord(-1), nullptr);
}

TEST_F(PedStatsTest, MissingTypeFileLeavesDefaults) {
  LoadPedTypes("Config\\Dat\\NO_SUCH_PED.DAT");
  for (int t = 0; t < kPedTypeCount; ++t) {
    const PedTypeRecord* r = GetPedTypeRecord(t);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->typeValue3, -1.0f);
  }
  EXPECT_EQ(FindPedTypeByName("PLAYER1"), kPedTypePlayer1);
  EXPECT_EQ(FindPedTypeByName("TOWNPERSON"), 9);
  EXPECT_EQ(FindPedTypeByName("player1"), -1);
}

TEST_F(PedStatsTest, SetsParseEachColumnByItsKind) {
  // Registered before the load because names are looked up while the text is parsed; a model added
  // later needs a reparse.
  CModelInfo::AddWeaponModel(300, "bat");
  CModelInfo::AddSimpleModel(301, "pickupA");
  struct FakeMissions : StoryService {
    // Returns true even for an unknown mission, with -1 as the index, so the parser has to store
    // the index as given.
    bool MissionIndexForData(HashID key, int32_t& index) override {
      index = key == ComputeNameHash("Chapter1") ? 7 : -1;
      return true;
    }
  } missions;
  ScopedService<StoryService> guard{&missions};
  LoadStats("# sets\n" +
            StatsLine("STAT_A", {{0, "pickupA"},
                                 {1, "35"},
                                 {4, "-12"},
                                 {17, "Grappler"},
                                 {40, "unarmed"},
                                 {41, "nosuchmodel"},
                                 {42, "pickupA"},
                                 {45, "bat"},
                                 {48, "INIT"},
                                 {49, "nosuchweapon"},
                                 {52, "Chapter1"},
                                 {56, "NoMission"}}) +
            StatsLine("STAT_B", {{0, "none"}, {17, "striker"}}));
  ASSERT_EQ(PedStatsTable::Count(), 2);
  PedStatsSet* a = PedStatsTable::FindByName("STAT_A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nameKey, static_cast<int32_t>(ComputeNameHash("STAT_A")));
  // What an unknown name yields depends on the column: 0 for the model in statistic 41, but -1 for
  // the weapon in 49.
  const std::pair<int, int32_t> expected[] = {{0, 301}, {1, 35},  {4, -12},  {17, 2},
                                              {40, -1}, {41, 0},  {42, 301}, {45, 300},
                                              {48, -1}, {49, -1}, {52, 7},   {56, -1}};
  for (const auto& [i, v] : expected) EXPECT_EQ(a->stats[i], v) << "statistic " << i;
  PedStatsSet* b = PedStatsTable::FindByName("STAT_B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->stats[0], -1);
  EXPECT_EQ(b->stats[17], -1);  // style names are case-sensitive
  EXPECT_EQ(PedStatsTable::FindByName("stat_a"), nullptr);
  EXPECT_EQ(PedStatsTable::FindByName("STAT"), nullptr);
}

TEST_F(PedStatsTest, ShortLineLeavesMissingStatisticsAtZero) {
  LoadStats(StatsLine("SHORT", {{0, "5"}, {1, "9"}, {2, "90"}}, 3));
  PedStatsSet* s = PedStatsTable::FindByName("SHORT");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stats[1], 9);
  EXPECT_EQ(s->stats[2], 90);
  for (int i = 3; i < kPedStatCount; ++i) EXPECT_EQ(s->stats[i], 0) << i;
}

TEST_F(PedStatsTest, ReparseResolvesNamesDefinedLaterWithoutRecounting) {
  const std::string text = StatsLine("LATE", {{45, "spudg"}});
  LoadStats(text);
  EXPECT_EQ(PedStatsTable::FindByName("LATE")->stats[45], -1);
  CModelInfo::AddWeaponModel(310, "spudg");
  const std::string more = text + StatsLine("EXTRA", {});
  // Fills the existing set again now that the weapon is registered, so -1 becomes 310. No set is
  // added for the EXTRA line, and the count stays at 1.
  PedStatsTable::ReparseText(more.data(), static_cast<uint32_t>(more.size()));
  EXPECT_EQ(PedStatsTable::Count(), 1);
  EXPECT_EQ(PedStatsTable::FindByName("LATE")->stats[45], 310);
  EXPECT_EQ(PedStatsTable::FindByName("EXTRA"), nullptr);
}

TEST_F(PedStatsTest, OverlongNamesAndWordsAreCut) {
  const std::string name(40, 'N');
  // The rest of the 39-digit word must not spill into the next statistic: 7 still lands in
  // statistic 1.
  LoadStats(name + " 123456789012345678901234567890123456789 7\n");
  PedStatsSet* s = PedStatsTable::Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->name), std::string(23, 'N'));
  EXPECT_EQ(s->stats[1], 7);
}

}  // namespace
