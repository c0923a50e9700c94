/*
 * Checks the two text tables that describe surfaces: the grip between adhesion groups and the
 * hardness of each surface. For grip, a surface number is first mapped to one of six groups, and
 * the pair of groups then picks the value. Hardness is looked up directly by a line's position in
 * its file. Text made by the writers is fed back through the parsers to show that both sides agree
 * on the format. Both tables are static, so the fixture resets them after each test.
 */
#include "gameplay/surface_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/lib/surface_dat_writer.h"

namespace {

class SurfaceTableTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetSurfaceState(); }
};

// Six rows, a comment, commas and tabs between values.
constexpr const char* kGrip =
    "; grip\n"
    "ice 0.1\n"
    "road 0.2, 0.8 ; trailing comment\n"
    "default 0.6 - 0.9\n"
    "grass\t0.3\t0.4\t0.5\t0.7\n"
    "mud 1 1 1 1 1\n"
    "water 2 2 2 2 2 2.5\n";

TEST_F(SurfaceTableTest, RowsFillTheSymmetricTableAndADashIsZero) {
  ASSERT_TRUE(CSurfaceTable::ParseText(kGrip));
  // Row n holds the values for groups 0 to n, so the third row fills 2,0 and 2,1 and 2,2. Each
  // value is mirrored, which is why 0,2 reads the same 0.6.
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(2, 0), 0.6f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(0, 2), 0.6f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(2, 2), 0.9f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(5, 5), 2.5f);
  // Surface 30 is group 5, surface 26 group 0: the second surface picks the row.
  EXPECT_FLOAT_EQ(CSurfaceTable::GetAdhesiveLimit(26, 30), CSurfaceTable::Adhesion(5, 0));
  // Row 3 is 0.3, 0.4, 0.5, 0.7, and its column 1 holds 0.4.
  EXPECT_FLOAT_EQ(CSurfaceTable::GetAdhesiveLimit(3, 14), 0.4f);  // groups 3 and 1
}

TEST_F(SurfaceTableTest, AShortRowOrABadValueLeavesTheTableAlone) {
  // The second row needs two values, so "road 0.2" is one short. The first row is valid in some of
  // these texts, yet the parse as a whole must fail.
  for (const char* text : {"ice 0.1\nroad 0.2\n", "ice 0.1\nroad 0.2 x\n", "", "ice"}) {
    EXPECT_FALSE(CSurfaceTable::ParseText(text)) << text;
    // 1.0 is what the table holds before a text has been read.
    EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(1, 1), 1.0f) << text;
  }
}

TEST_F(SurfaceTableTest, TheWriterMatchesHandWrittenBytesAndReadsBack) {
  // A value of -1 is written as a dash, which the parser reads back as 0, so this entry does not
  // come back as it went in.
  const std::string text =
      WriteSurfaceDat({"a", "b", "c", "d", "e", "f"}, {std::vector<float>{0.5f},
                                                       {1, -1},
                                                       {1, 1, 1},
                                                       {1, 1, 1, 1},
                                                       {1, 1, 1, 1, 1},
                                                       {1, 1, 1, 1, 1, 1}});
  EXPECT_EQ(text.substr(0, 52), "; grip between the six adhesion groups\r\na\t0.50\r\nb\t1.");
  EXPECT_NE(text.find("b\t1.00\t-\r\n"), std::string::npos);
  ASSERT_TRUE(CSurfaceTable::ParseText(text));
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(CSurfaceTable::Adhesion(1, 1), 0.0f);
}

struct GroupCase {
  uint8_t surface;
  int32_t group;
};
class AdhesionGroupTest : public ::testing::TestWithParam<GroupCase> {};
TEST_P(AdhesionGroupTest, EachSurfaceFallsInItsGroup) {
  EXPECT_EQ(CSurfaceTable::GetAdhesionGroup(GetParam().surface), GetParam().group);
}
// Group 2 is also where numbers such as 255 end up, so the lookup has an answer for the highest
// surface number too.
INSTANTIATE_TEST_SUITE_P(Surfaces, AdhesionGroupTest,
                         ::testing::Values(GroupCase{26, 0}, GroupCase{48, 0}, GroupCase{5, 1},
                                           GroupCase{21, 1}, GroupCase{22, 2}, GroupCase{53, 1},
                                           GroupCase{0, 2}, GroupCase{56, 2}, GroupCase{255, 2},
                                           GroupCase{49, 3}, GroupCase{54, 4}, GroupCase{30, 5}),
                         [](const auto& info) {
                           // std::to_string takes the uint8_t as an int, so the name gets digits
                           // and not a raw character.
                           return "surface" + std::to_string(info.param.surface);
                         });

TEST_F(SurfaceTableTest, WetMultiplierFollowsAreaSeasonAndRain) {
  // Over every surface number, the first flag false gives exactly 1 even in full rain. With both
  // flags true the multiplier differs from 1 without rain, and with only the first true and no
  // rain it is 1 again.
  for (int s = 0; s < 256; ++s) {
    const auto t = static_cast<uint8_t>(s);
    EXPECT_EQ(CSurfaceTable::GetWetMultiplier(t, false, true, 1.0f), 1.0f) << s;
    EXPECT_NE(CSurfaceTable::GetWetMultiplier(t, true, true, 0.0f), 1.0f) << s;
    EXPECT_EQ(CSurfaceTable::GetWetMultiplier(t, true, false, 0.0f), 1.0f) << s;
  }
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(2, true, true, 0), 0.86f);
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(1, true, true, 0), 0.78f);
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(0, true, false, 1), 0.95f);
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(14, true, false, 1), 0.9f);
  // Here the multiplier is above 1, so it must not be assumed that rain only lowers grip.
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(27, true, false, 0.5f), 1.25f);
  EXPECT_FLOAT_EQ(CSurfaceTable::GetWetMultiplier(2, true, false, 1), 1.0f);
}

TEST_F(SurfaceTableTest, HardnessNamesIgnoreCaseAndUnknownWordsGiveMinusOne) {
  // Comments, blank lines and the heading take no index, so concrete is 0. The unknown word on the
  // sand line still uses up index 2, which keeps wood at 3. Words after the second are ignored.
  ASSERT_TRUE(CSurfaceHardness::ParseText(
      "# comment\n\nNAME HARDNESS\nconcrete hard\ngrass SOFT\nsand squishy\nwood MEDIUM x y\n"
      "lonely\n"));
  EXPECT_TRUE(CSurfaceHardness::IsLoaded());
  EXPECT_EQ(CSurfaceHardness::GetHardness(0), 3);
  EXPECT_EQ(CSurfaceHardness::GetHardness(1), 1);
  EXPECT_EQ(CSurfaceHardness::GetHardness(2), -1);
  EXPECT_EQ(CSurfaceHardness::GetHardness(3), 2);
  EXPECT_EQ(CSurfaceHardness::GetHardness(4), -1);
  // Indexes outside the list on either side answer -1, the same as an unknown word.
  EXPECT_EQ(CSurfaceHardness::GetHardness(67), -1);
  EXPECT_EQ(CSurfaceHardness::GetHardness(-1), -1);
}

TEST_F(SurfaceTableTest, AHardnessFileTooLongOrTooWideIsRefused) {
  std::string longFile = "HEADER\n";
  // With the heading this makes 129 lines, one more than is accepted. The wide line has 2 + 31 =
  // 33 words, also one too many.
  for (int i = 0; i < 128; ++i) longFile += "s HARD\n";
  std::string wide = "HEADER\ns HARD";
  for (int i = 0; i < 31; ++i) wide += " w";
  for (const std::string& text : {longFile, wide}) {
    EXPECT_FALSE(CSurfaceHardness::ParseText(text));
    EXPECT_FALSE(CSurfaceHardness::IsLoaded());
    EXPECT_EQ(CSurfaceHardness::GetHardness(0), -1);
  }
  // 128 lines and 32 words are still read.
  longFile.resize(longFile.size() - 7);
  // Two characters are one " w", which brings the line down to 32 words. The 7 characters cut from
  // the long text are one whole "s HARD" line.
  wide.resize(wide.size() - 2);
  EXPECT_TRUE(CSurfaceHardness::ParseText(longFile));
  EXPECT_TRUE(CSurfaceHardness::ParseText(wide));
  EXPECT_EQ(CSurfaceHardness::GetHardness(0), 3);
}

TEST_F(SurfaceTableTest, TheHardnessWriterMatchesHandWrittenBytes) {
  // The words are written in the case they were given, which the reader accepts, so "soft" still
  // reads back as 1.
  const std::string text = WriteHardnessFile({{"tar", "HARD"}, {"lawn", "soft"}});
  EXPECT_EQ(text, "# surface hardness\r\nSURFACE HARDNESS\r\ntar HARD\r\nlawn soft\r\n");
  ASSERT_TRUE(CSurfaceHardness::ParseText(text));
  EXPECT_EQ(CSurfaceHardness::GetHardness(0), 3);
  EXPECT_EQ(CSurfaceHardness::GetHardness(1), 1);
}

TEST(HardnessName, NamesTheFourValuesAndNothingElse) {
  EXPECT_STREQ(GetHardnessName(0), "NONE");
  EXPECT_STREQ(GetHardnessName(3), "HARD");
  EXPECT_STREQ(GetHardnessName(4), "INVALID");
}

}  // namespace
