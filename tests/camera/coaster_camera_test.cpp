// The coaster camera's rumble: the bump timeline's open intervals, the quiet
// frames after a bump, the strength range by the ride's speed, and no rumble
// on the other rides; without a ride the camera stays where it is.
#include <gtest/gtest.h>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "camera/coaster_camera.h"
#include "tests/camera/camera_fixture.h"
#include "world/models/model_indices.h"

namespace {

class CoasterCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    savedCoaster_ = MI_Coaster;
    MI_Coaster = 77;
    CPad& pad = g_pads[ResolvePad(0)];
    pad.vibrationAllowed = 1;
    CPreferences::s_record.vibration = 1;
    ride_ = new TestPed;
    ASSERT_NE(ride_, nullptr);
    ride_->modelIndex = 77;
    coaster_.ride.Set(ride_);
  }
  void TearDown() override {
    coaster_.ride.Set(nullptr);
    delete ride_;
    MI_Coaster = savedCoaster_;
    g_pads[ResolvePad(0)] = savedPad_;
    CPreferences::s_record.vibration = savedVibration_;
    CameraTest::TearDown();
  }
  static CPad& Pad() { return g_pads[ResolvePad(0)]; }
  // One rumble step with the ride standing still.
  void Step() { coaster_.UpdateRumble(CMatrix()); }

  CoasterCameraController coaster_;
  TestPed* ride_ = nullptr;
  int32_t savedCoaster_ = -1;
  CPad savedPad_ = g_pads[ResolvePad(0)];
  uint8_t savedVibration_ = CPreferences::s_record.vibration;
};

TEST_F(CoasterCameraTest, TheBumpIntervalsAreOpen) {
  struct Case {
    float t;
    bool inside;
  };
  for (const Case c : {Case{23.4f, false}, Case{23.5f, true}, Case{23.96f, false},
                       Case{47.5f, true}, Case{50.0f, false}})
    EXPECT_EQ(CoasterCameraController::InBump(c.t), c.inside) << c.t;
}

TEST_F(CoasterCameraTest, ABumpIsFollowedByQuietFrames) {
  coaster_.rideTime = 23.48f;  // the step's 0.02 s puts it inside
  Step();
  EXPECT_EQ(Pad().vibrationTimeMs, 100);
  EXPECT_EQ(Pad().vibrationStrength, 255);
  Pad().vibrationTimeMs = 0;
  coaster_.rideTime = 30.0f;  // out of every bump, past the phases
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Pad().vibrationTimeMs, 0) << "three quiet frames";
  Step();
  EXPECT_EQ(Pad().vibrationTimeMs, 500) << "the speed rumble again";
}

TEST_F(CoasterCameraTest, TheRideSpeedChoosesTheStrengthRange) {
  struct Case {
    float speed;
    int lo, hi;
  };
  for (const Case c :
       {Case{5.0f, 30, 69}, Case{10.0f, 50, 104}, Case{25.0f, 50, 104}, Case{30.0f, 85, 149}}) {
    coaster_.rideTime = 30.0f;
    coaster_.rideSpeed = c.speed;
    coaster_.frameCounter = 0;
    Step();
    EXPECT_GE(Pad().vibrationStrength, c.lo) << c.speed;
    EXPECT_LE(Pad().vibrationStrength, c.hi) << c.speed;
  }
}

TEST_F(CoasterCameraTest, OtherRidesDoNotRumbleAndNoRideLeavesTheCamera) {
  ride_->modelIndex = 78;
  coaster_.rideTime = 23.48f;
  Step();
  EXPECT_EQ(Pad().vibrationTimeMs, 0);
  coaster_.ride.Set(nullptr);
  TheCamera.PlaceCamera(CVector(1.0f, 2.0f, 3.0f), CVector(1.0f, 5.0f, 3.0f));
  coaster_.Process();
  EXPECT_EQ(CameraAt().y, 2.0f);
}

}  // namespace
