// A rider seated on the demo bike on the demo ground, seen from behind and
// above as the vehicle camera's default record frames a ridden bike (4.7
// units back, looking down at a point a metre above the seat), drawn by the
// application's renderer over OpenGL offscreen and compared with a picture
// kept under tests/golden. The rider and the bike both show: the picture
// differs from the bike alone. Skips where the machine has no OpenGL.
//
// To make the picture again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='SeatedRiderGolden*'
// and look at tests/golden/seated_rider.png before committing it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/demo_models_frame.h"
#include "tests/render/golden_picture.h"

namespace gpu = plat::gpu;

namespace {

// The bike's seat and the ped's hips above its feet (the demo models').
constexpr float kSeatY = -0.15f, kSeatZ = 0.85f, kHipsZ = 0.9f;
constexpr float kBack = 4.7f, kRise = 2.0f, kLookAtZ = kSeatZ + 1.0f;

NiPoint3 Unit(const NiPoint3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return NiPoint3(v.x / l, v.y / l, v.z / l);
}

NiPoint3 Cross(const NiPoint3& a, const NiPoint3& b) {
  return NiPoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

class SeatedRiderGoldenTest : public demo_frame::DemoModelsFrameTest {
 protected:
  bool Draw(bool rider, gpu::Image* frame) {
    // The bike at the origin facing +y; the camera behind it and above.
    const NiPoint3 at(0.0f, -kBack, kLookAtZ + kRise);
    const NiPoint3 target(0.0f, 0.0f, kLookAtZ);
    const NiPoint3 view = Unit(NiPoint3(target.x - at.x, target.y - at.y, target.z - at.z));
    const NiPoint3 right = Unit(Cross(view, NiPoint3(0.0f, 0.0f, 1.0f)));
    const NiPoint3 up = Cross(right, view);
    NiTransform camera;
    camera.m_Rotate.SetColumns(view, up, right);
    camera.m_Translate = at;
    return DemoModelsFrameTest::Draw(
        [rider](NiNode* root) {
          NiNodePtr ground = demo_frame::LoadModel("demo_box.nif");
          NiNodePtr bike = demo_frame::LoadModel("bike.nif");
          if (!ground || !bike) return false;
          root->AttachChild(ground);
          root->AttachChild(bike);
          if (!rider) return true;
          NiNodePtr ped = demo_frame::LoadModel("demo_ped.nif");
          if (!ped) return false;
          // Hips on the seat.
          ped->SetTranslate({0.0f, kSeatY, kSeatZ - kHipsZ});
          root->AttachChild(ped);
          return true;
        },
        camera, frame);
  }
};

TEST_F(SeatedRiderGoldenTest, TheBikeAndItsRiderFromBehindAndAbove) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image alone, seated;
  ASSERT_TRUE(Draw(false, &alone));
  ASSERT_TRUE(Draw(true, &seated));
  EXPECT_GT(demo_frame::PixelsOff(alone, seated), 20u);
  if (golden::CompareOrRemake(seated, "seated_rider.png")) GTEST_SKIP() << "made the picture again";
#endif
}

}  // namespace
