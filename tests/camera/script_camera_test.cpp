// The script camera in its own slot: a placed shot, the blended turn to a
// target over twenty frames, the collision-tested placement, the path angle,
// an entity target 0.5 above its position that stays put once the entity is
// gone, and a view straight down that keeps its side axis.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/script_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

class ScriptCameraTest : public CameraTest {
 protected:
  ScriptCameraController& Script() {
    return *dynamic_cast<ScriptCameraController*>(TheCamera.GetController(kCameraSlotScript));
  }
  void Activate() {
    TheCamera.SetDesiredController(kCameraSlotScript, 0, true, nullptr, 0);
    Frame();
  }
  const CameraTransform& View() const { return TheCamera.GetCameraTransform(); }
};

TEST_F(ScriptCameraTest, WithNothingToLookAtTheUpdateChangesNothing) {
  Activate();
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotScript);
  TheCamera.fieldOfView = 40.0f;
  const CVector before = CameraAt();
  Frame();
  EXPECT_EQ(TheCamera.fieldOfView, 40.0f);
  EXPECT_EQ(CameraAt().x, before.x);
  EXPECT_EQ(CameraAt().y, before.y);
  EXPECT_EQ(CameraAt().z, before.z);
}

TEST_F(ScriptCameraTest, APlacedShotStandsAndLooksAtOnce) {
  Activate();
  Script().SetXYZ(CVector(10.0f, 0.0f, 3.0f), CVector(10.0f, 10.0f, 3.0f), true, false);
  Frame();
  EXPECT_NEAR(CameraAt().x, 10.0f, 1e-4f);
  EXPECT_NEAR(CameraAt().y, 0.0f, 1e-4f);
  EXPECT_NEAR(CameraAt().z, 3.0f, 1e-4f);
  EXPECT_NEAR(View().forward.y, 1.0f, 1e-5f);
  EXPECT_NEAR(TheCamera.lookAtTarget.y, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, kDefaultFieldOfView);
}

TEST_F(ScriptCameraTest, ABlendedLookTurnsOverTwentyFrames) {
  Activate();
  Script().SetXYZ(CVector(0.0f, 0.0f, 3.0f), CVector(0.0f, 10.0f, 3.0f), true, false);
  Frame();
  Script().LookAt(CVector(10.0f, 0.0f, 3.0f), false);
  // Each frame slerps 0.05, 0.10, ... of the way from where the last left.
  float remaining = 1.5707964f;
  for (int i = 1; i <= 20; ++i) {
    Frame();
    remaining *= 1.0f - std::fmin(0.05f * static_cast<float>(i), 1.0f);
    const float angle = std::acos(std::fmin(View().forward.x, 1.0f));
    EXPECT_NEAR(angle, remaining, 2e-3f) << i;
  }
  EXPECT_NEAR(View().forward.x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Script().orientationBlend, 1.0f);
}

TEST_F(ScriptCameraTest, ACollisionTestedShotStaysOnTheTargetsSideOfAWall) {
  Activate();
  // A wall at y = 5 between the target (y = 0) and the wanted place (y = 10).
  CameraTestPlanes().push_back({CVector(0.0f, 5.0f, 0.0f), CVector(0.0f, -1.0f, 0.0f)});
  Script().SetXYZ(CVector(0.0f, 10.0f, 3.0f), CVector(0.0f, 0.0f, 3.0f), true, true);
  Frame();
  EXPECT_NEAR(CameraAt().y, 4.7f, 1e-3f);
  Script().SetXYZ(CVector(0.0f, 4.0f, 3.0f), CVector(0.0f, 0.0f, 3.0f), true, true);
  Frame();
  EXPECT_NEAR(CameraAt().y, 4.0f, 1e-4f) << "nothing in the way";
}

TEST_F(ScriptCameraTest, APathAngleTurnsTheViewAboutTheCamera) {
  Activate();
  Script().SetXYZ(CVector(0.0f, 0.0f, 3.0f), CVector(0.0f, 10.0f, 3.0f), true, false);
  Script().pathAngle = 90.0f;
  Frame();
  // A quarter turn counter-clockwise from +y is −x.
  EXPECT_NEAR(View().forward.x, -1.0f, 1e-5f);
}

TEST_F(ScriptCameraTest, AnEntityIsWatchedAboveItsPositionAndRememberedWhenGone) {
  Activate();
  Place(CVector(3.0f, 8.0f, 1.0f), 0.0f);
  Script().SetXYZ(CVector(0.0f, 0.0f, 3.0f), CVector(0.0f, 10.0f, 3.0f), true, false);
  Script().LookAtEntity(0, 3, true, 0.25f);
  Frame();
  EXPECT_NEAR(TheCamera.lookAtTarget.x, 3.0f, 1e-4f);
  EXPECT_NEAR(TheCamera.lookAtTarget.z, 1.75f, 1e-4f);
  // The entity gone: the last target stands, the height offset not added twice.
  CEntity* saved = CameraTestPedRecord().entity;
  CameraTestPedRecord().entity = nullptr;
  Frame();
  CameraTestPedRecord().entity = saved;
  EXPECT_NEAR(TheCamera.lookAtTarget.x, 3.0f, 1e-4f);
  EXPECT_NEAR(TheCamera.lookAtTarget.z, 1.75f, 1e-4f);
}

TEST_F(ScriptCameraTest, AViewStraightDownKeepsItsSideAxis) {
  CameraTransform t;
  CameraController::BuildLookAtTransform(t, CVector(0.0f, 0.0f, 5.0f), CVector(5.0f, 0.0f, 5.0f));
  const CVector side = t.side;
  CameraController::BuildLookAtTransform(t, CVector(0.0f, 0.0f, 5.0f), CVector(0.0f, 0.0f, 0.0f));
  EXPECT_NEAR(t.forward.z, -1.0f, 1e-6f);
  EXPECT_NEAR(DotProduct(t.side, side), 1.0f, 1e-6f);
  EXPECT_NEAR(DotProduct(t.up, t.forward), 0.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(t.up.x + t.up.y + t.up.z));
}

}  // namespace
