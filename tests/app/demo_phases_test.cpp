// The demo run's timeline: its rows tile the run with the yard last, a
// picture's frame is named by a phase or a number, and each phase shows
// what it names when the run stops at its last frame.
#include "app/demo_phases.h"
#include "app/demo_races.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "app/demo_ai.h"
#include "app/demo_areas.h"
#include "app/demo_bike.h"
#include "app/demo_effects.h"
#include "app/demo_menus.h"
#include "app/demo_minigames.h"
#include "app/demo_mission.h"
#include "app/demo_ped_cycles.h"
#include "app/demo_ped_fight.h"
#include "app/demo_scene.h"
#include "app/demo_walk.h"
#include "app/game_loop.h"
#include "audio/audio_manager.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "gameplay/game_clock.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "acttree/controller/melee_combat_tracks.h"
#include "ai/perception/ped_combat.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "app/demo_photo.h"
#include "platform/paths.h"
#include "story/save/save_game_mgr.h"
#include "shell_harness.h"
#include "tests/support/log_lines.h"

namespace shelltest {
namespace {

uint32_t LastFrameOf(const char* phase) {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::string(rows[i].name) == phase) return rows[i].firstFrame + rows[i].frames - 1;
  ADD_FAILURE() << "no phase " << phase;
  return 0;
}

TEST(DemoTimeline, RowsFollowEachOtherFromTheFirstFrameWithTheYardLast) {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  ASSERT_GE(count, 3u);
  EXPECT_STREQ(rows[0].name, "title");
  EXPECT_STREQ(rows[1].name, "walk");
  EXPECT_STREQ(rows[2].name, "mission");
  EXPECT_STREQ(rows[count - 1].name, "yard");
  uint32_t next = 1;
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].firstFrame, next) << rows[i].name;
    EXPECT_GT(rows[i].frames, 0u) << rows[i].name;
    EXPECT_TRUE(names.insert(rows[i].name).second) << "twice: " << rows[i].name;
    EXPECT_EQ(DemoPhaseAt(rows[i].firstFrame), &rows[i]);
    EXPECT_EQ(DemoPhaseAt(rows[i].firstFrame + rows[i].frames - 1), &rows[i]);
    next = rows[i].firstFrame + rows[i].frames;
  }
  EXPECT_EQ(DemoTimelineFrames(), next - 1);
  EXPECT_EQ(DemoPhaseAt(0), nullptr);
  EXPECT_EQ(DemoPhaseAt(next), nullptr);
}

struct ShotCase {
  const char* name;
  const char* text;
  std::optional<uint32_t> frame;  // nullopt: the phase's last frame below
  const char* phase;              // null: no frame at all
  bool logged;
};
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

class ScreenshotFrameTest : public ::testing::TestWithParam<ShotCase> {};

TEST_P(ScreenshotFrameTest, APhaseGivesItsLastFrameAndANumberItself) {
  const ShotCase& c = GetParam();
  plat::ClearLog();
  const std::optional<uint32_t> got = ReadScreenshotFrame(c.text);
  if (c.phase)
    EXPECT_EQ(got, std::optional<uint32_t>(LastFrameOf(c.phase)));
  else
    EXPECT_EQ(got, c.frame);
  EXPECT_EQ(LogMentions("GAME_SCREENSHOT_FRAME"), c.logged);
  plat::ClearLog();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScreenshotFrameTest,
    ::testing::Values(ShotCase{"title", "title", std::nullopt, "title", false},
                      ShotCase{"walk", "walk", std::nullopt, "walk", false},
                      ShotCase{"mission", "mission", std::nullopt, "mission", false},
                      ShotCase{"effect_box", "effect-box", std::nullopt, "effect-box", false},
                      ShotCase{"menus", "menus", std::nullopt, "menus", false},
                      ShotCase{"bike", "bike", std::nullopt, "bike", false},
                      ShotCase{"options", "options", std::nullopt, "options", false},
                      ShotCase{"pause", "pause", std::nullopt, "pause", false},
                      ShotCase{"effects", "effects", std::nullopt, "effects", false},
                      ShotCase{"sparks", "sparks", std::nullopt, "sparks", false},
                      ShotCase{"world_view", "world-view", std::nullopt, "world-view", false},
                      ShotCase{"area_lights", "area-lights", std::nullopt, "area-lights", false},
                      ShotCase{"ped_cycles", "ped-cycles", std::nullopt, "ped-cycles", false},
                      ShotCase{"sky_view", "sky-view", std::nullopt, "sky-view", false},
                      ShotCase{"school", "school", std::nullopt, "school", false},
                      ShotCase{"yard", "yard", std::nullopt, "yard", false},
                      ShotCase{"first", "1", 1u, nullptr, false},
                      ShotCase{"later", "250", 250u, nullptr, false},
                      ShotCase{"unset", nullptr, std::nullopt, nullptr, false},
                      ShotCase{"empty", "", std::nullopt, nullptr, false},
                      ShotCase{"zero", "0", std::nullopt, nullptr, true},
                      ShotCase{"negative", "-1", std::nullopt, nullptr, true},
                      ShotCase{"trailing", "12x", std::nullopt, nullptr, true},
                      ShotCase{"wrong_case", "Walk", std::nullopt, nullptr, true},
                      ShotCase{"too_far", "99999999999", std::nullopt, nullptr, true}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

class DemoTimelineRun : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AsMakeRunPlays();
  }
  // The walk, the door's transition and the title's start menu, as make run
  // plays them.
  static void AsMakeRunPlays() {
    EnableDemoWalk(true);
    EnableDemoAreaTransition(true);
    ShowTitleMenu(true);
  }
  void TearDown() override {
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ShellTest::TearDown();
  }
};

// Each phase, played to its last frame, has shown what it is named for: the
// walk is done before the mission starts, the mission runs through its
// camera shot and has passed once the box has been drawn, and the yard ends
// free of missions at noon.
TEST_F(DemoTimelineRun, EachPhaseEndsHavingShownItsPart) {
  // The title's last frame: the start menu still shows, the story picked
  // from it has started the game and asked the menu to close.
  RunWinMain(LastFrameOf("title"));
  EXPECT_TRUE(CurrentFrontEnd().startMenuActive);
  EXPECT_TRUE(CurrentFrontEnd().startMenuCloseRequested);
  EXPECT_FALSE(CurrentFrontEnd().title);
  EXPECT_EQ(g_bGameStarted, 1);

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("walk"));
  EXPECT_FALSE(CurrentFrontEnd().startMenuActive);
  EXPECT_TRUE(IsDemoWalkDone());
  EXPECT_EQ(DemoMissionResult(), "none:0/-") << "the mission waits for its phase";

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("mission"));
  EXPECT_EQ(DemoMissionResult().rfind("run:", 0), 0u)
      << "the script's camera shot holds the pass back: " << DemoMissionResult();

  ResetEverything();
  AsMakeRunPlays();
  // Drawn means drawn on a screen: the headless game's recording one.
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  RunWinMain(LastFrameOf("effect-box"));
  EXPECT_GT(DemoSceneObjectsDrawn(), 0u) << "the box's scene was drawn";
  EXPECT_EQ(DemoMissionResult().rfind("pass:1/", 0), 0u) << DemoMissionResult();
  SelectScreenBackEnd(ScreenBackEnd::kNone);

  // Early in the menus Options is open over the pause menu; then the
  // controls; at the save point the game is saved to slot 1, which the load
  // screen then lists and loads; at the end the menu is closed and Options
  // has gone to the settings store.
  const uint32_t menusFirst = LastFrameOf("menus") + 1 - 400;
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(menusFirst + 30);
  EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
  EXPECT_TRUE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, 5) << "Options, the fifth row";
  EXPECT_FALSE(plat::settings::GetInt("user/Options/MusicVolume").has_value());

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(menusFirst + 80);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, 4) << "the controls";

  const std::filesystem::path slot1 =
      std::filesystem::path(plat::SaveFolder()) / SaveSlotFileName(1);
  std::filesystem::remove(slot1);
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(menusFirst + 200);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuSave) << "saving at the save point";
  EXPECT_TRUE(std::filesystem::exists(slot1));

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(menusFirst + 268);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuLoad) << "the load screen's list";
  ASSERT_NE(CSaveGameMgr::GetSlotEntry(1), nullptr);
  EXPECT_TRUE(CSaveGameMgr::GetSlotEntry(1)->used) << "the new save in the list";

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(menusFirst + 300);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateLoadDone) << "slot 1 read, its message up";
  EXPECT_EQ(CSaveGameMgr::GetSelectedSlot(), 1);
  EXPECT_EQ(DemoMenuCounts().loaded, 0u) << "not before the store's three seconds";

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("menus"));
  EXPECT_FALSE(CurrentFrontEnd().pauseMenuActive);
  EXPECT_FALSE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(DemoMenuCounts().opened, 9u)
      << "the start menu; the pause menu, Options; the pause menu, the controls; the save "
         "point's menu and its save screen; the pause menu and the load screen";
  EXPECT_EQ(DemoMenuCounts().loaded, 1u) << "slot 1, loaded from the load screen";
  EXPECT_EQ(CSaveGameMgr::s_saveBlockLoaded, 0) << "the block handed to its owners";
  EXPECT_FALSE(CurrentFrontEnd().restart) << "the demo plays on without a restart";
  EXPECT_TRUE(plat::settings::GetInt("user/Options/MusicVolume").has_value());

  // The player got on the bike, hopped once and got off: the bike stands
  // abandoned and the player is on foot again.
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("bike"));
  const DemoRideSummary ride = DemoRideCounts();
  EXPECT_TRUE(ride.made);
  EXPECT_EQ(ride.hops, 1u);
  EXPECT_GT(ride.metres, 5.0f);
  EXPECT_EQ(ride.status, 4u);
  // The bike rode on the three spheres the demo's collision file gives its model: the col
  // store handed them over when it read the file.
  EXPECT_EQ(ride.colSpheres, 3);

  // Options open over the pause menu with the music two steps down; then
  // Options left, its settings written, and the pause menu held.
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("options"));
  EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
  EXPECT_TRUE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, 5);
  const int32_t music = cSNDAudioManager::GetVolumeLevel(1);
  EXPECT_EQ(plat::settings::GetInt("user/Options/MusicVolume"), std::optional<int64_t>(music + 2))
      << "the menus row wrote the level before it was lowered";

  // The world through the game's camera: its atomics reached the frames and
  // the world's effect served their techniques.
  ResetEverything();
  AsMakeRunPlays();
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  RunWinMain(LastFrameOf("world-view"));
  EXPECT_GT(GetWorldDrawCounts().atomics, 0u);
  EXPECT_GT(GetWorldDrawCounts().techniques, 0u);
  SelectScreenBackEnd(ScreenBackEnd::kNone);

  // The player and both civilians stand on the demo ped model, each with
  // its six body parts on its skeleton; the player, facing one way, has
  // walked ahead, stepped right and backed up on its own cycles.
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("ped-cycles"));
  EXPECT_EQ(BodySummaryWithModel(), 3u);
  EXPECT_EQ(BodySummaryPartsFound(), 18u);
  EXPECT_EQ(DemoPedCyclesSeen(), 1u | 2u | 4u) << "ahead, right and back";

  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("pause"));
  EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
  EXPECT_FALSE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(plat::settings::GetInt("user/Options/MusicVolume"), std::optional<int64_t>(music));
  EXPECT_EQ(DemoMenuCounts().opened, 11u) << "the menus row's nine, then pause and Options";

  // The camera raised in first person: a photo of the yard taken and kept
  // beside the gallery's first one, the viewfinder up again.
  ResetEverything();
  AsMakeRunPlays();
  // As make run's emptied save folder: no gallery yet.
  std::filesystem::remove(std::filesystem::path(plat::SaveFolder()) / kGalleryFileName);
  RunWinMain(LastFrameOf("photo"));
  EXPECT_EQ(GetDemoPhotoFigures().photos, 2) << "the gallery's first photo and the new one";
  EXPECT_TRUE(GetDemoPhotoFigures().viewfinderUp);
  EXPECT_TRUE(GetDemoPhotoFigures().photoTaken);

  // The album from the pause menu after the map, the new photo shown large.
  ResetEverything();
  AsMakeRunPlays();
  std::filesystem::remove(std::filesystem::path(plat::SaveFolder()) / kGalleryFileName);
  RunWinMain(LastFrameOf("album"));
  EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
  EXPECT_TRUE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuPhotoAlbum);
  EXPECT_EQ(GetDemoPhotoFigures().albumShown, 1) << "the new photo, shown large";

  // The chimney's smoke and the landing dust were made through the demo's
  // proxies; the smoke is still held as the phase ends (asleep while the
  // camera, turned north by the photo, looks away from it) and the dust was
  // drawn. Effects still play with their particles in the yard at the end.
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("effects"));
  EXPECT_EQ(DemoEffectsStarted(), 2u);
  EXPECT_TRUE(DemoEffectsFigures().smokeHeld);
  EXPECT_GT(DemoEffectsFigures().quads, 0u) << "the particles were drawn";

  // The lamp's sparks are one impact, drawn through the phase and gone by
  // its end; the player's footfalls raised dust from the ground's entry.
  ResetEverything();
  AsMakeRunPlays();
  RunWinMain(LastFrameOf("sparks"));
  EXPECT_EQ(DemoSparksImpacts(), 1u);
  EXPECT_EQ(DemoFootfalls(), 6u);

  ResetEverything();
  AsMakeRunPlays();
  plat::ClearLog();
  RunWinMain(LastFrameOf("yard"));
  EXPECT_FALSE(CurrentFrontEnd().pauseMenuActive) << "play resumed as the yard started";
  EXPECT_TRUE(DemoEffectsFigures().smokeHeld);
  EXPECT_GE(DemoEffectsFigures().live, 1) << "effects still play in the yard";
  EXPECT_GT(DemoEffectsFigures().particles, 0);
  EXPECT_EQ(DemoMissionState(), "none");
  EXPECT_EQ(DemoGeographyPinned(), 2) << "both flags carried to their countries";
  EXPECT_EQ(DemoBiologyStage(), 1) << "the frog's feet pinned, the first cut under way";
  EXPECT_GE(DemoBiologyCutSegments(), 2) << "the cut half made";
  EXPECT_LT(DemoBiologyCutSegments(), 9) << "the cut not finished";
  EXPECT_GE(DemoMusicHits(), 3) << "the first notes hit";
  // The sports rows: the player finished the race first, the cabinet's script game ran its
  // row, and three kicks were taken, each hitting its target.
  const DemoSportsSummary sports = DemoSportsCounts();
  EXPECT_EQ(sports.playerPlace, 1);
  EXPECT_GE(sports.raceNodes, 14);
  EXPECT_GT(sports.cabinetFrames, 200);
  EXPECT_EQ(sports.kicks, 3);
  EXPECT_EQ(sports.hits[0], 0);
  EXPECT_EQ(sports.hits[1], 1);
  EXPECT_EQ(sports.hits[2], 2);
  EXPECT_EQ(CGameClock::GetHours(), 12);
  // The fight row: the struck civilian took a fight token, came within reach, threw blows,
  // blocked the light ones and dodged the heavy one while the other stood cheering; both
  // went back to their walk.
  const DemoFightSummary fight = DemoFightSeen();
  EXPECT_GT(FightRequestsMade().attacks, 0u);
  EXPECT_GT(FightRequestsMade().blocks, 0u);
  EXPECT_GT(CPedCombat::TokensGranted(), 0u);
  EXPECT_GE(fight.closest, 0);
  EXPECT_LE(fight.closest, 125) << "within the attack's reach";
  EXPECT_GT(fight.attacksPlayed, 0u);
  EXPECT_GT(fight.blocksPlayed, 0u);
  EXPECT_GT(fight.dodgesPlayed, 0u);
  EXPECT_GT(fight.cheeringFrames, 60u);
  EXPECT_TRUE(fight.backOnWalk);
  if (CPed* fighter = DemoCivilian(0)) {
    EXPECT_EQ(fighter->actionTree.overrideBank, nullptr);
    EXPECT_STREQ(fighter->actionTree.treeName, "/Global/PedLoco");
  }
  if (CPed* fan = DemoCivilian(1)) EXPECT_FALSE(fan->GetPedFlag(kPedFlagCheering));
  // The school row's high-risk rules charged the player's swing, and ended with the row.
  EXPECT_GT(CStats::GetStatInt(kStatPunishmentPointsEarned), 0);
  EXPECT_FALSE(CPunishmentSystem::IsHighRisk());
  // The second civilian set off round the yard's patrol path through its AI tree and reached
  // points of it; its yard walk before was carried out.
  int served = 0, points = 0, docked = 0;
  ASSERT_EQ(std::sscanf(DemoErrandSummary().c_str(), "%d/%d/%d", &served, &points, &docked), 3);
  EXPECT_GE(served, 1);
  EXPECT_GE(points, 1);
  // The demo's in-memory models are asked of no streaming record.
  EXPECT_FALSE(LogMentions("has no record")) << "the demo's data lacks what the run asks";
  EXPECT_FALSE(LogMentions("still held at shutdown")) << "something outlived the engine";
}

}  // namespace
}  // namespace shelltest
