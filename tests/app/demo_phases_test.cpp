// The demo run's timeline: its rows tile the run with the yard last, a
// picture's frame is named by a phase or a number, and each phase shows
// what it names when the run stops at its last frame.
#include "app/demo_phases.h"
#include "app/core/name_hash.h"
#include "world/region/area_transitions.h"
#include "peds/clothing_inventory.h"
#include "app/demo_shop.h"
#include "app/demo_fairground.h"
#include "app/demo_darts_lock.h"
#include "app/demo_dodgeball.h"
#include "app/demo_lawn.h"
#include "app/demo_races.h"
#include "camera/camera_manager.h"
#include "minigames/dodgeball/dodgeball_camera.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/sports/lawn_mowing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "acttree/controller/board_model.h"
#include "app/demo_ai.h"
#include "app/demo_areas.h"
#include "app/demo_bike.h"
#include "app/demo_board.h"
#include "app/demo_effects.h"
#include "app/demo_menus.h"
#include "app/demo_minigames.h"
#include "app/demo_mission.h"
#include "app/demo_ped_cycles.h"
#include "app/demo_ped_fight.h"
#include "app/demo_scene.h"
#include "app/demo_sign.h"
#include "app/demo_tag.h"
#include "fx/tag_overlays.h"
#include "render/objects/txd_store.h"
#include "app/demo_greeting.h"
#include "audio/speech/speech_manager.h"
#include "app/core/frame_timer.h"
#include "hud/hud_manager.h"
#include "hud/hud_signs.h"
#include "hud/hud_tasks.h"
#include "hud/hud_state.h"
#include "app/demo_traffic.h"
#include "app/demo_garage.h"
#include "vehicles/garage_manager.h"
#include "app/demo_walk.h"
#include "app/game_loop.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/landmark_sounds.h"
#include "audio/reverb_manager.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "gameplay/game_clock.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "peds/ped.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "gameplay/pickups.h"
#include "weapons/projectile_slots.h"
#include "peds/ped_prop_target.h"
#include "peds/player_ped.h"
#include "world/models/model_info.h"
#include "peds/ped_services.h"
#include "acttree/controller/melee_combat_tracks.h"
#include "ai/perception/ped_combat.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "render/coronas.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "app/demo_photo.h"
#include "platform/paths.h"
#include "story/save/save_game_mgr.h"
#include "shell_harness.h"
#include "tests/support/log_lines.h"
#include "weapons/weapon.h"
#include "weapons/weapon_accessory_container.h"

namespace shelltest {
namespace {

// Projectiles launched before the props row: its throw adds one.
uint32_t g_launchedBeforeProps = 0;
uint32_t g_pedHitsBeforeProps = 0;

uint32_t LastFrameOf(const char* phase) {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::string(rows[i].name) == phase) return rows[i].firstFrame + rows[i].frames - 1;
  ADD_FAILURE() << "no phase " << phase;
  return 0;
}

uint32_t FirstFrameOf(const char* phase) {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::string(rows[i].name) == phase) return rows[i].firstFrame;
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

void NotADemoStep() {}

TEST(DemoTimeline, ARowIsFoundByItsStepAsByAWalkOverTheTableAskedAgainOrInTurn) {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  auto plain = [&](void (*input)()) -> const DemoPhaseRow* {
    for (size_t i = 0; i < count; ++i)
      if (rows[i].input == input) return &rows[i];
    return nullptr;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(DemoPhaseOf(rows[i].input), plain(rows[i].input)) << rows[i].name;
      EXPECT_EQ(DemoPhaseOf(NotADemoStep), nullptr);
    }
    for (size_t i = count; i-- > 0;)
      EXPECT_EQ(DemoPhaseOf(rows[i].input), plain(rows[i].input)) << rows[i].name;
  }
  EXPECT_EQ(DemoRowFrame(NotADemoStep), -1);
  EXPECT_EQ(DemoPhaseAt(0xFFFFFFFFu), nullptr);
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
                      ShotCase{"board", "board", std::nullopt, "board", false},
                      ShotCase{"options", "options", std::nullopt, "options", false},
                      ShotCase{"pause", "pause", std::nullopt, "pause", false},
                      ShotCase{"effects", "effects", std::nullopt, "effects", false},
                      ShotCase{"sparks", "sparks", std::nullopt, "sparks", false},
                      ShotCase{"world_view", "world-view", std::nullopt, "world-view", false},
                      ShotCase{"area_lights", "area-lights", std::nullopt, "area-lights", false},
                      ShotCase{"ped_cycles", "ped-cycles", std::nullopt, "ped-cycles", false},
                      ShotCase{"sky_view", "sky-view", std::nullopt, "sky-view", false},
                      ShotCase{"school", "school", std::nullopt, "school", false},
                      ShotCase{"sign", "sign", std::nullopt, "sign", false},
                      ShotCase{"tag", "tag", std::nullopt, "tag", false},
                      ShotCase{"greeting", "greeting", std::nullopt, "greeting", false},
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

// Each phase, as its last frame ends, has shown what it is named for: the
// walk is done before the mission starts, the mission runs through its
// camera shot and has passed once the box has been drawn, and the yard ends
// free of missions at noon. One run is looked at on each phase's frame (the
// tour replayed to every phase would cost minutes under the sanitizers).
TEST_F(DemoTimelineRun, EachPhaseEndsHavingShownItsPart) {
  struct FrameCheck {
    uint32_t frame;
    const char* what;
    std::function<void()> check;
    bool seen = false;
  };
  // Options, two steps lower, as the options row leaves it.
  int32_t music = 0;
  // The reverb presets applied before the sounds row.
  uint32_t reverbs = 0;
  uint32_t speech[2] = {};
  const uint32_t menusFirst = LastFrameOf("menus") + 1 - 400;
  const std::filesystem::path slot1 =
      std::filesystem::path(plat::SaveFolder()) / SaveSlotFileName(1);
  std::vector<FrameCheck> checks = {
      // The title's last frame: the start menu still shows, the story picked
      // from it has started the game and asked the menu to close.
      {LastFrameOf("title"), "title",
       [] {
         EXPECT_TRUE(CurrentFrontEnd().startMenuActive);
         EXPECT_TRUE(CurrentFrontEnd().startMenuCloseRequested);
         EXPECT_FALSE(CurrentFrontEnd().title);
         EXPECT_EQ(g_bGameStarted, 1);
       }},
      {LastFrameOf("walk"), "walk",
       [] {
         EXPECT_FALSE(CurrentFrontEnd().startMenuActive);
         EXPECT_TRUE(IsDemoWalkDone());
         EXPECT_EQ(DemoMissionResult(), "none:0/-") << "the mission waits for its phase";
         // The task list still names the mission on offer, with its start blip's icon.
         const HUDTasks* tasks = HUDManager::Get<HUDTasks>(kHudTasks);
         ASSERT_NE(tasks, nullptr);
         EXPECT_GE(tasks->mission, 0);
         EXPECT_EQ(tasks->missionIcon, 0);
         EXPECT_GT(tasks->timer, 0.0f);
         // The second civilian's body carries the handball from its making: hung on its
         // right hand, with its model.
         const CPed* carrier = DemoCivilian(1);
         ASSERT_NE(carrier, nullptr);
         const WeaponAccessoryContainer* props = FindAccessoryContainerOf(carrier);
         ASSERT_NE(props, nullptr);
         const int32_t slot = props->FindByModel(CModelInfo::GetModelIndexByName("demo_handball"));
         ASSERT_GE(slot, 0);
         const CWeapon* ball = props->GetProp(slot);
         EXPECT_NE(ball->rwObject, nullptr);
         EXPECT_NE(ball->attachment, 0);
         EXPECT_GE(ball->holderSocket, 0);
       }},
      {LastFrameOf("mission"), "mission",
       [] {
         EXPECT_EQ(DemoMissionResult().rfind("run:", 0), 0u)
             << "the script's camera shot holds the pass back: " << DemoMissionResult();
       }},
      {LastFrameOf("effect-box"), "effect-box",
       [] {
         EXPECT_GT(DemoSceneObjectsDrawn(), 0u) << "the box's scene was drawn";
         EXPECT_EQ(DemoMissionResult().rfind("pass:1/", 0), 0u) << DemoMissionResult();
       }},
      // Early in the menus Options is open over the pause menu; then the
      // controls; at the save point the game is saved to slot 1, which the
      // load screen then lists and loads; at the end the menu is closed and
      // Options has gone to the settings store.
      {menusFirst + 30, "menus: Options",
       [] {
         EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
         EXPECT_TRUE(CurrentFrontEnd().screenOpen);
         EXPECT_EQ(CurrentFrontEnd().currentScreen, 5) << "Options, the fifth row";
         EXPECT_FALSE(plat::settings::GetInt("user/Options/MusicVolume").has_value());
       }},
      {menusFirst + 80, "menus: the controls",
       [] { EXPECT_EQ(CurrentFrontEnd().currentScreen, 4) << "the controls"; }},
      {menusFirst + 200, "menus: the save",
       [&slot1] {
         EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuSave) << "saving at the save point";
         EXPECT_TRUE(std::filesystem::exists(slot1));
       }},
      {menusFirst + 268, "menus: the load screen",
       [] {
         EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuLoad) << "the load screen's list";
         ASSERT_NE(CSaveGameMgr::GetSlotEntry(1), nullptr);
         EXPECT_TRUE(CSaveGameMgr::GetSlotEntry(1)->used) << "the new save in the list";
       }},
      {menusFirst + 300, "menus: the load",
       [] {
         EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateLoadDone) << "slot 1 read, its message up";
         EXPECT_EQ(CSaveGameMgr::GetSelectedSlot(), 1);
         EXPECT_EQ(DemoMenuCounts().loaded, 0u) << "not before the store's three seconds";
       }},
      {LastFrameOf("menus"), "menus",
       [] {
         EXPECT_FALSE(CurrentFrontEnd().pauseMenuActive);
         EXPECT_FALSE(CurrentFrontEnd().screenOpen);
         EXPECT_EQ(DemoMenuCounts().opened, 9u)
             << "the start menu; the pause menu, Options; the pause menu, the controls; the "
                "save point's menu and its save screen; the pause menu and the load screen";
         EXPECT_EQ(DemoMenuCounts().loaded, 1u) << "slot 1, loaded from the load screen";
         EXPECT_EQ(CSaveGameMgr::s_saveBlockLoaded, 0) << "the block handed to its owners";
         EXPECT_FALSE(CurrentFrontEnd().restart) << "the demo plays on without a restart";
         EXPECT_TRUE(plat::settings::GetInt("user/Options/MusicVolume").has_value());
       }},
      // The player got on the bike, hopped once and got off: the bike stands
      // abandoned and the player is on foot again. The bike rode on the three
      // spheres the demo's collision file gives its model: the col store
      // handed them over when it read the file.
      {LastFrameOf("bike"), "bike",
       [] {
         const DemoRideSummary ride = DemoRideCounts();
         EXPECT_TRUE(ride.made);
         EXPECT_EQ(ride.hops, 1u);
         EXPECT_GT(ride.metres, 5.0f);
         EXPECT_EQ(ride.status, 4u);
         EXPECT_EQ(ride.colSpheres, 3);
       }},
      // Options open over the pause menu with the music two steps down.
      {LastFrameOf("options"), "options",
       [&music] {
         EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
         EXPECT_TRUE(CurrentFrontEnd().screenOpen);
         EXPECT_EQ(CurrentFrontEnd().currentScreen, 5);
         music = cSNDAudioManager::GetVolumeLevel(1);
         EXPECT_EQ(plat::settings::GetInt("user/Options/MusicVolume"),
                   std::optional<int64_t>(music + 2))
             << "the menus row wrote the level before it was lowered";
       }},
      // The world through the game's camera: its atomics reached the frames
      // and the world's effect served their techniques.
      {LastFrameOf("world-view"), "world-view",
       [] {
         EXPECT_GT(GetWorldDrawCounts().atomics, 0u);
         EXPECT_GT(GetWorldDrawCounts().techniques, 0u);
       }},
      // Ambient vehicles appeared on the road loop and drove it, one waited for the player crossing
      // ahead of it and went on, and one was given its drive-to order.
      {LastFrameOf("traffic"), "traffic",
       [] {
         const DemoTrafficSummary traffic = DemoTrafficCounts();
         EXPECT_GT(traffic.created, 0);
         EXPECT_GT(traffic.links, 0u);
         EXPECT_TRUE(traffic.ordered);
         EXPECT_GT(traffic.waitFrames, 0u) << "a car waited for the player crossing ahead of it";
         EXPECT_TRUE(traffic.wentOn) << "and drove on once the player had crossed";
       }},
      // The garage opened on the player's bike and, ridden back in, kept it as its door shut.
      {LastFrameOf("garage"), "garage",
       [] {
         EXPECT_TRUE(DemoGarageCounts().stored);
         EXPECT_FALSE(DemoGarageCounts().restored) << "nothing was loaded";
         EXPECT_TRUE(CGarageManager::s_stored[1].InStorage());
       }},
      // On the board the player pushed off, carved and kicked round before braking, then rode
      // the yard's rail past its three points after the first to its end, and stands where the
      // row found it.
      {LastFrameOf("board"), "board",
       [] {
         const DemoBoardSummary board = DemoBoardCounts();
         EXPECT_TRUE(board.rode);
         EXPECT_GT(board.metres, 20.0f);
         EXPECT_GE(board.kicks, 1u);
         EXPECT_EQ(board.railPoints, 3);
         EXPECT_TRUE(board.railEnded);
         ASSERT_NE(FindPlayerPed(), nullptr);
         EXPECT_EQ(FindPlayerPed()->GetPedFlag(kBoardFlagOnSkateboard), 0) << "off the board";
       }},
      // The player and both civilians stand on the demo ped model, each with
      // its six body parts on its skeleton; the player, facing one way, has
      // walked ahead, stepped right and backed up on its own cycles.
      {LastFrameOf("ped-cycles"), "ped-cycles",
       [] {
         EXPECT_EQ(BodySummaryWithModel(), 3u);
         EXPECT_EQ(BodySummaryPartsFound(), 18u);
         EXPECT_EQ(DemoPedCyclesSeen(), 1u | 2u | 4u) << "ahead, right and back";
       }},
      // Options left, its settings written, and the pause menu held.
      {LastFrameOf("pause"), "pause",
       [&music] {
         EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
         EXPECT_FALSE(CurrentFrontEnd().screenOpen);
         EXPECT_EQ(plat::settings::GetInt("user/Options/MusicVolume"),
                   std::optional<int64_t>(music));
         EXPECT_EQ(DemoMenuCounts().opened, 11u) << "the menus row's nine, then pause and Options";
       }},
      // The camera raised in first person: a photo of the yard taken and kept
      // beside the gallery's first one, the viewfinder up again.
      {LastFrameOf("photo"), "photo",
       [] {
         EXPECT_EQ(GetDemoPhotoFigures().photos, 2) << "the gallery's first photo and the new one";
         EXPECT_TRUE(GetDemoPhotoFigures().viewfinderUp);
         EXPECT_TRUE(GetDemoPhotoFigures().photoTaken);
       }},
      // The album from the pause menu after the map, the new photo shown large.
      {LastFrameOf("album"), "album",
       [] {
         EXPECT_TRUE(CurrentFrontEnd().pauseMenuActive);
         EXPECT_TRUE(CurrentFrontEnd().screenOpen);
         EXPECT_EQ(CurrentFrontEnd().currentScreen, kPauseMenuPhotoAlbum);
         EXPECT_EQ(GetDemoPhotoFigures().albumShown, 1) << "the new photo, shown large";
       }},
      // The chimney's smoke and the landing dust were made through the demo's
      // proxies; the smoke is still held as the phase ends (asleep while the
      // camera, turned north by the photo, looks away from it) and the dust
      // was drawn.
      {LastFrameOf("effects"), "effects",
       [] {
         EXPECT_EQ(DemoEffectsStarted(), 2u);
         EXPECT_TRUE(DemoEffectsFigures().smokeHeld);
         EXPECT_GT(DemoEffectsFigures().quads, 0u) << "the particles were drawn";
       }},
      // No prop's use prompt before the props row; in it the player walked up to the yard's bin
      // on the node that looks for props, and the bin's prompt showed once it was in reach in
      // front; the walk back on its own node forgot it.
      {LastFrameOf("mg-lawn"), "mg-lawn: before the props",
       [] {
         EXPECT_EQ(PropUsePromptsShown(), 0u);
         EXPECT_EQ(GetPropHoldCounts().pickedUp, 0u);
         g_launchedBeforeProps = CProjectileSlots::s_launched;
         g_pedHitsBeforeProps = CProjectileSlots::s_pedHits;
       }},
      {LastFrameOf("props") - 1, "props",
       [] {
         const uint32_t shown = PropUsePromptsShown();
         EXPECT_GT(shown, 60u) << "shown each frame from the bin's reach on";
         EXPECT_LT(shown, 150u) << "not from the row's start, five units away";
         const CPlayerPed* player = FindPlayerPed();
         ASSERT_NE(player, nullptr);
         const CEntity* target = player->propTarget.Get();
         ASSERT_NE(target, nullptr);
         EXPECT_TRUE(target->IsPropAnim());
         EXPECT_EQ(target->modelIndex, CModelInfo::GetModelIndexByName("demo_bin"));
         EXPECT_STREQ(player->propTargeting.prompt, "USE_PROP");
         // The civilian took the ball up from its pickup, held it and threw it: one more
         // projectile flew and no pickup of the ball is left. The ball left the hand inside its
         // thrower and flew through it, meeting no ped, and lies at rest on the row's slab east
         // of the civilian, a projectile anyone may pick up.
         const PropHoldCounts held = GetPropHoldCounts();
         EXPECT_EQ(held.pickedUp, 1u);
         EXPECT_EQ(held.released, 1u);
         const CPed* civilian = DemoCivilian(0);
         ASSERT_NE(civilian, nullptr);
         EXPECT_EQ(civilian->heldWeapon, -1);
         const int32_t ball = CModelInfo::GetModelIndexByName("demo_handball");
         int32_t lying = 0;
         for (int32_t slot = 0; slot < kMaxPickups; ++slot)
           if (const CPickup* r = CPickups::Record(slot)) lying += r->InUse() && r->model == ball;
         EXPECT_EQ(lying, 0);
         EXPECT_EQ(CProjectileSlots::s_launched, g_launchedBeforeProps + 1);
         EXPECT_EQ(CProjectileSlots::s_pedHits, g_pedHitsBeforeProps);
         const int32_t lies = CProjectileSlots::FindProjectileNear(
             CVector(-37.0f, -13.0f, 0.1f), 2.0f, 0.01f, ball, civilian, false);
         const CEntity* landed = CProjectileSlots::GetProjectile(lies);
         ASSERT_NE(landed, nullptr) << "the ball lies where it was thrown";
         EXPECT_TRUE(landed->GetFlag(kEfStatic));
         EXPECT_NEAR(landed->GetPosition().z, 0.1f, 0.05f) << "on the ground, not in the sea";
       }},
      {LastFrameOf("props"), "props: the walk back",
       [&reverbs] {
         const CPlayerPed* player = FindPlayerPed();
         ASSERT_NE(player, nullptr);
         EXPECT_EQ(player->propTarget.Get(), nullptr);
         EXPECT_EQ(CProjectileSlots::FindProjectileNear(
                       CVector(-37.0f, -13.0f, 0.1f), 5.0f, 1e11f,
                       CModelInfo::GetModelIndexByName("demo_handball"), nullptr, false),
                   -1)
             << "the ball went with the row";
         EXPECT_EQ(LandmarkSounds::Get().Struck(), 0u) << "no chime before the sounds row";
         reverbs = ReverbManager::Get().Applied();
       }},
      // The sounds row: in the dormitory its room's reverb is applied; out in the clock's
      // square the town clock strikes once as the clock reaches noon, and the bed plays.
      {LastFrameOf("sounds") - 60, "sounds: in the dormitory",
       [&reverbs] {
         EXPECT_EQ(cSNDBankManager::GameAreaCode(), 14);
         EXPECT_GT(ReverbManager::Get().Applied(), reverbs);
         EXPECT_EQ(LandmarkSounds::Get().Struck(), 0u);
       }},
      // The greeting row: the civilian's greeting was accepted, its line played from the speech
      // playlist with the civilian's mouth on its lip data, and its subtitle shown for the
      // line's length; by the row's end the line is over and nobody speaks.
      {LastFrameOf("sounds"), "greeting: before",
       [&speech] {
         speech[0] = cSNDSpeechManager::Get().LinesPlayed();
         speech[1] = cSNDSpeechManager::Get().SubtitlesShown();
       }},
      {LastFrameOf("greeting") - 50, "greeting: the line",
       [&speech] {
         EXPECT_EQ(DemoGreetingsAsked(), 1u);
         EXPECT_EQ(cSNDSpeechManager::Get().LinesPlayed(), speech[0] + 1);
         EXPECT_EQ(cSNDSpeechManager::Get().SubtitlesShown(), speech[1] + 1);
         EXPECT_EQ(cSNDSpeechManager::Get().LastSubtitleMs(), 1200u);
         EXPECT_GT(DemoGreetingMouthPeak(), 0.0f);
       }},
      {LastFrameOf("greeting"), "greeting: over",
       [] { EXPECT_FALSE(cSNDSpeechManager::Get().IsPedSpeaking(nullptr, -1, -1)); }},
      {LastFrameOf("sounds") - 1, "sounds: the chime",
       [] {
         EXPECT_EQ(cSNDBankManager::GameAreaCode(), 0);
         EXPECT_EQ(LandmarkSounds::Get().Struck(), 1u);
         EXPECT_EQ(CGameClock::GetHours(), 12);
         EXPECT_NE(cSNDAmbienceManager::Get().CurrentStream(), 0u);
       }},
      // The shop row: the blue shirt was bought in the store and is worn after the visit, the
      // screen closed and the catalogue freed.
      {LastFrameOf("shop"), "shop",
       [] {
         const CClothingInventory& wardrobe = CClothingInventory::Get();
         EXPECT_EQ(DemoShopPurchases(), 1);
         EXPECT_EQ(wardrobe.worn[kClothingTorso].nameKey, ComputeNameHash("DM_BlueShirt"));
         COwnedClothing shirt;
         shirt.Init(ComputeNameHash("DM_BlueShirt"), kClothingTorso);
         EXPECT_TRUE(wardrobe.OwnsPiece(shirt));
         EXPECT_EQ(GetClothingManager(), nullptr);
         EXPECT_FALSE(HUDManager::GetComponent(kHudClothing)->IsVisible());
         EXPECT_EQ(GetCurrentArea(), 0) << "back from the store";
       }},
      // The sign row: the player read the notice board. The card came in from the board's
      // socket with its dictionary streamed, finished its flight and showed the board's one
      // message, the game paused under it; the exit button closed it on the row's last frame,
      // the game going on and the other components back.
      {LastFrameOf("sign") - 1, "sign",
       [] {
         const HUD2DSigns* signs = HUDManager::Get<HUD2DSigns>(kHud2DSigns);
         ASSERT_NE(signs, nullptr);
         EXPECT_TRUE(signs->IsVisible());
         EXPECT_EQ(signs->active, &signs->board);
         EXPECT_NE(signs->texture.Get(), nullptr) << "the card's dictionary streamed in";
         EXPECT_FLOAT_EQ(signs->zoom, 1.0f);
         EXPECT_NEAR(signs->start[2], 1.5f, 1e-4f) << "the card starts at the board's socket";
         EXPECT_EQ(signs->board.count, 1);
         EXPECT_NE(signs->board.textKey, 0u);
         EXPECT_TRUE(CFrameTimer::IsAnyPauseSet());
         EXPECT_EQ(CurrentHudState().signsOpened, 1);
         EXPECT_GT(GetDemoSignFigures().framesShown, 60);
       }},
      {LastFrameOf("sign"), "sign: closed",
       [] {
         const HUD2DSigns* signs = HUDManager::Get<HUD2DSigns>(kHud2DSigns);
         ASSERT_NE(signs, nullptr);
         EXPECT_FALSE(signs->IsVisible());
         EXPECT_EQ(signs->dictionarySlot, -1);
         EXPECT_FALSE(CFrameTimer::IsAnyPauseSet());
         EXPECT_GT(HUDManager::CountVisibleComponents(), 0) << "the rest of the HUD is back";
         EXPECT_EQ(CurrentHudState().signsOpened, 1);
       }},
      // The tag row: the spot played its tagged node, whose tree filled the tag in whole; the
      // tag's dictionary streamed into the overlays' table and the main view drew the tag.
      {LastFrameOf("tag") - 1, "tag",
       [] {
         const DemoTagFigures figures = GetDemoTagFigures();
         EXPECT_TRUE(figures.sprayed);
         EXPECT_GT(figures.framesTagged, 50);
         EXPECT_FLOAT_EQ(figures.progress, 1.0f);
         const int32_t slot = CTxdStore::FindSlot("DemoTag");
         ASSERT_GE(slot, 0);
         bool held = false;
         for (int32_t i = 0; i < TagOverlayManager::kTagTextures; ++i)
           held |= g_tagOverlays.Texture(i).slot == slot && g_tagOverlays.Texture(i).texture;
         EXPECT_TRUE(held) << "the tag's texture was taken once its dictionary streamed in";
         EXPECT_FALSE(g_tagOverlays.TagsLoading());
         EXPECT_GT(TagOverlaysDrawn(), 30u);
       }},
      // The lamp's sparks are one impact, drawn through the phase and gone by
      // its end; the player's footfalls raised dust from the ground's entry.
      {LastFrameOf("sparks"), "sparks",
       [] {
         EXPECT_EQ(DemoSparksImpacts(), 1u);
         EXPECT_EQ(DemoFootfalls(), 6u);
       }},
  };
  // As make run plays it: drawn on the headless game's recording screen, from
  // an emptied save folder (no slot 1, no gallery).
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  std::filesystem::remove(slot1);
  std::filesystem::remove(std::filesystem::path(plat::SaveFolder()) / kGalleryFileName);
  // The smoke's puffs come and go, so the yard counts its frames that show some.
  const uint32_t yardFirst = FirstFrameOf("yard");
  uint32_t yardFramesWithParticles = 0;
  SetHeadlessFrameObserver([&checks, &yardFramesWithParticles, yardFirst](uint32_t frame) {
    if (frame >= yardFirst && DemoEffectsFigures().particles > 0) ++yardFramesWithParticles;
    for (FrameCheck& c : checks) {
      if (c.frame != frame) continue;
      SCOPED_TRACE(testing::Message() << "at the end of frame " << frame << ": " << c.what);
      c.seen = true;
      c.check();
    }
  });
  plat::ClearLog();
  {
    const RecordAsTheGame recorders;
    RunWinMain(LastFrameOf("yard"));
  }
  SetHeadlessFrameObserver(nullptr);
  SelectScreenBackEnd(ScreenBackEnd::kNone);
  for (const FrameCheck& c : checks) EXPECT_TRUE(c.seen) << c.what << " was never looked at";

  // The yard, as the run ends: effects still play with their particles.
  EXPECT_FALSE(CurrentFrontEnd().pauseMenuActive) << "play resumed as the yard started";
  EXPECT_TRUE(DemoEffectsFigures().smokeHeld);
  EXPECT_GE(DemoEffectsFigures().live, 1) << "effects still play in the yard";
  EXPECT_GT(yardFramesWithParticles, 0u);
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
  // The AI racer rode its bike under its racing track round the whole course, and finished
  // second.
  EXPECT_GT(sports.racerRode, 250.0f);
  EXPECT_EQ(sports.racerPlace, 2);
  EXPECT_GT(sports.cabinetFrames, 200);
  EXPECT_EQ(sports.kicks, 3);
  EXPECT_EQ(sports.hits[0], 0);
  EXPECT_EQ(sports.hits[1], 1);
  EXPECT_EQ(sports.hits[2], 2);
  // The stalls: the toss's three balls thrown, the dunk tank thrown at from inside its area,
  // three gallery scores, and the striker tapped but never full, so its prompt stays up.
  const DemoStallsSummary stalls = DemoStallsCounts();
  EXPECT_EQ(stalls.tossLeft, 0);
  EXPECT_EQ(stalls.dunkThrown, 1);
  EXPECT_LE(std::fabs(stalls.dunkTarget[0]), 70.0f / 114.58333f + 1e-4f);
  EXPECT_LE(std::fabs(stalls.dunkTarget[1]), 110.0f / 114.58333f + 1e-4f);
  EXPECT_EQ(stalls.galleryNumbers, 3);
  EXPECT_GE(stalls.strikerTaps, 10);
  EXPECT_GT(stalls.strikerLevel, 0.2f);
  EXPECT_LT(stalls.strikerLevel, 1.0f);
  // Darts, keep-ups and the lock: one dart stuck in the board with its score, three prompts
  // made and one let pass, each called back, and the padlock opened on its default combination.
  const DemoDartsLockSummary fair = DemoDartsLockCounts();
  EXPECT_GT(fair.dartPoints, 0);
  EXPECT_EQ(fair.dartMarks, 1);
  EXPECT_EQ(fair.keepUpsHits, 3);
  EXPECT_EQ(fair.keepUpsMisses, 1);
  EXPECT_EQ(fair.lockStage, 3);
  EXPECT_TRUE(fair.lockOpened);
  // The dodgeball match: made and started with the match camera and its timer on the HUD, four
  // throws each striking its participant of team 1, team 0 the winner; the game ended with
  // DodgeballTerm and the follow camera back.
  const DemoDodgeballSummary dodgeball = DemoDodgeballCounts();
  EXPECT_TRUE(dodgeball.played);
  EXPECT_EQ(dodgeball.throws, 4);
  EXPECT_EQ(dodgeball.hits, 4);
  EXPECT_EQ(dodgeball.winner, 0);
  EXPECT_TRUE(dodgeball.cameraShown);
  EXPECT_TRUE(dodgeball.timerShown);
  EXPECT_TRUE(dodgeball.hintShown);
  EXPECT_EQ(dodgeball.ownTrees, kDbPlayers) << "each of the nine plays the participant tree";
  EXPECT_EQ(CurrentDodgeballGame(), nullptr);
  EXPECT_NE(TheCamera.GetActiveSlot(), kDodgeballCameraSlot);
  EXPECT_EQ(CGameClock::GetHours(), 12);
  // The lawn: every cell of the grass slab mowable, a strip cut by the mower past the job's
  // minimum but far from all of it; the job and the mower gone as the row ends.
  const DemoLawnSummary lawn = DemoLawnCounts();
  EXPECT_TRUE(lawn.made);
  EXPECT_TRUE(lawn.bankLoaded);
  EXPECT_EQ(lawn.totalCells, 3600);
  EXPECT_EQ(lawn.minCells, 540);
  EXPECT_GT(lawn.mowedCells, lawn.minCells);
  EXPECT_LT(lawn.mowedCells, lawn.totalCells / 2);
  EXPECT_EQ(lawn.percent, lawn.mowedCells * 100 / lawn.totalCells);
  EXPECT_TRUE(lawn.succeeded);
  EXPECT_GT(lawn.driven, 5.0f);
  EXPECT_EQ(CurrentLawnMowing(), nullptr);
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
  // The lamp north of the yard shone through the sky view and the rows after: its corona is
  // drawn every frame it is in view, several times the sun's alone (about 420 over the tour).
  EXPECT_GT(CCoronas::Drawn(), 1000u) << "the yard's lamp shows its corona";
  // The demo's in-memory models are asked of no streaming record.
  EXPECT_FALSE(LogMentions("has no record")) << "the demo's data lacks what the run asks";
  EXPECT_FALSE(LogMentions("still held at shutdown")) << "something outlived the engine";
}

}  // namespace
}  // namespace shelltest
