// The arcade camera: straight down from 60.9 above the player with the
// default shot, and a shot's distance and height the same for every heading;
// it hands over no motion.
#include <gtest/gtest.h>

#include "camera/arcade_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

class ArcadeCameraTest : public CameraTest {
 protected:
  ArcadeCameraController& Arcade() {
    return *dynamic_cast<ArcadeCameraController*>(TheCamera.GetController(kCameraSlotArcade));
  }
};

TEST_F(ArcadeCameraTest, TheDefaultShotLooksStraightDown) {
  Place(CVector(3.0f, 4.0f, 1.0f), 0.7f);
  TheCamera.cameraVelocity = CVector(1.0f, 0.0f, 0.0f);
  TheCamera.SetDesiredController(kCameraSlotArcade, 0, true, nullptr, 0);
  Frame();
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotArcade);
  EXPECT_NEAR(CameraAt().z, 61.9f, 1e-4f);
  EXPECT_NEAR(CameraAt().x, 3.0f, 1e-5f);
  EXPECT_NEAR(TheCamera.GetCameraTransform().forward.z, -1.0f, 1e-5f);
  EXPECT_EQ(TheCamera.cameraVelocity.MagnitudeSqr(), 0.0f);
  EXPECT_EQ(TheCamera.targetVelocity.MagnitudeSqr(), 0.0f);
  EXPECT_TRUE(Arcade().SetButes("NoSuchShot"));
  EXPECT_FLOAT_EQ(Arcade().shot.height, 60.0f);
}

TEST_F(ArcadeCameraTest, AShotHoldsItsPlaceForEveryHeading) {
  TheCamera.SetDesiredController(kCameraSlotArcade, 0, true, nullptr, 0);
  Frame();
  Arcade().shot.distance = 10.0f;
  Arcade().shot.height = 5.0f;
  for (const float heading : {0.0f, 1.5f, 3.0f}) {
    Place(CVector(0.0f, 0.0f, 1.0f), heading);
    Frame();
    EXPECT_NEAR(CameraAt().y, -10.0f, 1e-4f) << heading;
    EXPECT_NEAR(CameraAt().z, 6.9f, 1e-4f) << heading;
    EXPECT_GT(TheCamera.GetCameraTransform().forward.y, 0.0f) << heading;
  }
}

}  // namespace
