/*
 * Checks the curved health meter, whose Step turns health and its maximum into a fill, an extra
 * part and the timers for flash and warning, and whose Draw sends the arcs. One Step stands for 20
 * ms, so tests pass time by repeating it. The state carries over from step to step, and a flash
 * depends on the health seen before. The last test writes a record, compares its bytes and loads
 * it into a meter.
 */
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "hud/hud_health_meter.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

class HealthMeterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
  HUDHealthMeter meter;
};

TEST_F(HealthMeterTest, FillIsClampedWithASmallestBarAndAnExtraSegment) {
  struct Row {
    float health, fill, extra;
  };
  // The extra part is health / maximum - 1, held at 1 from above but not from below: 350 gives 2.5
  // and becomes 1, while -10 gives -1.1. A fill of 0.03 is raised to 0.05 so a sliver stays
  // visible, but 0 stays 0.
  const Row rows[] = {{3.0f, 0.05f, -0.97f}, {0.0f, 0.0f, -1.0f},  {50.0f, 0.5f, -0.5f},
                      {120.0f, 1.0f, 0.2f},  {350.0f, 1.0f, 1.0f}, {-10.0f, 0.0f, -1.1f}};
  for (const Row& r : rows) {
    meter.Step(r.health, 100.0f, 1.0f);
    EXPECT_FLOAT_EQ(meter.fill, r.fill) << r.health;
    EXPECT_NEAR(meter.extra, r.extra, 1e-5f) << r.health;
  }
}

TEST_F(HealthMeterTest, DamageFlashesGreyAndHealingDarkGreen) {
  meter.Step(80.0f, 100.0f, 1.0f);
  EXPECT_EQ(meter.flashColour.g, 64);
  EXPECT_EQ(meter.flashColour.r, 32) << "up from empty: healing";
  for (int i = 0; i < 30; ++i) meter.Step(80.0f, 100.0f, 1.0f);
  EXPECT_EQ(meter.flashTimer, 0.0f) << "0.4 s is 20 steps";
  meter.Step(60.0f, 100.0f, 1.0f);
  EXPECT_EQ(meter.flashColour.r, 64);
  // The step that starts the flash already takes its own 0.02 s off the 0.4 s.
  EXPECT_FLOAT_EQ(meter.flashTimer, 0.4f - 0.02f);
}

TEST_F(HealthMeterTest, LowHealthPulsesTheIconRedEveryEightTenths) {
  meter.Step(20.0f, 100.0f, 1.0f);
  EXPECT_FLOAT_EQ(meter.warningTimer, 0.8f - 0.02f);
  int restarts = 0;
  float before = meter.warningTimer;
  for (int i = 0; i < 100; ++i) {
    meter.Step(20.0f, 100.0f, 1.0f);
    // The timer only counts down within a pulse, so a rise marks a restart. After the first step
    // above, 100 more take in the restarts near steps 41 and 81, and the next would come near 121.
    if (meter.warningTimer > before) ++restarts;
    before = meter.warningTimer;
  }
  EXPECT_EQ(restarts, 2) << "every 40 steps of 20 ms";
  EXPECT_GT(meter.iconColour.r, meter.iconColour.g);
}

TEST_F(HealthMeterTest, EnvelopeAndFillColour) {
  EXPECT_FLOAT_EQ(HUDHealthMeter::Envelope(0.4f, 0.4f), 0.0f);
  // The arguments are the time left and the whole time. The peak comes once a fifth has passed:
  // 0.4 - 0.08 = 0.32.
  EXPECT_NEAR(HUDHealthMeter::Envelope(0.32f, 0.4f), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(HUDHealthMeter::Envelope(0.0f, 0.4f), 0.0f);
  const CColourRGBA high{0, 200, 0, 99}, low{200, 0, 0, 255};
  EXPECT_EQ(HUDHealthMeter::FillColour(0.9f, high, low).g, 200);
  const CColourRGBA mid = HUDHealthMeter::FillColour(0.5f, high, low);
  // Red 210 is in neither colour, so the middle range has one of its own, but its alpha is the 99
  // of the high colour.
  EXPECT_EQ(mid.r, 210);
  EXPECT_EQ(mid.a, 99);
  EXPECT_EQ(HUDHealthMeter::FillColour(0.2f, high, low).r, 200);
}

TEST_F(HealthMeterTest, DrawSendsTheTrackBothPartsAndTheExtraSegment) {
  struct Row {
    float health;
    int segments;
    int arcs;
  };
  // The extra segment only from 5% over the maximum; no segments, no meter.
  const Row rows[] = {{50.0f, 16, 3}, {104.0f, 16, 3}, {120.0f, 16, 4}, {50.0f, 0, 0}};
  for (const Row& r : rows) {
    meter.segments = r.segments;
    meter.Step(r.health, 100.0f, 1.0f);
    meter.Draw();
    // The count covers the latest Draw alone. At 104 the extra part is 0.04, under the 5% limit,
    // so there are still three arcs; at 120 it is 0.2 and adds the fourth.
    EXPECT_EQ(meter.arcsDrawn, r.arcs) << r.health;
  }
}

TEST(HealthMeterRecord, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  HealthMeterRecordSpec spec;
  spec.high = {1, 2, 3, 4}, spec.low = {5, 6, 7, 8};
  spec.x = 100, spec.y = -60, spec.inner = 22, spec.outer = 30;
  spec.startDegrees = 200, spec.endDegrees = 340, spec.segments = 16;
  spec.anchorV = "Bottom";
  // Little-endian 16-bit values: -60 is 0xFFC4 and becomes C4 FF, and 340 is 0x0154 and becomes 54
  // 01. Angles stay in whole degrees, and with two 8-byte anchors the record is 38 bytes long.
  const std::vector<uint8_t> want = {
      1,    2,    3,    4,    5,    6,    7,    8,     // high and low colours
      0x64, 0x00, 0xC4, 0xFF, 0x16, 0x00, 0x1E, 0x00,  // (100, -60), radii 22 and 30
      0xC8, 0x00, 0x54, 0x01, 0x10, 0x00,              // 200 to 340 degrees, 16 segments
      'L',  'e',  'f',  't',  0,    0,    0,    0,     // horizontal anchor
      'B',  'o',  't',  't',  'o',  'm',  0,    0};    // vertical anchor
  EXPECT_EQ(BuildHealthMeterRecord(spec), want);
  HtbArchive* archive = nullptr;
  const std::vector<uint8_t> table = BuildHtb({{"Health_Meter", BuildHealthMeterRecord(spec)}});
  archive = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(archive, nullptr);
  HUDHealthMeter meter;
  EXPECT_TRUE(archive->LoadRecord(&meter, "Health_Meter"));
  DeleteHtbArchive(archive);
  EXPECT_EQ(meter.highColour.r, 1);
  EXPECT_EQ(meter.lowColour.a, 8);
  EXPECT_FLOAT_EQ(meter.centre.x, 100.0f);
  EXPECT_FLOAT_EQ(meter.outerRadius, 30.0f);
  EXPECT_EQ(meter.segments, 16);
}

}  // namespace
