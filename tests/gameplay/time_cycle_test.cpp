/*
 * Checks the sky, light and distance settings that follow from the clock, the weather and the
 * area. A fixed table holds one entry per hour and slot, where a slot stands for a weather type in
 * a season or for a group of interiors. CTimeCycle::Update mixes the entries around the present
 * time and weather and moves the current set towards the result. The first update after a reset
 * takes the result at once, while later ones smooth it unless the clock has jumped or the player
 * walks indoors. That state is static, so it is reset around each test, and the number of updates
 * a test runs matters.
 */
#include "gameplay/time_cycle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/gameplay_provider.h"
#include "services/gameplay_service.h"
#include "tests/support/case_names.h"

namespace {

class TimeCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { CTimeCycle::ResetState(); }
  void TearDown() override { CTimeCycle::ResetState(); }
  // Both weather types are the same and the blend is complete, so only the time of day affects the
  // result unless a test changes the inputs.
  static TimeCycleInputs Outdoors(int hours, int minutes, int weather = 0) {
    TimeCycleInputs in;
    in.hours = hours;
    in.minutes = minutes;
    in.previousWeather = in.currentWeather = weather;
    in.weatherBlend = 1.0f;
    return in;
  }
  // Smoothing advances per update and not by elapsed time, so repeating the same inputs is how a
  // test lets the values settle.
  static void Run(const TimeCycleInputs& in, int frames) {
    for (int i = 0; i < frames; ++i) CTimeCycle::Update(in);
  }
  static void ExpectRgb(const uint8_t (&got)[3], uint8_t r, uint8_t g, uint8_t b) {
    EXPECT_EQ(got[0], r);
    EXPECT_EQ(got[1], g);
    EXPECT_EQ(got[2], b);
  }
};

TEST_F(TimeCycleTest, TheClearNoonAndMidnightEntriesAreTheGivenOnes) {
  const TimeCycleEntry& noon = CTimeCycle::Entry(12, 0);
  EXPECT_FLOAT_EQ(noon.interiorBase, 1.0f);
  ExpectRgb(noon.skyTop, 150, 169, 190);
  ExpectRgb(noon.skyBottom, 209, 180, 141);
  ExpectRgb(noon.sun, 165, 156, 56);
  ExpectRgb(noon.sunGlare, 69, 59, 30);
  EXPECT_EQ(noon.sunSize, 30);
  EXPECT_EQ(noon.coronaScale, 15);
  EXPECT_EQ(noon.lightLevel, 10);
  EXPECT_EQ(noon.farDistance, 400);
  EXPECT_EQ(noon.fogStart, -80);
  EXPECT_FLOAT_EQ(noon.cloudSpeed, -0.1f);
  ExpectRgb(noon.cloud1, 89, 95, 153);
  ExpectRgb(noon.cloud2, 102, 132, 162);
  EXPECT_EQ(noon.postMode, 2);
  ExpectRgb(noon.postColour, 248, 253, 252);
  EXPECT_EQ(noon.postLevel, 128);
  EXPECT_EQ(noon.cameraLimit, 2500);
  const TimeCycleEntry& midnight = CTimeCycle::Entry(0, 0);
  EXPECT_FLOAT_EQ(midnight.interiorBase, 0.4f);
  ExpectRgb(midnight.skyTop, 10, 10, 10);
  ExpectRgb(midnight.skyBottom, 32, 44, 89);
  EXPECT_EQ(midnight.sunSize, 0);
  EXPECT_EQ(midnight.fogStart, -200);
  EXPECT_EQ(midnight.postLevel, 255);
}

TEST_F(TimeCycleTest, OutdoorEntriesKeepTheirFarDistanceLimitAndFogRange) {
  for (int h = 0; h < kTimeCycleHours; ++h) {
    // Slots 0 to 17 are the outdoor ones and interiors start at 18, where distances and limits may
    // differ from entry to entry.
    for (int slot = 0; slot < 18; ++slot) {
      const TimeCycleEntry& e = CTimeCycle::Entry(h, slot);
      EXPECT_EQ(e.farDistance, 400) << h << "/" << slot;
      EXPECT_EQ(e.cameraLimit, 2500) << h << "/" << slot;
      EXPECT_GE(e.fogStart, -280) << h << "/" << slot;
      EXPECT_LE(e.fogStart, -80) << h << "/" << slot;
    }
    for (int slot = 18; slot < kTimeCycleSlots; ++slot) {
      const TimeCycleEntry& e = CTimeCycle::Entry(h, slot);
      EXPECT_GE(e.farDistance, 0);
      EXPECT_LE(e.farDistance, 600);
      const int16_t limit = e.cameraLimit;
      EXPECT_TRUE(limit == 400 || limit == 500 || limit == 1000 || limit == 2500) << limit;
    }
  }
}

TEST_F(TimeCycleTest, RainIsGrey) {
  for (int h : {0, 9, 12, 18}) {
    const TimeCycleEntry& rain = CTimeCycle::Entry(h, 2);
    const uint8_t* top = rain.skyTop;
    // Red and green may each differ from blue by 8 at most, which is what keeps the colour close
    // to grey.
    EXPECT_LE(std::abs(int(top[0]) - int(top[2])), 8) << h;
    EXPECT_LE(std::abs(int(top[1]) - int(top[2])), 8) << h;
    EXPECT_EQ(rain.sunSize, 0) << h;
  }
}

struct SlotCase {
  const char* name;
  int32_t type;
  int32_t season;
  int32_t slot;
};

class WeatherSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(WeatherSlotTest, SeasonsReadTheirOwnSlots) {
  EXPECT_EQ(CTimeCycle::WeatherSlot(GetParam().type, GetParam().season), GetParam().slot);
}

// Each group of seasons has six slots: winter rain is 6 + 2 = 8 and spring storm 12 + 5 = 17,
// while summer rain reads slot 2 in the first six. An unknown type falls back to slot 0.
INSTANTIATE_TEST_SUITE_P(Slots, WeatherSlotTest,
                         ::testing::Values(SlotCase{"fall_clear", 0, 1, 0},
                                           SlotCase{"summer_rain", 2, 0, 2},
                                           SlotCase{"winter_rain", 2, 2, 8},
                                           SlotCase{"spring_storm", 5, 3, 17},
                                           SlotCase{"unknown_type", 9, 0, 0}),
                         CaseName());

TEST_F(TimeCycleTest, InteriorAreasPickTheirRowAndSlot) {
  // Areas up to 25 share slot 18, 26 to 49 share slot 19, and from 50 on it is slot 20. The row
  // counts from the first area of the slot: 27 - 26 = 1 and 60 - 50 = 10. It takes the place of
  // the hour when the entry is read.
  EXPECT_EQ(CTimeCycle::InteriorSlot(2), 18);
  EXPECT_EQ(CTimeCycle::InteriorSlot(25), 18);
  EXPECT_EQ(CTimeCycle::InteriorSlot(26), 19);
  EXPECT_EQ(CTimeCycle::InteriorSlot(49), 19);
  EXPECT_EQ(CTimeCycle::InteriorSlot(50), 20);
  EXPECT_EQ(CTimeCycle::InteriorRow(2), 0);
  EXPECT_EQ(CTimeCycle::InteriorRow(27), 1);
  EXPECT_EQ(CTimeCycle::InteriorRow(60), 10);
}

TEST_F(TimeCycleTest, HalfPastTwelveIsTheEvenMixOfTwelveAndThirteen) {
  Run(Outdoors(12, 30), 2000);
  const TimeCycleSet& s = CTimeCycle::Current();
  const TimeCycleEntry& a = CTimeCycle::Entry(12, 0);
  const TimeCycleEntry& b = CTimeCycle::Entry(13, 0);
  for (int i = 0; i < 3; ++i) {
    // Colours are rounded to the nearest whole number, so the expected value adds a half before
    // taking the floor.
    EXPECT_EQ(s.skyTop[i], uint8_t(std::floor((a.skyTop[i] + b.skyTop[i]) / 2.0f + 0.5f))) << i;
    EXPECT_EQ(s.sun[i], uint8_t(std::floor((a.sun[i] + b.sun[i]) / 2.0f + 0.5f))) << i;
  }
  // Sizes and light levels are stored in tenths, so noon's 30 stands for 3.0.
  EXPECT_FLOAT_EQ(s.sunSize, (a.sunSize + b.sunSize) / 2.0f * 0.1f);
  EXPECT_FLOAT_EQ(s.lightLevel, (a.lightLevel + b.lightLevel) / 2.0f * 0.1f);
  EXPECT_EQ(s.farDistance, 400);
  // The fog start is cut towards zero, unlike the colours, which are rounded.
  EXPECT_EQ(s.fogStart, static_cast<int16_t>((a.fogStart + b.fogStart) / 2.0f));
}

TEST_F(TimeCycleTest, TheFirstUpdateSnapsAndLaterOnesSmoothOneStepAtATime) {
  Run(Outdoors(12, 0), 1);
  ExpectRgb(CTimeCycle::Current().skyTop, 150, 169, 190);
  // Midnight is far from noon: each byte moves one step on about half the frames.
  Run(Outdoors(0, 0), 40);
  const uint8_t r = CTimeCycle::Current().skyTop[0];
  EXPECT_LT(r, 150);
  // Forty updates can move the byte by 40 at most, so it cannot be below 150 - 40 = 110.
  EXPECT_GE(r, 110);
  // The way from 150 to 10 is 140 steps, about 280 updates at one step every second time, so 1000
  // are ample.
  Run(Outdoors(0, 0), 1000);
  ExpectRgb(CTimeCycle::Current().skyTop, 10, 10, 10);
}

// The jump flag makes a single update enough for the move from noon to midnight. The fog bytes are
// cut, not rounded: for red, (10 + 2 * 32) / 3 = 24.67 gives 24.
TEST_F(TimeCycleTest, AJumpedClockSnapsTheSky) {
  Run(Outdoors(12, 0), 1);
  TimeCycleInputs in = Outdoors(0, 0);
  in.clockJumped = true;
  Run(in, 1);
  ExpectRgb(CTimeCycle::Current().skyTop, 10, 10, 10);
  ExpectRgb(CTimeCycle::Current().skyBottom, 32, 44, 89);
  // The fog colour is a third of the top and two thirds of the bottom.
  ExpectRgb(CTimeCycle::Current().fog, 24, 32, 62);
}

TEST_F(TimeCycleTest, TheWeatherBlendMixesThePreviousAndCurrentTypes) {
  TimeCycleInputs in = Outdoors(12, 0);
  in.previousWeather = 0;
  in.currentWeather = 2;
  // Half of each weather, so the expected colour is the plain average of the two entries at noon.
  in.weatherBlend = 0.5f;
  in.clockJumped = true;
  Run(in, 1);
  const TimeCycleEntry& clear = CTimeCycle::Entry(12, 0);
  const TimeCycleEntry& rain = CTimeCycle::Entry(12, 2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(CTimeCycle::Current().skyTop[i],
              uint8_t(std::floor((clear.skyTop[i] + rain.skyTop[i]) / 2.0f + 0.5f)));
  // The post-process mode is the next hour's of the current weather.
  EXPECT_EQ(CTimeCycle::Current().postMode, CTimeCycle::Entry(13, 2).postMode);
}

TEST_F(TimeCycleTest, ElevenFiftyNineMixesElevenPmWithMidnight) {
  TimeCycleInputs in = Outdoors(23, 59);
  in.clockJumped = true;
  Run(in, 1);
  const TimeCycleEntry& a = CTimeCycle::Entry(23, 0);
  // The hour after 23 is 0, so the second entry has to come from the start of the table.
  const TimeCycleEntry& b = CTimeCycle::Entry(0, 0);
  const float t = 59.0f / 60.0f;
  EXPECT_EQ(CTimeCycle::Current().skyBottom[2],
            uint8_t(std::floor(a.skyBottom[2] * (1 - t) + b.skyBottom[2] * t + 0.5f)));
}

TEST_F(TimeCycleTest, TheSunStandsHighAtNoonAndLowAtMidnight) {
  Run(Outdoors(12, 0), 1);
  const CVector noon = CTimeCycle::Current().sunDirection;
  // The direction is normalised: an upward part of 1 with a sideways part of 0.8 has the length
  // sqrt(1 + 0.64), which gives about 0.78.
  EXPECT_NEAR(noon.z, 1.0f / std::sqrt(1.64f), 1e-5f);
  EXPECT_NEAR(noon.y, 0.0f, 1e-5f);
  // A single update is enough although the clock flag is not set, so the sun's direction follows
  // the time at once and is not smoothed like the colours.
  Run(Outdoors(0, 0), 1);
  EXPECT_LT(CTimeCycle::Current().sunDirection.z, -0.7f);
  Run(Outdoors(6, 0), 1);
  EXPECT_NEAR(CTimeCycle::Current().sunDirection.z, 0.0f, 1e-5f);
}

TEST_F(TimeCycleTest, TheSkyAnswerCarriesTheSunAndTheCoronaFactor) {
  Run(Outdoors(12, 0), 1);
  GameplayProvider provider;
  SkyTimeCycle sky;
  provider.TimeCycleSky(sky);
  const TimeCycleSet& s = CTimeCycle::Current();
  EXPECT_FLOAT_EQ(sky.sunDirection[0], s.sunDirection.x);
  EXPECT_FLOAT_EQ(sky.sunDirection[2], s.sunDirection.z);
  // The provider hands on the finished current set, so the sky gets the same mixed and smoothed
  // values as other readers. The glare colour becomes the corona's.
  ExpectRgb(sky.sunCore, s.sun[0], s.sun[1], s.sun[2]);
  ExpectRgb(sky.sunCorona, s.sunGlare[0], s.sunGlare[1], s.sunGlare[2]);
  EXPECT_FLOAT_EQ(sky.sunSize, s.sunSize);
  EXPECT_FLOAT_EQ(sky.coronaSize, s.coronaScale);
  // Without the time cycle the sun stands at noon's place.
  SkyTimeCycle null;
  EXPECT_NEAR(null.sunDirection[2], 1.0f / std::sqrt(1.64f), 1e-5f);
}

TEST_F(TimeCycleTest, WalkingIndoorsSnapsAllButTheInteriorBase) {
  Run(Outdoors(12, 0), 1);
  TimeCycleInputs inside = Outdoors(12, 0);
  inside.area = 30;  // slot 19, row 4: an interior with its own sky
  inside.exterior = false;
  Run(inside, 1);
  const TimeCycleEntry& e = CTimeCycle::Entry(4, 19);
  const TimeCycleSet& s = CTimeCycle::Current();
  ExpectRgb(s.skyTop, e.skyTop[0], e.skyTop[1], e.skyTop[2]);
  EXPECT_EQ(s.farDistance, e.farDistance);
  EXPECT_EQ(s.cameraLimit, e.cameraLimit);
  // The base climbs from its own state (0 at start-up) by 0.01 an update.
  EXPECT_FLOAT_EQ(s.interiorBase, 0.01f);
  Run(inside, 9);
  // Ten updates of 0.01 make 0.1. The sum of repeated float additions is not exact, hence the
  // tolerance.
  EXPECT_NEAR(CTimeCycle::Current().interiorBase, 0.1f, 1e-5f);
  // A hundred further updates would carry the base past 1 if it did not stop at the value of the
  // entry.
  Run(inside, 100);
  EXPECT_FLOAT_EQ(CTimeCycle::Current().interiorBase, e.interiorBase);
  const CVector d = CTimeCycle::Current().sunDirection;
  // Indoors the sun takes a direction of its own instead of the one for noon, whose sideways part
  // is 0.8 / sqrt(1.64), about 0.62, against 0.58 here.
  EXPECT_NEAR(d.x, 1.0f / std::sqrt(3.0f), 1e-5f);
}

TEST_F(TimeCycleTest, AnInteriorWithABlackSkyKeepsTheOutdoorSky) {
  Run(Outdoors(12, 0), 1);
  TimeCycleInputs inside = Outdoors(12, 0);
  inside.area = 5;  // slot 18: its sky top is black
  inside.exterior = false;
  Run(inside, 1);
  // Only the sky is held back. The far distance still comes from the interior's own entry, in row
  // 5 - 2 = 3.
  ExpectRgb(CTimeCycle::Current().skyTop, 150, 169, 190);
  EXPECT_EQ(CTimeCycle::Current().farDistance, CTimeCycle::Entry(3, 18).farDistance);
}

TEST_F(TimeCycleTest, LookingDownRaisesTheFarDistanceTo650AtMost) {
  TimeCycleInputs in = Outdoors(12, 0);
  in.lookingDown = true;
  // The look-down amount builds up over many updates. At its maximum it has added 250 to the
  // outdoor distance of 400.
  Run(in, 2000);
  EXPECT_EQ(CTimeCycle::Current().lookDown, kTimeCycleLookDownMax);
  EXPECT_EQ(CTimeCycle::Current().farDistance, 650);
  in.lookingDown = false;
  Run(in, 1);
  // Looking up again takes off one step per update at most, so the far distance shrinks gradually
  // instead of jumping back to 400.
  EXPECT_GE(CTimeCycle::Current().lookDown, kTimeCycleLookDownMax - 1);
  Run(in, 2000);
  EXPECT_EQ(CTimeCycle::Current().lookDown, 0);
  EXPECT_EQ(CTimeCycle::Current().farDistance, 400);
}

}  // namespace
