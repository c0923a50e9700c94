// One demo ped seen from its side as the application's renderer draws it
// over OpenGL offscreen (Mesa's software rasteriser here), its legs posed as
// the walking cycle has them a quarter and three quarters through: swung
// apart, each the other way. The skinned legs follow their bones, so the two
// pictures differ from each other and from the ped standing; each is
// compared with a picture kept under tests/golden. Skips where the machine
// has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='PedStrideGolden*'
// and look at tests/golden/ped_stride_*.png before committing them.
#include <gtest/gtest.h>

#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"
#include "tools/lib/demo_anims.h"

namespace gpu = plat::gpu;

namespace {

class PedStrideGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  // The frame with the right leg swung by `swing` radians about the hips'
  // side axis and the left leg by as much the other way.
  bool Draw(float swing, gpu::Image* frame) {
    NiTransform view;
    // Columns: the view direction (+x), up, right.
    view.m_Rotate.SetColumns({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    return DemoModelsFrameTest::Draw(
        [swing](NiNode* root) {
          NiNodePtr ped = demo_frame::LoadModel("demo_ped.nif");
          if (!ped) return false;
          // Ahead along +x, facing +y: the camera sees the ped's right side.
          ped->SetTranslate({5.0f, 0.0f, -0.9f});
          root->AttachChild(ped);
          NiAVObject* right = ped->GetObjectByName("RightLeg");
          NiAVObject* left = ped->GetObjectByName("LeftLeg");
          if (!right || !left) return false;
          NiMatrix3 turn;
          turn.MakeRotation(swing, 1.0f, 0.0f, 0.0f);
          right->SetRotate(turn);
          turn.MakeRotation(-swing, 1.0f, 0.0f, 0.0f);
          left->SetRotate(turn);
          return true;
        },
        view, frame);
  }
};

TEST_F(PedStrideGoldenTest, TheLegsStandApartAtAQuarterAndThreeQuartersThroughTheCycle) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image standing, quarter, threeQuarters;
  ASSERT_TRUE(Draw(0.0f, &standing));
  ASSERT_TRUE(Draw(kDemoStrideSwing, &quarter));
  ASSERT_TRUE(Draw(-kDemoStrideSwing, &threeQuarters));
  // Only the legs move: apart from standing, and each phase the other way.
  EXPECT_GT(demo_frame::PixelsOff(standing, quarter), 20u);
  EXPECT_GT(demo_frame::PixelsOff(standing, threeQuarters), 20u);
  EXPECT_GT(demo_frame::PixelsOff(quarter, threeQuarters), 20u);

  bool remade = golden::CompareOrRemake(quarter, "ped_stride_quarter.png");
  remade = golden::CompareOrRemake(threeQuarters, "ped_stride_three_quarters.png") || remade;
  if (remade) GTEST_SKIP() << "made the pictures again";
#endif
}

}  // namespace
