// A fixed scene of the demo's ped and marker models as the application's
// renderer draws them over OpenGL offscreen (Mesa's software rasteriser
// here): the ped's skinned body bent by its two bones, the marker's billboard
// turned to a camera that looks at it from one side. Compared with a picture
// kept under tests/golden; skips where the machine has no OpenGL.
//
// To make the picture again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='SceneObjectsGolden*'
// and look at tests/golden/scene_objects_frame.png before committing it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"

namespace gpu = plat::gpu;

namespace {

class SceneObjectsGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  // The frame with the ped's spine turned by `bend` radians about y.
  bool Draw(float bend, gpu::Image* frame) {
    NiTransform view;
    // Columns: the view direction (a little to the left of +x), up, right.
    const float c = std::cos(0.3f), sn = std::sin(0.3f);
    view.m_Rotate.SetColumns({c, sn, 0.0f}, {0.0f, 0.0f, 1.0f}, {sn, -c, 0.0f});
    view.m_Translate = NiPoint3(0.0f, -1.5f, 0.0f);
    return DemoModelsFrameTest::Draw(
        [bend](NiNode* root) {
          NiNodePtr ped = demo_frame::LoadModel("demo_ped.nif");
          NiNodePtr marker = demo_frame::LoadModel("nogo_demo_marker.nif");
          if (!ped || !marker) return false;
          // Both ahead along +x, the camera a little to the marker's side.
          ped->SetTranslate({6.0f, -1.0f, -1.2f});
          marker->SetTranslate({6.0f, 1.6f, -0.8f});
          root->AttachChild(ped);
          root->AttachChild(marker);
          NiAVObject* spine = ped->GetObjectByName(kDemoPedSpine);
          if (!spine) return false;
          NiMatrix3 turn;
          turn.MakeRotation(bend, 0.0f, 1.0f, 0.0f);
          spine->SetRotate(turn);
          return true;
        },
        view, frame);
  }
};

TEST_F(SceneObjectsGoldenTest, TheBentPedAndTheTurnedMarkerMatchThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image straight, bent;
  ASSERT_TRUE(Draw(0.0f, &straight));
  ASSERT_TRUE(Draw(0.7f, &bent));
  // The skin follows the spine: the bend moves the body's upper half.
  EXPECT_GT(demo_frame::PixelsOff(straight, bent), 20u);

  if (golden::CompareOrRemake(bent, "scene_objects_frame.png"))
    GTEST_SKIP() << "made the picture again";
#endif
}

}  // namespace
