// The demo run's phases as the game draws them: one run of the tour on OpenGL
// offscreen (Mesa's software rasteriser here), the picture of each phase's
// last frame (the title, Options, the held pause menu, the mission with its
// wall mirror's view drawn first, the area lights, the world and sky views,
// the drive, the lamp's sparks, the photo, the album, the lessons and the
// sports) compared with one kept under tests/golden. Skips where the machine
// has no OpenGL.
// The menus draw through the 2D renderer in the demo's own letters over its
// plain background quarters; a menu keeps the world from being drawn. The
// photo row ends on the viewfinder over the yard, the album row on the album
// with the new photo shown large.
//
// To make the pictures again (after a deliberate change to what the menus
// show): GAME_GOLDEN_REMAKE=1 ./build/test_app --gtest_filter='*Golden*'
// and look at tests/golden/phase_*.png before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/demo_areas.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "app/loading_screen.h"
#include "frontend/front_end.h"
#include "gameplay/game_clock.h"
#include "platform/clock_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/paths.h"
#include "render/screen_device.h"
#include "story/save/save_game_mgr.h"
#include "shell_harness.h"
#include "tests/render/golden_picture.h"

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

struct PhaseShot {
  const char* phase;
  const char* picture;
  // Frames before the phase's last: a row that puts the game back as it
  // ends is shot just before.
  uint32_t before = 0;
  // Drawn over the frame just before it is taken, when given.
  void (*show)() = nullptr;
  // Run after the frame before it, so the shot's own frame is drawn as it leaves the game.
  void (*prepare)() = nullptr;
};

enum class ShotResult { kMatched, kMade, kDiffers };

// The phase pictures replay the tour, which under the sanitizers costs
// minutes; the timeline tests already play the whole run there, and the
// pictures are compared in the plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_PICTURES_REPLAYED_ELSEWHERE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAME_PICTURES_REPLAYED_ELSEWHERE 1
#endif

// The frame a shot is taken at, as its picture is shown.
uint32_t ShotFrame(const PhaseShot& shot) { return LastFrameOf(shot.phase) - shot.before; }

int FailedParts() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    failed += result->GetTestPartResult(i).failed();
  return failed;
}

// Compares the shown frame with the kept picture, or makes it.
ShotResult CompareShownFrame(const PhaseShot& shot) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("zgame_") + shot.picture)).string();
  if (!SaveScreenPicture(path)) return ShotResult::kDiffers;
  plat::gpu::Image frame;
  const bool read = golden::ReadPng(path, &frame);
  std::filesystem::remove(path);
  if (!read) return ShotResult::kDiffers;
  const int failuresBefore = FailedParts();
  if (golden::CompareOrRemake(frame, shot.picture)) return ShotResult::kMade;
  return FailedParts() > failuresBefore ? ShotResult::kDiffers : ShotResult::kMatched;
}

// Plays the run as make run does, on the offscreen screen, to the last shot;
// each shot's picture is compared as its frame ends. Returns the shots whose
// picture differs.
std::vector<std::string> PlayAndShoot(const std::vector<PhaseShot>& shots, bool postProcess) {
  EnableDemoWalk(true);
  EnableDemoAreaTransition(true);
  ShowTitleMenu(true);
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  // As make run's emptied save folder: the gallery holds only what this run keeps.
  std::filesystem::remove(std::filesystem::path(plat::SaveFolder()) / kGalleryFileName);
  if (!postProcess)
    std::filesystem::remove_all(std::filesystem::path(plat::DataRoot()) / "Shaders/PostProcess");
  std::vector<std::string> differing;
  std::set<std::string> shot;
  uint32_t last = 0;
  for (const PhaseShot& s : shots) last = std::max(last, ShotFrame(s));
  SetHeadlessFrameObserver([&](uint32_t frame) {
    for (const PhaseShot& s : shots)
      if (s.prepare && ShotFrame(s) == frame + 1) s.prepare();
    for (const PhaseShot& s : shots) {
      if (ShotFrame(s) != frame) continue;
      SCOPED_TRACE(s.picture);
      shot.insert(s.picture);
      if (s.show) s.show();
      if (CompareShownFrame(s) == ShotResult::kDiffers) differing.push_back(s.picture);
    }
  });
  {
    const RecordAsTheGame recorders;
    RunWinMain(last);
  }
  SetHeadlessFrameObserver(nullptr);
  for (const PhaseShot& s : shots)
    if (!shot.count(s.picture)) differing.push_back(std::string(s.picture) + " (never shown)");
  return differing;
}

// In a process of its own: the world drawn after earlier runs in one process
// is not drawn the same. The child's failures are printed with its output.
void ShootInOwnProcess(const std::vector<PhaseShot>& shots, bool postProcess) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
#ifdef GAME_PICTURES_REPLAYED_ELSEWHERE
  GTEST_SKIP() << "the phase pictures are compared in the plain build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::vector<std::string> differing = PlayAndShoot(shots, postProcess);
        for (const std::string& name : differing)
          std::fprintf(stderr, "differs: %s\n", name.c_str());
        std::fflush(stderr);
        shelltest::RemoveProcessFolders();
        std::_Exit(differing.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "a phase picture differs (the child's output above names it and by how much)";
#endif
}

// Every phase's picture: the menus (the title, Options, the held pause menu);
// the dormitory with its wall mirror's view drawn first (the room has no wall
// round the glass, so the main view covers it), the yard with its area lights
// chosen, the yard through the follow camera, the player under the spot
// light; the noon sky over the yard; the demo car where the player left it
// after the drive; the radar row's end (the orange tiles in the disc with the
// player arrow, the health meter and the weapon wheel open round the held
// ring) and the full-screen map with its orange tile, both blips and the
// player arrow, a frame before play comes back; the photo's viewfinder and
// the album; the broken lamp's cyan sparks in front of the chimney's smoke
// through the post-process (depth of field outdoors); the English board early
// in the lesson, its first word found; the chemistry grades
// over the yard (the veil, the gold subject and the five columns); the maths
// board with its circles question answered and the full score; the level-1
// map with Italy's and Germany's flags pinned; the art canvas with its bottom
// rows claimed in colour over the grey picture; the frog pinned with its first
// cut half made; the music lane with notes falling; the race's end on the
// road loop, the AI racer on its bike; the cabinet's screen with the paddle,
// the drops and the score under the scan lines; the goal's aim mark steered
// for the third kick, just before it is taken; the striker's pulsing prompt as the stalls' row
// ends; the darts reticle over the yard with the stuck dart's mark and its score rising; the
// padlock at the screen's right, its shackle springing open on the default
// combination; the dodgeball court from behind team 0 with the match timer, a
// frame before the game ends; the lawn's standing tufts round the mower, from the vehicle
// camera behind it, with the share cut in green at the top left, a frame before the row puts
// them away; the fight in the yard from the script camera south-west of the ring, two frames
// before the row hands the camera back; the tag on its wall, the civilian's greeting and the
// player in the store's new shirt, each a frame before its row puts them back.
const std::vector<PhaseShot>& TourShots() {
  static const std::vector<PhaseShot> shots = {
      {"title", "phase_title.png"},
      {"mission", "phase_mission.png"},
      {"car", "phase_car.png"},
      {"area-lights", "phase_area_lights.png"},
      {"world-view", "phase_world_view.png"},
      {"radar", "phase_radar.png"},
      {"map", "phase_map.png", 1},
      {"options", "phase_options.png"},
      {"pause", "phase_pause.png"},
      {"photo", "phase_photo.png"},
      {"album", "phase_album.png"},
      {"sparks", "phase_sparks_post.png"},
      {"sky-view", "phase_sky_view.png"},
      {"mg-english", "phase_mg_english.png", 330},
      {"mg-grades", "phase_mg_grades.png"},
      {"mg-maths", "phase_mg_maths.png"},
      {"mg-geography", "phase_mg_geography.png"},
      {"mg-art", "phase_mg_art.png"},
      {"mg-biology", "phase_mg_biology.png"},
      {"mg-music", "phase_mg_music.png"},
      {"mg-race", "phase_mg_race.png"},
      {"mg-cabinet", "phase_mg_cabinet.png"},
      {"mg-soccer", "phase_mg_soccer.png", 65},
      {"mg-stalls", "phase_mg_stalls.png"},
      {"mg-darts", "phase_mg_darts.png"},
      {"mg-lock", "phase_mg_lock.png"},
      {"mg-dodgeball", "phase_mg_dodgeball.png", 1},
      {"mg-lawn", "phase_mg_lawn.png", 1},
      {"ped-fight", "phase_ped_fight.png", 2},
      {"board", "phase_board.png"},
      {"sign", "phase_sign.png"},
      {"tag", "phase_tag.png", 1},
      {"greeting", "phase_greeting.png", 1},
      {"shop", "phase_shop.png", 1},
  };
  return shots;
}

class PhaseGoldenTest : public ShellTest {
 protected:
  void TearDown() override {
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ResetScreenDevice();
    ShellTest::TearDown();
  }
};

TEST_F(PhaseGoldenTest, EachPhasesLastFrameMatchesItsPicture) {
  ShootInOwnProcess(TourShots(), true);
}

// Without the post-process effects in the tree no pass draws: the sparks as
// the world drew them.
TEST_F(PhaseGoldenTest, TheSparksWithoutThePostProcessMatchTheirPicture) {
  ShootInOwnProcess({{"sparks", "phase_sparks.png"}}, false);
}

// The loading screen as a long operation shows it once the fonts are in: the demo's 4:3
// picture over the whole screen and the "Loading..." caption at its foot. The title's last
// frame is the first with the fonts loaded and nothing else to load.
void ShowTheLoadingScreen() {
  plat::clock::AdvanceMicroseconds(50'000);  // past the 40 ms between redraws
  ASSERT_TRUE(CurrentFrontEnd().fontsLoaded);
  // The title still holds the first load's hand-over fade, which would draw in its place.
  const bool fade = IsLoadingFadeFlagSet();
  SetLoadingFadeFlag(false);
  ShowLoadingScreen("Loading the Game", "not drawn", "loadscam");
  SetLoadingFadeFlag(fade);
  EXPECT_STREQ(CurrentLoadingPictureName(), "loadscam");
}

TEST_F(PhaseGoldenTest, TheLoadingScreenWithItsCaptionMatchesItsPicture) {
  ShootInOwnProcess({{"title", "loading_screen.png", 0, ShowTheLoadingScreen}}, true);
}

// The car braking on the slab as the night falls at once: its lamps on, the red rear lamps and
// the brake lamps' light on the ground behind it, the pool of its head lamps ahead.
void MakeItNight() { CGameClock::SetTime(22, 0); }

TEST_F(PhaseGoldenTest, TheBrakingCarAtNightShowsItsLampsAndTheirLightOnTheGround) {
  ShootInOwnProcess({{"car", "night_car.png", 149, nullptr, MakeItNight}}, true);
}

// The yard as the clear row leaves it: the dry noon under the sun, and the same frame with the
// clock put at night a frame before (the time cycle's night colours and the lamps).
void MakeTheYardNight() { CGameClock::SetTime(22, 0); }

TEST_F(PhaseGoldenTest, TheYardAtNoonAndAtNightMatchesItsPictures) {
  ShootInOwnProcess({{"clear", "yard_noon.png"}}, true);
  ShootInOwnProcess({{"clear", "yard_night.png", 0, nullptr, MakeTheYardNight}}, true);
}

TEST(PhaseShots, EachIsARowOfTheTimelineAndEachPictureIsTakenOnce) {
  std::set<std::string> pictures;
  for (const PhaseShot& shot : TourShots()) {
    EXPECT_GT(ShotFrame(shot), 0u) << shot.phase;
    EXPECT_TRUE(pictures.insert(shot.picture).second) << "twice: " << shot.picture;
  }
}

}  // namespace
}  // namespace shelltest
