// The main view's mirror pass as the application's renderer draws it over
// OpenGL offscreen (Mesa's software rasteriser here): a glass standing 2
// ahead of a fixed camera, facing it, and the demo's ped and marker behind
// the camera, where only the reflected camera sees them. Compared with a
// picture kept under tests/golden; skips where the machine has no OpenGL.
//
// To make the picture again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='MirrorGolden*'
// and look at tests/golden/mirror_view.png before committing it.
#include <gtest/gtest.h>

#include "engine/core/ni_render_state_properties.h"
#include "render/zelko_mirror.h"
#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"

namespace gpu = plat::gpu;

namespace {

class MirrorGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  // The camera at (4, 0, 0) looking along +x; with `glass` the mirror's
  // plane is set at x = 6 for the frame.
  bool Draw(bool glass, gpu::Image* frame) {
    beforeRender = [glass](ZelkoMain& app) {
      if (!glass || !app.GetMirror()) return;
      app.GetCamera()->Update(0.0f);
      app.GetMirror()->SetPlane(NiPoint3(6, 2, 2), NiPoint3(6, -2, 2), NiPoint3(6, 2, -2),
                                NiPoint3(6, -2, -2), app.GetCamera());
    };
    NiTransform view;
    // Columns: the view direction, up, right.
    view.m_Rotate.SetColumns({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    view.m_Translate = NiPoint3(4.0f, 0.0f, 0.0f);
    return DemoModelsFrameTest::Draw(
        [](NiNode* root) {
          NiNodePtr ped = demo_frame::LoadModel("demo_ped.nif");
          NiNodePtr marker = demo_frame::LoadModel("nogo_demo_marker.nif");
          if (!ped || !marker) return false;
          // Seen through the glass, the reflection turns faces about: both
          // sides drawn.
          static_cast<NiStencilProperty*>(root->GetProperty(NiProperty::STENCIL))->SetDrawMode(3);
          // The ped turned to face the glass.
          NiMatrix3 face;
          face.MakeRotation(-1.5707963f, 0.0f, 0.0f, 1.0f);
          ped->SetRotate(face);
          ped->SetTranslate({1.0f, -0.6f, -1.2f});
          marker->SetTranslate({1.0f, 1.2f, -0.8f});
          root->AttachChild(ped);
          root->AttachChild(marker);
          return true;
        },
        view, frame);
  }
};

TEST_F(MirrorGoldenTest, TheReflectedCameraSeesWhatStandsBehindTheCamera) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image without, with;
  ASSERT_TRUE(Draw(false, &without));
  ASSERT_TRUE(Draw(true, &with));
  // Without the glass nothing is in view; with it the models behind show.
  EXPECT_GT(demo_frame::PixelsOff(without, with), 100u);
  if (golden::CompareOrRemake(with, "mirror_view.png")) GTEST_SKIP() << "made the picture again";
#endif
}

}  // namespace
