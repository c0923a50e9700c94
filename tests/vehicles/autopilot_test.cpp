// The autopilot's speed law, its controls by manoeuvre and order, its order switches, stuck
// recovery and managed paths, on a vehicle with no road network around it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/pursuit_vehicles.h"
#include "vehicles/road_driver.h"

namespace {

// Answers for path 7 alone. Other path numbers report -1 points, which stays distinct from path 7
// with an empty list, which reports 0.
class FakePaths : public AIService {
 public:
  std::vector<CVector> points;
  int32_t leaves = 0;
  int32_t ManagedPathPointCount(int32_t path) override {
    return path == 7 ? static_cast<int32_t>(points.size()) : -1;
  }
  bool ManagedPathPoint(int32_t path, int32_t i, CVector& out) override {
    // An index outside the list fails before out is written, so the caller's vector keeps its old
    // value.
    if (path != 7 || i < 0 || i >= static_cast<int32_t>(points.size())) return false;
    out = points[i];
    return true;
  }
  // The request is counted and no ped is moved; the arrival test reads the count.
  void TellDriverToLeaveVehicle(CPed*, CEntity*) override { ++leaves; }
};

// Keeps what the autopilot asked for where a test can read it: horns adds up until a test zeroes
// it, while handbrakeOn holds just the last value passed.
class HornVehicle : public TestVehicle {
 public:
  using TestVehicle::TestVehicle;
  int32_t horns = 0;
  bool handbrakeOn = false;
  void SoundHorn() override { ++horns; }
  void SetHandbrake(bool on) override { handbrakeOn = on; }
};

class AutopilotTest : public VehicleTest {
 protected:
  // The clock starts at 100000 ms so that tests can set moments in the past, such as 97000,
  // without going below zero. A time step of 1 lets the expected values be read as plain amounts
  // per step.
  void SetUp() override {
    VehicleTest::SetUp();
    CFrameTimer::m_gameTimeMs = 100000;
    CFrameTimer::m_previousGameTimeMs = 100000;
    CFrameTimer::m_timeStep = 1.0f;
    v_ = new HornVehicle(kVehicleKindCar, &record_);
    ASSERT_NE(v_, nullptr);
    vehicles_.push_back(v_);
    Place(0.0f, 0.0f);
  }
  // Faces the vehicle along +y with +x to its right. A target at (0, 50) is therefore dead ahead
  // from the origin, one at (50, 0) is a quarter turn to the right, and moveSpeed.y is the forward
  // speed.
  void Place(float x, float y) {
    CMatrix m;
    m.SetIdentity();
    m.forward = CVector(0.0f, 1.0f, 0.0f);
    m.right = CVector(1.0f, 0.0f, 0.0f);
    m.position = CVector(x, y, 0.0f);
    v_->SetMatrix(m, true);
  }
  FakePaths paths_;
  // Declared after paths_ because it is given that object's address: members are destroyed in
  // reverse order, so the guard goes first and never outlives the fake.
  ScopedService<AIService> guard_{&paths_};
  HornVehicle* v_ = nullptr;
};

TEST(SteerSpeedFactor, FallsLinearlyFromInnerToOuterThenHoldsTheFloor) {
  struct Case {
    float angle, expected;
  };
  // The angle counts by size, not sign, and wraps at a full turn. For 0.8, halfway between 0.4 and
  // 1.2, the factor has lost half of the 0.6 between 1 and the floor: 1 - 0.3 = 0.7. A full turn
  // plus 0.8 must give the same.
  const Case cases[] = {{0.0f, 1.0f}, {0.4f, 1.0f}, {-0.8f, 0.7f},
                        {1.2f, 0.4f}, {1.3f, 0.4f}, {2.0f * 3.14159265f + 0.8f, 0.7f}};
  for (const Case& c : cases)
    EXPECT_NEAR(SteerSpeedFactor(c.angle, 0.4f, 1.2f, 0.4f), c.expected, 1e-4f) << c.angle;
}

TEST_F(AutopilotTest, TheSpeedRampsTowardsTheDesiredSpeedAndSnapsBelowATenth) {
  struct Case {
    float speed;
    int8_t cruise;
    float expected;
  };
  // Manner 2 takes the cruise speed as it is; a speed of 0 is frozen at 0.
  const Case cases[] = {
      {10.0f, 5, 7.0f},    // down by 3 a step
      {6.0f, 5, 5.0f},     // but not below the desired speed
      {0.05f, 0, 0.0f},    // below 0.1 it snaps
      {4.0f, 10, 4.05f},   // up by 0.05 a step
      {9.99f, 10, 10.0f},  // but not past it
  };
  for (const Case& c : cases) {
    CRoadDriver& a = v_->autopilot;
    // A fresh driver is assigned in place for each case, so no timer or speed carries over and the
    // reference stays valid.
    a = CRoadDriver(100000);
    a.drivingManner = 2;
    a.cruiseSpeed = c.cruise;
    a.speed = c.speed;
    a.UpdateSpeed(v_);
    EXPECT_NEAR(a.speed, c.expected, 1e-4f) << c.speed << " towards " << int(c.cruise);
  }
}

TEST_F(AutopilotTest, AStoppedOrderStandsTheVehicleStillWithTheBrakeOn) {
  for (int8_t order : {0, 10, 11}) {
    // Set again on each pass, because the call below has brought the vehicle to rest.
    v_->moveSpeed = CVector(0.1f, 0.2f, 0.0f);
    v_->autopilot.order = order;
    v_->autopilot.speed = 8.0f;
    v_->autopilot.FollowRoadSimple(v_);
    EXPECT_EQ(v_->moveSpeed.MagnitudeSqr(), 0.0f);
    EXPECT_FLOAT_EQ(v_->brakePedal, 0.5f);
    EXPECT_TRUE(v_->handbrakeOn);
    EXPECT_EQ(v_->autopilot.curveStart, kCurveFrozen);
  }
}

TEST_F(AutopilotTest, ManoeuvresSetTheirOwnControlsAndEndAfterTheirTime) {
  struct Case {
    int8_t manoeuvre;
    float forwardSpeed;
    float steer, gas, brake;
    bool handbrake;
  };
  // Manoeuvre 2 has two rows because it depends on the forward speed: still rolling at 0.2 it
  // brakes with 0.5 and no gas, and at rest it reverses with gas -0.5. The -0.0f entries compare
  // equal to 0.
  const Case cases[] = {
      {1, 0.0f, 0.0f, 0.0f, 0.2f, false},   {2, 0.2f, -0.0f, 0.0f, 0.5f, false},
      {2, 0.0f, -0.0f, -0.5f, 0.0f, false}, {3, 0.0f, 1.0f, 0.0f, 0.0f, true},
      {4, 0.0f, -1.0f, 0.0f, 0.0f, true},   {6, 0.0f, 1.0f, 1.0f, 0.0f, false},
      {12, 0.0f, 0.0f, 0.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    CRoadDriver& a = v_->autopilot;
    a = CRoadDriver(100000);
    a.order = 0;  // the order's own controls: steering 0
    a.manoeuvre = c.manoeuvre;
    // Half a second ahead of the fixture's clock, so the manoeuvre is still running when its
    // controls are checked.
    a.manoeuvreEnd = 100500;
    v_->throttleScale = 1.0f;
    v_->moveSpeed = CVector(0.0f, c.forwardSpeed, 0.0f);
    a.ProcessControlInputs(v_);
    const std::string name = "manoeuvre " + std::to_string(c.manoeuvre);
    EXPECT_FLOAT_EQ(v_->steerAngle, c.steer) << name;
    EXPECT_FLOAT_EQ(v_->gasPedal, c.gas) << name;
    EXPECT_FLOAT_EQ(v_->brakePedal, c.brake) << name;
    EXPECT_EQ(v_->handbrakeOn, c.handbrake) << name;
    EXPECT_EQ(a.manoeuvre, c.manoeuvre) << name;
  }
  // One millisecond past the end set in the loop. The last case's manoeuvre, 12, is still in place
  // and has to drop to 0.
  CFrameTimer::m_gameTimeMs = 100501;
  v_->autopilot.ProcessControlInputs(v_);
  EXPECT_EQ(v_->autopilot.manoeuvre, 0);
}

TEST_F(AutopilotTest, SteeringAtAPointTurnsAtMostHalfARadianAndBrakesWhenTooFast) {
  CRoadDriver& a = v_->autopilot;
  a.drivingManner = 0;
  a.cruiseSpeed = 10;
  AutopilotControls c;
  // Straight ahead from rest: full speed wanted, gas X / 10 capped at 1.
  SteerTowardsPoint(v_, nullptr, 0.0f, 50.0f, c);
  EXPECT_FLOAT_EQ(c.steer, 0.0f);
  EXPECT_FLOAT_EQ(c.gas, 1.0f);
  EXPECT_FLOAT_EQ(c.brake, 0.0f);
  // Off to the right, moving fast: the steering is clamped and the speed law brakes.
  v_->moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  // The point lies about 1.57 radians to the right, far over the limit, so the steering stops at
  // 0.5. Its minus sign means a right turn.
  SteerTowardsPoint(v_, nullptr, 50.0f, 0.0f, c);
  EXPECT_FLOAT_EQ(c.steer, -0.5f);
  EXPECT_FLOAT_EQ(c.gas, 0.0f);
  EXPECT_FLOAT_EQ(c.brake, 0.5f);
  EXPECT_TRUE(c.handbrake);
}

TEST_F(AutopilotTest, WithNothingAroundAvoidanceKeepsTheDesiredHeading) {
  EXPECT_FLOAT_EQ(v_->autopilot.AvoidObstacleHeading(v_, nullptr, 1.0f, 1.5f), 1.0f);
}

TEST_F(AutopilotTest, ArrivalWithTheParkFlagSendsTheDriverOut) {
  CPed* driver = Ped(kCreatedByMission);
  v_->SetDriver(driver);
  v_->SetStatus(kStatusAISteered);
  CRoadDriver& a = v_->autopilot;
  a.order = kOrderGoStraightToCoords;
  // Two units from the vehicle at the origin, which counts as arrived. The flag works once: the
  // order ends, the driver is told to leave, and the flag is cleared.
  a.targetPoint = CVector(2.0f, 0.0f, 0.0f);
  v_->parkOnArrival = 1;
  a.UpdateOrder(v_);
  EXPECT_EQ(a.order, 0);
  EXPECT_EQ(paths_.leaves, 1);
  EXPECT_EQ(v_->parkOnArrival, 0);
}

TEST_F(AutopilotTest, AFarTargetIsPlannedAgainEveryEighthFrame) {
  v_->SetStatus(kStatusAISteered);
  CRoadDriver& a = v_->autopilot;
  // With an arrival distance of 0, a target 100 units off can't be taken as reached, which would
  // end the order.
  a.arriveDistance = 0;
  a.targetPoint = CVector(0.0f, 100.0f, 0.0f);
  for (uint32_t frame : {7u, 8u}) {
    a.order = kOrderGoStraightToCoords;
    // The order looks the same whether or not planning ran, so the manoeuvre is the telltale:
    // frame 7 leaves it at 3, and frame 8, a multiple of 8, clears it to 0.
    a.manoeuvre = 3;
    CFrameTimer::m_frameCounter = frame;
    a.UpdateOrder(v_);
    // No road network: no route, so the order stays the straight drive.
    EXPECT_EQ(a.order, kOrderGoStraightToCoords);
    EXPECT_EQ(a.manoeuvre, frame % 8 == 0 ? 0 : 3) << frame;
  }
}

TEST_F(AutopilotTest, APinnedMissionVehicleBacksOutAndHootsButAnAmbientCruiserDoesNot) {
  struct Case {
    uint8_t createdBy;
    int8_t order;
    bool reverses;
    uint32_t until;
  };
  // A case that reverses on a mission vehicle is checked for its end time, 1500 ms after now; on
  // an ambient one it is checked for the driving manner, which goes from 1 to 2.
  const Case cases[] = {{kCreatedByMission, 9, true, 101500},
                        {kCreatedByMission, 1, true, 101500},
                        {kCreatedByAmbient, 9, true, 100700 + 800},
                        {kCreatedByAmbient, 1, false, 0}};
  for (const Case& c : cases) {
    v_->createdBy = c.createdBy;
    v_->SetStatus(kStatusAISteered);
    CRoadDriver& a = v_->autopilot;
    a = CRoadDriver(100000);
    a.order = c.order;
    a.drivingManner = 1;
    a.cruiseSpeed = 10;
    a.targetPoint = CVector(0.0f, 500.0f, 0.0f);
    // Together these make the vehicle look pinned: it last moved 3000 ms ago, was hit 200 ms ago
    // and has no speed now.
    a.lastMoved = 97000;
    v_->lastCollisionTime = 99800;
    v_->moveSpeed = CVector();
    v_->horns = 0;
    // Not a multiple of 8. On such frames the far-target test sees planning clear the manoeuvre,
    // which would hide the one looked for here.
    CFrameTimer::m_frameCounter = 1;
    a.UpdateOrder(v_);
    const std::string name = std::to_string(c.createdBy) + "/" + std::to_string(c.order);
    EXPECT_EQ(a.manoeuvre == 2, c.reverses) << name;
    EXPECT_EQ(v_->horns, c.reverses ? 1 : 0) << name;
    if (c.reverses && c.createdBy == kCreatedByMission) EXPECT_EQ(a.manoeuvreEnd, c.until) << name;
    if (c.reverses && c.createdBy == kCreatedByAmbient) EXPECT_EQ(a.drivingManner, 2) << name;
  }
}

TEST_F(AutopilotTest, AVehicleOnItsRoofWaitsASecondAtATime) {
  v_->SetStatus(kStatusAISteered);
  CMatrix m = v_->GetMatrix();
  // Turning up towards the ground is enough to count as overturned; forward and right are left as
  // they were.
  m.up = CVector(0.0f, 0.0f, -1.0f);
  v_->SetMatrix(m, true);
  v_->autopilot.order = 0;
  v_->autopilot.UpdateOrder(v_);
  EXPECT_EQ(v_->autopilot.manoeuvre, 1);
  EXPECT_EQ(v_->autopilot.manoeuvreEnd, 101000u);
}

TEST_F(AutopilotTest, TheCruiseMultiplierFollowsTheRoadsSpeedClassByALittleEachStep) {
  v_->SetStatus(kStatusAIRoads);
  CRoadDriver& a = v_->autopilot;
  a.order = kOrderCruise;
  a.speedClass = 2;
  a.speedMultiplier = 1.0f;
  a.UpdateOrder(v_);
  EXPECT_NEAR(a.speedMultiplier, 1.09f, 1e-5f);
  a.speedClass = 3;
  // The multiplier has to come down from 1.09 to 0.25, which takes an average of at least 0.021 a
  // step over 40 steps. The small tolerance asks for arrival, not just approach.
  for (int i = 0; i < 40; ++i) a.UpdateOrder(v_);
  EXPECT_NEAR(a.speedMultiplier, 0.25f, 1e-5f);
}

TEST_F(AutopilotTest, ALoopingPathStartsAgainAtItsSecondPointWithFreshTiming) {
  paths_.points = {CVector(0, 0, 0), CVector(0, 10, 0), CVector(0, 20, 0)};
  v_->autopilot.cruiseSpeed = 10;
  v_->FollowPath(7, true, true);
  CRoadDriver& a = v_->autopilot;
  EXPECT_EQ(v_->GetStatus(), kStatusAIRoads);
  EXPECT_EQ(a.order, kOrderPathLoop);
  EXPECT_EQ(a.pathPoint, 1);
  EXPECT_EQ(a.curveStart, 100000u);
  EXPECT_EQ(a.curveDuration, 1000u);  // 10 units at 10 a second
  // Puts the vehicle on the leg to the last point. That leg began at 99999 and lasts 1000 ms, so
  // at 101000 it is over by 1 ms. The loop then aims at point 1, timed from now and not from the
  // old leg's end.
  a.pathPoint = 2;
  CFrameTimer::m_gameTimeMs = 100000 + a.curveDuration;
  a.curveStart = 100000 - 1;  // this leg has run out
  a.FollowPathSimple(v_);
  EXPECT_EQ(a.order, kOrderPathLoop);
  EXPECT_EQ(a.pathPoint, 1);
  EXPECT_EQ(a.curveStart, CFrameTimer::m_gameTimeMs);
}

TEST_F(AutopilotTest, AOneWayPathStopsAtItsEnd) {
  paths_.points = {CVector(0, 0, 0), CVector(0, 1, 0)};
  v_->SetStatus(kStatusAISteered);
  v_->autopilot.StartPath(7, false, false);
  AutopilotControls c;
  v_->autopilot.pathPoint = 1;
  // Stands the vehicle on the last of the two points. Since the path was started without looping,
  // reaching it ends the order.
  Place(0.0f, 1.0f);
  v_->autopilot.FollowPathPhysics(v_, c);
  EXPECT_EQ(v_->autopilot.order, 0);
}

class StopSigns : public GameplayService {
 public:
  bool StopSignCheckVehicle(CEntity*) override { return true; }
};

TEST_F(AutopilotTest, AStopSignTakesTheDesiredSpeedToNothing) {
  StopSigns signs;
  // Declared after signs so that it is destroyed before the object it points to.
  ScopedService<GameplayService> g{&signs};
  CRoadDriver& a = v_->autopilot;
  a.drivingManner = 2;
  a.cruiseSpeed = 10;
  // Close enough to 0 to snap there in one step. Without the sign, the cruise speed of 10 would
  // raise it to 0.1.
  a.speed = 0.05f;
  // Must be moved up to the present while waiting. Stuck recovery goes by the age of lastMoved, so
  // a stale value would make a car at a stop sign look pinned.
  a.lastMoved = 0;
  a.UpdateSpeed(v_);
  EXPECT_EQ(a.speed, 0.0f);
  EXPECT_EQ(a.lastMoved, 100000u);
}

TEST_F(AutopilotTest, APursuitCarIsSentChasingWithItsSirenOn) {
  // No driver: nothing is set.
  CPed* target = Ped(kCreatedByAmbient);
  DispatchPursuitVehicle(v_, target);
  EXPECT_EQ(v_->autopilot.pursuitFlags, 0);
  EXPECT_EQ(v_->sirenOn, 0);
  v_->SetDriver(Ped(kCreatedByAmbient));
  DispatchPursuitVehicle(v_, target);
  const CRoadDriver& a = v_->autopilot;
  // Just the lowest bit is checked, which leaves the other pursuit flags free to change.
  EXPECT_EQ(a.pursuitFlags & 1, 1);
  EXPECT_EQ(a.order, 27);
  EXPECT_EQ(a.cruiseSpeed, 15);
  EXPECT_FLOAT_EQ(a.followDistance, 6.0f);
  EXPECT_EQ(a.targetReference, target->AsEntity());
  EXPECT_EQ(v_->GetStatus(), kStatusAISteered);
  EXPECT_EQ(v_->sirenOn, 1);
}

}  // namespace
