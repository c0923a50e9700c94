// The demo run's phases as the game draws them: the run played to the last
// frame of the title, of Options and of the held pause menu, of the mission
// (the player in the dormitory, its wall mirror's view drawn first), of the
// area lights, of the world view, of the sky view, of the drive, of the lamp's sparks, of the
// photo and of the album
// on OpenGL offscreen (Mesa's software rasteriser here), its last picture compared
// with one kept under tests/golden. Skips where the machine has no OpenGL.
// The menus draw through the 2D renderer in the demo's own letters over its
// plain background quarters; a menu keeps the world from being drawn. The
// photo row ends on the viewfinder over the yard, the album row on the album
// with the new photo shown large.
//
// To make the pictures again (after a deliberate change to what the menus
// show): GAME_GOLDEN_REMAKE=1 ./build/test_app --gtest_filter='PhaseGolden*'
// and look at tests/golden/phase_*.png before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/demo_areas.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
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
  // Without the post-process effects in the tree no pass draws.
  bool postProcess = true;
};
void PrintTo(const PhaseShot& s, std::ostream* os) { *os << s.phase; }

class PhaseGoldenTest : public ShellTest, public ::testing::WithParamInterface<PhaseShot> {
 protected:
  void TearDown() override {
    EnableDemoWalk(false);
    EnableDemoAreaTransition(false);
    ResetScreenDevice();
    ShellTest::TearDown();
  }
};

enum class ShotResult { kMatched, kMade, kDiffers };

// Every phase picture replays the run up to its row, which under the
// sanitizers costs minutes a picture; the timeline tests already play the
// whole run there, and the pictures are compared in the plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_PICTURES_REPLAYED_ELSEWHERE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAME_PICTURES_REPLAYED_ELSEWHERE 1
#endif

// Plays the run to the phase's last frame offscreen and compares its
// picture with the kept one, or makes it.
ShotResult ShootAndCompare(const PhaseShot& shot) {
  EnableDemoWalk(true);
  EnableDemoAreaTransition(true);
  ShowTitleMenu(true);
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  KeepScreenPictureAtRelease(true);
  // As make run's emptied save folder: the gallery holds only what this run keeps.
  std::filesystem::remove(std::filesystem::path(plat::SaveFolder()) / kGalleryFileName);
  if (!shot.postProcess)
    std::filesystem::remove_all(std::filesystem::path(plat::DataRoot()) / "Shaders/PostProcess");
  RunWinMain(LastFrameOf(shot.phase) - shot.before);
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("zgame_") + shot.picture)).string();
  if (!SaveScreenPicture(path)) return ShotResult::kDiffers;
  plat::gpu::Image frame;
  const bool read = golden::ReadPng(path, &frame);
  std::filesystem::remove(path);
  if (!read) return ShotResult::kDiffers;
  if (golden::CompareOrRemake(frame, shot.picture)) return ShotResult::kMade;
  return ::testing::Test::HasFailure() ? ShotResult::kDiffers : ShotResult::kMatched;
}

TEST_P(PhaseGoldenTest, ThePhasesLastFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
#ifdef GAME_PICTURES_REPLAYED_ELSEWHERE
  GTEST_SKIP() << "the phase pictures are compared in the plain build";
#endif
  const ShotResult result = ShootAndCompare(GetParam());
  if (result == ShotResult::kMade) GTEST_SKIP() << "made the picture";
  EXPECT_EQ(result, ShotResult::kMatched);
#endif
}

// Pictures of the world drawn are taken in a process of their own: the
// world drawn after earlier runs in one process is not drawn the same.
class WorldGoldenTest : public PhaseGoldenTest {};

TEST_P(WorldGoldenTest, ThePhasesLastFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
#ifdef GAME_PICTURES_REPLAYED_ELSEWHERE
  GTEST_SKIP() << "the phase pictures are compared in the plain build";
#endif
  const PhaseShot shot = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ShootAndCompare(shot) == ShotResult::kDiffers ? 1 : 0),
              ::testing::ExitedWithCode(0), "")
      << "the picture of " << shot.phase << " differs (run the test alone to see by how much)";
#endif
}

std::string ShotName(const ::testing::TestParamInfo<PhaseShot>& info) {
  std::string name = info.param.phase;
  if (!info.param.postProcess) name += "_without_post";
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Menus, PhaseGoldenTest,
                         ::testing::Values(PhaseShot{"title", "phase_title.png"},
                                           PhaseShot{"options", "phase_options.png"},
                                           PhaseShot{"pause", "phase_pause.png"}),
                         ShotName);
INSTANTIATE_TEST_SUITE_P(Photos, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"photo", "phase_photo.png"},
                                           PhaseShot{"album", "phase_album.png"}),
                         ShotName);

// The world: the dormitory with its wall mirror's view drawn first (the
// room has no wall round the glass, so the main view covers it), the yard
// through the follow camera, the yard with its area lights chosen, the
// player under the spot light, the noon sky over the yard, and the demo car standing where the
// player left it after the drive.
INSTANTIATE_TEST_SUITE_P(World, PhaseGoldenTest,
                         ::testing::Values(PhaseShot{"mission", "phase_mission.png"},
                                           PhaseShot{"area-lights", "phase_area_lights.png"},
                                           PhaseShot{"world-view", "phase_world_view.png"},
                                           PhaseShot{"sky-view", "phase_sky_view.png"},
                                           PhaseShot{"car", "phase_car.png"}),
                         ShotName);

// The radar row's end: the orange tiles in the disc with the player arrow,
// the health meter and the weapon wheel open round the held ring; then the
// full-screen map with its orange tile, both blips and the player arrow, a
// frame before play comes back.
INSTANTIATE_TEST_SUITE_P(Radar, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"radar", "phase_radar.png"},
                                           PhaseShot{"map", "phase_map.png", 1}),
                         ShotName);

// The broken lamp's cyan sparks falling in front of the chimney's smoke, as the
// world drew them and through the post-process (depth of field outdoors).
INSTANTIATE_TEST_SUITE_P(Effects, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"sparks", "phase_sparks.png", 0, false},
                                           PhaseShot{"sparks", "phase_sparks_post.png"}),
                         ShotName);

// The chemistry grades over the yard: the veil, the gold subject and the five columns; the
// maths board with its circles question answered and the full score; the level-1 map with
// Italy's and Germany's flags pinned; the art canvas with its bottom rows claimed in colour over
// the grey picture; the frog pinned with its first cut half made; the music lane with notes
// falling.
INSTANTIATE_TEST_SUITE_P(Lessons, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"mg-grades", "phase_mg_grades.png"},
                                           PhaseShot{"mg-maths", "phase_mg_maths.png"},
                                           PhaseShot{"mg-geography", "phase_mg_geography.png"},
                                           PhaseShot{"mg-art", "phase_mg_art.png"},
                                           PhaseShot{"mg-biology", "phase_mg_biology.png"},
                                           PhaseShot{"mg-music", "phase_mg_music.png"}),
                         ShotName);

// The fight's end in the yard: the civilian and the player facing each other, the other
// civilian watching from the side.
INSTANTIATE_TEST_SUITE_P(Fight, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"ped-fight", "phase_ped_fight.png"}),
                         ShotName);

// The race's end on the road loop; the cabinet's screen between its borders with the paddle,
// the drops and the score under the scan lines; the goal's aim mark after the third kick.
INSTANTIATE_TEST_SUITE_P(Sports, WorldGoldenTest,
                         ::testing::Values(PhaseShot{"mg-race", "phase_mg_race.png"},
                                           PhaseShot{"mg-cabinet", "phase_mg_cabinet.png"},
                                           PhaseShot{"mg-soccer", "phase_mg_soccer.png"}),
                         ShotName);

}  // namespace
}  // namespace shelltest
