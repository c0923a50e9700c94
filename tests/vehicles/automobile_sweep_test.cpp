// The car's sweep through peds: who is run over, shoved or left alone, the peds it carries on its
// roof, and the wait of a car that struck a ped or met a vehicle.
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/automobile.h"
#include "world/collision/col_model.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/region/swing_sweep.h"
#include "world/entities/world.h"
#include "world/entities/safe_ref.h"

namespace {

constexpr int32_t kModel = 711;

class CarSweepTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ResetHandlingManager();
    gHandlingManager.GetRecord(0)->value33 = 25.0f;
    CModelInfo::Initialise();
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_gameTimeMs = 10000;
    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kModel, "testsweep", true);
    ASSERT_NE(info, nullptr);
    info->handlingIndex = 0;
    info_ = info;
  }
  // The order matters: the model info lets go of col_ before it is deleted, and the cars go while
  // their model is still registered. The lists are emptied so that no freed pointer is left in
  // them for VehicleTest::TearDown.
  void TearDown() override {
    info_->colModel = nullptr;
    delete col_;
    for (CPed* p : peds_) delete p;
    peds_.clear();
    for (CVehicle* v : vehicles_) delete v;
    vehicles_.clear();
    CModelInfo::ShutDown();
    VehicleTest::TearDown();
  }
  // A car 2 x 4 and 1.5 high whose roof is a quad at height 1.5.
  CAutomobile* MakeCar() {
    auto* c = new CAutomobile(kModel, kCreatedByMission);
    if (!c) return nullptr;
    vehicles_.push_back(c);
    // TearDown deletes the one model that col_ points to, so a test calls MakeCar once; a second
    // call would lose the first model.
    col_ = new CColModel();
    col_->data = new CColData();
    col_->SetBoundingBox(CVector(-1.0f, -2.0f, 0.0f), CVector(1.0f, 2.0f, 1.5f));
    col_->boundingSphere.radius = 2.5f;
    const CVector roof[] = {{-1, -2, 1.5f}, {1, -2, 1.5f}, {1, 2, 1.5f}, {-1, 2, 1.5f}};
    col_->data->vertices = static_cast<CColVertex*>(MemAllocate(sizeof(CColVertex) * 4));
    for (int i = 0; i < 4; ++i) col_->data->vertices[i].Set(roof[i]);
    col_->data->vertexCount = 4;
    col_->data->triangles = static_cast<CColTriangle*>(MemAllocate(sizeof(CColTriangle) * 2));
    // The two triangles share the diagonal from corner 0 to corner 2 and both run clockwise seen
    // from above, so together they cover the whole roof without a gap.
    col_->data->triangles[0] = {0, 2, 1, 0, 0};
    col_->data->triangles[1] = {0, 3, 2, 0, 0};
    col_->data->numTriangles = 2;
    info_->colModel = col_;
    c->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    return c;
  }
  CVehicleModelInfo* info_ = nullptr;
  CColModel* col_ = nullptr;
};

// A swing's car query: the car the sphere's path meets through its roof; a path above it and the
// object query find nothing.
TEST_F(CarSweepTest, ASwingThroughTheRoofTouchesTheCar) {
  InitSafeReferences();
  CWorld::Initialise();
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // In the middle of one sector cell, so the car is listed once.
  c->SetPositionXYZ(25.0f, 25.0f, 0.0f);
  c->SetFlag(kEfUsesCollision, true);
  CWorld::Add(c);
  CEntity* out[4] = {};
  // The end of the path is passed before its start. The sphere's centre drops from 2.2 to 1.2 over
  // two units of y, so it crosses the roof height 1.5 at y = 25.4, well inside the car's 23 to 27.
  const CVector from(25.0f, 24.0f, 2.2f), through(25.0f, 26.0f, 1.2f);
  ASSERT_EQ(FindSwingTouches(SwingTargets::kCars, through, from, 0.3f, 4.0f, out, 4), 1);
  EXPECT_EQ(out[0], c);
  // At a constant 2.5 the sphere of radius 0.3 reaches down to 2.2, which is 0.7 clear of the
  // roof.
  EXPECT_EQ(FindSwingTouches(SwingTargets::kCars, CVector(25.0f, 26.0f, 2.5f),
                             CVector(25.0f, 24.0f, 2.5f), 0.3f, 4.0f, out, 4),
            0);
  EXPECT_EQ(FindSwingTouches(SwingTargets::kObjects, through, from, 0.3f, 4.0f, out, 4), 0);
  EXPECT_EQ(FindSwingTouches(SwingTargets::kCars, through, from, 0.3f, 4.0f, out, 0), 0)
      << "no room given";
  CWorld::Remove(c);
  CWorld::ShutDown();
}

TEST_F(CarSweepTest, AFastCarRunsAPedOverASlowOneShovesItAndAStillOneLeavesIt) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* what;
    float speed;
    bool hit;
  } cases[] = {
      {"fast", 0.1f, true},
      {"slow", 0.02f, true},
      {"standing", 0.005f, false},
  };
  // Each speed gets a new ped, because a hit recorded in one case would still be there in the
  // next. The ped stands at y = 3, one unit ahead of the front of the box. Both 0.1 and 0.02 must
  // record a hit and 0.005 must not.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CPed* p = Ped();
    ASSERT_NE(p, nullptr);
    p->SetPositionXYZ(0.0f, 3.0f, 1.0f);
    c->moveSpeed = CVector(0.0f, k.speed, 0.0f);
    c->KnockDownPed(p);
    EXPECT_EQ(p->hitRecorded != 0, k.hit);
  }
}

TEST_F(CarSweepTest, APedTheDriverJustStruckIsNotKnockedDownAgainButAKartStillThrowsIt) {
  const int32_t oldKart = MI_GoCart;
  MI_GoCart = kModel;
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  CPed* driver = Ped();
  CPed* p = Ped();
  ASSERT_NE(p, nullptr);
  c->SetDriver(driver);
  p->mass = 70.0f;
  p->lastAttacker.Set(driver);
  // The last hit lies 500 ms back and came from this car's own driver, which is what keeps
  // KnockDownPed from recording another one.
  p->lastHitTime = CFrameTimer::m_gameTimeMs - 500;
  c->moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  c->KnockDownPed(p);
  EXPECT_EQ(p->hitRecorded, 0);
  // The upward throw is divided by the ped's mass: 10 * 0.31 / 70 is about 0.0443. It must appear
  // although no hit was recorded.
  EXPECT_NEAR(p->moveSpeed.z, 10.0f * (0.01f + 0.3f) / 70.0f, 1e-5f);
  // TearDown deletes the peds before the cars, so the car has to give up its driver here or it
  // would hold a freed ped.
  c->RemoveDriver();
  MI_GoCart = oldKart;
}

TEST_F(CarSweepTest, APedInTheWayOfTheMoveIsInTheSweepAndOneAsideIsNot) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  // The move of 3 along y has already been made, so the car began at y = -2. Its box ran from -4
  // to 0 there and runs from -1 to 3 now. A ped at -1.5 is behind the car's present tail yet
  // inside the swept stretch, while -8 is four units short of it and x = 3 is two units off the
  // side.
  c->SetPositionXYZ(0.0f, 1.0f, 0.0f);
  CPed* p = Ped();
  ASSERT_NE(p, nullptr);
  const struct {
    const char* what;
    CVector at;
    bool swept;
  } cases[] = {
      {"ahead of where it was", CVector(0.0f, -1.5f, 0.5f), true},
      {"behind where it began", CVector(0.0f, -8.0f, 0.5f), false},
      {"aside", CVector(3.0f, 0.0f, 0.5f), false},
  };
  for (const auto& k : cases) {
    p->SetPositionXYZ(k.at.x, k.at.y, k.at.z);
    EXPECT_EQ(c->IsPedInSweep(p, CVector(0.0f, 3.0f, 0.0f)), k.swept) << k.what;
  }
}

TEST_F(CarSweepTest, APedStandingOnTheRoofRidesAtItsHeight) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  CPed* p = Ped();
  ASSERT_NE(p, nullptr);
  p->SetPositionXYZ(0.0f, 0.0f, 2.5f);
  EXPECT_TRUE(c->PlacePedOnRoof(p));
  EXPECT_GE(p->GetPosition().z, 1.5f);
  // The position is set anew for each case, since a successful placing may have moved the ped.
  // Here the ped is over the roof's outline but below its height, and next it is high enough but
  // outside the outline.
  p->SetPositionXYZ(0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(c->PlacePedOnRoof(p)) << "beside or in the body is not on the roof";
  p->SetPositionXYZ(4.0f, 0.0f, 2.5f);
  EXPECT_FALSE(c->PlacePedOnRoof(p));
}

TEST_F(CarSweepTest, ACarMeetingAVehicleWaitsThreeSecondsAndOneMeetingAWallDoesNot) {
  CAutomobile* c = MakeCar();
  ASSERT_NE(c, nullptr);
  TestVehicle* other = Make(kVehicleKindCar);
  ASSERT_NE(other, nullptr);
  CColContact contact;
  // A contact without an entity stands for a wall: the call reports no block and leaves the
  // manoeuvre at 0. With a vehicle in it the manoeuvre becomes 1 and ends at 10000 + 3000 = 13000.
  EXPECT_FALSE(c->CheckBlockedByVehicle(&contact));
  EXPECT_EQ(c->autopilot.manoeuvre, 0);
  contact.SetEntity(other);
  EXPECT_TRUE(c->CheckBlockedByVehicle(&contact));
  EXPECT_EQ(c->autopilot.manoeuvre, 1);
  EXPECT_EQ(c->autopilot.manoeuvreEnd, CFrameTimer::m_gameTimeMs + 3000);
  contact.SetEntity(nullptr);
}

}  // namespace
