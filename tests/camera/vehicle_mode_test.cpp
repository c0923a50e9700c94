// The follow camera's vehicle mode: the owned vehicle camera runs as a
// calculator, the speed blend moves the turn settings from slow to fast,
// the view swings behind the direction of travel and the field of view
// follows the vehicle camera's, thirty times faster than a shot's.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/camera/camera_fixture.h"

namespace {

class VehicleModeTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    car_ = new TestPed;
    ASSERT_NE(car_, nullptr);
    car_->SetPositionXYZ(0.0f, 0.0f, 1.0f);
  }
  void TearDown() override {
    CameraTestPedRecord().state.vehicle = nullptr;
    delete car_;
    CameraTest::TearDown();
  }
  void Board(float heading, const CVector& speed) {
    car_->SetHeading(heading);
    car_->moveSpeed = speed;
    CameraTestPedRecord().state.vehicle = car_;
    CameraTestPedRecord().state.seated = true;
  }
  TestPed* car_ = nullptr;
};

TEST_F(VehicleModeTest, TheSpeedBlendMovesTheTurnSettingsTowardsFast) {
  Board(0.0f, CVector(0.0f, 0.4f, 0.0f));  // the default record's full speed
  for (int i = 0; i < 10; ++i) Frame();
  FollowCameraVehicle& v = Follow().vehicle;
  ASSERT_EQ(v.vehicleMode, 1);
  EXPECT_FLOAT_EQ(v.camera->outSpeedFraction, 1.0f);
  // Thirty substeps, each closing 0.9 x (0.02 / 3) of the gap; the first saw
  // the fraction before the calculator had run.
  const float expected = 1.0f - std::pow(1.0f - 0.006f, 29.0f);
  EXPECT_NEAR(v.speedBlend, expected, 1e-4f);
  EXPECT_NEAR(v.turnSpeed, 180.0f + 180.0f * v.speedBlend, 1e-3f);
  EXPECT_NEAR(v.turnRate, 0.1f + 0.1f * v.speedBlend, 1e-6f);
}

TEST_F(VehicleModeTest, TheFieldOfViewFollowsTheVehicleCameraAndComesBack) {
  Board(0.0f, CVector(0.0f, 0.4f, 0.0f));
  // The vehicle camera eases its own field of view in over its first second.
  for (int i = 0; i < 60; ++i) Frame();
  const float riding = TheCamera.fieldOfView;
  EXPECT_LT(riding, 84.0f);
  EXPECT_GT(riding, 64.0f);
  EXPECT_NEAR(riding, Follow().vehicle.camera->outFieldOfView, 1.0f);
  CameraTestPedRecord().state.vehicle = nullptr;
  Frame();
  EXPECT_EQ(Follow().vehicle.vehicleMode, 0);
  const float before = TheCamera.fieldOfView;
  Frame();
  EXPECT_GT(TheCamera.fieldOfView, before);
}

TEST_F(VehicleModeTest, TheViewSwingsTowardsTheVehiclesHeading) {
  // The rider faces +x while the camera starts behind the ped (-y).
  Board(-1.5707964f, CVector(0.3f, 0.0f, 0.0f));
  float lastX = 1.0f;
  for (int step = 0; step < 3; ++step) {
    for (int i = 0; i < 150; ++i) {
      const float x = 0.3f * static_cast<float>(step * 150 + i);
      car_->SetPositionXYZ(x, 0.0f, 1.0f);
      Place(CVector(x, 0.0f, 1.0f), -1.5707964f);
      Frame();
    }
    // The vehicle camera's view eases round at its record's rate, and the
    // orbit follows it behind the rider.
    EXPECT_GT(Follow().vehicle.camera->viewDirection.x, 0.0f);
    EXPECT_LT(Follow().orbitDirection.x, lastX);
    lastX = Follow().orbitDirection.x;
  }
  EXPECT_LT(lastX, 0.0f);
  EXPECT_LT(CameraAt().x, ped_->GetPosition().x);
}

}  // namespace
