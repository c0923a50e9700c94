/*
 * Puts bikes, cars, floors and walls into a small collision world and checks how vehicles answer
 * walls, doors, ground, water and sleep. The fixture gives the tests one collision model, shared
 * by bikes and cars, and a zeroed handling record for the cars. A test builds its scenery, places
 * a vehicle through Bike or Car, sets speed or contact state by hand, runs a single physics call
 * and reads the vehicle's fields. The fixture keeps each vehicle made that way until TearDown, so
 * a test that runs several cases takes its bike out of the world between them where one bike could
 * disturb the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "peds/ped.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/world/entities/world_col_support.h"
#include "vehicles/bike.h"
#include "world/entities/door_manager.h"
#include "vehicles/vehicle_provider.h"
#include "tests/support/scoped_service.h"
#include "app/core/allocation_count.h"
#include "app/core/frame_timer.h"

namespace {

constexpr int32_t kBikeModel = 200;
constexpr int32_t kWallModel = 201;
constexpr int32_t kFloorModel = 202;

class VehicleCollisionTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    HandlingRecord& h = SetUpTestBikeHandling();
    h.value21 = 1.0f;
    h.gearTable.topSpeed = 1.0f;
    h.buoyancyPercentage = 100;
    // The butes are a global, so a fresh set keeps values changed by another test out of this one.
    gBikeButes = BikeButes();
    // Car hands this record to its vehicles by address, so it is cleared before a car can be
    // built.
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
    // The bike: both wheels and the frame between them.
    CColModel* m = NewModel(kBikeModel);
    m->data->spheres = AllocParts<CColSphere>(3);
    // The lowest sphere points are 0.4 - 0.22 = 0.18 above the origin at the wheels and 0.6 - 0.38
    // = 0.22 at the frame. A floor at or just under the origin is therefore met by the wheel lines
    // and not by the spheres.
    m->data->spheres[0].Set(0.22f, CVector(0.0f, 0.6f, 0.4f));
    m->data->spheres[1].Set(0.38f, CVector(0.0f, 0.0f, 0.6f));
    m->data->spheres[2].Set(0.22f, CVector(0.0f, -0.5f, 0.4f));
    m->data->numSpheres = 3;
    FitBounds(m, CVector(-0.4f, -0.8f, -0.3f), CVector(0.4f, 0.8f, 1.0f));
  }
  // A bike that a test has already taken out of the world is still in made_, so it passes through
  // Remove again here and is deleted in this loop and nowhere else. Vehicles leave the world
  // before deletion so that the world keeps no pointer to a freed entity.
  void TearDown() override {
    for (CEntity* e : made_) {
      CWorld::Remove(e);
      delete e;
    }
    WorldColTest::TearDown();
  }
  // Builds a riderless bike that made_ owns; callers must not delete it. The matrix is allocated
  // before the position is written, and the bike joins the world last, so it is entered at the
  // place where it will be tested.
  CBike* Bike(const CVector& at) {
    auto* b = new CBike(-1, kCreatedByAmbient);
    // Creation can yield null, which goes back to the caller before any field is touched.
    if (!b) return nullptr;
    b->wheelModelPosition[0] = CVector(0.0f, 0.6f, 0.3f);
    b->wheelModelPosition[1] = CVector(0.0f, -0.6f, 0.3f);
    b->Initialise(kFirstBikeHandlingId);
    b->SetModelIndexNoCreate(kBikeModel);
    b->AllocateMatrix();
    b->SetPositionXYZ(at.x, at.y, at.z);
    b->SetFlag(kEfUsesCollision, true);
    b->SetFlag(kEfCollidable, true);
    // Zero elasticity keeps bounce out of the speeds and positions compared later.
    b->elasticity = 0.0f;
    CWorld::Add(b);
    made_.push_back(b);
    return b;
  }
  // The car borrows the bike's collision model, so its box also runs from -0.8 to 0.8 in y. The
  // handling record holds zeros, which is why mass and turn mass are set by hand.
  TestVehicle* Car(const CVector& at) {
    auto* v = new TestVehicle(kVehicleKindCar, &record_);
    if (!v) return nullptr;
    v->SetModelIndexNoCreate(kBikeModel);
    v->AllocateMatrix();
    v->SetPositionXYZ(at.x, at.y, at.z);
    v->SetFlag(kEfCollidable, true);
    v->mass = v->turnMass = 1000.0f;
    CWorld::Add(v);
    made_.push_back(v);
    return v;
  }
  // The model's upper face is at local z 0, so the entity's height is the height of the surface
  // itself. It covers 10 units each way from the origin; a test that moves further out needs
  // ground of its own.
  CBuilding* Floor(float top) {
    BoxModel(kFloorModel, CVector(-10.0f, -10.0f, -1.0f), CVector(10.0f, 10.0f, 0.0f));
    CBuilding* b = Building(kFloorModel, CVector(0.0f, 0.0f, top));
    b->SetFlag(kEfCollidable, true);
    return b;
  }
  HandlingRecord record_;
  // Owns the vehicles made by Bike and Car. One created directly with new is not listed and must
  // be deleted by its test.
  std::vector<CEntity*> made_;
};

TEST_F(VehicleCollisionTest, FactorsOfAResponseAgainstFixedGeometry) {
  // The input c runs from 1 for a head-on hit to 0 for sliding along the surface. Winter scales
  // the sliding bike's turn factor by 0.6, 13.0 to 7.8, and leaves the linear one alone. A
  // supported or tipped bike gets 1 and 1 even at c = 0.5, and the ordinary car ignores winter.
  struct Case {
    const char* what;
    int32_t kind, type;
    bool supportedOrTipped;
    float c;
    bool winter;
    float linear, turn;
  } cases[] = {
      {"upright bike head-on", kVehicleKindBike, 0, false, 1.0f, false, 0.12f, 4.0f},
      {"upright bike sliding along", kVehicleKindBike, 0, false, 0.0f, false, 0.07f, 13.0f},
      {"the same in winter", kVehicleKindBike, 0, false, 0.0f, true, 0.07f, 7.8f},
      {"supported or tipped bike", kVehicleKindBike, 0, true, 0.5f, false, 1.0f, 1.0f},
      {"go-kart", kVehicleKindCar, 7, false, 1.0f, false, 0.1f, 3.0f},
      {"other car", kVehicleKindCar, 0, false, 1.0f, true, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    // No expected factor is zero, so an output left unwritten fails the case.
    float linear = 0.0f, turn = 0.0f;
    CVehicle::StaticResponseFactors(k.kind, k.type, k.supportedOrTipped, k.c, k.winter, linear,
                                    turn);
    EXPECT_NEAR(linear, k.linear, 1e-6f) << k.what;
    EXPECT_NEAR(turn, k.turn, 1e-5f) << k.what;
  }
}

TEST_F(VehicleCollisionTest, AVehicleStillInsideAfterFourRoundsIsPutBack) {
  BoxModel(kWallModel, CVector(-1.0f, -1.0f, -1.0f), CVector(1.0f, 1.0f, 1.0f));
  Building(kWallModel, CVector(0.0f, 2.0f, 0.5f))->SetFlag(kEfCollidable, true);
  TestVehicle* car = Car(CVector(0.0f, 0.0f, 0.0f));
  ASSERT_NE(car, nullptr);
  // The matrix is copied before the move, since it is the place the car must return to.
  CMatrix old = car->GetMatrix();
  // The wall fills y 1 to 3 and z -0.5 to 1.5, so the car's origin is now well inside it.
  car->SetPositionXYZ(0.0f, 1.5f, 0.3f);  // moved into the wall
  float change = 0.0f;
  CColContact hit;
  // A result of 2 means that the car was put back to the old matrix. The change reported is the
  // height gained since the old matrix less the offset passed in: 0.3 - 0.0 - 0.1 = 0.2.
  EXPECT_EQ(car->ProcessCollisionResponse(old, 0.1f, &change, &hit, 0, true, nullptr), 2);
  EXPECT_NEAR(change, 0.3f - 0.0f - 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(car->GetPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(car->GetPosition().z, 0.0f);
  EXPECT_NE(hit.entity, nullptr);
  // Clear of everything: nothing hit, the height offset applied.
  TestVehicle* free = Car(CVector(0.0f, -6.0f, 0.0f));
  old = free->GetMatrix();
  EXPECT_EQ(free->ProcessCollisionResponse(old, 0.25f, &change, nullptr, 0, true, nullptr), 0);
  EXPECT_FLOAT_EQ(free->GetPosition().z, 0.25f);
  EXPECT_FLOAT_EQ(change, -0.25f);
  // The simple pass adds the change it is given to the height, so -0.25 undoes the offset applied
  // above: 0.25 - 0.25 = 0.
  EXPECT_EQ(free->ProcessSimpleCollision(old, change, nullptr, 0, true), 0);
  EXPECT_FLOAT_EQ(free->GetPosition().z, 0.0f);
}

TEST_F(VehicleCollisionTest, ABikeRidingIntoAWallStaysOutOfItAndLosesSpeed) {
  BoxModel(kWallModel, CVector(-2.0f, 0.0f, -1.0f), CVector(2.0f, 1.0f, 2.0f));
  Building(kWallModel, CVector(0.0f, 1.0f, 0.0f))->SetFlag(kEfCollidable, true);
  Floor(-2.0f);  // far below the wheels, but ground to fall towards
  CBike* b = Bike(CVector(0.0f, 0.0f, 0.0f));
  ASSERT_NE(b, nullptr);
  b->moveSpeed = CVector(0.0f, 0.5f, 0.0f);
  // The wall's near face is at y = 1 and the bike's box ends at 0.8. An unhindered move of 0.5
  // would carry that end to 1.3, so the response has to act within this step.
  b->ProcessCollision(0);
  EXPECT_LT(b->GetPosition().y + 0.8f, 1.0f);  // the front wheel short of the wall
  EXPECT_LT(b->moveSpeed.y, 0.5f);
  EXPECT_GT(b->lastImpactImpulse, 0.0f);
  // The recorded direction points away from the wall, back towards the bike.
  EXPECT_NEAR(b->lastImpactDirection.y, -1.0f, 1e-3f);
}

TEST_F(VehicleCollisionTest, ASolidDoorStopsARiderlessBikeButNotAnAIRiderAndStaysAsItWas) {
  BoxModel(kWallModel, CVector(-2.0f, 0.0f, -1.0f), CVector(2.0f, 1.0f, 2.0f));
  Floor(-2.0f);
  struct Case {
    const char* what;
    bool aiRider;
    bool stopped;
  } cases[] = {{"riderless", false, true}, {"an AI rider", true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The door list is static, so it is emptied before each case and again before the case's door
    // leaves the world.
    CDoorManager::ResetState();
    CEntity* door = Building(kWallModel, CVector(0.0f, 1.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    // The door starts with its collidable flag off; its place on the solid door list alone makes
    // it stop the riderless bike. The flag must still be off after the step, whichever way the
    // case goes.
    door->SetFlag(kEfCollidable, false);
    CDoorManager::AddSolidDoor(door);
    CBike* b = Bike(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(b, nullptr);
    CPed* rider = k.aiRider ? new CPed(-1, 2) : nullptr;
    if (rider) b->SetRider(rider);
    b->moveSpeed = CVector(0.0f, 0.5f, 0.0f);
    b->ProcessCollision(0);
    EXPECT_EQ(b->GetPosition().y + 0.8f < 1.0f, k.stopped);
    EXPECT_FALSE(door->GetFlag(kEfCollidable));
    if (rider) b->RemoveDriver();
    delete rider;
    CDoorManager::ResetState();
    CWorld::Remove(door);
    CWorld::Remove(b);  // out of the next case's way
  }
}

TEST_F(VehicleCollisionTest, TheWheelLinesFindTheGroundAndAnObjectBecomesTheGroundEntity) {
  Floor(0.0f);
  CBike* b = Bike(CVector(0.0f, 0.0f, 0.05f));
  ASSERT_NE(b, nullptr);
  b->ProcessCollision(0);
  for (int32_t i = 0; i < 2; ++i) {
    // Lines from 0.4 down to -0.3 above the bike's origin meet the floor at 0.
    EXPECT_NEAR(b->compression[i], (0.4f + b->GetPosition().z) / 0.7f, 1e-3f) << i;
    EXPECT_NEAR(b->wheelContact[i].normal.z, 1.0f, 1e-5f) << i;
    EXPECT_EQ(b->groundEntity[i], nullptr) << i;  // a building is never one
  }
  BoxModel(kWallModel, CVector(-1.0f, -1.0f, -0.2f), CVector(1.0f, 1.0f, 0.0f));
  // The plank's top is at 0.1, above the floor, so the lines meet the plank first. Being an object
  // and not a building, it is recorded as the ground entity.
  CObject* plank = Object(kWallModel, CVector(10.0f, 0.0f, 0.1f));
  CBike* c = Bike(CVector(10.0f, 0.0f, 0.15f));
  c->ProcessCollision(0);
  EXPECT_LT(c->compression[0], 1.0f);
  EXPECT_EQ(c->groundEntity[0], plank);
  EXPECT_EQ(c->groundEntity[1], plank);
}

TEST_F(VehicleCollisionTest, TheGroundProbeLiftsWheelsSunkInTheGround) {
  Floor(0.0f);
  struct Case {
    float z;
    float expected;
  } cases[] = {
      // The wheel bottoms lie 0.1 + 0.525 below the sphere centres 0.4 up.
      {0.0f, 0.225f},
      {0.1f, 0.225f},
      {0.3f, 0.3f},  // clear of the ground
  };
  // The wheel bottoms are 0.625 - 0.4 = 0.225 below the origin. A bike at 0 or 0.1 is therefore
  // raised to exactly 0.225, while one at 0.3 already clears the floor and keeps its height.
  for (const Case& k : cases) {
    CBike* b = Bike(CVector(0.0f, 0.0f, k.z));
    b->ProcessGroundProbe();
    EXPECT_NEAR(b->GetPosition().z, k.expected, 1e-5f) << k.z;
    EXPECT_EQ(b->supported, 0) << k.z;
    CWorld::Remove(b);
  }
  // Upside down: the probe does nothing.
  CBike* b = Bike(CVector(0.0f, 0.0f, 0.0f));
  // The angle is in radians, just short of half a turn.
  b->SetOrientation(3.1f, 0.0f, 0.0f);
  b->ProcessGroundProbe();
  EXPECT_FLOAT_EQ(b->GetPosition().z, 0.0f);
}

TEST_F(VehicleCollisionTest, WaterHoldsTheBikeUpAndDeepWaterThrowsItsRider) {
  struct Case {
    const char* what;
    float z;  // the box spans z - 0.3 to z + 1.0; the water stands at 0
    bool wet, half, deep;
  } cases[] = {
      {"dry", 5.0f, false, false, false},
      {"half under", -0.35f, true, true, false},
      {"under", -5.0f, true, true, true},
  };
  // The box is 1.3 high. At z = -0.35 it spans -0.65 to 0.65, exactly half under, which already
  // counts as half submerged but not as deep.
  for (const Case& k : cases) {
    CBike* b = Bike(CVector(0.0f, 0.0f, k.z));
    CPed* rider = new CPed(-1, 2);
    ASSERT_NE(rider, nullptr);
    b->SetRider(rider);
    b->moveSpeed = CVector(0.1f, 0.0f, -0.5f);
    b->ProcessWater();
    EXPECT_EQ(b->inWater != 0, k.wet) << k.what;
    EXPECT_EQ(b->halfSubmerged != 0, k.half) << k.what;
    EXPECT_EQ(b->inDeepWater != 0, k.deep) << k.what;
    EXPECT_EQ(rider->hitRecorded != 0, k.deep) << k.what;
    if (k.wet) EXPECT_LT(b->moveSpeed.x, 0.1f) << k.what;  // water drag
    // Deep water also brakes the fall, from -0.5 to no faster than -0.1.
    if (k.deep) EXPECT_GE(b->moveSpeed.z, -0.1f) << k.what;
    b->RemoveDriver();
    delete rider;
  }
}

TEST_F(VehicleCollisionTest, ARiddenBikesStepAllocatesNothingAfterItsFirstFrame) {
  HandlingRecord& h = *gHandlingManager.GetRecord(kFirstBikeHandlingId);
  h.value9 = 1.0f;
  h.traction = 1.0f;
  h.steeringLock = 40.0f;
  Floor(0.0f);
  CBike* b = Bike(CVector(0.0f, 0.0f, 0.35f));
  ASSERT_NE(b, nullptr);
  auto* rider = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(rider, nullptr);
  PedActionRequests* r = rider->Requests();
  r->IntentionDirection[1] = 1.0f;
  r->IntentionSpeed = 1.0f;
  b->SetRider(rider);
  b->moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  // The first frame stays outside the count, so storage set up on first use is allowed; the 60
  // frames after it must allocate nothing.
  b->ProcessControl();
  b->ProcessCollision(0);
  const uint64_t before = MemAllocationCount();
  for (int32_t frame = 0; frame < 60; ++frame) {
    b->ProcessControl();
    b->ProcessCollision(0);
  }
  EXPECT_EQ(MemAllocationCount() - before, 0u);
  // Had the rider come off, the loop would have measured a riderless bike and proved little.
  EXPECT_TRUE(b->IsDriven());
  b->RemoveDriver();
  delete rider;
}

TEST_F(VehicleCollisionTest, AGrippingRearWheelRollsOnButDoesNotSlipSideways) {
  Floor(-2.0f);  // ground to fall towards, too far below for the wheels to meet
  // With a step of 1 a speed is also the distance moved, so positions can be compared with speeds
  // directly.
  CFrameTimer::m_timeStep = 1.0f;
  struct Case {
    const char* what;
    CVector speed;
    float along, across;
  } cases[] = {{"rolling ahead", CVector(0.0f, 0.2f, 0.0f), 0.2f, 0.0f},
               {"slipping sideways", CVector(0.2f, 0.0f, 0.0f), 0.0f, 0.0f},
               {"ahead and out", CVector(0.1f, 0.3f, 0.0f), 0.3f, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CBike* b = Bike(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(b, nullptr);
    // The floor is out of the wheel lines' reach, so the rear wheel's contact and grip are set by
    // hand. Grip then cancels the sideways part alone: a speed of (0.1, 0.3) moves the bike by (0,
    // 0.3).
    b->previousCompression[1] = 0.5f;
    b->gripState[1] = kGripGripping;
    b->moveSpeed = k.speed;
    b->ProcessCollision(0);
    EXPECT_NEAR(b->GetPosition().y, k.along, 1e-4f);
    EXPECT_NEAR(b->GetPosition().x, k.across, 1e-4f);
    CWorld::Remove(b);  // out of the next case's way
  }
}

TEST_F(VehicleCollisionTest, TheNearestBikeInTheWorldWithAFreeSeatIsFound) {
  VehicleProvider provider;
  CBike* near = Bike(CVector(3.0f, 0.0f, 0.0f));
  CBike* far = Bike(CVector(0.0f, 6.0f, 0.0f));
  // This bike would be the nearest, at 1 unit, so finding another one shows that the search passes
  // over bikes outside the world.
  auto* outside = new CBike(-1, kCreatedByAmbient);  // in the pool, not in the world
  ASSERT_TRUE(near && far && outside);
  outside->SetPositionXYZ(1.0f, 0.0f, 0.0f);
  auto* ped = new CPed(-1, kPedCreatedAmbient);
  auto* rider = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(ped && rider);
  EXPECT_EQ(provider.NearestVehicleWithFreeSeat(ped, 15.0f), near);
  // A taken seat rules out the bike at 3 units and the one at 6 is found instead, until a radius
  // of 5 excludes that too.
  near->SetDriver(rider);
  EXPECT_EQ(provider.NearestVehicleWithFreeSeat(ped, 15.0f), far);
  EXPECT_EQ(provider.NearestVehicleWithFreeSeat(ped, 5.0f), nullptr) << "beyond the radius";
  EXPECT_EQ(provider.NearestVehicleWithFreeSeat(nullptr, 15.0f), nullptr);
  near->RemoveDriver();
  delete outside;
  delete rider;
  delete ped;
}

TEST_F(VehicleCollisionTest, AWokenBikeGoesBackOnTheMovingList) {
  CBike* b = Bike(CVector(0.0f, 0.0f, 1.0f));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->movingListNode, nullptr);
  // Going static sets the rest counter to 10. Waking clears it and puts the bike back on the
  // moving list, provided that the bike is in the world.
  b->SetIsStatic(true);
  b->RemoveFromMovingList();  // as the world does with a static physical
  EXPECT_EQ(b->restCounter, 10);
  b->SetIsStatic(false);
  EXPECT_NE(b->movingListNode, nullptr);
  EXPECT_EQ(b->restCounter, 0);
  auto* outside = new CBike(-1, kCreatedByAmbient);
  ASSERT_NE(outside, nullptr);
  outside->SetIsStatic(false);
  EXPECT_EQ(outside->movingListNode, nullptr) << "a bike out of the world stays off the list";
  delete outside;
}

}  // namespace

namespace {
// A vehicle whose flag word 56 is set lets its own projectiles through: the
// collision counts every projectile as its own; other entities never.
TEST_F(VehicleCollisionTest, AVehicleFlaggedToFireItsOwnProjectilesLetsThemPass) {
  ScopedProvider<VehicleService, VehicleProvider> vehicles;
  CBike* b = Bike(CVector(0.0f, 0.0f, 0.0f));
  auto* ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_TRUE(b && ped);
  constexpr int32_t kPassesOwnProjectiles = 56;
  // The last pass, with the flag off again, shows that the answer follows the flag and is not
  // remembered.
  for (bool on : {false, true, false}) {
    b->SetFlag(kPassesOwnProjectiles, on);
    // The ped carries the same flag, so its refusal can come only from its not being a vehicle.
    ped->SetFlag(kPassesOwnProjectiles, on);
    EXPECT_EQ(svc::Vehicles().FiresOwnProjectiles(b), on) << on;
    EXPECT_EQ(CPhysical::IsOwnVehicleProjectile(b, nullptr), on) << on;
    EXPECT_FALSE(svc::Vehicles().FiresOwnProjectiles(ped)) << "not a vehicle";
  }
  EXPECT_FALSE(svc::Vehicles().FiresOwnProjectiles(nullptr));
  delete ped;
}
}  // namespace
