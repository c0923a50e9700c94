// The go-kart cabinet's pictures on fixed scenes, on OpenGL offscreen, each compared with a
// picture kept under tests/golden: a loading screen in 16:9, its picture 480 pixels wide between
// black sides; and the arcade's scan-line overlay over a plain blue screen, its noise drawn from
// a seeded generator. Skips where the machine has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_minigames --gtest_filter='ArcadePicturesGolden*'
// and look at tests/golden/arcade_*.png before committing them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/core/preferences.h"
#include "app/game_state.h"
#include "minigames/arcade/mg_arcade.h"
#include "minigames/arcade/race_screens.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "platform/paths_control.h"
#include "render/renderer_frame.h"
#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace gpu = plat::gpu;

namespace {

// Pixels of a 16 x 16 checker of orange and green squares of 4.
std::vector<uint8_t> Checker() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool odd = ((x / 4) + (y / 4)) % 2 != 0;
      const uint8_t c[4] = {uint8_t(odd ? 40 : 230), uint8_t(odd ? 200 : 120), 40, 255};
      rgba.insert(rgba.end(), c, c + 4);
    }
  return rgba;
}

// The frame the pictures are drawn in, set up in the picture's own process only (the tests
// before it in this program leave engine objects the frame's engine check would count).
class PictureFrame : public demo_frame::DemoModelsFrameTest {
 public:
  void TestBody() override {}
  bool Run(bool (PictureFrame::*shoot)()) {
    SetUp();
    const bool ok = !::testing::Test::HasFatalFailure() && (this->*shoot)();
    plat::SetDataRoot("");
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    return ok;
  }

  // The game's state and a data root of its own (the process ends with the picture).
  bool Prepare() {
    char tmpl[] = "/tmp/zgame_arcade_XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    root_ = tmpl;
    plat::SetDataRoot(root_);
    ResetAllGameState();
    InstallMinigameMakers();
    return true;
  }
  // One frame of an empty world with `draw` run over it in the 2D pass.
  bool Shoot(const std::function<void()>& draw, gpu::Image* frame) {
    afterRender = [draw](ZelkoMain&) {
      if (!IsRenderTargetInUse()) {
        BeginRendererFrame();
        BeginDefaultRenderTarget(0);
      }
      draw();
      EndScreenRenderTarget();
      EndRendererFrame();
    };
    NiTransform camera;
    camera.m_Rotate.SetColumns(NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f),
                               NiPoint3(1.0f, 0.0f, 0.0f));
    camera.m_Translate = NiPoint3(0.0f, -4.0f, 1.0f);
    return Draw([](NiNode*) { return true; }, camera, frame);
  }
#ifdef GAME_TEST_PNG
  // The loading screen (kind 2) in 16:9; true when its picture showed and the frame matches.
  bool ShootLoadingScreen() {
    if (!Prepare() || !WriteTextureDictionary("TXD/ARCADE/Arcade3.nft",
                                              {{ "Arcade_load01",
                                                 16,
                                                 16,
                                                 false,
                                                 0,
                                                 0,
                                                 Checker() }}))
      return false;
    CPreferences::s_scale2D[kScale2DX] = 0.75f;
    RaceTransitionScreen screen;
    gpu::Image frame;
    bool shown = false;
    const bool drawn = Shoot(
        [&] {
          shown = screen.Display(2, false) == 0 && screen.picture != nullptr;
          screen.Render();
          screen.Destroy();
        },
        &frame);
    if (!drawn || !shown) return false;
    golden::CompareOrRemake(frame, "arcade_loading_wide.png");
    return !::testing::Test::HasFailure();
  }
  // The arcade screen plain and under its scan lines (the noise seeded); true when the overlay
  // shows and the frame matches.
  bool ShootScanLines() {
    if (!Prepare() || !CreateMinigameOfKind(kMinigameArcade)) return false;
    auto* arcade = static_cast<MGArcade*>(GetCurrentMinigame());
    gpu::Image plain, lined;
    for (const bool lines : {false, true}) {
      const bool drawn = Shoot(
          [&] {
            // The noise raster is the renderer's: made and freed within the frame.
            SeedRandomInt15(7);
            arcade->Start();
            arcade->hudEnabled = 1;
            arcade->rasterEffect = lines ? 1 : 0;
            arcade->screen.background = CColourRGBA{20, 40, 160, 255};
            arcade->Render();
            arcade->End();
          },
          lines ? &lined : &plain);
      if (!drawn) return false;
    }
    if (demo_frame::PixelsOff(plain, lined) <= 1000u) return false;
    golden::CompareOrRemake(lined, "arcade_scan_lines.png");
    return !::testing::Test::HasFailure();
  }
#endif
  std::string root_;
};

// Each picture in a process of its own: what earlier tests left in the 2D renderer and the render
// states would move it.
#define GAME_PICTURE_IN_ITS_OWN_PROCESS(check)                                                   \
  do {                                                                                           \
    if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)"; \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                              \
    EXPECT_EXIT(std::_Exit((check) ? 0 : 1), ::testing::ExitedWithCode(0), "")                   \
        << "the picture differs or does not show (run the test alone to see)";                   \
  } while (0)

TEST(ArcadePicturesGoldenTest, AWideLoadingScreenIsItsPictureBetweenBlackSides) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  GAME_PICTURE_IN_ITS_OWN_PROCESS(PictureFrame().Run(&PictureFrame::ShootLoadingScreen));
#endif
}

TEST(ArcadePicturesGoldenTest, TheScanLinesLieOverTheArcadeScreen) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  GAME_PICTURE_IN_ITS_OWN_PROCESS(PictureFrame().Run(&PictureFrame::ShootScanLines));
#endif
}

}  // namespace
