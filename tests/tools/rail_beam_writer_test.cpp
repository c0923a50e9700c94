#include "tools/lib/rail_beam_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/ipb_writer.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The patches against the tracks' parameter tables, written out by hand: the
// rail driver's speed at 24; each beam track's instant byte at 24, its start
// at 28 and its duration at 32.
struct PatchCase {
  const char* name;
  std::vector<ActPatch> patches;
  std::vector<ActPatch> expected;
};

void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

class TrackPatchTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(TrackPatchTest, ParametersLandAtTheRecordsOffsets) {
  const PatchCase& c = GetParam();
  ASSERT_EQ(c.patches.size(), c.expected.size());
  for (size_t i = 0; i < c.patches.size(); ++i) {
    EXPECT_EQ(c.patches[i].objectOffset, c.expected[i].objectOffset) << i;
    EXPECT_EQ(c.patches[i].size, c.expected[i].size) << i;
    EXPECT_EQ(c.patches[i].value, c.expected[i].value) << i;
    EXPECT_FALSE(c.patches[i].isText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackPatchTest,
    ::testing::Values(
        PatchCase{"rail_driver", RailDriverPatches(6.0f), {{24, 4, Bits(6.0f), {}, false}}},
        PatchCase{"beam_move_instant",
                  BeamMoveToSafePosPatches({}),
                  {{24, 1, 1, {}, false},
                   {28, 4, Bits(0.0f), {}, false},
                   {32, 4, Bits(0.0f), {}, false}}},
        PatchCase{"beam_move_timed",
                  BeamMoveToSafePosPatches({false, 1.0f, 2.0f}),
                  {{24, 1, 0, {}, false},
                   {28, 4, Bits(1.0f), {}, false},
                   {32, 4, Bits(2.0f), {}, false}}},
        PatchCase{"beam_turn_timed",
                  BeamOrientToSafeHeadingPatches({false, 0.5f, -1.0f}),
                  {{24, 1, 0, {}, false},
                   {28, 4, Bits(0.5f), {}, false},
                   {32, 4, Bits(-1.0f), {}, false}}}),
    [](const ::testing::TestParamInfo<PatchCase>& info) { return std::string(info.param.name); });

// Templates of the beam and rail kinds take the patches: the tree writer knows
// the kinds and the patches fit their records.
TEST(RailBeamWriter, TheTreeWriterTakesTheTracksTemplates) {
  ActTreeWriter w;
  EXPECT_GE(w.AddTemplate("RailDriver", RailDriverPatches(3.0f)), 0);
  EXPECT_GE(w.AddTemplate("BeamMoveToSafePos", BeamMoveToSafePosPatches({false, 1.0f, 2.0f})), 0);
  EXPECT_GE(w.AddTemplate("BeamOrientToSafeHeading", BeamOrientToSafeHeadingPatches({})), 0);
}

// A rail section by hand: the tag word, the count, then per rail its name
// (length byte and text), value, point count and the points' floats.
TEST(RailBeamWriter, ARailSectionMatchesItsBytesWrittenByHand) {
  IpbWriter w;
  WriteRailSection(w, {{"ab", 7, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}}});
  const std::vector<uint8_t> bytes = w.Bytes();
  std::vector<uint8_t> expected = {'l', 'i', 'a', 'r'};
  Le32(expected, 1);
  expected.push_back(2);
  expected.push_back('a');
  expected.push_back('b');
  Le32(expected, 7);
  Le32(expected, 2);
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) Le32(expected, Bits(f));
  ASSERT_EQ(bytes.size(), 19u + 4u + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 23, bytes.end()), expected);
  EXPECT_EQ(bytes[19], 1u) << "one section";
}

TEST(RailBeamWriter, NoRailsWriteNoSection) {
  IpbWriter w;
  WriteRailSection(w, {});
  EXPECT_EQ(w.Bytes().size(), 23u);
}

// The demo's rail: five points west to east, 3 apart, all at one height.
TEST(RailBeamWriter, TheDemoRailRunsEastInEvenSteps) {
  const RailSpec r = DemoYardRail();
  ASSERT_EQ(r.xyz.size(), 15u);
  EXPECT_EQ(r.name.rfind("BLNC", 0), std::string::npos) << "ridden, not grabbed";
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_FLOAT_EQ(r.xyz[3 * i] - r.xyz[3 * (i - 1)], 3.0f);
    EXPECT_FLOAT_EQ(r.xyz[3 * i + 1], r.xyz[1]);
    EXPECT_FLOAT_EQ(r.xyz[3 * i + 2], r.xyz[2]);
  }
}

}  // namespace
