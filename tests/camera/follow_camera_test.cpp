#include <cmath>

#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "tests/camera/camera_fixture.h"

namespace {

using FollowCameraTest = CameraTest;

float HorizontalDistance(const CVector& a, const CVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

TEST_F(FollowCameraTest, WithoutShotDataItSitsBehindThePlayerAtTheDefaults) {
  // The ped stands 1 above flat ground: the focus sweep finds the ground, so
  // the focus is 0.5 above it; the camera 3.9 behind and 1.0 above that.
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1);
  Frame();
  const CVector at = CameraAt();
  EXPECT_NEAR(at.x, 0.0f, 1e-5f);
  EXPECT_NEAR(at.y, -3.9f, 1e-5f);
  EXPECT_NEAR(at.z, 1.5f, 1e-5f);
  const CVector view = TheCamera.GetCameraTransform().forward;
  // Looking at the focus (0, 0, 0.5).
  EXPECT_NEAR(view.x, 0.0f, 1e-5f);
  EXPECT_NEAR(view.z / view.y, -1.0f / 3.9f, 1e-4f);
  // The pose the world reads is the same.
  EXPECT_TRUE(TheCamera.HasCameraPose());
  EXPECT_NEAR(TheCamera.GetCameraPosition()->y, -3.9f, 1e-5f);
}

TEST_F(FollowCameraTest, WalkingStraightTrailsByTheSmoothingRates) {
  // Frame 1 by hand: the focus steps 0.1 in three substeps; the smoothed
  // focus closes half the gap each substep (y: 0.016667, 0.041667,
  // 0.070833); the camera closes 8 x 0.02 / 3 = 0.053333 of its gap to
  // 3.9 behind that (-3.899111, -3.896936, -3.893322).
  Frame();
  Place(CVector(0.0f, 0.1f, 1.0f), 0.0f);
  Frame();
  EXPECT_NEAR(CameraAt().y, -3.893322f, 2e-5f);
  EXPECT_NEAR(Follow().smoothedFocus.y, 0.070833f, 1e-5f);
  // Walking on at 0.1 a frame the camera settles to a steady lag, behind
  // the ped and within the shot's distance range.
  for (int32_t i = 2; i <= 200; ++i) {
    Place(CVector(0.0f, 0.1f * static_cast<float>(i), 1.0f), 0.0f);
    Frame();
    const CVector at = CameraAt();
    ASSERT_NEAR(at.x, 0.0f, 1e-4f) << i;
    ASSERT_LT(at.y, 0.1f * static_cast<float>(i)) << i;
  }
  const float lag = 20.0f - CameraAt().y;
  EXPECT_GT(lag, 2.5f);
  EXPECT_LT(lag, 6.0f);
  EXPECT_NEAR(HorizontalDistance(Follow().pivot, Follow().cameraPosition), Follow().distance,
              1e-3f);
  EXPECT_GE(Follow().distance, 2.5f - 1e-3f);
  EXPECT_LE(Follow().distance, 4.5f + 1e-3f);
}

TEST_F(FollowCameraTest, WalkingACircleKeepsTheCameraOnItsOrbit) {
  // A circle of radius 6, one degree a frame, the ped facing along it.
  const float r = 6.0f;
  Place(CVector(r, 0.0f, 1.0f), 0.0f);
  TheCamera.ResetActiveController();
  Frame();
  for (int32_t i = 1; i <= 360; ++i) {
    const float a = static_cast<float>(i) * 0.017453292f;
    Place(CVector(r * std::cos(a), r * std::sin(a), 1.0f), a);
    Frame();
    const FollowCameraController3& f = Follow();
    const float d = HorizontalDistance(f.pivot, f.cameraPosition);
    ASSERT_GT(d, 2.0f) << i;
    ASSERT_LT(d, 5.0f) << i;
    ASSERT_TRUE(std::isfinite(CameraAt().x + CameraAt().y + CameraAt().z)) << i;
    // The orbit swings after the ped and never gets ahead of it.
    const CVector behind(std::sin(a), -std::cos(a), 0.0f);
    const float lag = AngleDifference(std::atan2(-f.orbitDirection.x, f.orbitDirection.y),
                                      std::atan2(-behind.x, behind.y));
    ASSERT_GE(lag, -1e-3f) << i;
    ASSERT_LT(lag, 2.1f) << i;
  }
  // Hand check at frame 360: one degree a frame against a swing of
  // 0.003 a substep settles where 0.009 x lag = 1 degree, about 1.94 rad,
  // less what the focus smoothing takes off; the camera is well behind the
  // ped's side, never ahead.
  const CVector behind(0.0f, -1.0f, 0.0f);
  const CVector dir = Follow().orbitDirection;
  EXPECT_LT(std::fabs(AngleDifference(std::atan2(-behind.x, behind.y), std::atan2(-dir.x, dir.y))),
            2.1f);
}

TEST_F(FollowCameraTest, ASharpTurnSwingsTheCameraBehindWithoutJumping) {
  for (int32_t i = 1; i <= 50; ++i) {
    Place(CVector(0.0f, 0.1f * static_cast<float>(i), 1.0f), 0.0f);
    Frame();
  }
  // A right turn: the ped now walks along +x (heading -90 degrees).
  const float y = 5.0f;
  CVector previous = CameraAt();
  float lastGap = 10.0f;
  for (int32_t i = 1; i <= 300; ++i) {
    Place(CVector(0.1f * static_cast<float>(i), y, 1.0f), -1.5707964f);
    Frame();
    const CVector at = CameraAt();
    ASSERT_LT((at - previous).Magnitude(), 0.5f) << i;  // no jump
    previous = at;
    const CVector dir = Follow().orbitDirection;
    // Behind the ped is -x.
    const float gap = std::fabs(AngleDifference(std::atan2(-dir.x, dir.y), 1.5707964f));
    if (i % 50 == 0) {
      EXPECT_LT(gap, lastGap) << i;
      lastGap = gap;
    }
  }
  // Three hundred frames of the 0.003-a-substep swing leave well under half
  // of the right angle.
  EXPECT_LT(lastGap, 0.7f);
  EXPECT_LT(CameraAt().x, 30.0f);
}

TEST_F(FollowCameraTest, AWallBehindPullsTheCameraIn) {
  // A wall at y = -2 (solid below it). Placement sweeps from the focus
  // towards 3.9 behind and stops the sphere 0.3 off the wall.
  CameraTestPlanes().push_back({CVector(0.0f, -2.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f)});
  TheCamera.ResetActiveController();
  EXPECT_NEAR(Follow().cameraPosition.y, -1.7f, 1e-5f);
  EXPECT_NEAR(Follow().cameraPosition.z, 0.5f + 1.7f / 3.9f, 1e-4f);
  for (int32_t i = 0; i < 20; ++i) Frame();
  // The distance rule wants 2.5; each substep's contact pushes the sphere
  // back out to the wall.
  EXPECT_NEAR(CameraAt().y, -1.7f, 1e-3f);
  EXPECT_NEAR(Follow().distance, 1.7f, 1e-3f);
  EXPECT_EQ(Follow().pulledIn, 1.0f);
  // Walking backwards into the wall: the camera never passes it and the
  // distance to the ped shrinks with the room left.
  for (int32_t i = 1; i <= 12; ++i) {
    Place(CVector(0.0f, -0.1f * static_cast<float>(i), 1.0f), 0.0f);
    Frame();
    ASSERT_GE(CameraAt().y, -1.7f - 1e-3f) << i;
  }
  EXPECT_LT(Follow().distance, 1.0f);
  // Walking away again lets the camera out to the shot's range once the
  // ped stops.
  for (int32_t i = 1; i <= 300; ++i) {
    Place(CVector(0.0f, -1.2f + 0.05f * static_cast<float>(i), 1.0f), 0.0f);
    Frame();
  }
  for (int32_t i = 0; i < 50; ++i) Frame();
  // The correction closes gap^2 a substep, so the last hundredth comes slowly.
  EXPECT_GT(Follow().distance, 2.45f);
}

TEST_F(FollowCameraTest, ShotsBlendATenthAnUpdateAndFlagsMoveOnlyWhole) {
  FollowCameraController3& f = Follow();
  FollowCam3Butes shot;
  shot.SetF(kFsPlaceDistance, 13.9f);
  shot.SetB(kFsFadePlayer, 1);
  f.target = shot;
  f.hasTarget = true;
  for (int32_t i = 0; i < 10; ++i) f.BlendShot(0.0f);
  // 0.9^10 of the old gap of 10 remains.
  EXPECT_NEAR(f.Shot().F(kFsPlaceDistance), 13.9f - 10.0f * std::pow(0.9f, 10.0f), 1e-3f);
  EXPECT_EQ(f.Shot().B(kFsFadePlayer), 0);
  f.BlendShot(1.0f);
  EXPECT_FLOAT_EQ(f.Shot().F(kFsPlaceDistance), 13.9f);
  EXPECT_EQ(f.Shot().B(kFsFadePlayer), 1);
  // A locked shot is not blended.
  f.shotLocked = 1;
  f.target.SetF(kFsPlaceDistance, 1.0f);
  f.BlendShot(1.0f);
  EXPECT_FLOAT_EQ(f.Shot().F(kFsPlaceDistance), 13.9f);
}

TEST_F(FollowCameraTest, AnUnknownShotNameIsRefusedAndTheAutomaticChoiceStays) {
  EXPECT_FALSE(Follow().SetButes("NoSuchShot"));
  EXPECT_EQ(Follow().shotLocked, 0);
  EXPECT_TRUE(Follow().SetButes(nullptr));
  EXPECT_FLOAT_EQ(Follow().Shot().F(kFsFieldOfView), 85.0f);
}

TEST_F(FollowCameraTest, TheFieldOfViewApproachesTheShotsSlowly) {
  // The reset leaves the default; each update then closes 0.2 x 0.02 of
  // the gap to the shot's 85. A script's override holds.
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, kDefaultFieldOfView);
  TheCamera.fieldOfView = 60.0f;
  Frame();
  EXPECT_NEAR(TheCamera.fieldOfView, 60.0f + 25.0f * 0.004f, 1e-4f);
  TheCamera.fovOverride = 1;
  TheCamera.fieldOfView = 50.0f;
  Frame();
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, 50.0f);
}

TEST_F(FollowCameraTest, TheFightScanTurnsTheFightShotOnForACloseAttacker) {
  TestPed* attacker = new TestPed;
  ASSERT_NE(attacker, nullptr);
  attacker->SetPositionXYZ(3.0f, 0.0f, 1.0f);
  // The pool holds the followed ped and the attacker, who fights it.
  struct FightPeds : CameraTestPeds {
    CEntity* attacker = nullptr;
    CEntity* followed = nullptr;
    bool ReadCameraPedState(const CEntity* e, CameraPedState& out) override {
      if (e == CameraTestPedRecord().entity) return CameraTestPeds::ReadCameraPedState(e, out);
      if (e != attacker) return false;
      out = CameraPedState{};
      out.target = followed;
      out.inCombat = true;
      return true;
    }
    int32_t PedPoolSize() override { return 2; }
    CEntity* PedPoolAt(int32_t i) override { return i == 0 ? followed : attacker; }
  } peds;
  peds.attacker = attacker;
  peds.followed = ped_;
  ScopedService<PedService> pedGuard{&peds};
  Frame();
  EXPECT_EQ(Follow().fightShotOn, 1);
  // Past 20 units, and once the 300 ms have run, it goes off.
  attacker->SetPositionXYZ(30.0f, 0.0f, 1.0f);
  for (int32_t i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(Follow().fightShotOn, 0);
  delete attacker;
}

TEST_F(FollowCameraTest, ASeatedPlayerSwitchesToVehicleMode) {
  TestPed* car = new TestPed;
  ASSERT_NE(car, nullptr);
  CameraTestPedRecord().state.vehicle = car;
  CameraTestPedRecord().state.seated = true;
  Frame();
  EXPECT_EQ(Follow().vehicle.vehicleMode, 1);
  EXPECT_EQ(Follow().vehicleShot, 1);
  CameraTestPedRecord().state.vehicle = nullptr;
  Frame();
  EXPECT_EQ(Follow().vehicle.vehicleMode, 0);
  delete car;
}

// ApproachLimit: value, bound, limit, strength -> result.
struct ApproachCase {
  float a, bound, limit, strength, result;
};

TEST(FollowCameraFightTest, ApproachLimitTable) {
  const ApproachCase cases[] = {
      {0.0f, 0.0f, 1.0f, 1.0f, 1.0f},   // at the bound: onto the limit
      {0.5f, 0.0f, 1.0f, 1.0f, 1.0f},   // halfway: moved up by half the gap
      {0.5f, 0.0f, 1.0f, 0.5f, 0.75f},  //
      {1.5f, 0.0f, 1.0f, 1.0f, 1.5f},   // beyond the limit: untouched
      {-1.0f, 0.0f, 1.0f, 0.1f, 0.0f},  // held at the bound
      {2.0f, 2.0f, 1.0f, 1.0f, 1.0f},   // the other side
      {0.5f, 2.0f, 1.0f, 1.0f, 0.5f},   //
      {3.0f, 2.0f, 1.0f, 0.1f, 2.0f},
  };
  for (const ApproachCase& c : cases)
    EXPECT_NEAR(ApproachLimit(c.a, c.bound, c.limit, c.strength), c.result, 1e-6f)
        << c.a << " " << c.bound << " " << c.limit << " " << c.strength;
}

class LockFramingTest : public FollowCameraTest {
 protected:
  void SetUp() override {
    FollowCameraTest::SetUp();
    opponent_ = new TestPed;
    ASSERT_NE(opponent_, nullptr);
    opponent_->SetPositionXYZ(0.0f, 2.0f, 1.0f);
  }
  void TearDown() override {
    CameraTestPedRecord().state.target = nullptr;
    TheCamera.secondTarget.Set(nullptr);
    delete opponent_;
    g_pads[ResolvePad(0)] = savedPad_;
    FollowCameraTest::TearDown();
  }
  // The lock: a target, and the target input (10) held on the pad that plays.
  void Lock(bool on) {
    CameraTestPedRecord().state.target = on ? opponent_ : nullptr;
    HoldTargetInput(on);
  }
  static void HoldTargetInput(bool held) {
    CPad& pad = g_pads[ResolvePad(0)];
    pad.isXInput = false;
    pad.current.actions[kCamInputTarget] = held ? 1.0f : 0.0f;
  }
  CPad savedPad_ = g_pads[ResolvePad(0)];
  TestPed* opponent_ = nullptr;
};

// Neither the target alone nor the input alone frames the fight, nor a lock
// flag the ped's record carries without the input.
TEST_F(LockFramingTest, TheLockIsATargetWithTheTargetInputHeld) {
  CameraTestPedRecord().state.target = opponent_;
  CameraTestPedRecord().state.lockedOn = true;
  Frame();
  EXPECT_FALSE(Follow().lockWanted) << "a target without the input";
  CameraTestPedRecord().state.target = nullptr;
  HoldTargetInput(true);
  Frame();
  EXPECT_FALSE(Follow().lockWanted) << "the input without a target";
  CameraTestPedRecord().state.lockedOn = false;
  Lock(true);
  Frame();
  EXPECT_TRUE(Follow().lockWanted);
}

TEST_F(LockFramingTest, TheFightBlendEasesInAndReversesWithoutAJump) {
  Lock(true);
  Frame();
  EXPECT_EQ(Follow().fightBlend, 0.0f);
  for (int32_t i = 0; i < 10; ++i) Frame();  // 200 ms of 400
  EXPECT_NEAR(Follow().fightBlend, 0.5f, 1e-5f);
  for (int32_t i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Follow().fightBlend, 1.0f);
  Lock(false);
  Frame();                                   // a 600 ms blend out starts
  for (int32_t i = 0; i < 15; ++i) Frame();  // 300 ms: half way out
  EXPECT_NEAR(Follow().fightBlend, 0.5f, 1e-5f);
  Lock(true);
  Frame();  // reversed: the remaining half of 400 ms, from the same value
  // 320 ms into the 600 ms blend out: the out curve's value, kept.
  EXPECT_NEAR(Follow().fightBlend, 0.448f, 0.005f);
  for (int32_t i = 0; i < 11; ++i) Frame();
  EXPECT_EQ(Follow().fightBlend, 1.0f);
}

TEST_F(LockFramingTest, TheFramingKeepsBothFightersInAndItsRadiusFromTheShot) {
  Lock(true);
  for (int32_t i = 0; i < 40; ++i) Frame();
  const FollowCameraFight& f = Follow().fightRecord;
  // Two apart: t = (2 - 1) / 2.5 = 0.4; radius clamp(2.5 x 2 / 3, 4, 6) x
  // 0.6 + 2 x 0.4 = 3.2; the outer bound 0.6 x 180 degrees, its limit 60
  // degrees inside.
  EXPECT_NEAR(f.radius, 3.2f, 1e-4f);
  EXPECT_NEAR(f.outerBound, 108.0f * 0.017453292f, 1e-4f);
  EXPECT_NEAR(f.outerLimit, 48.0f * 0.017453292f, 1e-4f);
  EXPECT_EQ(f.framingActive, 1);
  // The camera sits on the player's side of the pair, looking at a point
  // between them.
  EXPECT_LT(CameraAt().y, 1.0f);
  const CVector look = TheCamera.GetCameraTransform().forward;
  EXPECT_GT(look.y, 0.0f);
}

}  // namespace
