/*
 * Checks the parser for ped population text, the records it fills, their archive form and the
 * fixed pool of area record sets. The fixture's Parse turns a string into one settings object and
 * 64 area sets, which the tests then read by area, period and count index. The text comes from a
 * hand-written block, from short literals or from WritePedPop. The last test uses no fixture and
 * resets the pool before and after itself, since the pool's state is global.
 */
#include "ai/population/population_info.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "app/core/file_mgr.h"
#include "app/game_state.h"
#include "tools/lib/ped_pop_writer.h"

namespace {

class PedPopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  // Both targets are put back to fresh values first, so a second Parse within one test cannot pass
  // on numbers left by the one before.
  void Parse(const std::string& text) {
    settings = PedPopSettings();
    for (CAreaPopulationInfo& a : areas) a = CAreaPopulationInfo();
    ParsePedPop(text.data(), static_cast<uint32_t>(text.size()), settings, areas);
  }
  PedPopSettings settings;
  CAreaPopulationInfo areas[64];
};

// Written out by hand: both header lines, a comment, a block for area 0 in
// lower case (skipped), then one for area 2 with commas and a count of 300.
const char kHandPedPop[] =
    "# distances\n"
    "80 40 60 50 20 45 6.5 3 4\r\n"
    "\r\n"
    "30 10 25 35 8 20\r"
    "mainmap\n"
    "9 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "9 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "9 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "9 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "School_Hallways extra words\n"
    "10, 300, 2,3 ,4 5 6 7 8 9 10 11 12\n"
    "   # a comment between rows\n"
    "11 0 0 0 0 0 0 0 0 0 0 0 1\n"
    "12 0 0 0 0 0 0 0 0 0 0 0 2\n"
    "13 0 0 0 0 0 0 0 0 0 0 0 3\n";

TEST_F(PedPopTest, HandWrittenFileFillsSettingsAndAreas) {
  Parse(kHandPedPop);
  EXPECT_FLOAT_EQ(settings.outdoor[0], 80.0f);
  EXPECT_FLOAT_EQ(settings.outdoor[5], 45.0f);
  EXPECT_FLOAT_EQ(settings.interiorHeightBand, 6.5f);
  EXPECT_EQ(settings.reserved, 3);
  EXPECT_EQ(settings.samplesPerLink, 4);
  EXPECT_FLOAT_EQ(settings.interior[0], 30.0f);
  EXPECT_FLOAT_EQ(settings.interior[5], 20.0f);
  // The lower-case area 0 block is no area: its rows are skipped one by one.
  EXPECT_EQ(areas[0].periods[0].total, 0);
  // A block's four rows are periods 0 to 3. The first number in a row is the total and the twelve
  // after it are counts 0 to 11, so the last number, 12, is CountOf(11).
  const CPopulationInfo& day = areas[2].periods[0];
  EXPECT_EQ(day.total, 10);
  EXPECT_EQ(day.CountOf(0), 44);  // 300 cut to 8 bits
  EXPECT_EQ(day.CountOf(1), 2);
  EXPECT_EQ(day.CountOf(2), 3);
  EXPECT_EQ(day.CountOf(11), 12);
  EXPECT_EQ(areas[2].periods[3].total, 13);
  EXPECT_EQ(areas[2].periods[3].CountOf(11), 3);
}

TEST_F(PedPopTest, CommentsOnlyLoadAsZero) {
  Parse("# nothing\n\n   \n#more\n");
  EXPECT_FLOAT_EQ(settings.outdoor[0], 0.0f);
  EXPECT_EQ(settings.samplesPerLink, 0);
  EXPECT_EQ(areas[0].periods[0].total, 0);
}

TEST_F(PedPopTest, WriterRoundTripsWithBlanksOrCommas) {
  for (bool commas : {false, true}) {
    PedPopText t;
    t.outdoor = {70, 35, 55, 45, 15, 40};
    t.heightBand = 5.0f;
    t.samplesPerLink = 3;
    t.interior = {30, 10, 25, 35, 8, 20};
    t.commas = commas;
    PedPopArea a;
    a.name = "MainMap";
    // Index 0 is the total, so the 3s at indices 7 and 10 must come back as counts 6 and 9.
    a.rows[1] = {6, 0, 0, 0, 0, 0, 0, 3, 0, 0, 3, 0, 0};
    t.areas.push_back(a);
    Parse(WritePedPop(t));
    EXPECT_FLOAT_EQ(settings.outdoor[4], 15.0f) << commas;
    EXPECT_EQ(areas[0].periods[1].total, 6) << commas;
    EXPECT_EQ(areas[0].periods[1].CountOf(6), 3) << commas;
    EXPECT_EQ(areas[0].periods[1].CountOf(9), 3) << commas;
  }
}

TEST_F(PedPopTest, SecondBlockReplacesTheFirst) {
  Parse(std::string("1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6\n") +
        "MainMap\n5 5\n5 5\n5 5\n5 5\nMainMap\n7 0 7\n7\n7\n7\n");
  // The first block leaves total 5 and count 0 at 5. Reading 7 and 0 shows that the second block
  // overwrites and does not add. Short rows are accepted too: "7 0 7" sets the total and two
  // counts.
  EXPECT_EQ(areas[0].periods[0].total, 7);
  EXPECT_EQ(areas[0].periods[0].CountOf(0), 0);
  EXPECT_EQ(areas[0].periods[0].CountOf(1), 7);
}

TEST_F(PedPopTest, FreshRecordCountsTwelveButHoldsNone) {
  CPopulationInfo r;
  EXPECT_EQ(r.GetCount(), 12);
  EXPECT_EQ(r.CountOf(5), 0);
  EXPECT_EQ(r.ChooseWeighted(), -1);
  const int32_t values[13] = {4, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  r.SetFromArray(values);
  // The 300 sits at values[3], which is count 2, and 300 - 256 leaves 44. It is the one count
  // above zero, so the weighted choice has a single possible result.
  EXPECT_EQ(r.CountOf(2), 44);
  EXPECT_EQ(r.ChooseWeighted(), 2);
}

TEST_F(PedPopTest, ArchiveFormWritesZeroPastTheCountLength) {
  CPopulationInfo r;
  const int32_t values[13] = {9, 1, 2, 3};
  r.SetFromArray(values);
  r.car = 2;
  CAreaPopulationInfo set;
  set.periods[2] = r;
  // Through the archive's own writer: read back what Save wrote.
  char path[] = "/tmp/zgame_pop_XXXXXX";
  // mkstemp creates the file under a unique name. The stream is only there to close the
  // descriptor; the archive's own file layer then reopens the path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  FileHandle h = FileOpenPath(path, "wb");
  ASSERT_NE(h, nullptr);
  {
    TextFileArchive w(h, TextFileArchive::kModeWrite, true);
    set.Save(w);
  }
  FileHandle rh = FileOpenPath(path, "rb");
  ASSERT_NE(rh, nullptr);
  CAreaPopulationInfo back;
  {
    TextFileArchive r2(rh, TextFileArchive::kModeRead, true);
    back.Load(r2);
  }
  std::remove(path);
  EXPECT_EQ(back.periods[2].total, 9);
  EXPECT_EQ(back.periods[2].CountOf(2), 3);
  EXPECT_EQ(back.periods[2].CountOf(3), 0);
  EXPECT_EQ(back.periods[2].CountOf(11), 0);
  EXPECT_EQ(back.periods[2].car, 2);
  EXPECT_EQ(back.periods[0].total, 0);
}

TEST(AreaPopulationPool, SeventyRecordsThenNone) {
  ResetAreaPopulationPool();
  CAreaPopulationInfo* first = nullptr;
  for (int32_t i = 0; i < kAreaPopulationPoolSize; ++i) {
    CAreaPopulationInfo* r = NewAreaPopulationInfo();
    ASSERT_NE(r, nullptr);
    if (!first) first = r;
  }
  EXPECT_EQ(NewAreaPopulationInfo(), nullptr);
  FreeAreaPopulationInfo(first);
  // With every record in use, the one just freed is the only free one, so the same address must
  // come back.
  EXPECT_EQ(NewAreaPopulationInfo(), first);
  ResetAreaPopulationPool();
  EXPECT_EQ(AreaPopulationPoolInUse(), 0);
}

}  // namespace
