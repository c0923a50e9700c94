/*
 * Checks the radar's framed view, from the bytes of its record to mapping, clipping and blinking.
 * Each test gets a fresh HUDRadar over reset game state and default preferences. Some build a
 * record, pack it in a table and load it; others write the radar's fields directly and call the
 * method under test. Game state is global, so it is reset both before and after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "hud/hud_radar.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/radar_files_writer.h"

namespace {

class RadarFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CPreferences::SetDefaults();
    radar = std::make_unique<HUDRadar>();
  }
  void TearDown() override { ResetAllGameState(); }

  // Loads the record through a one-record table, as the HUD manager does.
  void Load(const std::vector<uint8_t>& record) {
    // The buffer outlives the archive, so it makes no difference whether the archive copies it or
    // points into it. A failed ASSERT here leaves only Load, and the calling test runs on.
    const std::vector<uint8_t> file = BuildHtb({{"Radar", record}});
    ASSERT_FALSE(file.empty());
    HtbArchive* archive = LoadHtbArchiveFromMemory(file.data(), uint32_t(file.size()));
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->LoadRecord(radar.get(), "Radar"));
    DeleteHtbArchive(archive);
  }

  std::unique_ptr<HUDRadar> radar;
};

TEST_F(RadarFrameTest, TheWriterPutsEachFieldAtItsOffset) {
  RadarRecordSpec spec;
  spec.rangeStep = 2.5f;
  spec.tilesPerSide = 24;
  spec.radius = 60;
  spec.ranges[1] = 90;
  spec.hintIconSize = 30;
  const std::vector<uint8_t> r = BuildRadarRecord(spec);
  // Values are stored low byte first: 2.5f is 0x40200000, so offsets 16 to 19 hold 00 00 20 40,
  // and -16 is 0xFFF0, stored as F0 FF. The size is asserted first because the loop below indexes
  // up to offset 204.
  ASSERT_EQ(r.size(), 212u);
  // Written out by hand from the record's table.
  const std::vector<std::pair<size_t, uint8_t>> golden = {
      {16, 0x00},  {17, 0x00},  {18, 0x20}, {19, 0x40},  // 2.5f
      {42, 24},    {43, 0},                              // tiles a side
      {52, 60},    {86, 90},                             // radius, normal range
      {92, 0xF0},  {93, 0xFF},                           // legend x -16
      {110, 20},                                         // legend line spacing
      {114, 0xD3}, {115, 0xFF},                          // hint y -45 (stored 15 short)
      {124, 30},                                         // hint icon size
      {130, 0xE2}, {131, 0xFF},                          // hint text y -30
      {132, 'L'},  {140, 'B'},                           // pair 1: Left, Bottom
      {196, 'C'},  {204, 'B'},                           // pair 5: Center, Bottom
  };
  for (const auto& [at, byte] : golden) EXPECT_EQ(r[at], byte) << at;
}

TEST_F(RadarFrameTest, LoadingTheRecordPlacesTheRadarAndCopiesTheRanges) {
  RadarRecordSpec spec;
  spec.radarX = 20, spec.radarY = -20, spec.radarWidth = 100, spec.radarHeight = 100;
  spec.radius = 50;
  spec.tilesPerSide = 24;
  // The centre is the left edge plus half the width: 20 + 100 / 2 = 70. The ranges 80 and 30 are
  // not set above, so they come from the spec's defaults.
  Load(BuildRadarRecord(spec));
  EXPECT_EQ(radar->tileCount, 24);
  EXPECT_FLOAT_EQ(radar->radius, 50.0f);
  EXPECT_FLOAT_EQ(radar->radarCentre.x, 70.0f);
  EXPECT_EQ(radar->liveRanges[HUDRadar::kRangeNormal], 80);
  EXPECT_EQ(radar->liveRanges[HUDRadar::kRangeIndoor], 30);
  EXPECT_FLOAT_EQ(radar->framedMapPosition.x, 320.0f - 200.0f);

  spec.tilesPerSide = 0;
  Load(BuildRadarRecord(spec));
  EXPECT_EQ(radar->tileCount, 24) << "a count of 0 would divide the world by nothing";
}

TEST_F(RadarFrameTest, MappingRoundTripsAndClampsToTheDisc) {
  radar->viewCentre = {100.0f, 50.0f};
  radar->currentRange = 40.0f;
  radar->rotSin = std::sin(0.7f);
  radar->rotCos = std::cos(0.7f);
  float u = 0, v = 0, x = 0, y = 0;
  radar->WorldToRadar(120.0f, 30.0f, u, v);
  radar->RadarToWorld(u, v, x, y);
  EXPECT_NEAR(x, 120.0f, 1e-3f);
  EXPECT_NEAR(y, 30.0f, 1e-3f);

  struct Row {
    float u, v, length, outU;
  };
  const Row rows[] = {{1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.5f, 0.0f}, {3.0f, 4.0f, 5.0f, 0.6f}};
  // ClampToDisc returns the length before clamping and rewrites the point in place: (3, 4) has
  // length 5, so u becomes 3 / 5 = 0.6. Points on or inside the unit circle stay as they are.
  for (const Row& r : rows) {
    float a = r.u, b = r.v;
    EXPECT_FLOAT_EQ(radar->ClampToDisc(a, b), r.length);
    EXPECT_FLOAT_EQ(a, r.outU);
  }
  radar->viewMode = 2;
  float a = 3.0f, b = 4.0f;
  radar->ClampToDisc(a, b);
  EXPECT_EQ(a, 3.0f) << "the map views do not clamp";
}

TEST_F(RadarFrameTest, ClippingAQuadToTheSquare) {
  const float inside[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  const float covering[8] = {-3, -3, 3, -3, 3, 3, -3, 3};
  const float outside[8] = {2, 2, 3, 2, 3, 3, 2, 3};
  const float straddling[8] = {0, 0, 2, 0, 2, 2, 0, 2};
  // A vertex takes two floats, and cutting corners can add vertices, so the clipper's limit sets
  // the size, not the four corners.
  float out[2 * HUDRadar::kMaxClipVertices];
  EXPECT_EQ(HUDRadar::ClipToSquare(inside, out), 4);
  EXPECT_EQ(HUDRadar::ClipToSquare(covering, out), 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::fabs(out[i]), 1.0f) << i;
  EXPECT_EQ(HUDRadar::ClipToSquare(outside, out), 0);
  EXPECT_EQ(HUDRadar::ClipToSquare(straddling, out), 4);
  for (int i = 0; i < 8; ++i) EXPECT_LE(out[i], 1.0f);
}

TEST_F(RadarFrameTest, ABlinkingBlipAlternatesEveryQuarterSecond) {
  RadarBlip b{};
  b.kind = 4;
  b.blinkUntil = 12500;
  struct Row {
    uint32_t now;
    bool shows;
  };
  // The rows fit quarter seconds counted by the time left, shown when the count is odd: 2500 ms
  // left gives 10 and hides, 2251 gives 9 and shows, 100 gives 0 and hides. At 12500 no time is
  // left and the blip shows. Counting by the game clock would not fit, since 10249 would then
  // share a quarter with 10000.
  const Row rows[] = {{10000, false}, {10250, true},  {10249, true},
                      {10500, false}, {12400, false}, {12500, true}};
  for (const Row& r : rows) {
    CFrameTimer::m_gameTimeMs = r.now;
    EXPECT_EQ(radar->BlinkShows(b), r.shows) << r.now;
  }
  b.kind = 6;
  CFrameTimer::m_gameTimeMs = 10000;
  EXPECT_TRUE(radar->BlinkShows(b)) << "the ped's own blip never blinks";
  b.kind = 4;
  radar->viewMode = 1;
  EXPECT_TRUE(radar->BlinkShows(b)) << "the map views show it throughout";
}

TEST_F(RadarFrameTest, ResetShowsTheRadarAtTheNormalRange) {
  // These fields are first moved away from their reset values. The 70 shows that Reset takes the
  // live range and not a constant.
  radar->liveRanges[HUDRadar::kRangeNormal] = 70;
  radar->highlightedSlot = 3;
  radar->pointLock = true;
  radar->Reset();
  EXPECT_TRUE(radar->IsVisible());
  EXPECT_EQ(radar->currentRange, 70.0f);
  EXPECT_EQ(radar->highlightedSlot, -1);
  EXPECT_FALSE(radar->pointLock);
  EXPECT_TRUE(radar->showNearestBusStop);
}

}  // namespace
