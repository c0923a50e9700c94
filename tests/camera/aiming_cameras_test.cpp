/*
 * Checks the two aiming cameras, first person in slot 2 and the offset camera behind the player in
 * slot 13. Each test picks a controller with SetDesiredController(), runs Frame() to let it act,
 * and then reads the camera's transform or the controller's own fields. A frame lasts 20 ms, and
 * the limits on boom and turn speed are worked out from that. Walls are planes added to the
 * fixture's list, each given by a point and a normal.
 */
#include <cmath>

#include "app/core/general_maths.h"
#include "camera/first_person_camera.h"
#include "camera/offset_camera.h"
#include "tests/camera/camera_fixture.h"

namespace {

using AimingCameraTest = CameraTest;

// Heading 0 looks along +y and grows towards -x: the vector (-1, 0) gives atan2(1, 0), a quarter
// turn.
float Heading(const CVector& v) { return std::atan2(-v.x, v.y); }

// Relies on slot 2 holding this type, since the cast would give null for another one. Offset()
// does the same for slot 13.
FirstPersonCameraController& FirstPerson() {
  return *dynamic_cast<FirstPersonCameraController*>(TheCamera.GetController(2));
}
OffsetCameraController& Offset() {
  return *dynamic_cast<OffsetCameraController*>(TheCamera.GetController(13));
}

TEST_F(AimingCameraTest, FirstPersonLooksOutOfTheEyesAlongThePlayersHeading) {
  Place(CVector(2.0f, 3.0f, 1.0f), 0.5f);
  // Passes 500 where the other tests pass 0, and still no blend may start.
  TheCamera.SetDesiredController(2, 500, true, nullptr, 0);
  EXPECT_EQ(TheCamera.blend.active, 0);  // never blends
  Frame();
  // Without a head joint the eye is 0.6 above the position, plus 0.1.
  EXPECT_NEAR(CameraAt().x, 2.0f, 1e-5f);
  EXPECT_NEAR(CameraAt().z, 1.7f, 1e-5f);
  const CVector view = TheCamera.GetCameraTransform().forward;
  EXPECT_NEAR(Heading(view), 0.5f, 1e-4f);
  // Activation tilt 0.5 between 150 and 30 degrees from straight up: level.
  EXPECT_NEAR(view.z, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, kDefaultFieldOfView);
  // The view direction the offset camera would read agrees.
  const CVector d = FirstPerson().GetViewDirection();
  EXPECT_NEAR(DotProduct(d, view), 1.0f, 1e-4f);
}

TEST_F(AimingCameraTest, AWallRightInFrontPullsTheNearClipIn) {
  TheCamera.SetDesiredController(2, 0, true, nullptr, 0);
  Frame();
  EXPECT_FALSE(FirstPerson().nearClipClose);
  // The wall stands 0.3 ahead on +y, its normal pointing back at the player. The frame before it
  // was added shows that the wall alone sets the flag.
  CameraTestPlanes().push_back({CVector(0.0f, 0.3f, 0.0f), CVector(0.0f, -1.0f, 0.0f)});
  Frame();
  EXPECT_TRUE(FirstPerson().nearClipClose);
}

TEST_F(AimingCameraTest, TiltTargetsStayWithinTheTwoAngles) {
  TheCamera.SetDesiredController(2, 0, true, nullptr, 0);
  Frame();
  // The point is within a degree of straight up, past the 30 degree end of the range, so the
  // target stops at 1. The point far below stops at 0 in the same way.
  FirstPerson().LookAtPoint(CVector(0.0f, 1.0f, 100.0f));  // straight up
  EXPECT_EQ(FirstPerson().tiltTarget, 1.0f);
  FirstPerson().LookAtPoint(CVector(0.0f, 1.0f, -100.0f));
  EXPECT_EQ(FirstPerson().tiltTarget, 0.0f);
}

TEST_F(AimingCameraTest, TheOffsetBoomSitsBehindAndBesideThePlayer) {
  TheCamera.SetDesiredController(13, 0, true, nullptr, 0);
  Frame();
  // Level view (tilt 0.5 between 150 and 30 degrees), heading 0: the boom
  // from the pivot 0.6 up runs (0.5, -1.6, 0.1).
  const CVector at = CameraAt();
  EXPECT_NEAR(at.x, 0.5f, 1e-4f);
  EXPECT_NEAR(at.y, -1.6f, 1e-4f);
  EXPECT_NEAR(at.z, 1.7f, 1e-4f);
  EXPECT_NEAR(Heading(TheCamera.GetCameraTransform().forward), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 60.0f);
  EXPECT_EQ(CameraTestPedRecord().alpha, 255);
}

TEST_F(AimingCameraTest, AWallBehindShortensTheBoomAtThreeUnitsASecond) {
  TheCamera.SetDesiredController(13, 0, true, nullptr, 0);
  Frame();
  const float full = Offset().boomLength;
  // Puts the wall 0.6 behind the player, inside the boom's reach of 1.6.
  CameraTestPlanes().push_back({CVector(0.0f, -0.6f, 0.0f), CVector(0.0f, 1.0f, 0.0f)});
  float last = full;
  for (int32_t i = 0; i < 40; ++i) {
    Frame();
    const float now = Offset().boomLength;
    // Three units a second over 20 ms is 0.06 a frame, the most the boom may shrink in one step.
    // The 40 frames allow 2.4 units, more than its full length of about 1.7.
    ASSERT_GE(now, last - 0.06f - 1e-5f) << i;
    last = now;
  }
  EXPECT_LT(last, 0.5f * full);
  // Short of the fade distance the player fades linearly to nothing at 0.1.
  const float expected = std::fmax(0.0f, (last - 0.1f) / (0.6f - 0.1f) * 255.0f);
  if (last < 0.6f) EXPECT_EQ(CameraTestPedRecord().alpha, static_cast<int32_t>(expected));
  // With the wall gone, the boom grows back under the same limit of 0.06 a frame.
  CameraTestPlanes().pop_back();
  for (int32_t i = 0; i < 5; ++i) {
    Frame();
    EXPECT_LE(Offset().boomLength, last + 0.06f + 1e-5f);
    last = Offset().boomLength;
  }
}

TEST_F(AimingCameraTest, AMirrorTurnSwingsHalfATurnInOneSecond) {
  TheCamera.SetDesiredController(13, 0, true, nullptr, 0);
  Frame();
  Frame();  // the stick wait ends
  const float before = Offset().heading;
  Offset().Mirror180();
  for (int32_t i = 0; i < 25; ++i) Frame();  // 500 ms
  EXPECT_TRUE(Offset().mirrorRunning);
  // 25 + 26 = 51 frames make 1020 ms, just past the one second the turn takes.
  for (int32_t i = 0; i < 26; ++i) Frame();
  EXPECT_FALSE(Offset().mirrorRunning);
  // Half a turn can come out as plus or minus pi, so only its size is compared.
  EXPECT_NEAR(std::fabs(AngleDifference(before, Offset().heading)), 3.14159265f, 1e-3f);
  EXPECT_NEAR(Offset().side, 0.5f, 1e-4f);
}

TEST_F(AimingCameraTest, FromFirstPersonTheOffsetCameraKeepsTheLookDirection) {
  Place(CVector(0.0f, 0.0f, 1.0f), 0.0f);
  TheCamera.SetDesiredController(2, 0, true, nullptr, 0);
  Frame();
  // The wanted heading is in degrees, while the offset camera's heading is in radians: 40 degrees
  // is about 0.698. The next frame applies it, so that frame must run before the switch to slot
  // 13.
  FirstPerson().wantedHeading = 40.0f;
  FirstPerson().setOrientation = true;
  Frame();
  TheCamera.SetDesiredController(13, 0, true, nullptr, 0);
  Frame();
  // Nothing within 50 units: the heading is the first-person view's.
  EXPECT_NEAR(Offset().heading, 40.0f * 0.017453292f, 1e-3f);
}

}  // namespace
