// The demo run's phases as the game draws them: the run played to the last
// frame of the title, of Options and of the held pause menu, of the mission
// (the player in the dormitory, its wall mirror's view drawn first), of the
// area lights and of the world view on OpenGL offscreen (Mesa's software
// rasteriser here), its last picture compared with one kept under
// tests/golden. Skips where the machine has no OpenGL. The menus draw
// through the 2D renderer over their background pictures (the demo's
// compressed textures show as stripes); a menu keeps the world from being
// drawn.
//
// To make the pictures again (after a deliberate change to what the menus
// show): GAME_GOLDEN_REMAKE=1 ./build/test_app --gtest_filter='PhaseGolden*'
// and look at tests/golden/phase_*.png before committing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/demo_areas.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/screen_device.h"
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

TEST_P(PhaseGoldenTest, ThePhasesLastFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const PhaseShot& shot = GetParam();
  EnableDemoWalk(true);
  EnableDemoAreaTransition(true);
  ShowTitleMenu(true);
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  KeepScreenPictureAtRelease(true);
  RunWinMain(LastFrameOf(shot.phase));
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string("zgame_") + shot.picture)).string();
  ASSERT_TRUE(SaveScreenPicture(path));
  plat::gpu::Image frame;
  ASSERT_TRUE(golden::ReadPng(path, &frame));
  std::filesystem::remove(path);
  if (golden::CompareOrRemake(frame, shot.picture)) GTEST_SKIP() << "made the picture";
#endif
}

INSTANTIATE_TEST_SUITE_P(Menus, PhaseGoldenTest,
                         ::testing::Values(PhaseShot{"title", "phase_title.png"},
                                           PhaseShot{"options", "phase_options.png"},
                                           PhaseShot{"pause", "phase_pause.png"}),
                         [](const ::testing::TestParamInfo<PhaseShot>& info) {
                           return std::string(info.param.phase);
                         });

// The world: the dormitory with its wall mirror's view drawn first (the
// room has no wall round the glass, so the main view covers it), the yard
// through the follow camera, and the yard with its area lights chosen, the
// player under the spot light.
INSTANTIATE_TEST_SUITE_P(World, PhaseGoldenTest,
                         ::testing::Values(PhaseShot{"mission", "phase_mission.png"},
                                           PhaseShot{"area-lights", "phase_area_lights.png"},
                                           PhaseShot{"world-view", "phase_world_view.png"}),
                         [](const ::testing::TestParamInfo<PhaseShot>& info) {
                           std::string name = info.param.phase;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace shelltest
