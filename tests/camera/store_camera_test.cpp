// The store camera: the default record's move (full speed on the 16th frame
// at progress 0.68, done by the 20th), the ease curves, the angle offset
// turning the item's direction about the eye, and a repeated focus that
// stays still.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/store_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

class StoreCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ASSERT_EQ(theStoreCamera, TheCamera.GetController(kCameraSlotStore));
    TheCamera.SwitchToController(kCameraSlotStore);
    Frame();
    Store().SetEyePosition(CVector(0.0f, 0.0f, 1.0f));
  }
  StoreCameraController& Store() { return *theStoreCamera; }
};

TEST_F(StoreCameraTest, TheDefaultMoveReachesFullSpeedOnTheSixteenthFrame) {
  Place(CVector(0.0f, 5.0f, 1.0f), 0.0f);
  Store().zoom = 0.5f;
  Store().Focus(0, 3, true);
  EXPECT_NEAR(Store().currentLookAt.y, 5.0f, 1e-5f);
  // The camera half way from the eye to the item.
  EXPECT_NEAR(CameraAt().y, 2.5f, 1e-5f);
  Place(CVector(5.0f, 5.0f, 1.0f), 0.0f);
  Store().Focus(0, 3, false);
  int frames = 0;
  while (Store().currentLookAt.x != 5.0f && frames < 100) {
    Frame();
    ++frames;
    if (frames == 16) {
      EXPECT_NEAR(Store().speed, 0.08f, 1e-6f);
      EXPECT_NEAR(Store().progress, 0.68f, 1e-4f);
    }
  }
  // 0.68 + 4 x 0.08 lands on 1 give or take the float sum's last bit.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 21);
}

TEST_F(StoreCameraTest, TheCurvesEaseTheProgress) {
  struct Case {
    int32_t curve;
    float exponent, at, eased;
  };
  for (const Case c :
       {Case{0, 1.0f, 0.5f, 0.5f}, Case{1, 1.0f, 0.5f, 0.75f}, Case{2, 1.0f, 0.5f, std::sqrt(0.5f)},
        Case{3, 2.0f, 0.5f, 0.25f}, Case{9, 1.0f, 0.5f, 0.3f}})
    EXPECT_NEAR(StoreCameraController::Ease(c.at, c.curve, c.exponent, 0.3f), c.eased, 1e-6f)
        << c.curve;
}

TEST_F(StoreCameraTest, TheAngleOffsetTurnsTheItemAboutTheEye) {
  Place(CVector(0.0f, 5.0f, 1.0f), 0.0f);
  Store().angleOffset = 1.5707964f;
  Store().Focus(0, 3, true);
  // +y turned a quarter counter-clockwise is −x.
  EXPECT_NEAR(Store().currentLookAt.x, -5.0f, 1e-4f);
  EXPECT_NEAR(Store().currentLookAt.y, 0.0f, 1e-4f);
}

TEST_F(StoreCameraTest, FocusingTheSameItemStaysStillAndStopsTheSpeed) {
  Place(CVector(0.0f, 5.0f, 1.0f), 0.0f);
  Store().Focus(0, 3, true);
  Store().speed = 0.05f;
  Store().Focus(0, 3, false);
  Frame();
  EXPECT_EQ(Store().speed, 0.0f);
  EXPECT_NEAR(Store().currentLookAt.y, 5.0f, 1e-6f);
  // Zoom 0: the camera on the eye.
  EXPECT_NEAR(CameraAt().z, 1.0f, 1e-6f);
  EXPECT_NEAR(CameraAt().y, 0.0f, 1e-6f);
}

}  // namespace
