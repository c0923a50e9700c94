/*
 * Checks the binary light table reader against bytes placed by hand, bytes made by the table
 * writer, and damaged copies of the latter. The hand-placed table pins the layout, and the writer
 * must reproduce it, so the other reading tests can build their input with the writer. Reads fill
 * the fixture's array of areas, where an area's code is its index, and return the number of lights
 * read. Name marks and packed vertical limits are tested without a table.
 */
#include "render/light_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/gsa_info_writer.h"

namespace {

class LightTableTest : public EngineTest {
 protected:
  void TearDown() override {
    // The areas are emptied before the base tear-down, so that whatever their entries own is
    // destroyed while the base fixture's set-up still stands.
    for (LightArea& a : areas_) a = LightArea{};
    EngineTest::TearDown();
  }
  uint32_t Read(const std::vector<uint8_t>& bytes) {
    return ReadLightTable(bytes.data(), bytes.size(), areas_);
  }
  LightArea areas_[kLightAreaCount];
};

void PutFloat(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(&b[at], &f, 4); }
// Copies no terminator: the zero-filled buffer supplies it, so the text must be shorter than its
// 64-byte field.
void PutText(std::vector<uint8_t>& b, size_t at, const char* text) {
  std::memcpy(&b[at], text, std::strlen(text));
}

// One area (14) with one magenta point light, laid out by hand from the
// table file's description: header, area block, 28 entry bytes, 64 name
// bytes, the record.
std::vector<uint8_t> HandWrittenTable() {
  // 300 bytes: area count 4, area code 4, path 64, light count 4 and one light of 224. The light's
  // last field ends exactly there: 76 + 92 + 128 + 4 = 300.
  std::vector<uint8_t> b(4 + 4 + 64 + 4 + 224, 0);
  b[0] = 1;
  b[4] = 14;
  PutText(b, 8, "Lights/isc_dorm.gsa");
  b[72] = 1;
  const size_t block = 76;
  PutFloat(b, block + 0, 5.0f);  // radius
  b[block + 19] = 1;             // flicker phase
  b[block + 25] = 1;             // day light
  PutText(b, block + 28, "co_lamp");
  const size_t record = block + 92;
  b[record] = 2;                    // point
  PutFloat(b, record + 16, 1.0f);   // diffuse red
  PutFloat(b, record + 24, 1.0f);   // diffuse blue
  // The rotation is nine floats from offset 40, so its diagonal, elements 0, 4 and 8, falls at 40,
  // 56 and 72.
  PutFloat(b, record + 40, 1.0f);   // rotation row 0
  PutFloat(b, record + 56, 1.0f);   // row 1
  PutFloat(b, record + 72, 1.0f);   // row 2
  PutFloat(b, record + 76, 3.0f);   // translation x
  PutFloat(b, record + 88, 1.0f);   // scale
  PutFloat(b, record + 104, 2.0f);  // dimmer
  b[record + 122] = 0x00;           // size hint 1024
  b[record + 123] = 0x04;
  PutFloat(b, record + 128, 0.25f);  // depth bias
  return b;
}

TEST_F(LightTableTest, TheWriterLaysTheTableOutAsTheHandWrittenBytes) {
  GsaInfoLight lamp;
  lamp.radius = 5.0f;
  lamp.name = "co_lamp";
  lamp.diffuse[0] = lamp.diffuse[2] = 1.0f;
  lamp.translation[0] = 3.0f;
  lamp.dimmer = 2.0f;
  lamp.sizeHint = 1024;
  lamp.depthBias = 0.25f;
  // The lamp leaves kind, rotation, scale, flicker phase and day light unset, so this also pins
  // the defaults of GsaInfoLight: a changed default breaks the match.
  EXPECT_EQ(WriteGsaInfo({{14, "Lights/isc_dorm.gsa", {lamp}}}), HandWrittenTable());
}

TEST_F(LightTableTest, TheHandWrittenTableReadsIntoItsArea) {
  ASSERT_EQ(Read(HandWrittenTable()), 1u);
  const LightArea& dorm = areas_[14];
  EXPECT_TRUE(dorm.loaded);
  EXPECT_EQ(dorm.path, "Lights/isc_dorm.gsa");
  ASSERT_EQ(dorm.lights.size(), 1u);
  const LightEntry& e = dorm.lights[0];
  EXPECT_EQ(e.radius, 5.0f);
  EXPECT_EQ(e.flickerPhase, 1);
  EXPECT_EQ(e.dayLight, 1);
  EXPECT_EQ(e.partner, -1);
  ASSERT_NE(e.record, nullptr);
  EXPECT_STREQ(e.record->name.c_str(), "co_lamp");
  EXPECT_EQ(e.record->kind, GsaLightRecord::kPoint);
  EXPECT_EQ(e.record->diffuse[2], 1.0f);
  EXPECT_EQ(e.record->rotation[8], 1.0f);
  EXPECT_EQ(e.record->translation[0], 3.0f);
  EXPECT_EQ(e.record->dimmer, 2.0f);
  EXPECT_EQ(e.record->sizeHint, 1024);
  EXPECT_EQ(e.record->depthBias, 0.25f);
  EXPECT_FALSE(areas_[0].loaded);
}

struct BrokenCase {
  const char* name;
  size_t keep;       // bytes of the two-area table kept; 0: all
  uint32_t badCode;  // non-zero: the second area's code
  uint32_t lightsRead;
  bool secondLoaded;
  bool logged;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenLightTableTest : public LightTableTest,
                             public ::testing::WithParamInterface<BrokenCase> {};

// What was read before the fault stays; nothing after it is read.
TEST_P(BrokenLightTableTest, ReadingStopsAtTheFault) {
  const BrokenCase& c = GetParam();
  GsaInfoLight lamp;
  lamp.name = "lamp";
  // Whole, this is 4 + (72 + 2 * 224) + (72 + 224) = 820 bytes and three lights; the cut lengths
  // in the cases are counted from this layout.
  std::vector<uint8_t> bytes =
      WriteGsaInfo({{0, "Lights/tschool.gsa", {lamp, lamp}},
                    {c.badCode ? c.badCode : 2, "Lights/ischool.gsa", {lamp}}});
  if (c.keep) bytes.resize(c.keep);
  plat::ClearLog();
  EXPECT_EQ(Read(bytes), c.lightsRead);
  EXPECT_TRUE(areas_[0].loaded);
  EXPECT_EQ(areas_[2].loaded, c.secondLoaded);
  bool logged = false;
  for (const std::string& line : plat::RecentLogLines())
    logged = logged || line.find("LightManager") != std::string::npos;
  EXPECT_EQ(logged, c.logged);
}

// The cuts fall 100 bytes into the first area's second light, 10 bytes into the second area's
// 72-byte header, and one byte before the end (819 of 820). In the last, area 2 still counts as
// loaded, since its header was whole. Code 64 is the first past the end, and 0xFFFFFFFF would be
// -1 if held as a signed 32-bit value, which a check of the upper bound alone would let through.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLightTableTest,
    ::testing::Values(BrokenCase{"whole", 0, 0, 3, true, false},
                      BrokenCase{"short_light_block", 4 + 72 + 224 + 100, 0, 1, false, true},
                      BrokenCase{"short_second_header", 4 + 72 + 448 + 10, 0, 2, false, true},
                      BrokenCase{"short_last_light", 4 + 72 + 448 + 72 + 223, 0, 2, true, true},
                      BrokenCase{"area_beyond_the_table", 0, 64, 2, false, true},
                      BrokenCase{"huge_area_code", 0, 0xFFFFFFFFu, 2, false, true}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(LightTableTest, AHugeLightCountReadsOnlyTheBlocksThatAreThere) {
  // The last member overrides the light count written, while just one light's bytes follow. The
  // reader must stop by the bytes present: that many 224-byte blocks would be about 481 GB.
  GsaInfoArea area{3, "Lights/x.gsa", {GsaInfoLight{}}, 0x7FFFFFFF};
  EXPECT_EQ(Read(WriteGsaInfo({area})), 1u);
  EXPECT_EQ(Read(WriteGsaInfo({area}, 0x7FFFFFFF)), 1u);
  EXPECT_EQ(Read({}), 0u);
  EXPECT_EQ(ReadLightTable(nullptr, 10, areas_), 0u);
}

TEST_F(LightTableTest, ANightLightPairsWithTheFirstDayLightNamedAfterItsMark) {
  auto light = [](const char* name, bool day) {
    GsaInfoLight l;
    l.name = name;
    l.dayLight = day;
    return l;
  };
  EXPECT_EQ(
      Read(WriteGsaInfo({{5,
                          "Lights/isc_offi.gsa",
                          {light("desk", true), light("ceiling", true),
                           light("office_n_CEILING", false), light("lone_N_porch", false)}}})),
      4u);
  const std::vector<LightEntry>& lights = areas_[5].lights;
  // The text after "_n_" is matched without regard to case, so "CEILING" finds light 1. Partners
  // are indices within the same area, set on both lights, and -1 means none.
  EXPECT_EQ(lights[2].partner, 1) << "case-insensitive, after the mark";
  EXPECT_EQ(lights[1].partner, 2);
  EXPECT_EQ(lights[0].partner, -1);
  EXPECT_EQ(lights[3].partner, -1) << "no day light is named porch";
}

TEST_F(LightTableTest, TheNameMarksTheEntry) {
  LightEntry e;
  MarkLightEntry(e, "CS_Flicker_co_lamp_n_x");
  EXPECT_EQ(e.cutsceneOnly, 1);
  EXPECT_EQ(e.flicker, 1);
  EXPECT_EQ(e.ownColour, 1);
  EXPECT_EQ(e.dayLight, 0);
  // The same entry is used again on purpose: marking must reset what the earlier name set, not add
  // to it.
  MarkLightEntry(e, "plain");
  EXPECT_EQ(e.cutsceneOnly + e.flicker + e.ownColour, 0);
  EXPECT_EQ(e.dayLight, 1);
}

TEST_F(LightTableTest, TheSpotExponentCarriesBothVerticalLimits) {
  float lower = 0.0f, upper = 0.0f;
  // 0.215: lower R(2.15)/10 = 0.2; upper R(215 - 200)/10 = 1.5.
  DecodeVerticalLimits(0.215f, &lower, &upper);
  EXPECT_FLOAT_EQ(lower, 0.2f);
  EXPECT_FLOAT_EQ(upper, 1.5f);
  // Halves round up: R(2.5) = 3.
  DecodeVerticalLimits(0.25f, &lower, &upper);
  EXPECT_FLOAT_EQ(lower, 0.3f);
  DecodeVerticalLimits(0.0f, &lower, &upper);
  EXPECT_FLOAT_EQ(lower, 0.0f);
  EXPECT_FLOAT_EQ(upper, 0.0f);
  EXPECT_STREQ(GetAreaLightFileName(14), "isc_dorm.gsa");
  EXPECT_STREQ(GetAreaLightFileName(1), "None");
  EXPECT_STREQ(GetAreaLightFileName(63), "isc_lib2.gsa");
  EXPECT_STREQ(GetAreaLightFileName(64), "None");
}

}  // namespace
