// The gas pedal turned into a forward speed change: the pull toward the top speed, the limits
// forward and in reverse, the acceleration multiplier, uphill help and the gear changes.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/handling_manager.h"

namespace {

// Checks the drive acceleration numbers of a `HandlingGearTable` built by hand, with top speed
// 0.5, acceleration 0.01 and four gears. The fixture fills the table and then calls `SetUp` on it,
// because the gear limits are derived from those fields. The tests pass gas, speed and a vehicle
// straight to the table and compare the speed change for one step of length 1. The frame timer's
// step is static, so it is saved before each test and put back after it.
class DriveTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    savedStep_ = CFrameTimer::m_timeStep;
    CFrameTimer::m_timeStep = 1.0f;
    g_.topSpeed = 0.5f;
    g_.reverseTopSpeed = -0.15f;
    g_.acceleration = 0.01f;
    g_.gearCount = 4;
    g_.SetUp();
  }
  void TearDown() override {
    CFrameTimer::m_timeStep = savedStep_;
    VehicleTest::TearDown();
  }
  HandlingGearTable g_{};
  float savedStep_ = 1.0f;
};

TEST_F(DriveTest, PullTowardTheTopSpeed) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  struct Case {
    const char* what;
    float gas, speed, expected;
  };
  // The pull is acceleration * (top speed - speed) / top speed, so at 0.25 it is 0.01 * 0.25 / 0.5
  // = 0.005. Past either limit it is 0 and does not turn into braking. A car rolling back at -0.2
  // under forward gas gets more than the standstill pull: 0.01 * 0.7 / 0.5 = 0.014.
  const Case cases[] = {
      {"full gas at standstill", 1.0f, 0.0f, 0.01f},
      {"half way there", 1.0f, 0.25f, 0.005f},
      {"above the top speed", 1.0f, 0.6f, 0.0f},
      {"reversing past the reverse top speed", -1.0f, -0.2f, 0.0f},
      {"gas forward while reversing fast", 1.0f, -0.2f, 0.01f * 0.7f / 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(g_.GetDriveAcceleration(c.gas, c.speed, v, 0.0f, 1.0f, 100.0f), c.expected, 1e-6f)
        << c.what;
  v->accelerationMultiplier = 2.0f;
  EXPECT_NEAR(g_.GetDriveAcceleration(1.0f, 0.0f, v, 0.0f, 1.0f, 100.0f), 0.02f, 1e-6f);
  EXPECT_FLOAT_EQ(g_.currentSpeed, 0.0f);
  // Each call leaves the speed it was given in `currentSpeed`, so the table holds state as well as
  // limits.
  g_.GetDriveAcceleration(1.0f, 0.3f, v, 0.0f, 1.0f, 100.0f);
  EXPECT_FLOAT_EQ(g_.currentSpeed, 0.3f);
}

TEST_F(DriveTest, UphillHelpWithGas) {
  TestVehicle* v = Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  CMatrix m;
  // A unit vector whose z of 0.6 is the slope; the help expected below is 0.008 * 0.6 * 2 =
  // 0.0096.
  m.forward = CVector(0.0f, 0.8f, 0.6f);
  v->SetMatrix(m, true);
  const float flat = g_.GetDriveAcceleration(1.0f, 0.0f, v, 0.0f, 1.0f, 100.0f);
  const float hill = g_.GetDriveAcceleration(1.0f, 0.0f, v, 2.0f, 1.0f, 100.0f);
  EXPECT_NEAR(hill - flat, 0.008f * 0.6f * 2.0f, 1e-6f);
}

TEST_F(DriveTest, GearsChangeAndScaleThePull) {
  TestVehicle* v = Make(kVehicleKindBike);
  ASSERT_NE(v, nullptr);
  struct Case {
    uint8_t gearIn;
    float speed;
    uint8_t gearOut;
    float factor;
  };
  // Tops 0.125, 0.25, 0.375, 0.5; change-up 0.11875, 0.24375, 0.36875.
  const Case cases[] = {
      {1, 0.0f, 1, 3.0f},  {1, 0.2f, 2, 3.0f}, {1, 0.45f, 4, 1.0f},
      {4, 0.05f, 1, 3.0f}, {3, 0.3f, 3, 3.0f},
  };
  for (const Case& c : cases) {
    uint8_t gear = c.gearIn;
    const float got = g_.GetGearedDriveAcceleration(1.0f, gear, c.speed, v, 0.0f, 1.0f, 100.0f);
    EXPECT_EQ(gear, c.gearOut) << int(c.gearIn) << " at " << c.speed;
    EXPECT_NEAR(got, 0.01f * (0.5f - c.speed) / 0.5f * c.factor, 1e-6f)
        << int(c.gearIn) << " at " << c.speed;
  }
  // At standstill in first gear the base pull is 0.01, so flag 1 makes the factor 4 and flag 2
  // makes it 3.5, in place of the usual 3.
  g_.flags = 1;
  uint8_t gear = 1;
  EXPECT_NEAR(g_.GetGearedDriveAcceleration(1.0f, gear, 0.0f, v, 0.0f, 1.0f, 100.0f), 0.04f, 1e-6f);
  g_.flags = 2;
  EXPECT_NEAR(g_.GetGearedDriveAcceleration(1.0f, gear, 0.0f, v, 0.0f, 1.0f, 100.0f), 0.035f,
              1e-6f);
}

}  // namespace
