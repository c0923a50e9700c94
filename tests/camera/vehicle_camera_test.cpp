// The vehicle camera in its own slot: it chases behind the seated player,
// turns round at once for the look-back button and back on release, looks
// along the vehicle's side for a full stick, eases its field of view in
// after a reset and drops a wild look-at velocity it is handed.
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/pad.h"
#include "camera/vehicle_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

class VehicleCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    bike_ = new TestPed;
    ASSERT_NE(bike_, nullptr);
    bike_->SetPositionXYZ(0.0f, 0.0f, 1.0f);
    CameraTestPedRecord().state.vehicle = bike_;
    CameraTestPedRecord().state.vehicleIsBike = true;
    CameraTestPedRecord().state.seated = true;
  }
  void TearDown() override {
    g_pads[ResolvePad(0)] = savedPad_;
    CameraTestPedRecord().state.vehicle = nullptr;
    delete bike_;
    CameraTest::TearDown();
  }
  VehicleCameraController& Vehicle() {
    return *dynamic_cast<VehicleCameraController*>(TheCamera.GetController(kCameraSlotVehicle));
  }
  void Activate() {
    TheCamera.SetDesiredController(kCameraSlotVehicle, 0, true, nullptr, 0);
    Frame();
  }
  static void Pad(int32_t input, float value) {
    CPad& pad = g_pads[ResolvePad(0)];
    pad.isXInput = false;
    // The buttons are actions; the sticks are values.
    if (input < kCamInputLeftX)
      pad.current.actions[input] = value;
    else
      pad.current.values[input] = value;
  }
  CVector Flat(const CVector& v) const {
    CVector f(v.x, v.y, 0.0f);
    f.NormaliseWithLength();
    return f;
  }
  CPad savedPad_ = g_pads[ResolvePad(0)];
  TestPed* bike_ = nullptr;
};

TEST_F(VehicleCameraTest, TheSlotHoldsTheChaseCameraBehindTheRider) {
  ASSERT_NE(dynamic_cast<VehicleCameraController*>(TheCamera.GetController(8)), nullptr);
  Activate();
  ASSERT_EQ(TheCamera.GetActiveSlot(), kCameraSlotVehicle);
  // Facing +y: the camera behind (−y) and above the look-at point, looking on.
  const CVector at = CameraAt();
  EXPECT_LT(at.y, -3.0f);
  EXPECT_NEAR(at.x, 0.0f, 1e-3f);
  EXPECT_GT(at.z, 1.9f + 1.0f);
  EXPECT_GT(TheCamera.GetCameraTransform().forward.y, 0.8f);
  EXPECT_NEAR(TheCamera.lookAtTarget.z, 1.9f, 0.05f);
}

TEST_F(VehicleCameraTest, LookBackTurnsRoundAtOnceAndReleaseSnapsBack) {
  Activate();
  for (int i = 0; i < 5; ++i) Frame();
  Pad(kCamInputLookBack, 1.0f);
  Frame();
  EXPECT_NEAR(Vehicle().viewDirection.y, -1.0f, 1e-5f);
  // The camera stands on its new place in the same frame: ahead of the rider.
  EXPECT_GT(CameraAt().y, 3.0f);
  Pad(kCamInputLookBack, 0.0f);
  Frame();
  EXPECT_NEAR(Vehicle().viewDirection.y, 1.0f, 1e-5f);
  EXPECT_LT(CameraAt().y, -3.0f);
}

TEST_F(VehicleCameraTest, AFullStickLooksAlongTheSideAndReleaseEasesBack) {
  Activate();
  struct Case {
    float stick;
    float x;
  };
  for (const Case c : {Case{-1.0f, 1.0f}, Case{1.0f, -1.0f}}) {
    Pad(kCamInputRightX, c.stick);
    Frame();
    EXPECT_NEAR(Vehicle().viewDirection.x, c.x, 1e-5f) << c.stick;
  }
  Pad(kCamInputRightX, 0.0f);
  Frame();
  // Back at the record's rate: 0.1 a second of the gap, not at once.
  EXPECT_LT(Vehicle().viewDirection.x, -0.9f);
  EXPECT_GT(Vehicle().viewDirection.y, 0.0f);
}

TEST_F(VehicleCameraTest, TheFieldOfViewRateRisesAlongAHalfSineForASecond) {
  Activate();
  const uint32_t start = Vehicle().startTime;
  struct Case {
    uint32_t after;
    float multiplier;
  };
  for (const Case c :
       {Case{500, 12.5f}, Case{250, 25.0f * (1.0f - std::sqrt(0.5f)) * 0.5f}, Case{1200, 1.0f}}) {
    CFrameTimer::m_gameTimeMs = start + c.after - 20;
    Frame();
    EXPECT_NEAR(Vehicle().fov.rate, 0.02f * c.multiplier, 1e-5f) << c.after;
  }
}

TEST_F(VehicleCameraTest, AHardBrakeRaisesTheGain) {
  bike_->moveSpeed = CVector(0.0f, 0.4f, 0.0f);
  Activate();
  for (int i = 0; i < 60; ++i) Frame();
  const float steady = Vehicle().fov.gain;
  bike_->moveSpeed = CVector();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(Vehicle().fov.gain, steady);
  EXPECT_LE(Vehicle().fov.gain, 4.0f);
}

TEST_F(VehicleCameraTest, ATakeOverDropsALookAtVelocityLongerThanTwo) {
  TheCamera.targetVelocity = CVector(0.0f, 3.0f, 0.0f);
  TheCamera.SetDesiredController(kCameraSlotVehicle, 0, false, nullptr, 0);
  EXPECT_EQ(Vehicle().lookAtVelocity.Magnitude(), 0.0f);
  EXPECT_EQ(Vehicle().positionStiffness, 0.0f);
  TheCamera.targetVelocity = CVector(0.0f, 1.5f, 0.0f);
  Vehicle().InitFromCurrentView();
  EXPECT_FLOAT_EQ(Vehicle().lookAtVelocity.y, 1.5f);
}

TEST_F(VehicleCameraTest, WithoutAVehicleTheUpdateLeavesEverything) {
  Activate();
  const CVector before = Vehicle().cameraPosition;
  CameraTestPedRecord().state.vehicle = nullptr;
  Place(CVector(5.0f, 5.0f, 1.0f), 0.0f);
  Vehicle().Process();
  EXPECT_EQ(Vehicle().cameraPosition.x, before.x);
  EXPECT_EQ(Vehicle().cameraPosition.y, before.y);
}

}  // namespace
