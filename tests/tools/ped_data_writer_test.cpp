/*
 * Checks the ped type and ped statistics writers twice over: first the exact text against lines
 * put together by hand, then the values the game's own parsers make of that text. The parsers fill
 * shared tables, so each test releases what it loaded once its checks are done.
 */
#include "tools/lib/ped_data_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "peds/ped_stats.h"
#include "world/models/model_info.h"

namespace {

TEST(PedDataWriterTest, TypeFileMatchesTheHandWrittenLinesAndReadsBack) {
  const std::string text = WritePedTypes({{"COP", {100, 50, 25, 7.5f, 3}, {11, 22}}});
  EXPECT_EQ(text, "# type  values x5  integers x2\nCOP 100 50 25 7.5 3 11 22\n");
  ParsePedTypes(text.data(), static_cast<uint32_t>(text.size()));
  const PedTypeRecord* cop = GetPedTypeRecord(kPedTypeCop);
  ASSERT_NE(cop, nullptr);
  // Not a plain copy of a column: the line holds 100 50 25 7.5 3, yet this value reads back as 2.
  EXPECT_FLOAT_EQ(cop->typeValue1, 2.0f);
  EXPECT_FLOAT_EQ(cop->typeValue4, 7.5f);
  // The two integers land in reverse order: 11 comes first in the file but goes to typeValue7, and
  // 22 to typeValue6.
  EXPECT_EQ(cop->typeValue6, 22);
  EXPECT_EQ(cop->typeValue7, 11);
  ReleasePedTypes();
}

TEST(PedDataWriterTest, StatisticsLineGivesEveryColumnItsNeutralWordUnlessSet) {
  const std::string text = WritePedStats({{"STAT_X", {{4, "150"}, {17, "Grappler"}, {20, "50"}}}});
  std::string want = "# name and 64 statistics\nSTAT_X none";
  // Column 0 is the "none" already in the string, so the loop adds columns 1 to 63.
  for (int i = 1; i < 64; ++i) {
    const char* w = "0";
    if (i == 4) w = "150";
    if (i == 17) w = "Grappler";
    if (i == 20) w = "50";
    if (i == 40 || i == 45 || i == 49 || i == 53 || i == 57) w = "unarmed";
    if (i == 48 || i == 52 || i == 56 || i == 60) w = "init";
    want += std::string(" ") + w;
  }
  EXPECT_EQ(text, want + "\n");
  CModelInfo::Initialise();
  PedStatsTable::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  const PedStatsSet* set = PedStatsTable::FindByName("STAT_X");
  ASSERT_NE(set, nullptr);
  // The three neutral words "none", "unarmed" and "init" each read back as -1, here in columns 0,
  // 40 and 48, whereas a word such as "Grappler" becomes a number.
  EXPECT_EQ(set->stats[0], -1);
  EXPECT_EQ(set->stats[4], 150);
  EXPECT_EQ(set->stats[17], 2);
  EXPECT_EQ(set->stats[20], 50);
  EXPECT_EQ(set->stats[40], -1);
  EXPECT_EQ(set->stats[48], -1);
  PedStatsTable::Shutdown();
  CModelInfo::ShutDown();
}

}  // namespace
