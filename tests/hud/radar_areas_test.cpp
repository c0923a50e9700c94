/*
 * Feeds small text tables to HUDRadar and checks how it deals with areas: the boxes that tell
 * which area a position is in, the exits and routes that move blips, and the tile grid. Area names
 * in the text are matched against the codes of a ShellService, replaced here by AreaNames. The
 * boxes are shared between radars, while exits and routes belong to one HUDRadar.
 * GetBlipDisplayPosition joins them: the box gives the blip's area, the route names an exit and
 * the exit gives the place shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/game_state.h"
#include "hud/hud_radar.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/radar_files_writer.h"

namespace {

// Area codes named "Area<code>", with code 0 "MainMap".
struct AreaNames : ShellService {
  const char* AreaName(int32_t code) override {
    if (code < 0 || code >= kRadarAreaCount) return "INVALID";
    // The pointer stays valid because the strings are built once in the constructor and not
    // changed afterwards.
    return names[code].c_str();
  }
  AreaNames() {
    names[0] = "MainMap";
    for (int i = 1; i < kRadarAreaCount; ++i) names[i] = "Area" + std::to_string(i);
  }
  std::string names[kRadarAreaCount];
};

class RadarAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // This comes after the reset, which registers the game's own services and would otherwise
    // replace this one.
    shellGuard.emplace(&names);
    radar = std::make_unique<HUDRadar>();
  }
  void TearDown() override {
    shellGuard.reset();
    ResetAllGameState();
  }

  void Boxes(const std::vector<RadarAreaBoxSpec>& boxes) {
    // The boxes pass through the text writer and the real reader, so these tests cover parsing as
    // well. The writer's own output is pinned by the hand-written lines in the next test.
    const std::string text = BuildAreaBoxes(boxes);
    HUDRadar::ReadAreaBoxes(text.data(), uint32_t(text.size()));
  }

  AreaNames names;
  std::optional<ScopedService<ShellService>> shellGuard;
  std::unique_ptr<HUDRadar> radar;
};

TEST_F(RadarAreasTest, TheWriterMatchesHandWrittenLines) {
  EXPECT_EQ(BuildExitLocations({{"Area9", 3, 1.5f, -2.0f, 10.0f}}),
            "# area exit x y z\r\nArea9 3 1.5, -2, 10\r\n");
  EXPECT_EQ(BuildBlipRoutes({{"MainMap", {0, 4, 2}}}),
            "# area, then the exit towards each area\r\nMainMap 0 4 2\r\n");
  EXPECT_EQ(BuildAreaBoxes({{"Area13", -10, 10, -5, 5, 0, 30, "Indoor_MultiFloor"}}),
            "# area xmin xmax ymin ymax zmin zmax type\r\nArea13 -10 10 -5 5 0 30 "
            "Indoor_MultiFloor\r\n");
}

TEST_F(RadarAreasTest, BoxesTypesAndRotationsAreRead) {
  // Besides two good lines the text holds a comment, a blank line, a type in the wrong case, an
  // unknown area name and a line one field short; none of these may upset the lines around them.
  const std::string text =
      "# comment\n\nArea20 0 10 0 10 0 5 Outdoor\nArea13 -1 1 -1 1 0 3 Indoor_SecondFloor\n"
      "Area14 0 1 0 1 0 1 indoor_firstfloor\nNowhere 0 1 0 1 0 1 Outdoor\n"
      "Area15 0 1 0 1 0\n";
  HUDRadar::ReadAreaBoxes(text.data(), uint32_t(text.size()));
  const RadarAreaBox* b = RadarAreaBoxes();
  EXPECT_TRUE(b[20].listed);
  EXPECT_EQ(b[20].type, kAreaOutdoor);
  // The text has no column for the rotation; the reader supplies it, an eighth of a turn here and
  // a quarter turn the other way for area 13.
  EXPECT_FLOAT_EQ(b[20].rotation, 3.14159265f / 4);
  EXPECT_EQ(b[13].type, kAreaIndoorSecondFloor);
  EXPECT_FLOAT_EQ(b[13].rotation, -3.14159265f / 2);
  EXPECT_EQ(b[14].type, -1) << "type names are case-sensitive";
  EXPECT_FALSE(b[15].listed) << "a short line is skipped";
  EXPECT_EQ(b[15].type, kAreaNone);
  EXPECT_EQ(b[3].type, kAreaNone);
}

TEST_F(RadarAreasTest, TheBoxTestHasAMarginOfThreeAndTheLowestCodeWins) {
  Boxes({{"Area5", 100, 110, 100, 110, 0, 10, "Indoor_FirstFloor"},
         {"Area4", 105, 120, 105, 120, 0, 10, "Indoor_FirstFloor"},
         {"Area31", 200, 210, 200, 210, 0, 10, "Indoor_FirstFloor"}});
  struct Row {
    const char* name;
    float x, y;
    int32_t area;
  };
  // Area 5 starts at 100, so its margin reaches down to 97, which is itself outside. At 107 both
  // boxes match and 4 wins although 5 is listed first. The last row guards against unlisted areas:
  // a box left at zero would, with the margin, cover the origin.
  const Row rows[] = {
      {"inside", 101, 101, 5},
      {"just_inside_margin", 97.1f, 101, 5},
      {"on_margin", 97, 101, 0},
      {"overlap_lowest_code", 107, 107, 4},
      {"area_31_is_outdoors", 205, 205, 0},
      {"nowhere", 500, 500, 0},
      {"unlisted_area_at_origin", 0, 0, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(FindRadarArea(r.x, r.y, 0.0f), r.area) << r.name;
}

TEST_F(RadarAreasTest, AMultiFloorAreaSplitsItsHeightInThirds) {
  // The height from 100 to 130 splits at 110 and 120, and a position right on a split belongs to
  // the floor above.
  Boxes({{"Area13", 0, 10, 0, 10, 100, 130, "Indoor_MultiFloor"},
         {"Area14", 50, 60, 50, 60, 0, 10, "Ring_Only"}});
  EXPECT_EQ(HUDRadar::GetLevel(5, 5, 109.9f), 1);
  EXPECT_EQ(HUDRadar::GetLevel(5, 5, 110.0f), 2);
  EXPECT_EQ(HUDRadar::GetLevel(5, 5, 120.0f), 3);
  EXPECT_EQ(HUDRadar::GetLevel(55, 55, 0.0f), kAreaRingOnly);
  EXPECT_EQ(HUDRadar::GetLevel(300, 300, 0.0f), 0);
}

TEST_F(RadarAreasTest, ExitLinesOutsideTheTableChangeNothing) {
  // Exit numbers run from 0 to 35, so 36 and -1 are refused while 35 is kept. The loop at the end
  // checks that refused lines did not spill into another slot of area 9.
  const std::string text = BuildExitLocations({{"Area9", 36, 1, 1, 1},
                                               {"Area9", -1, 2, 2, 2},
                                               {"Nowhere", 0, 3, 3, 3},
                                               {"Area9", 35, 4, 5, 6},
                                               {"MainMap", 2, 7, 8, 9}});
  radar->ReadExitLocations(text.data(), uint32_t(text.size()));
  EXPECT_EQ(radar->exitLocations[9][35].y, 5.0f);
  EXPECT_EQ(radar->exitLocations[0][2].z, 9.0f);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(radar->exitLocations[9][i].x, 0.0f) << i;
}

TEST_F(RadarAreasTest, RoutesFillWhatALineGivesAndStopAtSixtyFour) {
  // Seventy values are offered to a row of 64, so the last six have to be dropped instead of
  // running on into the next area's row.
  std::vector<int> many(70, 4);
  const std::string text =
      BuildBlipRoutes({{"Area9", {1, 2, 3}}, {"MainMap", many}, {"Nowhere", {5}}});
  radar->blipRoutes[9][10] = 7;
  radar->ReadBlipRoutes(text.data(), uint32_t(text.size()));
  EXPECT_EQ(radar->blipRoutes[9][2], 3);
  EXPECT_EQ(radar->blipRoutes[9][3], 0);
  EXPECT_EQ(radar->blipRoutes[9][10], 0) << "the table is zeroed first";
  EXPECT_EQ(radar->blipRoutes[0][63], 4);
}

TEST_F(RadarAreasTest, ABlipInAnotherAreaShowsAtTheExitTowardsIt) {
  Boxes({{"Area9", 100, 110, 100, 110, 0, 10, "Indoor_FirstFloor"},
         {"Area10", 300, 310, 300, 310, 0, 10, "Outdoor"}});
  radar->exitLocations[0][3] = CVector(50, 60, 0);
  radar->exitLocations[9][1] = CVector(101, 102, 0);
  radar->blipRoutes[0][9] = 3;
  radar->blipRoutes[9][0] = 1;
  radar->blipRoutes[9][10] = 99;  // names no exit
  const CVector inside(105, 105, 0), outside(0, 500, 0), far(305, 305, 0);

  radar->trackedArea = 0;
  // The radar is in area 0 and the blip in area 9: route [0][9] is 3, and exit 3 of area 0 is at
  // (50, 60). A blip in the radar's own area, as on the next line, stays where it is.
  EXPECT_EQ(radar->GetBlipDisplayPosition(inside).x, 50.0f);
  EXPECT_EQ(radar->GetBlipDisplayPosition(outside).y, 500.0f);
  radar->trackedArea = 9;
  EXPECT_EQ(radar->GetBlipDisplayPosition(outside).x, 101.0f);
  EXPECT_EQ(radar->GetBlipDisplayPosition(inside).x, 105.0f);
  EXPECT_EQ(radar->GetBlipDisplayPosition(far).x, 305.0f) << "a route past the exits";
  // In this view the blip is placed as if seen from area 0, though trackedArea is still 9, so the
  // route is again [0][9] and the result 50.
  radar->viewMode = 2;
  EXPECT_EQ(radar->GetBlipDisplayPosition(inside).x, 50.0f);
  EXPECT_EQ(radar->GetBlipDisplayPosition(far).x, 305.0f) << "outdoor areas show in place";
}

TEST_F(RadarAreasTest, TileIndicesAndPairTables) {
  radar->tileCount = 24;
  radar->CreateTileTables();
  EXPECT_EQ(radar->tileSlots.size(), 576u);
  // 24 by 24 tiles make 576 slots; the other two tables hold one slot for two tiles, hence 288.
  EXPECT_EQ(radar->exteriorSlots.size(), 288u);
  EXPECT_EQ(radar->winterSlots.size(), 288u);
  radar->tileCount = 20;
  // Twenty tiles of 80 units span -800 to 800. Columns count up from the west edge, so -720 opens
  // column 1, while rows count down from the top, so y = 799 is row 0 and -799 is row 19.
  const float t = radar->TileSize();
  EXPECT_EQ(t, 80.0f);
  EXPECT_EQ(radar->TileColumn(-800.0f), 0);
  EXPECT_EQ(radar->TileColumn(-720.1f), 0);
  EXPECT_EQ(radar->TileColumn(-720.0f), 1);
  EXPECT_EQ(radar->TileRow(799.0f), 0);
  EXPECT_EQ(radar->TileRow(-799.0f), 19);
}

}  // namespace
