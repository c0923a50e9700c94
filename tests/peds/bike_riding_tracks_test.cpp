/*
 * Checks how the riding tracks turn a rider's stick and their own settings into vehicle controls.
 * A fake vehicle service hands out pointers into one plain record, so what a track writes can be
 * read back directly. Tests set the stick or the image, call Start, then Update once per frame. A
 * second ped serves as the vehicle body for the tracks that read or change its position, heading
 * or speed. Bikes and cars expose different controls, and two tests switch the class to cover
 * that.
 */
#include "acttree/controller/bike_riding_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/world.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// The bike's controls as a plain record the fake vehicles hand out.
struct FakeBike {
  int32_t vehicleClass = kVehicleClassBike;
  float gas = 0.0f, brake = 0.0f, gasScale = 1.0f, steer = 0.0f;
  // The desired speed starts at 0 and the idle one at 0.3, so a copy from one to the other can be
  // seen.
  float desired = 0.0f, idleDesired = 0.3f, released = 0.0f;
  float steerInput = 0.0f, steerTarget = 0.0f, sprint = 0.0f, hop = 0.0f;
  uint32_t brakeTime = 0, tempActionEnd = 0, driveFlags = 0xFF;
  int32_t tempAction = 0;
  int32_t sprints = 0;
  float lastSprint = 0.0f;
};

FakeBike g_bike;
CPhysical* g_bikeBody = nullptr;

struct FakeVehicles : VehicleService {
  bool RiddenControls(CEntity*, RiddenVehicleControls& out) override {
    out.body = g_bikeBody;
    out.vehicleClass = g_bike.vehicleClass;
    out.gasPedal = &g_bike.gas;
    out.brakePedal = &g_bike.brake;
    out.gasPedalScale = &g_bike.gasScale;
    out.steerAngle = &g_bike.steer;
    out.maxSpeed = 1.0f;
    out.maxReverseSpeed = -0.2f;
    out.maxSteerAngle = 30.0f;
    // Each class gets only its own pointers; those of the other class stay as the caller left
    // them. A track must therefore check a control before writing to it.
    if (g_bike.vehicleClass == kVehicleClassBike) {
      out.desiredSpeed = &g_bike.desired;
      out.idleDesiredSpeed = &g_bike.idleDesired;
      out.pedalReleased = &g_bike.released;
      out.steerInput = &g_bike.steerInput;
      out.steerInputTarget = &g_bike.steerTarget;
      out.sprintBoost = &g_bike.sprint;
      out.hopStrength = &g_bike.hop;
    } else {
      out.brakeTime = &g_bike.brakeTime;
      out.tempAction = &g_bike.tempAction;
      out.tempActionEndTime = &g_bike.tempActionEnd;
      out.driveFlags = &g_bike.driveFlags;
    }
    return true;
  }
  void SetSteerAngle(CEntity*, float radians) override { g_bike.steer = radians; }
  // Counts the calls as well as adding up the boost, so a second call cannot hide behind the
  // total.
  void AddSprintBoost(CEntity*, float amount) override {
    ++g_bike.sprints;
    g_bike.lastSprint = amount;
    g_bike.sprint += amount;
  }
};

class BikeRidingTracksTest : public WorldTest {
 protected:
  FakeVehicles vehicles_;
  ScopedService<VehicleService> vehicleService_{&vehicles_};
  ScopedProvider<PedService, PedProvider> peds_;
  CPed rider;
  CPed bike;  // a physical with a matrix stands in for the bike's body
  ActionContext* Context() { return &rider.actionTree.contexts[0]; }
  void SetUp() override {
    WorldTest::SetUp();
    g_bike = FakeBike{};
    g_bikeBody = &bike;
    bike.SetHeading(0.0f);  // forward +y, right +x
    rider.vehicle = &bike;
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override {
    // The vehicle link is cleared and the body taken out of the world before the base tears the
    // world down, because both peds are members that go away with the fixture.
    rider.vehicle = nullptr;
    CWorld::Remove(&bike);
    WorldTest::TearDown();
  }
  // The rider's stick at `degrees` off straight ahead (towards the right).
  void Stick(float degrees, float speed) {
    const float a = degrees * kPi / 180.0f;
    // Sine goes to x and cosine to y because forward is +y: 0 degrees gives (0, 1), 90 gives (1,
    // 0) and 180 gives (0, -1).
    rider.requests.IntentionDirection[0] = std::sin(a);
    rider.requests.IntentionDirection[1] = std::cos(a);
    rider.requests.IntentionSpeed = speed;
  }
};

TEST_F(BikeRidingTracksTest, PedallingAheadGivesFullGasAndTopSpeed) {
  PedalTrack t;
  t.Start(Context());
  // Twenty degrees off still counts as straight ahead. The desired speed becomes 1, the top speed
  // the fake reports.
  Stick(20.0f, 1.0f);
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(g_bike.gas, 1.0f);
  EXPECT_FLOAT_EQ(g_bike.desired, 1.0f);
  EXPECT_FLOAT_EQ(g_bike.released, 0.0f);
}

TEST_F(BikeRidingTracksTest, ASidewaysStickReleasesThePedalsOnce) {
  PedalTrack t;
  t.Start(Context());
  g_bike.gas = -0.4f;
  Stick(100.0f, 1.0f);
  t.Update(0.02f);
  EXPECT_FLOAT_EQ(g_bike.gas, -1.0f);  // the previous sign kept
  // The desired speed drops to the bike's idle value.
  EXPECT_FLOAT_EQ(g_bike.desired, 0.3f);
  EXPECT_FLOAT_EQ(g_bike.released, 1.0f);
  // New values are put in between the updates; a second release would overwrite them with 0.3 and
  // 1.
  g_bike.desired = 0.25f;
  g_bike.gas = 0.5f;
  t.Update(0.02f);
  EXPECT_FLOAT_EQ(g_bike.desired, 0.25f) << "only once per release";
  EXPECT_FLOAT_EQ(g_bike.gas, 0.5f);
}

TEST_F(BikeRidingTracksTest, PullingBackHardWhileRollingForwardsBrakes) {
  struct Case {
    const char* name;
    float forwardSpeed, moveSpeed;
    float gas, brake;
  };
  // Pulling back gives reverse gas of minus the stick squared: 0.7 gives -0.49 and 0.9 gives
  // -0.81. The brake replaces it only when the bike rolls forwards and the pull is hard.
  for (const Case& c : {Case{"rolling, hard", 0.3f, 0.9f, 0.0f, 1.0f},
                        Case{"rolling, gently", 0.3f, 0.7f, -0.49f, 0.0f},
                        Case{"standing, hard", 0.0f, 0.9f, -0.81f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    // The bike record is not reset between cases, so the brake of 0 in the second also shows that
    // the track clears the 1 left by the first.
    bike.moveSpeed = CVector(0.0f, c.forwardSpeed, 0.0f);
    PedalTrack t;
    t.Start(Context());
    Stick(180.0f, c.moveSpeed);
    t.Update(0.02f);
    EXPECT_NEAR(g_bike.gas, c.gas, 1e-5f);
    EXPECT_FLOAT_EQ(g_bike.brake, c.brake);
  }
}

TEST_F(BikeRidingTracksTest, BrakeAtHalfStrengthHalvesTheDesiredSpeedEachFrame) {
  BrakeTrack t;
  t.Image().Set<float>(offsetof(OneFloatTrackImage, value), 0.5f);
  t.Start(Context());
  g_bike.desired = 0.8f;
  // Each frame cuts what the previous one left, so the slowing compounds: 0.8, 0.4, 0.2, 0.1. The
  // result depends on the number of updates, not on the step passed in.
  for (float expected : {0.4f, 0.2f, 0.1f}) {
    t.Update(0.02f);
    EXPECT_FLOAT_EQ(g_bike.desired, expected);
  }
  EXPECT_FLOAT_EQ(g_bike.brake, 0.5f);
}

TEST_F(BikeRidingTracksTest, ACarBrakesThroughItsAutopilot) {
  g_bike.vehicleClass = kVehicleClassCar;
  CFrameTimer::m_gameTimeMs = 5000;
  BrakeTrack t;
  t.Start(Context());
  t.Update(0.02f);
  EXPECT_EQ(g_bike.brakeTime, 5000u);
  EXPECT_EQ(g_bike.tempAction, 12);
  // The temporary action lasts 50 ms from now, so it runs out soon after the track stops renewing
  // it.
  EXPECT_EQ(g_bike.tempActionEnd, 5050u);
  EXPECT_FLOAT_EQ(g_bike.brake, 1.0f);
}

TEST_F(BikeRidingTracksTest, SprintAddsItsBoostOnceAtStartAndEnds) {
  SprintTrack t;
  t.Image().Set<float>(offsetof(OneFloatTrackImage, value), 0.7f);
  t.Start(Context());
  // Start has already added the boost; Update adds nothing and ends the track at once.
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_bike.sprints, 1);
  EXPECT_FLOAT_EQ(g_bike.sprint, 0.7f);
}

TEST_F(BikeRidingTracksTest, HopWritesOnlyWhatTheVehicleKeeps) {
  HopTrack t;
  t.Start(Context());
  EXPECT_FLOAT_EQ(g_bike.hop, 0.1f);
  g_bike = FakeBike{};
  // A car hands out no hop strength, so the same track must leave the fresh record at 0.
  g_bike.vehicleClass = kVehicleClassCar;
  t.Start(Context());
  EXPECT_FLOAT_EQ(g_bike.hop, 0.0f);
}

TEST_F(BikeRidingTracksTest, BlendToPosReachesTheTargetOnItsLastFrameAndLetsGoAfter) {
  bike.SetPositionXYZ(0.0f, 0.0f, 0.0f);
  BlendBikeToPosTrack t;
  t.Image().Set<int32_t>(offsetof(BlendBikeToPosTrackImage, frames), 10);
  t.Image().Set<float>(offsetof(BlendBikeToPosTrackImage, target), 10.0f);
  t.Start(Context());
  // The blend counts updates, so ten frames to x = 10 move the body by 1 each. It is static
  // meanwhile, and the eleventh update releases it without moving it.
  for (int32_t frame = 1; frame <= 10; ++frame) {
    t.Update(0.02f);
    EXPECT_NEAR(bike.GetPosition().x, static_cast<float>(frame), 1e-4f);
    EXPECT_TRUE(bike.GetFlag(kEfStatic));
  }
  t.Update(0.02f);
  EXPECT_FALSE(bike.GetFlag(kEfStatic));
  EXPECT_NEAR(bike.GetPosition().x, 10.0f, 1e-4f);
}

TEST_F(BikeRidingTracksTest, BlendToPosWithNoFramesJumpsAtStart) {
  bike.SetPositionXYZ(0.0f, 0.0f, 0.0f);
  bike.moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  BlendBikeToPosTrack t;
  // Four bytes into the target is its second float, the y.
  t.Image().Set<float>(offsetof(BlendBikeToPosTrackImage, target) + 4, 4.0f);
  t.Image().Set<float>(offsetof(BlendBikeToPosTrackImage, headingChange), kPi / 2.0f);
  t.Start(Context());
  EXPECT_NEAR(bike.GetPosition().y, 4.0f, 1e-5f);
  EXPECT_NEAR(bike.GetHeading(), kPi / 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(bike.moveSpeed.MagnitudeSqr(), 0.0f);
  // Moved away by hand to show that Update no longer pulls the body back once the jump is done.
  bike.SetPositionXYZ(1.0f, 1.0f, 0.0f);
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(bike.GetPosition().x, 1.0f);
}

TEST_F(BikeRidingTracksTest, AnAIRiderSteersTowardsItsStickAndBrakesStanding) {
  SteerTrack t;
  t.Start(Context());
  Stick(30.0f, 0.0f);
  t.Update(0.02f);
  // A stick 30 degrees to the right has a sine of 0.5, and right is negative here, so the target
  // is about -0.524 radians. The first update brings the steering to 0.7 of that, about -0.367.
  const float target = -std::asin(0.5f);
  EXPECT_NEAR(g_bike.steer, 0.7f * target, 1e-5f);
  EXPECT_FLOAT_EQ(g_bike.gas, 0.5f);
  EXPECT_FLOAT_EQ(g_bike.brake, 1.0f);
}
TEST_F(BikeRidingTracksTest, TheRidingAnimationEndsWithoutAVehicleModel) {
  VehicleAnimationTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(VehicleAnimationTrackImage, riderToo)), 1);
  // Start has to cope with the missing model too; it is Update that ends the track.
  bike.animModel = nullptr;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
}
}  // namespace
