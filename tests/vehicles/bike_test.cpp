#include "vehicles/bike.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/vehicles/test_vehicle.h"
#include "world/collision/col_model.h"

namespace {

class BikeTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ResetHandlingManager();
    gHandlingManager.tyreForceConstant = 0.9f;
    HandlingRecord& h = *gHandlingManager.GetRecord(kFirstBikeHandlingId);
    h.mass = 100.0f;
    h.turnMass = 40.0f;
    h.traction = 0.8f;
    h.wheelTravelUpper = 0.1f;
    h.wheelTravelLower = -0.1f;
    h.value21 = 1.0f;
    h.gearTable.topSpeed = 0.5f;
  }
  CBike* MakeBike() {
    auto* b = new CBike(-1, kCreatedByAmbient);
    if (!b) return nullptr;
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    b->Initialise(kFirstBikeHandlingId);
    vehicles_.push_back(b);
    return b;
  }
};

TEST_F(BikeTest, StartsAsAnAISteeredBikeWithFreeWheels) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsBike());
  EXPECT_TRUE(b->IsA(CBike::TypeId()));
  EXPECT_TRUE(b->IsA(CVehicle::TypeId()));
  EXPECT_EQ(b->vehicleKind, kVehicleKindBike);
  EXPECT_EQ(b->GetStatus(), kStatusAISteered);
  EXPECT_EQ(b->gear, 0);
  EXPECT_FLOAT_EQ(b->mass, 100.0f);
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
  EXPECT_FLOAT_EQ(b->suspensionTravel[1], 0.2f);
  // Spring level 1 rests half-way: 0.5 + 0.5 * 0.2 - (0.3 + 0.1).
  EXPECT_NEAR(b->GetHeightAboveRoad(), 0.2f, 1e-6f);
  EXPECT_FALSE(b->IsDriven());
}

TEST_F(BikeTest, PoseSpheresFollowTheWheels) {
  CSphere s[8];
  CBike::ComputePoseSpheres(CVector(0, 1, 0), CVector(0, -1, 0), 2.0f, s);
  EXPECT_FLOAT_EQ(s[0].radius, 0.44f);
  EXPECT_FLOAT_EQ(s[0].centre.z, 0.1f);
  EXPECT_FLOAT_EQ(s[2].centre.y, -0.9f);
  EXPECT_FLOAT_EQ(s[4].centre.y, 0.05f);
  EXPECT_FLOAT_EQ(s[4].centre.z, 0.31f);
  EXPECT_FLOAT_EQ(s[1].radius, 0.76f);
  EXPECT_FLOAT_EQ(s[5].radius, 0.38f);
  EXPECT_FLOAT_EQ(s[7].centre.z, 1.26f);
}

TEST_F(BikeTest, SmashStrengthRunsBetweenItsTwoPoints) {
  CBike* b = MakeBike();
  ASSERT_NE(b, nullptr);
  struct Case {
    float kmh, strength;
  } cases[] = {{0.0f, 0.0f}, {36.0f, 125.0f}, {72.0f, 250.0f}, {200.0f, 250.0f}};
  for (const Case& c : cases) {
    b->moveSpeed = CVector(c.kmh / (3.6f * 50.0f), 0.0f, 0.0f);
    EXPECT_NEAR(b->GetSmashStrength(), c.strength, 1e-3f) << c.kmh;
  }
}

TEST_F(BikeTest, RiderTakesSeatZeroAndStopsTheBike) {
  CBike* b = MakeBike();
  CPed* p = Ped();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(p, nullptr);
  b->moveSpeed = CVector(1, 0, 0);
  b->SetRider(p);
  EXPECT_EQ(b->GetDriver(), p);
  EXPECT_EQ(b->rider, p);
  EXPECT_EQ(b->owner, p);
  EXPECT_TRUE(b->IsDriven());
  EXPECT_FLOAT_EQ(b->moveSpeed.x, 0.0f);
  b->RemoveDriver();
  EXPECT_EQ(b->rider, nullptr);
}

TEST_F(BikeTest, TeleportFreesTheWheels) {
  CBike* b = MakeBike();
  b->compression[0] = 0.3f;
  b->groundMemory[1] = 2.0f;
  b->turnSpeed = CVector(0, 0, 1);
  b->Teleport(5.0f, 6.0f, 7.0f);
  EXPECT_FLOAT_EQ(b->GetPosition().x, 5.0f);
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
  EXPECT_FLOAT_EQ(b->groundMemory[1], 0.0f);
  EXPECT_FLOAT_EQ(b->turnSpeed.z, 0.0f);
}

TEST_F(BikeTest, TargetSpeedRisesWithSprint) {
  CBike* b = MakeBike();
  EXPECT_FLOAT_EQ(b->GetTargetSpeed(), 0.35f);
  b->sprintAmount = 1.0f;
  EXPECT_FLOAT_EQ(b->GetTargetSpeed(), 0.5f);
}

TEST_F(BikeTest, CompressionMovesToThePreviousStep) {
  CBike* b = MakeBike();
  b->compression[0] = 0.4f;
  b->ResetWheelCompression();
  EXPECT_FLOAT_EQ(b->previousCompression[0], 0.4f);
  EXPECT_FLOAT_EQ(b->compression[0], 1.0f);
}

TEST_F(BikeTest, HandlebarsSettleAtRestAndFollowTheSteerWhenMoving) {
  CBike* b = MakeBike();
  b->handlebarAngle = 0.5f;
  b->UpdateHandlebarAngle(1.0f);
  EXPECT_FLOAT_EQ(b->handlebarAngle, 0.48f);
  b->moveSpeed = CVector(0.1f, 0, 0);
  b->SetSteerAngle(0.2f);
  b->UpdateHandlebarAngle(1.0f);
  EXPECT_FLOAT_EQ(b->handlebarAngle, 0.2f);
}

TEST_F(BikeTest, TyreGripStates) {
  CBike* b = MakeBike();
  const CVector F(0, 1, 0), S(1, 0, 0), O(0, 0.6f, -0.3f);
  struct Case {
    const char* what;
    CVector v;
    float drive, brake, grip;
    int32_t kind;
    int32_t state;
  } cases[] = {
      {"rolling straight grips", CVector(0, 0.001f, 0), 0, 0, 1.0f, 0, kGripGripping},
      {"braking past the grip locks", CVector(0, 0.2f, 0), 0, 5.0f, 0.01f, 0, kGripLocked},
      {"forced sliding", CVector(0.1f, 0.0f, 0), 0, 0, 1.0f, 2, kGripSliding},
      {"driving slow past the grip spins", CVector(0, 0.01f, 0), 1.0f, 0, 0.01f, 0, kGripWheelspin},
      {"sideways past the grip slides", CVector(1.0f, 0.3f, 0), 0, 0, 0.01f, 0, kGripSliding},
  };
  for (const Case& c : cases) {
    b->tyreGripReduced = 0;
    b->moveSpeed = CVector();
    EXPECT_EQ(b->ApplyTyreForces(F, S, c.v, O, 2.0f, c.drive, c.brake, c.grip, 1.0f, 0, 0, c.kind,
                                 0, 1.0f, 0.0f),
              c.state)
        << c.what;
  }
  // A non-gripping incoming state marks the tyre for good.
  b->ApplyTyreForces(F, S, CVector(), O, 2.0f, 0, 0, 1.0f, 1.0f, 0, kGripSliding, 0, 0, 1, 0);
  b->ApplyTyreForces(F, S, CVector(), O, 2.0f, 0, 0, 1.0f, 1.0f, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(b->tyreGripReduced, 1);
}

TEST_F(BikeTest, SideSlipIsPushedBackOnAnUprightRiddenBike) {
  CBike* b = MakeBike();
  b->SetRider(Ped());
  b->moveSpeed = CVector(0.1f, 0, 0);
  b->ApplyTyreForces(CVector(0, 1, 0), CVector(1, 0, 0), b->moveSpeed, CVector(), 2.0f, 0, 0, 10.0f,
                     1.0f, 0, 0, 0, 0, 1.0f, 0.0f);
  EXPECT_NEAR(b->moveSpeed.x, 0.05f, 1e-6f);
}

}  // namespace
