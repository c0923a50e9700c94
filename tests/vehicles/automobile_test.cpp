/*
 * Checks a car's suspension, brakes, steering, doors, damage, horn and drawing by writing its
 * state directly, running one step or one helper, and reading the state back. The cars of the
 * common helper share one handling record in the global manager, and some of its values are taken
 * over when a car is set up while others are read at each step, so it matters whether a test
 * changes the record before or after making the car. A control step uses up the wheel contacts, so
 * they have to be laid down again before another step. Sounds, particles, the camera and the story
 * are replaced by small recording or fixed services for the length of a test. Model ids, the clock
 * and the handling record are global, so tests set them afresh or put them back.
 */
#include "vehicles/automobile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "render/objects/rw_objects.h"
#include "services/audio_service.h"
#include "weapons/projectile_blasts.h"
#include "services/camera_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/vehicle_provider.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

constexpr int32_t kCarHandlingId = 0;

// Gives each test a freshly reset handling record, a fixed clock and a fixed random seed, so the
// expected numbers can be worked out by hand from the values in SetUp.
class AutomobileTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ResetHandlingManager();
    gHandlingManager.tyreForceConstant = 0.9f;
    HandlingRecord& h = *gHandlingManager.GetRecord(kCarHandlingId);
    h.mass = 1500.0f;
    h.turnMass = 3000.0f;
    h.width = 2.0f;
    h.height = 1.5f;
    h.traction = 0.8f;
    h.traction11 = 0.5f;
    h.value9 = 1.0f;
    h.value18 = 0.5f;
    h.value21 = 2.0f;
    h.value22 = 0.1f;
    h.value28 = 0.5f;
    h.wheelTravelUpper = 0.2f;
    h.wheelTravelLower = -0.1f;
    h.brakingDeceleration = 0.02f;
    h.steeringLock = 35.0f;
    h.gearTable.driveType = 'R';
    h.gearTable.topSpeed = 1.0f;
    // With a time step of 1 a rate per step and the change in one step are the same number; a test
    // that needs finer steps shortens it itself.
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_gameTimeMs = 10000;
    CFrameTimer::m_frameCounter = 0;
    plat::CSRand(1);
  }
  // Returns the shared record itself, not a copy. A change reaches cars already made wherever they
  // read through their handling pointer, but what SetUpFromHandling has stored in a car stays as
  // it was.
  HandlingRecord& Handling() { return *gHandlingManager.GetRecord(kCarHandlingId); }
  // A car of the test record with its wheels at (+-0.8, +-1.3, 0).
  CAutomobile* MakeCar() {
    auto* c = new CAutomobile(-1, kCreatedByAmbient);
    if (!c) return nullptr;
    vehicles_.push_back(c);
    // The car has no model to take a handling from, so the pointer is set by hand. It must come
    // before SetUpFromHandling, which reads it, and the suspension lines come last because their
    // ends depend on the wheel travel in the same record.
    c->handling = &Handling();
    c->SetUpFromHandling();
    // The x values differ on purpose: the second and third wheels are at 0.7 and -0.9, so a test
    // can tell whether the lines follow each wheel or only the first. The order is front, rear on
    // one side, then front, rear on the other.
    const CVector wheels[4] = {CVector(0.8f, 1.3f, 0.0f), CVector(0.7f, -1.3f, 0.0f),
                               CVector(-0.9f, 1.3f, 0.0f), CVector(-0.8f, -1.3f, 0.0f)};
    c->SetupSuspensionLinesFrom(wheels, 0.6f);
    c->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    return c;
  }
  // Puts every wheel on flat ground at a compression.
  static void StandOnFlatGround(CAutomobile* c, float compression) {
    for (int32_t i = 0; i < 4; ++i) {
      c->compression[i] = compression;
      c->wheelContact[i].normal = CVector(0.0f, 0.0f, 1.0f);
      c->wheelContact[i].point = TransformPoint(c->GetMatrix(), c->lineEnd[i]);
      c->wheelContact[i].surfaceB = 0;
    }
  }
};

TEST_F(AutomobileTest, IsACarOfItsHandlingWithClosedDoors) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsAutomobile());
  EXPECT_TRUE(c->IsA(CAutomobile::TypeId()));
  EXPECT_TRUE(c->IsA(CVehicle::TypeId()));
  EXPECT_EQ(c->vehicleKind, kVehicleKindCar);
  EXPECT_FLOAT_EQ(c->mass, 1500.0f);
  EXPECT_FLOAT_EQ(c->elasticity, 0.05f);
  // Width times height over mass: 2 * 1.5 / 1500 = 0.002.
  EXPECT_FLOAT_EQ(c->airResistance, 2.0f * 1.5f / 1500.0f);
  EXPECT_FLOAT_EQ(c->rearGripFactor, 1.0f);
  for (const CarDoorState& d : c->doors) EXPECT_FLOAT_EQ(d.angle, d.GetClosedAngle());
  EXPECT_FALSE(c->IsDriven());
  for (int32_t id = 0; id < kCarComponentCount; ++id) EXPECT_FALSE(c->HasComponent(id)) << id;
}

// The flags must be in the record before MakeCar, as the swings are settled during its setup. The
// open angles are fractions of pi: 0.9424779 is 0.3 pi, 1.2566371 is 0.4 pi and 1.5707964 is a
// quarter turn. A flag may change only its own door, so each case checks bonnet, boot and side
// doors together.
TEST_F(AutomobileTest, DoorSwingsFollowTheHandlingFlags) {
  struct Case {
    const char* what;
    uint32_t flags;
    float bonnetOpen, bootOpen;
    uint8_t bootSide;
    uint8_t sideDoorState;
  } cases[] = {
      {"plain", 0, 0.9424779f, -0.9424779f, 1, 0},
      {"bonnet swings back", kHandlingBonnetSwingsBack, -0.9424779f, -0.9424779f, 1, 0},
      {"boot up", kHandlingBootUp, 0.9424779f, 1.5707964f, 1, 0},
      {"boot sideways", kHandlingBootSideways, 0.9424779f, -1.2566371f, 0, 0},
      {"no side doors", kHandlingNoSideDoors, 0.9424779f, -0.9424779f, 1, 3},
  };
  for (const Case& k : cases) {
    Handling().flags = k.flags;
    CAutomobile* c = MakeCar();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->doors[kCarDoorBonnet].GetOpenAngle(), k.bonnetOpen) << k.what;
    EXPECT_FLOAT_EQ(c->doors[kCarDoorBoot].GetOpenAngle(), k.bootOpen) << k.what;
    EXPECT_EQ(c->doors[kCarDoorBoot].side, k.bootSide) << k.what;
    EXPECT_EQ(c->doors[kCarDoorFrontLeft].axis, 2) << k.what;
    EXPECT_FLOAT_EQ(c->doors[kCarDoorFrontLeft].GetOpenAngle(), -1.2566371f) << k.what;
    EXPECT_FLOAT_EQ(c->doors[kCarDoorRearRight].GetOpenAngle(), 1.2566371f) << k.what;
    // The loop relies on the four side doors having consecutive ids from front left to rear right.
    // State 3 is expected on all of them when the handling has no side doors.
    for (int32_t d = kCarDoorFrontLeft; d <= kCarDoorRearRight; ++d)
      EXPECT_EQ(c->damage.GetDoorState(d), k.sideDoorState) << k.what << " door " << d;
  }
}

TEST_F(AutomobileTest, SuspensionLinesMirrorTheLeftFrontWheel) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  const float x[4] = {0.8f, 0.8f, -0.8f, -0.8f};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(c->lineStart[i].x, x[i]) << i;
    EXPECT_FLOAT_EQ(c->lineStart[i].z, 0.2f) << i;
    EXPECT_FLOAT_EQ(c->lineEnd[i].z, -0.1f - 0.3f) << i;
    EXPECT_FLOAT_EQ(c->suspensionTravel[i], 0.3f) << i;
    EXPECT_FLOAT_EQ(c->suspensionLineLength[i], 0.6f) << i;
    EXPECT_FLOAT_EQ(c->wheelHeight[i], -0.1f) << i;
  }
  // Half the wheel, less the lower travel, above the dummy's height.
  EXPECT_FLOAT_EQ(c->GetHeightAboveRoad(), 0.3f + 0.1f - 0.0f);
}

TEST_F(AutomobileTest, TeleportLeavesItUprightStillAndHanging) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetHeading(1.0f);
  c->moveSpeed = CVector(0.1f, 0.2f, 0.0f);
  c->turnSpeed = CVector(0.0f, 0.0f, 0.05f);
  c->slideAmount = 0.5f;
  // Every value is moved away from its reset state first, so that a field Teleport forgot would
  // show up below.
  for (int32_t i = 0; i < 4; ++i) {
    c->compression[i] = 0.4f;
    c->groundTimer[i] = 4.0f;
    c->tyreState[i] = kTyreSkidding;
    c->wheelRotation[i] = 3.0f;
  }
  c->Teleport(10.0f, 20.0f, 5.0f);
  EXPECT_FLOAT_EQ(c->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(c->GetPosition().z, 5.0f);
  // The heading of 1.0 is dropped as well: the car faces along y again instead of keeping its
  // direction.
  EXPECT_NEAR(c->GetMatrix().forward.y, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c->moveSpeed.MagnitudeSqr(), 0.0f);
  EXPECT_FLOAT_EQ(c->turnSpeed.MagnitudeSqr(), 0.0f);
  EXPECT_FLOAT_EQ(c->slideAmount, 0.0f);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(c->compression[i], 1.0f);
    EXPECT_FLOAT_EQ(c->groundTimer[i], 0.0f);
    EXPECT_EQ(c->tyreState[i], kTyreGripping);
    EXPECT_FLOAT_EQ(c->wheelRotation[i], 0.0f);
  }
}

TEST_F(AutomobileTest, ForgettingAnEntityClearsOnlyTheWheelsOnIt) {
  CAutomobile* c = MakeCar();
  CAutomobile* under = MakeCar();
  CAutomobile* other = MakeCar();
  ASSERT_TRUE(c && under && other);
  c->groundEntity[0] = under;
  c->groundEntity[1] = other;
  c->groundEntity[3] = under;
  // The car is named by two wheels and another car by a third, which shows that the wheels are
  // compared one by one.
  c->RemoveReferencesTo(under);
  EXPECT_EQ(c->groundEntity[0], nullptr);
  EXPECT_EQ(c->groundEntity[1], other);
  EXPECT_EQ(c->groundEntity[3], nullptr);
  // The last pointer to the other car is dropped before any of the three cars is deleted.
  c->groundEntity[1] = nullptr;
}

TEST_F(AutomobileTest, OnRoadsWithoutPhysicsTheWheelsOnlyRoll) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(kStatusAIRoads);
  // No contacts are laid down, yet all four wheels must count as grounded and driven, even though
  // the record drives the rear only. A speed of 0.35 turns the wheels by -1.0 in a step, so
  // forward rolling is negative.
  c->moveSpeed = CVector(0.0f, 0.35f, 0.0f);
  c->ProcessControl();
  EXPECT_EQ(c->wheelsOnGround, 4);
  EXPECT_EQ(c->drivenWheelsOnGround, 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(c->wheelRotation[i], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c->compression[i], 1.0f);
  }
}

TEST_F(AutomobileTest, TheSpringsHoldTheCarUpAndTheGroundIsCounted) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  StandOnFlatGround(c, 0.75f);
  c->moveSpeed = CVector();
  c->ProcessControl();
  // Raw 0.75 of the line is half-way down the travel: the springs push up.
  EXPECT_GT(c->moveSpeed.z, 0.0f);
  EXPECT_EQ(c->wheelsOnGround, 4);
  // The record's drive type is 'R', so only the two rear wheels count as driven although all four
  // touch.
  EXPECT_EQ(c->drivenWheelsOnGround, 2);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(c->groundTimer[i], 4.0f) << i;
    EXPECT_FLOAT_EQ(c->compression[i], 1.0f) << i;  // ready for the next collision pass
    // The step moves the compression it worked with into previousCompression before setting the
    // live one back to 1, so this is where a test has to look for it.
    EXPECT_NEAR(c->previousCompression[i], 0.5f, 1e-5f) << i;
  }
  EXPECT_FLOAT_EQ(c->groundNormal.z, 1.0f);
}

TEST_F(AutomobileTest, NoWheelOnTheGroundLeavesTheNormalUp) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  // A sideways normal is planted to show that it is replaced by straight up, and not kept from the
  // last time the car touched ground.
  c->groundNormal = CVector(1.0f, 0.0f, 0.0f);
  c->ProcessControl();
  EXPECT_EQ(c->wheelsOnGround, 0);
  EXPECT_FLOAT_EQ(c->groundNormal.z, 1.0f);
}

TEST_F(AutomobileTest, ABurstTyreAtStandstillRisesEveryStep) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  c->damage.wheelStates[kCarWheelLeftFront] = 1;
  StandOnFlatGround(c, 0.75f);
  c->ProcessControl();
  // Half-way, plus 0.3 of the part of the line below the travel over the travel.
  EXPECT_NEAR(c->previousCompression[kCarWheelLeftFront], 0.5f + 0.3f, 1e-5f);
  EXPECT_NEAR(c->previousCompression[kCarWheelRightFront], 0.5f, 1e-5f);
}

TEST_F(AutomobileTest, AWheelWithoutItsTyreNeverTouches) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  // The ground is laid under this wheel too, so the wheel must be treated as hanging because of
  // its damage state alone, leaving three in the count.
  c->damage.wheelStates[kCarWheelRightRear] = 2;
  StandOnFlatGround(c, 0.75f);
  c->ProcessControl();
  EXPECT_FLOAT_EQ(c->previousCompression[kCarWheelRightRear], 1.0f);
  EXPECT_EQ(c->wheelsOnGround, 3);
}

TEST_F(AutomobileTest, AtTheWorldsEdgeTheCarTurnsBack) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  // 851 lies beyond the limit in x. KeepInsideWorld reverses the speed along that axis and mirrors
  // the heading from 0.5 to -0.5, but does not move the car, which comes back by its own reversed
  // speed.
  c->SetPositionXYZ(851.0f, 0.0f, 0.0f);
  c->SetHeading(0.5f);
  c->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  c->KeepInsideWorld();
  EXPECT_FLOAT_EQ(c->moveSpeed.x, -0.2f);
  const CVector& f = c->GetMatrix().forward;
  EXPECT_NEAR(std::atan2(-f.x, f.y), -0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(c->GetPosition().x, 851.0f);
}

TEST_F(AutomobileTest, AStillCarOnItsWheelsIsHeldUnlessPedalled) {
  struct Case {
    const char* what;
    float gas;
    bool held;
  } cases[] = {{"no pedals", 0.0f, true}, {"gas", 0.5f, false}};
  for (const Case& k : cases) {
    CAutomobile* c = MakeCar();
    ASSERT_NE(c, nullptr);
    c->SetStatus(1);
    StandOnFlatGround(c, 0.99f);
    c->gasPedal = k.gas;
    c->ProcessControl();
    c->moveSpeed = CVector(0.003f, 0.003f, 0.0f);
    c->turnSpeed = CVector(0.0f, 0.0f, 0.01f);
    // The first step has set the compressions back to 1, so without this the car would be in the
    // air on the second step. The small speeds are planted between the steps so that only the
    // second one acts on them.
    StandOnFlatGround(c, 0.99f);
    // The step that follows sees the previous compressions below 1.
    c->gasPedal = k.gas;
    c->ProcessControl();
    // Held means exactly zero, both moving and turning, and not merely slowed. With the gas down
    // at least one of the two has to survive.
    EXPECT_EQ(c->moveSpeed.x == 0.0f && c->turnSpeed.z == 0.0f, k.held) << k.what;
  }
}

TEST_F(AutomobileTest, BrakesShareByTheBias) {
  // Brake bias 0.5: the front wheels take 1.0 of the brake force and the rear ones 1.5.
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  Handling().brakingDeceleration = 0.001f;
  Handling().value9 = 100.0f;
  c->brakePedal = 1.0f;
  struct Case {
    const char* what;
    int32_t wheel;
    float share;
  } cases[] = {{"front", kCarWheelLeftFront, 1.0f}, {"rear", kCarWheelLeftRear, 1.5f}};
  for (const Case& k : cases) {
    for (int32_t i = 0; i < 4; ++i) {
      // Only the wheel under test touches the ground, so the whole loss of speed is its own: 0.5
      // falls to 0.499 for the front wheel and to 0.4985 for the rear one.
      c->compression[i] = i == k.wheel ? 0.5f : 1.0f;
      c->groundTimer[i] = 0.0f;
    }
    c->wheelContact[k.wheel].normal = CVector(0.0f, 0.0f, 1.0f);
    c->moveSpeed = CVector(0.0f, 0.5f, 0.0f);
    c->turnSpeed = CVector();
    const CVector offsets[4] = {};
    const CVector velocities[4] = {c->moveSpeed, c->moveSpeed, c->moveSpeed, c->moveSpeed};
    // ProcessWheels is called by itself to keep the springs and the rest of the control step out
    // of the result. It takes compressions already turned into fractions of the travel, and zero
    // offsets put the forces at the centre, so that they do not turn the car.
    c->ProcessWheels(offsets, velocities);
    EXPECT_NEAR(0.5f - c->moveSpeed.y, 0.001f * k.share, 1e-6f) << k.what;
  }
}

TEST_F(AutomobileTest, TheHandbrakeLocksTheRearAndBuildsRearGrip) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // Set after the car was made and still effective, because the wheels read this flag from the
  // record while they are processed.
  Handling().flags = kHandlingHandbrakeGrip;
  c->handbrake = 1;
  for (int32_t i = 0; i < 4; ++i) {
    c->compression[i] = 0.5f;
    c->wheelContact[i].normal = CVector(0.0f, 0.0f, 1.0f);
  }
  c->moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  const CVector offsets[4] = {};
  const CVector v[4] = {c->moveSpeed, c->moveSpeed, c->moveSpeed, c->moveSpeed};
  c->ProcessWheels(offsets, v);
  // Raised by 0.005, then the step's decay above 1.
  EXPECT_NEAR(c->rearGripFactor, 1.0f + 0.005f * 0.995f, 1e-6f);
  EXPECT_EQ(c->tyreState[kCarWheelLeftRear], kTyreLocked);
  EXPECT_EQ(c->tyreState[kCarWheelRightRear], kTyreLocked);
  EXPECT_NE(c->tyreState[kCarWheelLeftFront], kTyreLocked);
}

TEST_F(AutomobileTest, DrivenWheelsInTheAirSpinUpToTheirLimit) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  Handling().gearTable.gearCount = 1;
  Handling().gearTable.acceleration = 0.01f;
  Handling().gearTable.topSpeed = 1.0f;
  // The gear table works out its gears from the count, acceleration and top speed, so SetUp has to
  // follow those three changes.
  Handling().gearTable.SetUp();
  c->gasPedal = 1.0f;
  const CVector offsets[4] = {};
  const CVector v[4] = {};
  for (int32_t step = 0; step < 20; ++step) c->ProcessWheels(offsets, v);
  // Forward spin is negative. Twenty steps at full gas are enough to reach the limit, and the last
  // step may carry the wheel a little past -2.0, hence the band down to -2.2. The front wheel gets
  // no drive and stays at 0.
  EXPECT_LE(c->wheelSpin[kCarWheelLeftRear], -2.0f);
  EXPECT_GT(c->wheelSpin[kCarWheelLeftRear], -2.2f);
  EXPECT_FLOAT_EQ(c->wheelSpin[kCarWheelLeftFront], 0.0f);
}

// What counts is accelerate minus brake, set against the way the car moves. In the direction of
// motion, or from standstill, the difference goes to the gas, as in 0.5 - 1.0 = -0.5. Against the
// motion its size goes to the brake: 0.4 while rolling back gives brake 0.4 and no gas. Both
// pedals full at standstill is the exception, which keeps both and starts a burnout.
TEST_F(AutomobileTest, PedalsFromTheControls) {
  struct Case {
    const char* what;
    float accelerate, brake, forward;
    float gas, brakeOut;
    uint16_t burnout;
  } cases[] = {
      {"both full at standstill", 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1},
      {"accelerate half, brake full", 0.5f, 1.0f, 0.0f, -0.5f, 0.0f, 0},
      {"forward, braking", 0.0f, 0.8f, 0.2f, 0.0f, 0.8f, 0},
      {"forward, accelerating", 0.6f, 0.0f, 0.2f, 0.6f, 0.0f, 0},
      {"backward, reversing", 0.0f, 0.7f, -0.2f, -0.7f, 0.0f, 0},
      {"backward, accelerating brakes", 0.4f, 0.0f, -0.2f, 0.0f, 0.4f, 0},
  };
  for (const Case& k : cases) {
    CAutomobile* c = MakeCar();
    ASSERT_NE(c, nullptr);
    c->SetPedals(k.accelerate, k.brake, k.forward);
    EXPECT_FLOAT_EQ(c->gasPedal, k.gas) << k.what;
    EXPECT_FLOAT_EQ(c->brakePedal, k.brakeOut) << k.what;
    EXPECT_EQ(c->burnout, k.burnout) << k.what;
  }
}

TEST_F(AutomobileTest, SteeringReturnsAtHalfRate) {
  CFrameTimer::m_timeStep = 0.1f;
  struct Case {
    const char* what;
    float from, target, to;
  } cases[] = {
      {"turning out", 0.0f, 0.5f, 0.1f},
      {"returning", 0.5f, 0.0f, 0.45f},
      {"across zero", 0.02f, -0.5f, -0.03f},
      {"within a step", 0.3f, 0.35f, 0.35f},
  };
  for (const Case& k : cases) {
    CAutomobile* c = MakeCar();
    ASSERT_NE(c, nullptr);
    c->steerAngle = k.from;
    c->SetSteerAngle(k.target);
    EXPECT_NEAR(c->steerAngle, k.to, 1e-6f) << k.what;
  }
}

TEST_F(AutomobileTest, ASlideTurnsTheCarTheWayItSteers) {
  // Sliding forward and out to the right: a positive steer is to the left (the front wheels
  // turn that way), and a positive turn about z turns the car left.
  struct Case {
    const char* what;
    float steer, heading;
  } cases[] = {{"left, facing north", 0.3f, 0.0f},
               {"right, facing north", -0.3f, 0.0f},
               {"right, facing east", -0.5f, -1.5707964f},
               {"left, facing south-west", 0.5f, 2.3f}};
  for (const Case& k : cases) {
    CAutomobile* c = MakeCar();
    ASSERT_NE(c, nullptr);
    // The seats have to exist before the ped is put in one.
    c->CreateSeats();
    CPed* p = Ped();
    c->SetDriver(p);
    p->SetVehicle(c, 0);
    p->seated = 1;
    c->SetHeading(k.heading);
    StandOnFlatGround(c, 0.5f);
    c->slideRequest = 1;
    c->ProcessSlide();  // starts at once for a driver who is not the player
    ASSERT_FLOAT_EQ(c->slideAmount, 1.0f) << k.what;
    const CMatrix& m = c->GetMatrix();
    // The speed is built from the car's own axes, so the slide is the same at every heading and
    // only its place in the world differs. A sign taken from world axes would pass facing north
    // and fail in the turned cases.
    c->moveSpeed = 0.2f * m.forward + 0.1f * m.right;
    c->steerAngle = k.steer;
    c->turnSpeed = CVector();
    c->ProcessSlide();
    // A positive product means that the turn and the steer have the same sign, whichever side is
    // steered to.
    EXPECT_GT(c->turnSpeed.z * k.steer, 0.0f) << k.what;
  }
}

}  // namespace

namespace {

class AutomobileDamageTest : public AutomobileTest {
 protected:
  // Makes a car, gives it one impact with no other entity behind it, and runs ProcessDamage once.
  // The piece number selects the part that was struck. The damage factor is 1, so the strength
  // goes through unscaled by the record. Null means that no car could be made, and callers check
  // for it.
  CAutomobile* Hit(float strength, uint16_t piece) {
    CAutomobile* c = MakeCar();
    if (!c) return nullptr;
    c->SetStatus(1);
    Handling().collisionDamageFactor = 1.0f;
    c->lastImpactImpulse = strength;
    c->lastImpactPiece = piece;
    c->lastImpactEntity = nullptr;
    c->lastImpactDirection = CVector(0.0f, -1.0f, 0.0f);
    c->ProcessDamage();
    return c;
  }
};

// Only the part above five counts: 105 leaves 100, and 100 * 0.6 * 0.25 takes 15 health. A hit of
// exactly five takes nothing.
TEST_F(AutomobileDamageTest, HealthGoesByTheStrengthAboveFive) {
  struct Case {
    const char* what;
    float strength;
    float lost;
  } cases[] = {{"at five", 5.0f, 0.0f},
               {"a quarter of the excess, scaled", 105.0f, 100.0f * 0.6f * 0.25f}};
  for (const Case& k : cases) {
    CAutomobile* c = Hit(k.strength, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(kVehicleFullHealth - c->health, k.lost) << k.what;
  }
}

TEST_F(AutomobileDamageTest, CollisionsAloneLeaveAWholeCarOneHealth) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SetStatus(1);
  // The factor and the strength are made huge, so the loss would be far beyond the 10 health left.
  // The result must stop at 1 and not at zero or below.
  Handling().collisionDamageFactor = 1000.0f;
  c->health = 10.0f;
  c->lastImpactImpulse = 1000.0f;
  c->ProcessDamage();
  EXPECT_FLOAT_EQ(c->health, 1.0f);
}

TEST_F(AutomobileDamageTest, ACornerHitBreaksItsLampEvenWhenThePanelHolds) {
  // A strength of 6 is barely over the limit of five, and piece 10 belongs to light 1. Light 0 is
  // checked too, so that breaking both lamps would fail.
  CAutomobile* c = Hit(6.0f, 10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->damage.GetLightState(1), 1);
  EXPECT_EQ(c->damage.GetLightState(0), 0);
  EXPECT_EQ(c->GetDamageCount() > 0, true);
}

TEST_F(AutomobileDamageTest, AWreckTakesNoMoreDamage) {
  CAutomobile* c = Hit(500.0f, 9);
  ASSERT_NE(c, nullptr);
  c->SetStatus(kStatusWrecked);
  // Taken after the first hit, so an unchanged value can only mean that the second hit was
  // ignored.
  const float before = c->health;
  c->lastImpactImpulse = 500.0f;
  c->ProcessDamage();
  EXPECT_FLOAT_EQ(c->health, before);
}

// Keeps the names of the sounds in the order they were asked for and drops their positions, so
// tests can check both which sounds came and that no others did.
struct HeardSounds : AudioService {
  std::vector<std::string> names;
  void PlaySoundAt(const char* name, const CVector&) override { names.push_back(name); }
};

TEST_F(AutomobileTest, ADoorOpensFlaggedAndClosingRepairsItsSwing) {
  // Declared before the guard, so it is destroyed after it and outlives its use as the audio
  // service.
  HeardSounds heard;
  ScopedService<AudioService> audio{&heard};
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // The door part is a bare frame with one mesh on it, standing in for a loaded model. The test
  // owns both; the car merely points to the frame.
  RwTransformFrame* frame = RwTransformFrame::Create("door_lf");
  RwMeshInstance* mesh = RwMeshInstance::Create();
  RwBaseObject::AttachToFrame(mesh, frame);
  frame->transform.translation = CVector(0.9f, 0.5f, 0.2f);
  c->components[kCarDoorLF] = frame;
  CarDoorState& d = c->doors[kCarDoorFrontLeft];

  c->OpenDoor(kCarDoorLF, kCarDoorFrontLeft, 0.5f);
  EXPECT_FLOAT_EQ(d.angle, 0.5f * d.GetOpenAngle());
  EXPECT_TRUE(mesh->flags & 0x800);
  ASSERT_EQ(heard.names, std::vector<std::string>({"Car_DoorOpen"}));
  // Turned about its z axis only, where it was hung.
  EXPECT_NEAR(frame->transform.rotation[0][0], std::cos(d.angle), 1e-5f);
  EXPECT_NEAR(frame->transform.rotation[2][2], 1.0f, 1e-5f);
  EXPECT_NEAR(frame->transform.translation.x, 0.9f, 1e-6f);
  EXPECT_NEAR(frame->transform.translation.z, 0.2f, 1e-6f);

  // State 2 is planted by hand to show that closing the door puts it back to 0, not just its angle
  // to closed.
  c->damage.SetDoorState(kCarDoorFrontLeft, 2);
  c->OpenDoor(kCarDoorLF, kCarDoorFrontLeft, 0.0f);
  EXPECT_EQ(c->damage.GetDoorState(kCarDoorFrontLeft), 0);
  EXPECT_EQ(heard.names.back(), "Car_DoorClose");
  EXPECT_FLOAT_EQ(d.angle, d.GetClosedAngle());
  EXPECT_TRUE(mesh->flags & 0x800);  // kept until it opens again

  // A car without the part: nothing moves and nothing plays.
  c->OpenDoor(kCarDoorRR, kCarDoorRearRight, 1.0f);
  EXPECT_FLOAT_EQ(c->doors[kCarDoorRearRight].angle, c->doors[kCarDoorRearRight].GetClosedAngle());
  EXPECT_EQ(heard.names.size(), 2u);
  // The vector starts at 7 so that a write would be seen: for a missing part GetComponentPosition
  // leaves it as it was.
  CVector where(7.0f, 7.0f, 7.0f);
  c->GetComponentPosition(kCarDoorRR, where);
  EXPECT_FLOAT_EQ(where.x, 7.0f);

  // The car forgets the frame before it is destroyed, since the car itself is deleted later by the
  // fixture. The mesh goes before the frame it hangs on.
  c->components[kCarDoorLF] = nullptr;
  RwMeshInstance::Destroy(mesh);
  RwTransformFrame::Destroy(frame);
}

// The door track's share reaches the door of its component; what no door has, or a share
// that is no number, moves nothing.
TEST_F(AutomobileTest, TheServiceSwingsTheDoorOfAComponent) {
  HeardSounds heard;
  ScopedService<AudioService> audio{&heard};
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  RwTransformFrame* frame = RwTransformFrame::Create("door_rf");
  c->components[kCarDoorRF] = frame;
  const CarDoorState& d = c->doors[kCarDoorFrontRight];
  VehicleProvider provider;
  provider.SetComponentOpenRatio(c, kCarDoorRF, 0.5f);
  EXPECT_FLOAT_EQ(d.angle, 0.5f * d.GetOpenAngle());
  // Each refused request follows a different accepted one, so any movement would show. The ratio
  // that is no number must leave the door half open, 7.0 is held to 1, and component 13 asks for
  // closed but must leave the door fully open.
  provider.SetComponentOpenRatio(c, kCarDoorRF, std::nanf(""));
  EXPECT_FLOAT_EQ(d.angle, 0.5f * d.GetOpenAngle());
  provider.SetComponentOpenRatio(c, kCarDoorRF, 7.0f);  // held to fully open
  EXPECT_FLOAT_EQ(d.angle, d.GetOpenAngle());
  provider.SetComponentOpenRatio(c, 13, 0.0f);  // no door's component
  EXPECT_FLOAT_EQ(d.angle, d.GetOpenAngle());
  // A null vehicle must be tolerated; there is nothing to check but that the call returns.
  provider.SetComponentOpenRatio(nullptr, kCarDoorRF, 0.0f);
  c->components[kCarDoorRF] = nullptr;
  RwTransformFrame::Destroy(frame);
}

// A dented panel or door shows its damaged meshes in place of the intact ones; a swinging door
// is flagged open; other states leave the meshes as they are.
TEST_F(AutomobileDamageTest, DentedPartsShowTheirDamagedMeshesAndASwingingDoorIsOpen) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // The door checks below depend on this lock state, so it is asserted before anything is built.
  c->doorLockState = 1;
  ASSERT_TRUE(c->IsDoorLockOpenState());
  struct Part {
    int32_t component;
    RwTransformFrame* frame;
    RwMeshInstance *intact, *damaged;
  } parts[2] = {{kCarWingLF, nullptr, nullptr, nullptr}, {kCarDoorLF, nullptr, nullptr, nullptr}};
  // Each part is a frame with an intact and a damaged mesh, and only the intact one is visible at
  // first, so a switch of meshes can be read from their visibility.
  for (Part& p : parts) {
    p.frame = RwTransformFrame::Create("part");
    p.intact = RwMeshInstance::Create();
    p.damaged = RwMeshInstance::Create();
    p.intact->flags = kAtomicIntact;
    p.damaged->flags = kAtomicDamaged;
    for (RwMeshInstance* m : {p.intact, p.damaged}) {
      RwBaseObject::AttachToFrame(m, p.frame);
      RwMeshInstance::SetVisible(m, m == p.intact);
    }
    c->components[p.component] = p.frame;
  }
  // A panel at 2 is past its dented look: nothing changes; at 1 the dent shows.
  c->damage.ProgressPanelDamage(0);
  c->damage.ProgressPanelDamage(0);
  c->UpdatePanelDamageVisual(kCarWingLF, 0);
  EXPECT_TRUE(RwMeshInstance::IsVisible(parts[0].intact));
  c->UpdatePanelDamageVisual(kCarWingRF, 1);  // no such frame: nothing happens
  c->damage.ProgressPanelDamage(1);
  // The right wing borrows the left wing's frame, whose meshes are still untouched after the call
  // at state 2. The pointer is taken back below, because the cleanup loop clears only the parts it
  // lists.
  c->components[kCarWingRF] = parts[0].frame;
  c->UpdatePanelDamageVisual(kCarWingRF, 1);
  EXPECT_FALSE(RwMeshInstance::IsVisible(parts[0].intact));
  EXPECT_TRUE(RwMeshInstance::IsVisible(parts[0].damaged));
  c->components[kCarWingRF] = nullptr;

  c->damage.SetDoorState(kCarDoorFrontLeft, 1);
  c->UpdateDoorDamageVisual(kCarDoorLF, kCarDoorFrontLeft);
  EXPECT_TRUE(RwMeshInstance::IsVisible(parts[1].damaged));
  EXPECT_FALSE(parts[1].damaged->flags & 0x800);
  // From state 1 to state 2 the damaged mesh stays in place and the open flag is added, on the
  // intact mesh as well as the damaged one.
  c->damage.SetDoorState(kCarDoorFrontLeft, 2);
  c->UpdateDoorDamageVisual(kCarDoorLF, kCarDoorFrontLeft);
  EXPECT_TRUE(parts[1].intact->flags & 0x800);
  EXPECT_TRUE(parts[1].damaged->flags & 0x800);
  // A side door knocked off swings instead, and is not flagged by that call.
  parts[1].intact->flags = kAtomicIntact;
  c->damage.SetDoorState(kCarDoorFrontLeft, 3);
  c->UpdateDoorDamageVisual(kCarDoorLF, kCarDoorFrontLeft);
  EXPECT_EQ(c->damage.GetDoorState(kCarDoorFrontLeft), 2);
  EXPECT_FALSE(parts[1].intact->flags & 0x800);

  for (Part& p : parts) {
    // The car lets go of the part first, then the meshes are destroyed, and the frame they hang on
    // goes last.
    c->components[p.component] = nullptr;
    RwMeshInstance::Destroy(p.intact);
    RwMeshInstance::Destroy(p.damaged);
    RwTransformFrame::Destroy(p.frame);
  }
}

// Debris only for a car in view; far more strength never throws more than the particles hold.
TEST_F(AutomobileDamageTest, DebrisIsThrownOnlyWhileTheCarIsSeen) {
  struct Particles : RenderService {
    int32_t count = 0;
    void AddParticle(int32_t, const CVector&, const CVector&, float, uint32_t, int16_t,
                     uint8_t) override {
      ++count;
    }
  } particles;
  struct Blind : CameraService {
    bool sees = false;
    bool IsSphereVisible(const CVector&, float) override { return sees; }
  } camera;
  ScopedService<RenderService> guard(&particles);
  ScopedService<CameraService> cameraGuard(&camera);
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  c->SpawnCollisionDebris(c->GetPosition(), 400.0f);
  EXPECT_EQ(particles.count, 0) << "no camera sees it";
  camera.sees = true;
  c->SpawnCollisionDebris(c->GetPosition(), 400.0f);
  // Three groups add up: 100 % 32 = 4, then 400 / 8 = 50 and 400 / 20 = 20, so 74 particles in
  // all.
  EXPECT_EQ(particles.count, (400 / 4) % 32 + 400 / 8 + 400 / 20);
  particles.count = 0;
  // A strength far beyond the range of an int must still be bounded: at most 31 from the group
  // taken modulo 32 and 64 from each of the others, 159 together.
  c->SpawnCollisionDebris(c->GetPosition(), 1e30f);
  EXPECT_LE(particles.count, 31 + 64 + 64);
}

// Struck, a fairground car jumps and is wrecked with a blast and a bang, but not again within
// five seconds; the race puts it back in play; other cars are left alone.
TEST_F(AutomobileTest, AStruckFairgroundCarJumpsWreckedAndTheRaceResumesIt) {
  HeardSounds heard;
  ScopedService<AudioService> audio{&heard};
  CModelInfo::Initialise();
  // The global model id is kept and put back at the end, as later tests read the same variable.
  // Model 702 has to count as this id for the car to be of type 10, which is asserted before
  // anything else relies on it.
  const int32_t oldArc = MI_Arc_1;
  MI_Arc_1 = 702;
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(702, "testarc", true);
  ASSERT_NE(info, nullptr);
  info->handlingIndex = static_cast<int16_t>(kCarHandlingId);
  auto* arc = new CAutomobile(702, kCreatedByMission);
  ASSERT_NE(arc, nullptr);
  vehicles_.push_back(arc);
  ASSERT_EQ(arc->GetVehicleType(), 10);
  arc->flags1 |= kVehFlags1CanBeDamaged;
  arc->SetStatus(kStatusAISteered);
  // The counter runs on across tests, so only differences from this value mean anything.
  const uint32_t started = CProjectileBlasts::s_started;
  CFrameTimer::m_gameTimeMs = 20000;
  arc->BlowUpFairgroundCar();
  EXPECT_EQ(arc->GetStatus(), kStatusWrecked);
  EXPECT_EQ(arc->wreckTime, 20000u);
  EXPECT_FLOAT_EQ(arc->moveSpeed.z, 0.2f);
  // The roll may go either way, so only its size is checked.
  EXPECT_FLOAT_EQ(std::fabs(arc->turnSpeed.y), 0.05f);
  EXPECT_EQ(heard.names, std::vector<std::string>({"Explosion"}));
  const uint32_t blasts = CProjectileBlasts::s_started - started;
  // Within five seconds a second hit does nothing.
  CFrameTimer::m_gameTimeMs = 24000;
  arc->BlowUpFairgroundCar();
  EXPECT_FLOAT_EQ(arc->moveSpeed.z, 0.2f);
  // The upward speed would read 0.2 after a second jump too if it is set and not added; the sound
  // and blast counts are what prove that nothing happened at 24000, four seconds after the first
  // hit.
  EXPECT_EQ(heard.names.size(), 1u);
  EXPECT_EQ(CProjectileBlasts::s_started - started, blasts);
  arc->ResumeFairgroundCar();
  EXPECT_EQ(arc->GetStatus(), kStatusAISteered) << "no player drives it";
  // A car of another type is neither blown up nor resumed.
  CAutomobile* plain = MakeCar();
  ASSERT_NE(plain, nullptr);
  // The plain car may be damaged as well, so this flag cannot be the reason why it is left alone.
  plain->flags1 |= kVehFlags1CanBeDamaged;
  plain->SetStatus(kStatusAbandoned);
  plain->BlowUpFairgroundCar();
  plain->ResumeFairgroundCar();
  EXPECT_EQ(plain->GetStatus(), kStatusAbandoned);
  EXPECT_EQ(heard.names.size(), 1u);
  MI_Arc_1 = oldArc;
  CModelInfo::ShutDown();
}

TEST_F(AutomobileTest, HornsByModelAndTheirPace) {
  const std::pair<const char*, const char*> horns[] = {
      {"policecar", "PoliceHorn"}, {"BIKECOP", "PoliceHorn"}, {"taxicab", "P_Horn"},
      {"Truck", "F_Horn"},         {"domestic", "C_Horn"},    {"sedan", nullptr},
  };
  for (const auto& [model, sound] : horns) {
    const char* got = CAutomobile::HornSound(ComputeNameHash(model));
    EXPECT_STREQ(got ? got : "", sound ? sound : "") << model;
  }
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // The wait makes the horn work on every other call: the first call sets it to 1 and the second
  // only takes it back to 0. With the siren on, a call leaves it at 0, so the horn is not started.
  c->SoundHorn();
  EXPECT_EQ(c->hornWait, 1);
  c->SoundHorn();  // waits a call
  EXPECT_EQ(c->hornWait, 0);
  c->sirenOn = 1;
  c->SoundHorn();
  EXPECT_EQ(c->hornWait, 0);
  c->sirenOn = 0;

  // Held up by a ped and standing: a hoot, then none for 3 s.
  c->autopilot.flags = kAutopilotSlowedByPed;
  c->moveSpeed = CVector();
  CFrameTimer::m_gameTimeMs = 20000;
  c->UpdateAutoHorn();
  EXPECT_EQ(c->lastHornTime, 20000u);
  // Exactly 3000 ms after the last hoot is still too early; the gap has to be larger, so 23001 is
  // the first time that works.
  CFrameTimer::m_gameTimeMs = 23000;
  c->UpdateAutoHorn();
  EXPECT_EQ(c->lastHornTime, 20000u);
  CFrameTimer::m_gameTimeMs = 23001;
  c->UpdateAutoHorn();
  EXPECT_EQ(c->lastHornTime, 23001u);
  // Moving, or not held up: no hoot.
  CFrameTimer::m_gameTimeMs = 40000;
  // The two conditions are broken one at a time: first the car moves while still held up, then it
  // stands but is no longer held up. Time is not the obstacle, as 40000 is long past the wait.
  c->moveSpeed = CVector(0.2f, 0.0f, 0.0f);
  c->UpdateAutoHorn();
  c->moveSpeed = CVector();
  c->autopilot.flags = 0;
  c->UpdateAutoHorn();
  EXPECT_EQ(c->lastHornTime, 23001u);
}

// No car is needed, as the spheres come from the four wheel positions and the size alone. With
// size 0.4 the wheel spheres have radius 0.2 and sit 0.35 above the wheels. The four body spheres
// have radius 0.3 and are raised by 0.63: one between the front wheels, one between the rear, and
// one along each side drawn in from x = 0.5 to 0.3.
TEST(CarPoseCollision, WheelSpheresAndBodySpheresBetweenThem) {
  const CVector lf(0.5f, 0.6f, 0.1f), lb(0.5f, -0.6f, 0.1f), rf(-0.5f, 0.6f, 0.1f),
      rb(-0.5f, -0.6f, 0.1f);
  const float w = 0.4f;
  CColSphere s[8];
  CAutomobile::ComputePoseSpheres(lf, lb, rf, rb, w, s);
  const CVector centres[8] = {
      CVector(0.5f, 0.6f, 0.45f),         CVector(0.5f, -0.6f, 0.45f),
      CVector(-0.5f, 0.6f, 0.45f),        CVector(-0.5f, -0.6f, 0.45f),
      CVector(0.0f, 0.6f, 0.1f + 0.63f),  CVector(0.3f, 0.0f, 0.1f + 0.63f),
      CVector(-0.3f, 0.0f, 0.1f + 0.63f), CVector(0.0f, -0.6f, 0.1f + 0.63f),
  };
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(s[i].centre.x, centres[i].x, 1e-5f) << i;
    EXPECT_NEAR(s[i].centre.y, centres[i].y, 1e-5f) << i;
    EXPECT_NEAR(s[i].centre.z, centres[i].z, 1e-5f) << i;
    EXPECT_FLOAT_EQ(s[i].radius, i < 4 ? 0.2f : 0.3f) << i;
    EXPECT_EQ(s[i].surface, 38) << i;
    EXPECT_EQ(s[i].piece, 0) << i;
  }
}

TEST_F(AutomobileTest,
       ACarIsDrawnInItsColoursWithKartsOutOfCutscenesAndAWreckedFairgroundCarBlinking) {
  CutsceneStory story;
  ScopedService<StoryService> storyService(&story);
  CModelInfo::Initialise();
  const int32_t oldKart = MI_GoCart, oldArc = MI_Arc_1;
  MI_GoCart = 701;
  MI_Arc_1 = 702;
  CAutomobile* cars[2] = {};
  for (int32_t i = 0; i < 2; ++i) {
    CVehicleModelInfo* info =
        CModelInfo::AddVehicleModel(701 + i, i ? "testarc" : "testkart", true);
    ASSERT_NE(info, nullptr);
    info->handlingIndex = static_cast<int16_t>(kCarHandlingId);
    // The clump has to be in the model info before the car is made, or the car would have no
    // render object, which is asserted below.
    info->SetClump(RwClumpModel::Create(i ? "testarc" : "testkart"), false);
    cars[i] = new CAutomobile(701 + i, kCreatedByMission);
    ASSERT_NE(cars[i], nullptr);
    vehicles_.push_back(cars[i]);
    ASSERT_NE(cars[i]->rwObject, nullptr);
  }
  CAutomobile* kart = cars[0];
  CAutomobile* arc = cars[1];
  ASSERT_EQ(kart->GetVehicleType(), 7);
  ASSERT_EQ(arc->GetVehicleType(), 10);
  struct Case {
    const char* what;
    CAutomobile* car;
    bool cutscene;
    uint8_t status;
    uint32_t wreckTime, now;
    bool drawn;
  } cases[] = {
      {"a riderless kart in a cutscene", kart, true, kStatusAbandoned, 0, 10000, false},
      {"a riderless kart held by an action", kart, true, kStatusHeldByAction, 0, 10000, true},
      {"a riderless kart outside cutscenes", kart, false, kStatusAbandoned, 0, 10000, true},
      {"a fairground car in a cutscene", arc, true, kStatusAbandoned, 0, 10000, true},
      {"a wrecked fairground car, blinked off", arc, false, kStatusWrecked, 1000, 4000, false},
      {"a wrecked fairground car, blinked on", arc, false, kStatusWrecked, 1000, 3872, true},
      {"a wrecked fairground car before the blinking", arc, false, kStatusWrecked, 1000, 3200,
       true},
      {"a wrecked fairground car after the blinking", arc, false, kStatusWrecked, 1000, 7040, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    story.running = k.cutscene;
    k.car->SetStatus(k.status);
    k.car->wreckTime = k.wreckTime;
    CFrameTimer::m_gameTimeMs = k.now;
    k.car->primaryColour = 5;
    k.car->secondaryColour = 6;
    // The draw count is a running total for all entities, so each case compares it with the value
    // just before its own Render.
    const int32_t before = CEntity::s_drawCount;
    k.car->Render();
    EXPECT_EQ(CEntity::s_drawCount, before + (k.drawn ? 1 : 0));
    if (k.drawn) {
      // The colours are written into the model info, which cars of one model share, so they have
      // to be set again at each draw.
      const CVehicleModelInfo* info = VehicleModelOf(k.car->modelIndex);
      EXPECT_EQ(info->currentPrimary, 5);
      EXPECT_EQ(info->currentSecondary, 6);
    }
  }
  // The fairground car's lean and lift are for the draw only.
  story.running = false;
  // The car is still wrecked from the last case. With a wreck time of 0 and the clock at 7040 the
  // blinking is over, so Render does draw and has a reason to tilt the car.
  arc->wreckTime = 0;
  arc->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  arc->steerAngle = 0.4f;
  // This has to be a copy: a reference would follow the car's matrix and the comparison would hold
  // whatever Render did.
  const CMatrix before = arc->GetMatrix();
  arc->Render();
  const CMatrix& after = arc->GetMatrix();
  const std::pair<CVector, CVector> rows[] = {
      {after.right, before.right}, {after.up, before.up}, {after.position, before.position}};
  for (const auto& [a, b] : rows) {
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
  }
  // The cars are deleted here and not left to the fixture, because their models are about to be
  // shut down. Emptying the list prevents a second delete.
  for (CVehicle* v : vehicles_) delete v;
  vehicles_.clear();
  MI_GoCart = oldKart;
  MI_Arc_1 = oldArc;
  CModelInfo::ShutDown();
}

TEST_F(AutomobileTest, TheWheelsShowTheGroundSpeedUnderThemAndStandStillAtRest) {
  CModelInfo::Initialise();
  CVehicleModelInfo* info = CModelInfo::AddVehicleModel(703, "testspin", true);
  ASSERT_NE(info, nullptr);
  info->handlingIndex = static_cast<int16_t>(kCarHandlingId);
  // A wheel scale of 0.5 means a radius of 0.25, so a speed of 0.01 shows as a spin of -0.01 /
  // 0.25 = -0.04 and 0.004 as -0.016. Without a pedal 0.004 counts as rest and gives 0.
  info->wheelScale = 0.5f;
  auto* c = new CAutomobile(703, kCreatedByMission);
  ASSERT_NE(c, nullptr);
  vehicles_.push_back(c);
  c->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(c->HasMatrix());
  struct Case {
    const char* what;
    CVector speed;
    float gas;
    int32_t tyre;
    float groundTimer;
    float spin;  // of every wheel on the ground
  } cases[] = {
      {"at rest with no pedal", CVector(0.0f, 0.004f, 0.0f), 0.0f, 0, 1.0f, 0.0f},
      {"rolling slowly", CVector(0.0f, 0.01f, 0.0f), 0.0f, 0, 1.0f, -0.04f},
      {"pedalled while still", CVector(0.0f, 0.004f, 0.0f), 0.5f, 0, 1.0f, -0.016f},
      {"a spinning tyre", CVector(0.0f, 0.0f, 0.0f), 1.0f, 1, 1.0f, -1.1f},
      {"a locked tyre", CVector(0.0f, 0.5f, 0.0f), 0.0f, 3, 1.0f, 0.0f},
      {"off the ground", CVector(0.0f, 0.5f, 0.0f), 0.0f, 0, 0.0f, 0.7f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->moveSpeed = k.speed;
    c->turnSpeed = CVector();
    c->gasPedal = k.gas;
    c->brakePedal = 0.0f;
    // Spin and rotation start at 0.7 and 1.0, values no grounded case expects, so stale state is
    // noticed. A wheel in the air keeps both, while a grounded one is given a new spin that is
    // then added to its rotation.
    for (int32_t i = 0; i < 4; ++i) {
      c->tyreState[i] = k.tyre;
      c->groundTimer[i] = k.groundTimer;
      c->previousCompression[i] = 0.5f;
      c->wheelContact[i].point = CVector();
      c->wheelSpin[i] = 0.7f;
      c->wheelRotation[i] = 1.0f;
    }
    c->PreRender();
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(c->wheelSpin[i], k.spin, 1e-6f) << i;
      EXPECT_NEAR(c->wheelRotation[i], k.groundTimer > 0.0f ? 1.0f + k.spin : 1.0f, 1e-6f) << i;
    }
  }

  // On the autopilot's roads the wheels stand where their frames are, at 1.5 times their height.
  RwTransformFrame* frame = RwTransformFrame::Create("wheel_rb_dummy");
  ASSERT_NE(frame, nullptr);
  frame->transform.translation = CVector(0.8f, -1.3f, -0.4f);
  c->components[kCarWheelRB] = frame;
  c->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  c->wheelHeight[3] = 0.2f;
  c->wheelContact[3].surfaceB = 9;
  c->SetStatus(kStatusAIRoads);
  c->PreRender();
  EXPECT_NEAR(c->wheelContact[3].point.x, 1.8f, 1e-5f);
  EXPECT_NEAR(c->wheelContact[3].point.y, 0.7f, 1e-5f);
  // The side and forward offsets come from the frame, 1 + 0.8 and 2 - 1.3, but the height does
  // not: it is 3 + 1.5 * 0.2 = 3.3, and the frame's -0.4 plays no part.
  EXPECT_NEAR(c->wheelContact[3].point.z, 3.3f, 1e-5f);
  EXPECT_EQ(c->wheelContact[3].surfaceB, 0);
  // The frame belongs to the test, so the car must drop it before the frame is destroyed and the
  // car deleted.
  c->components[kCarWheelRB] = nullptr;
  RwTransformFrame::Destroy(frame);
  for (CVehicle* v : vehicles_) delete v;
  vehicles_.clear();
  CModelInfo::ShutDown();
}

}  // namespace
