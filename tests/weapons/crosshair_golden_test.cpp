// The crosshair held on a locked ped: the demo ped on the demo ground seen
// from in front, its chest at the middle of the screen, and the main
// crosshair drawn over it through the 2D renderer, on OpenGL offscreen,
// compared with a picture kept under tests/golden. The crosshair shows: the
// picture differs from the ped alone. Skips where the machine has no OpenGL.
//
// To make the picture again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_weapons --gtest_filter='CrosshairGolden*'
// and look at tests/golden/crosshair_lock.png before committing it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/im2d.h"
#include "render/renderer_frame.h"
#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"
#include "weapons/crosshair_system.h"

namespace gpu = plat::gpu;

namespace {

// The ped's chest above its feet, and the camera in front of it.
constexpr float kChestZ = 1.2f, kBack = 4.0f;

class CrosshairGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  void TearDown() override {
    CrosshairSystem::ResetState();
    ResetIm2D();
    demo_frame::DemoModelsFrameTest::TearDown();
  }
  // The ped alone and with the crosshair: true when the crosshair shows and the picture holds.
  bool ShootAndCompare() {
    gpu::Image alone, locked;
    if (!Draw(false, &alone) || !Draw(true, &locked)) return false;
    if (demo_frame::PixelsOff(alone, locked) <= 20u) return false;
    golden::CompareOrRemake(locked, "crosshair_lock.png");
    return !::testing::Test::HasFailure();
  }
  bool Draw(bool crosshair, gpu::Image* frame) {
    CrosshairSystem::ResetState();
    CrosshairSystem::Initialise();
    // The lock: the main crosshair at the screen's middle, where the ped's chest is.
    if (crosshair) CrosshairSystem::Show(10.0f, 255, 255, 50, 255);
    afterRender = [](ZelkoMain&) {
      if (!IsRenderTargetInUse()) {
        BeginRendererFrame();
        BeginDefaultRenderTarget(0);
      }
      CrosshairSystem::Draw();
      EndScreenRenderTarget();
      EndRendererFrame();
    };
    // The camera looks along +y at the ped facing it.
    NiTransform camera;
    camera.m_Rotate.SetColumns(NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f),
                               NiPoint3(1.0f, 0.0f, 0.0f));
    camera.m_Translate = NiPoint3(0.0f, -kBack, kChestZ);
    return DemoModelsFrameTest::Draw(
        [](NiNode* root) {
          NiNodePtr ground = demo_frame::LoadModel("demo_box.nif");
          NiNodePtr ped = demo_frame::LoadModel("demo_ped.nif");
          if (!ground || !ped) return false;
          root->AttachChild(ground);
          root->AttachChild(ped);
          return true;
        },
        camera, frame);
  }
};

TEST_F(CrosshairGoldenTest, TheCrosshairSitsOnTheLockedPed) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  // In a process of its own: what earlier tests left in the 2D renderer and the render states
  // would move the picture.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ShootAndCompare() ? 0 : 1), ::testing::ExitedWithCode(0), "")
      << "the crosshair does not show, or the picture differs (run the test alone to see)";
#endif
}

}  // namespace
