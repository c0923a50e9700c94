/*
 * Checks the radar's map views: zoom and pan limits, screen mapping, chapter locks, blips, legend
 * and hints. Tests start from a radar loaded with one record, and most switch to view 2, change a
 * field or a global and call a compute or draw method. Drawing is judged by the counters and lists
 * it leaves in the radar, such as regionTrianglesDrawn and hintsDrawn. The chapter, the legend
 * table and the category mask live outside the radar, so the game state is reset around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/front_end_layout.h"
#include "gameplay/chapter_info.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/radar_files_writer.h"

namespace {

class RadarMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CPreferences::SetDefaults();
    radar = std::make_unique<HUDRadar>();
    RadarRecordSpec spec;
    spec.zooms[3] = 1;  // the smallest zoom; the largest follows from the tile width
    const std::vector<uint8_t> file = BuildHtb({{"Radar", BuildRadarRecord(spec)}});
    HtbArchive* archive = LoadHtbArchiveFromMemory(file.data(), uint32_t(file.size()));
    // A fatal failure in SetUp makes gtest skip the test body. The load itself is only an EXPECT,
    // so the archive is deleted even if it fails.
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->LoadRecord(radar.get(), "Radar"));
    DeleteHtbArchive(archive);
  }
  void TearDown() override {
    radar.reset();
    ResetAllGameState();
  }
  // Where a world point lands on the screen in the current view.
  HUDPoint Screen(float x, float y) const {
    float u = 0.0f, v = 0.0f;
    // The steps feed one another: the rotation for the current view, then the world point as u and
    // v, then the screen. SetRotation may change the radar although Screen is const, since
    // constness stops at the pointer.
    radar->SetRotation();
    radar->WorldToRadar(x, y, u, v);
    return radar->MapToScreen(u, v);
  }

  std::unique_ptr<HUDRadar> radar;
};

TEST_F(RadarMapTest, OpeningTheMapCentresItAtTheMiddleZoomWithTheLegendHidden) {
  radar->mapViewCentre = {10.0f, 10.0f};
  radar->legendShown = true;
  radar->SetViewMode(2);
  EXPECT_EQ(radar->viewMode, 2);
  EXPECT_FLOAT_EQ(radar->mapViewCentre.x, 198.0f);
  EXPECT_FLOAT_EQ(radar->mapViewCentre.y, -73.0f);
  EXPECT_FALSE(radar->legendShown);
  // A larger mapZoom shows more of the world. At a scale of 1, 17 tiles across 640 pixels make the
  // largest zoom 128 / (640 / 17) = 3.4.
  EXPECT_FLOAT_EQ(radar->mapZoom, (radar->smallestZoom + radar->largestZoom) * 0.5f);
  // 17 tiles span the screen's width at the largest zoom.
  EXPECT_FLOAT_EQ(radar->largestZoom, 128.0f / (640.0f / 17.0f / CPreferences::s_scale2D[0]));
  EXPECT_FLOAT_EQ(radar->clampRect[2], 1344.0f);
  radar->SetViewMode(0);
  EXPECT_EQ(radar->viewMode, 0);
  radar->SetViewMode(5);
  EXPECT_EQ(radar->viewMode, 0) << "only the three views are modes";
}

TEST_F(RadarMapTest, TheCentreStaysWithinThePanLimitsAndZoomingInWidensThem) {
  radar->SetViewMode(2);
  radar->mapZoom = radar->largestZoom;
  radar->mapViewCentre = {5000.0f, -5000.0f};
  // ComputeMapScales pulls mapViewCentre back inside the limits for the current zoom and
  // overwrites it, so the far-off point has to be set again before the second call.
  radar->ComputeMapScales();
  const float farOut = radar->mapViewCentre.x;
  EXPECT_LT(farOut, 800.0f);
  EXPECT_GT(radar->mapViewCentre.y, -720.0f);
  radar->mapZoom = radar->smallestZoom;
  radar->mapViewCentre = {5000.0f, -5000.0f};
  radar->ComputeMapScales();
  EXPECT_GT(radar->mapViewCentre.x, farOut) << "zoomed in, the centre may go further";
}

TEST_F(RadarMapTest, TheFullMapPutsTheCentreMidScreenWithWorldXUpAndYLeft) {
  radar->SetViewMode(2);
  // The screen is 640 by 480, so its middle is (320, 240). Screen y grows downward, which is why a
  // larger world x must give a smaller screen y.
  const HUDPoint centre = Screen(radar->mapViewCentre.x, radar->mapViewCentre.y);
  EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
  const HUDPoint up = Screen(radar->mapViewCentre.x + 50.0f, radar->mapViewCentre.y);
  EXPECT_LT(up.y, 240.0f);
  EXPECT_NEAR(up.x, 320.0f, 1e-3f);
  const HUDPoint left = Screen(radar->mapViewCentre.x, radar->mapViewCentre.y + 50.0f);
  EXPECT_LT(left.x, 320.0f);
}

TEST_F(RadarMapTest, TheRegionsHaveTheirTrianglesAndOpenChapterByChapter) {
  ASSERT_EQ(RadarRegionMeshCount(), 6);
  const size_t triangles[6] = {102, 101, 111, 104, 22, 73};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RadarRegionMeshAt(i).triangles.size(), triangles[i]) << i;
  // A point in each chapter's band, from the first opened to the last.
  const float xs[4] = {740.0f, 650.0f, 560.0f, 470.0f};
  // Band k opens at chapter k + 1: chapter 2 opens x 740 and 650 and leaves 560 and 470 locked,
  // and chapter 4 opens all four.
  for (int32_t chapter = 0; chapter <= 4; ++chapter) {
    CChapterInfo::s_chapter = uint8_t(chapter);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(radar->IsPointUnlocked(xs[k], 0.0f), chapter > k) << chapter << " " << k;
  }
  EXPECT_TRUE(radar->IsPointUnlocked(0.0f, 0.0f)) << "the yard is open from the start";
}

TEST_F(RadarMapTest, LockedRegionsDrawTheChaptersNotYetOpened) {
  radar->SetViewMode(2);
  // At chapter 0 all six meshes are drawn, 513 triangles. At chapter 4 the total is 203, which
  // only the meshes of 102 and 101 add up to, so those two stay covered. The counter is zeroed in
  // between to make the second total stand alone.
  CChapterInfo::s_chapter = 0;
  radar->DrawLockedRegions();
  EXPECT_EQ(radar->regionTrianglesDrawn, 102 + 101 + 111 + 104 + 22 + 73);
  radar->regionTrianglesDrawn = 0;
  CChapterInfo::s_chapter = 4;
  radar->DrawLockedRegions();
  EXPECT_EQ(radar->regionTrianglesDrawn, 102 + 101);
}

TEST_F(RadarMapTest, ABlipInALockedRegionShowsOnceTheChapterOpensIt) {
  radar->SetViewMode(2);
  // The pan limits may move this centre, so the point need not land mid-screen. The asserts on its
  // height make sure that being off the screen is not what hides the blip.
  radar->mapViewCentre = {740.0f, 0.0f};
  radar->ComputeMapScales();
  // Icon 8 (a save point) in chapter A's band, on screen.
  const HUDPoint at = Screen(740.0f, 0.0f);
  ASSERT_GT(at.y, 0.0f);
  ASSERT_LT(at.y, 480.0f);
  ASSERT_GE(radar->AddBlipForCoord(4, CVector(740.0f, 0.0f, 1.0f), 0, 1, 8, false), 0);
  CChapterInfo::s_chapter = 0;
  radar->blipsShown = 0;
  radar->DrawBlips();
  EXPECT_EQ(radar->blipsShown, 0);
  CChapterInfo::s_chapter = 1;
  radar->DrawBlips();
  EXPECT_EQ(radar->blipsShown, 1);
}

TEST_F(RadarMapTest, TheFullMapShowsTheLegendsCategoriesAndTheMissions) {
  radar->SetViewMode(2);
  // Icon 8's category is 9, the save points.
  ASSERT_EQ(kRadarIcons[8].legend, 9);
  EXPECT_TRUE(radar->DrawIcon(8, 320.0f, 240.0f, 1.0f));
  // The legend switch and the category mask work separately: with the switch off, ShowCategory(9)
  // alone brings the icon back, and clearing the mask hides it again.
  RadarLegend()[9].shown = 0;
  EXPECT_FALSE(radar->DrawIcon(8, 320.0f, 240.0f, 1.0f));
  HUDRadar::ShowCategory(9);
  EXPECT_TRUE(radar->DrawIcon(8, 320.0f, 240.0f, 1.0f)) << "the mission's category shows";
  HUDRadar::ClearCategoryMask();
  EXPECT_FALSE(radar->DrawIcon(8, 320.0f, 240.0f, 1.0f));
  HUDRadar::ShowCategory(12);  // past the table: nothing
  EXPECT_EQ(CurrentHudState().radarCategoryMask, 0);
  EXPECT_FALSE(radar->DrawIcon(7, 320.0f, 240.0f, 1.0f)) << "icon 7 has no category";
}

TEST_F(RadarMapTest, ACategoryNotAvailableCannotBeSwitchedOnFromTheLegend) {
  ASSERT_FALSE(RadarLegend()[5].available);
  HUDRadar::ToggleLegendEntry(5);
  EXPECT_FALSE(RadarLegend()[5].shown);
  ASSERT_TRUE(RadarLegend()[3].shown);
  HUDRadar::ToggleLegendEntry(3);
  EXPECT_FALSE(RadarLegend()[3].shown);
  HUDRadar::ToggleLegendEntry(3);
  EXPECT_TRUE(RadarLegend()[3].shown);
  HUDRadar::ToggleLegendEntry(10);  // past the table: nothing
}

TEST_F(RadarMapTest, TheHintsSkipScrollingWhileTheLegendIsUpAndAddItsToggle) {
  radar->SetViewMode(2);
  radar->DrawLegendAndHints();
  EXPECT_EQ(std::vector<int32_t>(radar->hintsDrawn, radar->hintsDrawn + radar->hintCount),
            (std::vector<int32_t>{0, 1, 2, 3, 4}));
  radar->legendShown = true;
  // The hint list starts afresh with each draw. Hint 1, the scrolling, drops out and hint 5, the
  // legend toggle, joins at the end, so the count stays at 5.
  radar->DrawLegendAndHints();
  EXPECT_EQ(std::vector<int32_t>(radar->hintsDrawn, radar->hintsDrawn + radar->hintCount),
            (std::vector<int32_t>{0, 2, 3, 4, 5}));
}

TEST_F(RadarMapTest, LegendRowsTakeTheirColourFromAvailabilityAndTheCursor) {
  radar->SetViewMode(2);
  radar->legendShown = true;
  ASSERT_TRUE(RadarLegend()[3].available);
  ASSERT_FALSE(RadarLegend()[5].available);
  // An available row is highlighted under the cursor and white elsewhere; one that isn't available
  // is dark under the cursor and greyed out elsewhere. Moving the cursor from 3 to 5 also shows
  // that row 3 returns to white.
  radar->legendCursor = 3;
  radar->DrawLegendAndHints();
  EXPECT_EQ(radar->legendRowColours[3], kFeHighlighted);
  EXPECT_EQ(radar->legendRowColours[5], kFeGreyedOut);
  EXPECT_EQ(radar->legendRowColours[0], RadarLegend()[0].available ? kFeWhite : kFeGreyedOut);
  radar->legendCursor = 5;
  radar->DrawLegendAndHints();
  EXPECT_EQ(radar->legendRowColours[5], kFeDark);
  EXPECT_EQ(radar->legendRowColours[3], kFeWhite);
}

TEST_F(RadarMapTest, TheLegendAndHintsArePlacedByTheirAnchorPairs) {
  // Legend: right, top; hints: centre, bottom, both hint heights 15 short.
  // The right anchor's origin is the last column, 639.
  EXPECT_FLOAT_EQ(radar->legendRect.left + radar->legendRect.width,
                  639.0f - 16.0f * CPreferences::s_scale2D[0]);
  EXPECT_FLOAT_EQ(radar->legendRect.top, 40.0f);
  EXPECT_LT(radar->hintPosition.y, radar->hintTextY) << "the icons sit above their texts";
  EXPECT_FLOAT_EQ(radar->hintTextY - radar->hintPosition.y, 15.0f * CPreferences::s_scale2D[1]);
}

TEST_F(RadarMapTest, PedShapesTakeTheFirstMatchingLayoutColour) {
  struct Case {
    int32_t kind, icon, colour;
    bool missionIcon;
  };
  // With no ped behind the blip only the blip's own kind and icon decide.
  const Case cases[] = {
      {6, 2, 2, false}, {2, 27, 5, false},  // the script ped's icon
      {13, 2, 3, true},                     // a mission ped shows the mission icon
      {2, 17, 3, true}, {2, 2, 1, false},  {6, 27, 2, false},  // kind 6 comes first
  };
  // Kind 6 is decided before the icon: icon 27 gives colour 5 under kind 2 but colour 2 under kind
  // 6. The mission flag starts false for each case, so a true must come from this call.
  for (const Case& c : cases) {
    RadarBlip b{};
    b.kind = c.kind;
    b.icon = c.icon;
    bool mission = false;
    EXPECT_EQ(radar->PedBlipColour(b, nullptr, mission), c.colour) << c.kind << "/" << c.icon;
    EXPECT_EQ(mission, c.missionIcon) << c.kind << "/" << c.icon;
  }
}

}  // namespace
