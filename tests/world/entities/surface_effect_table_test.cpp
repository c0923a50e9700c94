/*
 * Feeds surface effect tables to the parser as text and checks the effect id found for each
 * section, row and column. Text comes either from WriteSurfaceTable through a file and Load, or
 * straight from a string through Read. Find stands in for the effect system and turns names into
 * small ids. The table and its finder are static, so the fixture sets the finder before each test
 * and resets both afterwards.
 */
#include "world/entities/surface_effect_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/core/name_hash.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/surface_table_writer.h"

namespace {

// Matching is exact and case-sensitive, and an unknown name gives 0. "none" is a real effect here,
// which lets the tests tell it from the keyword NONE.
uint16_t Find(const char* name) {
  static const std::map<std::string, uint16_t> kIds = {
      {"dust", 1}, {"sparks", 2}, {"none", 3}, {"snow", 4}};
  const auto it = kIds.find(name);
  return it == kIds.end() ? 0 : it->second;
}

class SurfaceTableTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    SetSurfaceEffectFinder(Find);
  }
  // Without the reset, names and effects read by one test would still be there for the next.
  void TearDown() override {
    CSurfaceEffectTable::ResetState();
    SetSurfaceEffectFinder(nullptr);
    TempDataRootTest::TearDown();
  }
  static void Read(const std::string& text) {
    CSurfaceEffectTable::Read(reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint32_t>(text.size()));
  }
};

// Other tests rely on this writer for their input, so its tabs, row labels and CRLF endings are
// pinned against literal text first.
TEST_F(SurfaceTableTest, WriterMatchesHandWrittenLines) {
  EXPECT_EQ(WriteSurfaceTable({{{"Hit", "Step"}, {{"dust", "NONE"}}}}),
            "# section 0\r\nSURFACE\tHit\tStep\r\nsurface_0\tdust\tNONE\r\n");
}

// Section 0's header alone supplies the effect names: winter's own header has two other names, yet
// its third column is still read. The empty rings section must keep its number, or ringsWinter
// would be found as section 2.
TEST_F(SurfaceTableTest, RowsFillTheirSectionByLineOrder) {
  SurfaceTableSection spawn{{"Hit", "Step", "Land"},
                            {{"NONE", "dust", "sparks"}, {"none", "NONE", "NONE"}}};
  SurfaceTableSection winter{{"Other", "Names"}, {{"snow", "snow", "snow"}}};
  SurfaceTableSection rings{{"x"}, {}};
  SurfaceTableSection ringsWinter{{"x"}, {{"NONE", "NONE", "sparks"}}};
  Put("Config/Dat/surftbl.DAT", WriteSurfaceTable({spawn, winter, rings, ringsWinter}));
  CSurfaceEffectTable::Load();
  ASSERT_EQ(CSurfaceEffectTable::GetNameCount(), 3);
  EXPECT_TRUE(CSurfaceEffectTable::HasEffectName(static_cast<int32_t>(ComputeNameHash("step"))));
  EXPECT_FALSE(CSurfaceEffectTable::HasEffectName(static_cast<int32_t>(ComputeNameHash("Other"))));
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 0), kSurfaceEffectNone);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 1), 1);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 2), 2);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 1, 0), 3);  // "none" is a name
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 1, 1), kSurfaceEffectNone);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(1, 0, 2), 4);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(2, 0, 2), kSurfaceEffectNone);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(3, 0, 2), 2);
  // Row 67 and, below, column 3 hold no data and answer with no effect.
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(3, 67, 0), kSurfaceEffectNone);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 3), kSurfaceEffectNone);
}

// Once a section has all its rows, the next line is skipped whatever it holds. A file without that
// separator would lose the following header. The last row also shows that a comma separates fields
// as a space does.
TEST_F(SurfaceTableTest, TheLineAfterAFullSectionIsNeverRead) {
  std::string text = "S Hit Step\n";
  for (int r = 0; r < kSurfaceEffectRows; ++r) text += "s NONE NONE\n";
  text += "s dust dust\n";  // dropped: the separator line
  text += "S Other\n";      // section 1's header
  text += "s sparks,sparks\n";
  Read(text);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 66, 0), kSurfaceEffectNone);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(1, 0, 0), 2);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(1, 0, 1), 2);
  EXPECT_EQ(CSurfaceEffectTable::GetNameCount(), 2);
}

// Two separators in a row enclose an empty field, so "dust  sparks" fills columns 0 and 2. Comment
// and blank lines before the header are skipped. Only the exact spelling NONE means no effect:
// "NoNe" goes to the finder, which returns 0.
TEST_F(SurfaceTableTest, ShortRowsOddSpacingAndMissingFilesReadAsNoEffect) {
  const struct {
    const char* text;
    int32_t names;
    uint16_t col0, col1, col2;
  } cases[] = {
      {"S a b c\n s dust\n", 3, 1, kSurfaceEffectNone, kSurfaceEffectNone},  // a short row
      {"S a b c\ns dust  sparks\n", 3, 1, kSurfaceEffectNone, 2},  // an empty field between
      {"\t#c\n\nS\ta\tb\tc\ns\tNONE\tNoNe\tdust", 3, kSurfaceEffectNone, 0, 1},  // no final newline
      {"", 0, kSurfaceEffectNone, kSurfaceEffectNone, kSurfaceEffectNone},
      {"S\n", 0, kSurfaceEffectNone, kSurfaceEffectNone, kSurfaceEffectNone},
  };
  for (const auto& c : cases) {
    Read(c.text);
    EXPECT_EQ(CSurfaceEffectTable::GetNameCount(), c.names) << c.text;
    EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 0), c.col0) << c.text;
    EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 1), c.col1) << c.text;
    EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 2), c.col2) << c.text;
  }
  CSurfaceEffectTable::Load();  // no file
  EXPECT_EQ(CSurfaceEffectTable::GetNameCount(), 0);
}

// Names e0 to e49 are kept, so column 49 is the last with data and e50 is the first name dropped.
TEST_F(SurfaceTableTest, AnOverWideHeaderStopsAtFiftyColumns) {
  std::string header = "S";
  for (int i = 0; i < 60; ++i) header += " e" + std::to_string(i);
  std::string row = "s";
  for (int i = 0; i < 60; ++i) row += " dust";
  Read(header + "\n" + row + "\n");
  EXPECT_EQ(CSurfaceEffectTable::GetNameCount(), kSurfaceEffectColumnsMax);
  EXPECT_TRUE(LogMentions("more than 50 effects"));
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 49), 1);
  EXPECT_FALSE(CSurfaceEffectTable::HasEffectName(static_cast<int32_t>(ComputeNameHash("e50"))));
}

TEST_F(SurfaceTableTest, LongLinesAreCutAt349Characters) {
  // 340 characters of label push the second column's name past the cut.
  const std::string label(340, 'L');
  // The label takes 340 characters and " dust" brings the line to 345. One more space leaves room
  // for three letters of "sparks" before the cut at 349.
  Read("S a b\n" + label + " dust sparks\n");
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 0), 1);
  EXPECT_EQ(CSurfaceEffectTable::GetEffect(0, 0, 1), 0);  // "spa", not a known name
}

}  // namespace
