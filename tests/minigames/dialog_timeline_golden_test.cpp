// The minigames' own screens on fixed scenes, drawn through the 2D renderer over an empty world
// on OpenGL offscreen and compared with pictures kept under tests/golden: the exit question
// with no panel texture (the veil, the box and its frame) and the chemistry timeline with three
// actions, the first under its window. No font is loaded, so the texts draw nothing, and the
// pad's icons are plain white squares. Skips where the machine has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_minigames --gtest_filter='MinigameScreenGolden*'
// and look at tests/golden/mg_dialog_question.png and mg_chem_timeline.png before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/core/ni_init.h"
#include "minigames/classes/class_chem.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "render/im2d.h"
#include "render/renderer_frame.h"
#include "services/hud_service.h"
#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"
#include "tests/support/scoped_service.h"

namespace gpu = plat::gpu;

namespace {

void QuestionBox() {
  MGDialog d;
  d.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", 7, 8);
  d.Render();
  d.Dismiss();
}

// The pad's icons as plain white squares.
struct WhiteIcons : HudService {
  NiTexturePtr white;
  WhiteIcons() {
    NiPixelDataPtr pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1, 1);
    std::memset(pixels->GetPixels(0), 0xFF, pixels->GetSizeInBytes(0));
    white = NiSourceTexture::Create(pixels);
  }
  const NiTexture* ButtonIcon(int32_t) override { return white; }
  const NiTexture* HudIcon(int32_t) override { return white; }
};

void ChemTimeline() {
  WhiteIcons icons;
  ScopedService<HudService> guard{&icons};
  ClassChem chem;
  chem.Start();
  chem.dialog.Dismiss();
  chem.AddAction(0, 0, 0.2f, 0.3f);
  chem.AddAction(0, 1, 0.2f, 0.3f);
  chem.AddAction(0, 14, 0.2f, 0.3f);
  chem.StartSequence(0);
  chem.hudEnabled = 1;
  chem.timelineOnly = true;
  chem.clock = 0.1f;
  chem.Render();
}

class MinigameScreenGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  void SetUp() override {
    // The dictionary writers earlier tests called leave the engine running with its defaults.
    if (NiIsInitialised()) NiShutdown();
    demo_frame::DemoModelsFrameTest::SetUp();
  }
  void TearDown() override {
    ResetIm2D();
    ResetOpenDialogCount();
    demo_frame::DemoModelsFrameTest::TearDown();
  }
  // One frame with `draw` over the empty world; true when it differs from the empty frame and
  // holds the picture.
  bool ShootAndCompare(const std::function<void()>& draw, const char* picture) {
    gpu::Image empty, drawn;
    if (!Draw({}, &empty) || !Draw(draw, &drawn)) return false;
    if (demo_frame::PixelsOff(empty, drawn) <= 20u) return false;
#ifdef GAME_TEST_PNG
    golden::CompareOrRemake(drawn, picture);
#else
    (void)picture;
#endif
    return !::testing::Test::HasFailure();
  }
  // In a process of its own: what earlier tests left in the 2D renderer and the render states
  // would move the picture.
  void ExpectPicture(void (*draw)(), const char* picture) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(ShootAndCompare(draw, picture) ? 0 : 1), ::testing::ExitedWithCode(0),
                "")
        << picture << " does not show, or differs (run the test alone to see)";
  }
  bool Draw(const std::function<void()>& draw, gpu::Image* frame) {
    afterRender = [draw](ZelkoMain&) {
      if (!IsRenderTargetInUse()) {
        BeginRendererFrame();
        BeginDefaultRenderTarget(0);
      }
      if (draw) draw();
      EndScreenRenderTarget();
      EndRendererFrame();
    };
    NiTransform camera;
    camera.m_Translate = NiPoint3(0.0f, -4.0f, 1.0f);
    return DemoModelsFrameTest::Draw([](NiNode*) { return true; }, camera, frame);
  }
};

TEST_F(MinigameScreenGoldenTest, TheExitQuestionDrawsItsVeilBoxAndFrame) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  ExpectPicture(QuestionBox, "mg_dialog_question.png");
#endif
}

TEST_F(MinigameScreenGoldenTest, TheChemistryTimelineDrawsItsWindowAndActions) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  ExpectPicture(ChemTimeline, "mg_chem_timeline.png");
#endif
}

}  // namespace
