// The ambient-vehicle numbers: the population file (one hand-written, the rest from the tools'
// writer), the trigger blocks read through the text archive, and the triggers' pool of 11.
#include "vehicles/ambient_vehicle_info.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/text_archive.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/vehpop_writer.h"

namespace {

// Stands in for the shell's area names. Only codes 0, 2 and 14 have one; the rest give null, so
// the parser meets areas without a name too.
class Areas : public ShellService {
 public:
  const char* AreaName(int32_t code) override {
    switch (code) {
      case 0:
        return "Main_Map";
      case 2:
        return "School_Hallways";
      case 14:
        return "Island3";
      default:
        return nullptr;
    }
  }
};

class VehPopTest : public ::testing::Test {
 protected:
  void Parse(const std::string& text) {
    // Weights append to what a record already holds, so a test that parses several texts needs
    // empty records each time.
    for (auto& a : areas_) a = CAreaAmbientVehicleInfo();
    ParseVehPop(text.data(), static_cast<uint32_t>(text.size()), areas_);
  }
  Areas names_;
  // Declared after names_ on purpose: members are destroyed in reverse order, so the guard goes
  // while the service it points to still exists.
  ScopedService<ShellService> guard_{&names_};
  CAreaAmbientVehicleInfo areas_[64];
};

// An area's name is followed by four lines, one per period. The first number on a line is the
// total and the other three are the weights, so "3 2 1 0" gives total 3 and GetNumber 2, 1, 0.
TEST_F(VehPopTest, AHandWrittenFileFillsItsAreasAndLeavesTheOthersEmpty) {
  // Comments and empty lines anywhere; commas as separators; a '#' later in a line is text.
  const std::string text =
      "# vehicles\r\n"
      "Main_Map\r\n"
      "\r\n"
      "3 2 1 0\r\n"
      "   # between the lines\r\n"
      "5, 4, 1, 0\r\n"
      "0 0 0 0\r\n"
      "20 10 0 300 # late\r\n"
      "Nowhere\r\n"
      "9 9 9 9\r\n"
      "Island3\r\n"
      "1 1 0 0\n2 2 0 0\n3 3 0 0\n4 4 0 0\n";
  Parse(text);
  const CAmbientVehicleInfo& day = areas_[0].periods[0];
  EXPECT_EQ(day.total, 3);
  EXPECT_EQ(day.GetNumber(0), 2);
  EXPECT_EQ(day.GetNumber(1), 1);
  EXPECT_EQ(day.GetNumber(2), 0);
  // One past the three weights read: the answer is 0.
  EXPECT_EQ(day.GetNumber(3), 0);
  EXPECT_EQ(areas_[0].periods[1].total, 5);
  EXPECT_EQ(areas_[0].periods[1].GetNumber(0), 4);
  // 300 keeps its low byte.
  EXPECT_EQ(areas_[0].periods[3].total, 20);
  // 300 - 256 = 44.
  EXPECT_EQ(areas_[0].periods[3].GetNumber(2), 44);
  // An unknown name's numbers lines are each taken as names and passed over.
  EXPECT_EQ(areas_[14].periods[0].total, 1);
  EXPECT_EQ(areas_[14].periods[3].GetNumber(0), 4);
  // Area 2 has a name in the service but no block in the file, so it keeps its zeros.
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(areas_[2].periods[p].total, 0);
    EXPECT_EQ(areas_[2].periods[p].GetNumber(0), 0);
  }
}

// Naming an area twice replaces the total but adds to the weights: the day's total becomes 7, the
// weight count 3 + 3 = 6, and GetNumber(0) still finds the first block's 2, not the second's 5.
TEST_F(VehPopTest, TheWritersTextReadsBackAndASecondBlockAppendsBehindTheFirst) {
  VehPopText t;
  t.commas = true;
  t.areas.push_back({"Main_Map", {{{2, 2, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}});
  t.areas.push_back({"Main_Map", {{{7, 5, 5, 5}, {7, 5, 5, 5}, {7, 5, 5, 5}, {7, 5, 5, 5}}}});
  Parse(WriteVehPop(t));
  EXPECT_EQ(areas_[0].periods[0].total, 7);
  EXPECT_EQ(areas_[0].periods[0].weightCount, 6u);
  EXPECT_EQ(areas_[0].periods[0].GetNumber(0), 2);
  EXPECT_EQ(areas_[0].periods[0].GetNumber(1), 1);
}

// Each case gives the total and weight count expected for area 0's first period. A record takes 12
// weights, which four blocks of three fill; the fifth block then changes nothing, so the total
// stays 1 and not 9. A line with too few numbers, "5 1", leaves both at 0.
TEST_F(VehPopTest, BadLinesAreRefusedWithoutWritingPastTheRecord) {
  struct Case {
    const char* name;
    std::string text;
    int32_t dayTotal;
    uint32_t dayCounts;
  };
  const std::string block = "1 1 1 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\n";
  const Case cases[] = {
      {"long name", "Main_Map_With_A_Name_Too_Long\n" + block, 0, 0},
      {"fifth block",
       "Main_Map\n" + block + "Main_Map\n" + block + "Main_Map\n" + block + "Main_Map\n" + block +
           "Main_Map\n9 9 9 9\n9 9 9 9\n9 9 9 9\n9 9 9 9\n",
       1, 12},
      {"short line", "Main_Map\n5 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\n", 0, 0},
  };
  for (const Case& c : cases) {
    Parse(c.text);
    EXPECT_EQ(areas_[0].periods[0].total, c.dayTotal) << c.name;
    EXPECT_EQ(areas_[0].periods[0].weightCount, c.dayCounts) << c.name;
    EXPECT_LE(areas_[0].periods[0].weightCount, 12u) << c.name;
  }
}

TEST(AmbientVehicleBlock, TheWritersBlockReadsThroughTheArchiveAndCopiesIntoThePool) {
  ResetAreaAmbientVehiclePool();
  const std::array<std::array<int32_t, 4>, 4> rows{
      {{6, 3, 2, 1}, {0, 0, 0, 0}, {4, 4, 0, 0}, {1, 0, 1, 0}}};
  // The key behind the block shows whether the reader stops right after the block's end; reading
  // too far would lose NEXTKEY.
  const std::string text = WriteAmbientVehicleBlock(rows, 1) + "\tNEXTKEY 1\n";
  TextFileArchive a(text.data(), static_cast<uint32_t>(text.size()));
  CAreaAmbientVehicleInfo* g = ReadTriggerAmbientVehicleData(a);
  ASSERT_NE(g, nullptr);
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(g->periods[p].total, rows[p][0]);
    // Column 0 of a row is the total, so weight k sits in column k + 1.
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(g->periods[p].GetNumber(k), rows[p][k + 1]);
  }
  int32_t next = 0;
  EXPECT_TRUE(a.ReadInt(&next, "NEXTKEY"));
  EXPECT_EQ(AreaAmbientVehiclePoolInUse(), 1);
  // The group came from the pool and has to be given back there; the count in use drops from 1 to
  // 0.
  FreeAreaAmbientVehicleInfo(g);
  EXPECT_EQ(AreaAmbientVehiclePoolInUse(), 0);
}

TEST(AmbientVehicleBlock, AnEmptyBlockGivesZerosAndATwelfthGroupIsRefused) {
  ResetAreaAmbientVehiclePool();
  // By hand: a block with no period blocks inside.
  const std::string empty = "AMBIENTVEHICLEDATA\n\tBEGIN\n\tEND\n";
  // The groups are kept on purpose, without being freed, so that this loop uses up the whole pool.
  for (int32_t i = 0; i < kAreaAmbientVehiclePoolSize; ++i) {
    TextFileArchive a(empty.data(), static_cast<uint32_t>(empty.size()));
    CAreaAmbientVehicleInfo* g = ReadTriggerAmbientVehicleData(a);
    ASSERT_NE(g, nullptr) << i;
    EXPECT_EQ(g->periods[0].total, 0);
    EXPECT_EQ(g->periods[2].GetNumber(1), 0);
    // Even with nothing in the block, the period gets its three weights, all zero.
    EXPECT_EQ(g->periods[2].weightCount, 3u);
  }
  TextFileArchive a(empty.data(), static_cast<uint32_t>(empty.size()));
  // With the pool full the reader returns null, and the count in use stays at the pool's size.
  EXPECT_EQ(ReadTriggerAmbientVehicleData(a), nullptr);
  EXPECT_EQ(AreaAmbientVehiclePoolInUse(), kAreaAmbientVehiclePoolSize);
  ResetAreaAmbientVehiclePool();
  EXPECT_EQ(AreaAmbientVehiclePoolInUse(), 0);
}

TEST(AmbientVehicleInfo, SetFromArrayAndCopyKeepTheirCounts) {
  CAmbientVehicleInfo a;
  // The array has the same order as a file line, total first. The weight 300 again keeps only its
  // low byte, 44.
  a.SetFromArray({9, 300, 2, 1});
  EXPECT_EQ(a.total, 9);
  EXPECT_EQ(a.GetNumber(0), 44);
  CAmbientVehicleInfo b;
  b.CopyFrom(a);
  EXPECT_EQ(b.total, 9);
  EXPECT_EQ(b.GetNumber(2), 1);
  // The copy has three weights like its source, so index 3 is past the end and gives 0.
  EXPECT_EQ(b.GetNumber(3), 0);
}

}  // namespace
