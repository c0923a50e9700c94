#include <gtest/gtest.h>

#include "app/game_state.h"
#include "hud/hud_health_meter.h"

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
  EXPECT_FLOAT_EQ(meter.flashTimer, 0.4f - 0.02f);
}

TEST_F(HealthMeterTest, LowHealthPulsesTheIconRedEveryEightTenths) {
  meter.Step(20.0f, 100.0f, 1.0f);
  EXPECT_FLOAT_EQ(meter.warningTimer, 0.8f - 0.02f);
  int restarts = 0;
  float before = meter.warningTimer;
  for (int i = 0; i < 100; ++i) {
    meter.Step(20.0f, 100.0f, 1.0f);
    if (meter.warningTimer > before) ++restarts;
    before = meter.warningTimer;
  }
  EXPECT_EQ(restarts, 2) << "every 40 steps of 20 ms";
  EXPECT_GT(meter.iconColour.r, meter.iconColour.g);
}

TEST_F(HealthMeterTest, EnvelopeAndFillColour) {
  EXPECT_FLOAT_EQ(HUDHealthMeter::Envelope(0.4f, 0.4f), 0.0f);
  EXPECT_NEAR(HUDHealthMeter::Envelope(0.32f, 0.4f), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(HUDHealthMeter::Envelope(0.0f, 0.4f), 0.0f);
  const CColourRGBA high{0, 200, 0, 99}, low{200, 0, 0, 255};
  EXPECT_EQ(HUDHealthMeter::FillColour(0.9f, high, low).g, 200);
  const CColourRGBA mid = HUDHealthMeter::FillColour(0.5f, high, low);
  EXPECT_EQ(mid.r, 210);
  EXPECT_EQ(mid.a, 99);
  EXPECT_EQ(HUDHealthMeter::FillColour(0.2f, high, low).r, 200);
}

}  // namespace
