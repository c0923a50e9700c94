// The autopilot's scan of peds ahead: who dodges a vehicle coming at it, and the still ped an
// authority figure's car tells of its driver once in five seconds.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped_stats.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/automobile.h"
#include "vehicles/handling_manager.h"
#include "vehicles/road_driver.h"
#include "world/collision/col_model.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

constexpr int32_t kModel = 140;
constexpr int32_t kPedModel = 141;

struct ScanAI : AIService {
  bool QueueMoveObjective(CPed*, const CVector& at, float, float) override {
    moves.push_back(at);
    return true;
  }
  void BroadcastStimulus(CEntity*, int32_t type, CEntity*) override { stimuli.push_back(type); }
  std::vector<CVector> moves;
  std::vector<int32_t> stimuli;
};

class PedScanTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ResetVehicleWarnings();
    InitSafeReferences();
    CWorld::Initialise();
    ResetHandlingManager();
    CModelInfo::Initialise();
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_gameTimeMs = 100000;
    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kModel, "testscan", true);
    ASSERT_NE(info, nullptr);
    info->handlingIndex = 0;
    col_ = new CColModel();
    col_->SetBoundingBox(CVector(-1.0f, -2.0f, 0.0f), CVector(1.0f, 2.0f, 1.5f));
    info->colModel = col_;
    info_ = info;
    ASSERT_NE(CModelInfo::AddPedModel(kPedModel, "testwalker", true), nullptr);
  }
  void TearDown() override {
    for (CPed* p : peds_) CWorld::Remove(p);
    for (CPed* p : peds_) delete p;
    peds_.clear();
    for (CVehicle* v : vehicles_) delete v;
    vehicles_.clear();
    info_->colModel = nullptr;
    delete col_;
    CModelInfo::ShutDown();
    CWorld::ShutDown();
    VehicleTest::TearDown();
  }
  // A car at the middle of a sector facing +y at a forward speed, its driver of a faction.
  CAutomobile* Car(float speed, int32_t driverFaction, int32_t manner) {
    auto* c = new CAutomobile(kModel, kCreatedByAmbient);
    if (!c) return nullptr;
    vehicles_.push_back(c);
    c->SetPositionXYZ(25.0f, 25.0f, 0.0f);
    c->moveSpeed = CVector(0.0f, speed, 0.0f);
    c->autopilot.drivingManner = static_cast<uint8_t>(manner);
    c->autopilot.cruiseSpeed = 8;
    if (driverFaction >= 0) {
      c->CreateSeats();
      CPed* d = Ped();
      d->facts.Faction = driverFaction;
      c->SetDriver(d);
      d->SetVehicle(c, 0);
    }
    return c;
  }
  // A ped standing ahead of the car, across from its middle line, facing it.
  CPed* Walker(float ahead, float across) {
    auto* p = new CPed(kPedModel, kPedCreatedAmbient);
    peds_.push_back(p);
    p->SetPositionXYZ(25.0f + across, 25.0f + ahead, 0.0f);
    p->SetHeading(3.14159265f);
    p->SetFlag(kEfCollidable, true);
    p->SetFlag(kEfUsesCollision, true);
    CWorld::Add(p);
    return p;
  }
  ScanAI ai_;
  ScopedService<AIService> guard_{&ai_};
  CVehicleModelInfo* info_ = nullptr;
  CColModel* col_ = nullptr;
};

TEST_F(PedScanTest, APedDodgesAVehicleThatWillNotStopForIt) {
  struct Case {
    const char* what;
    float speed;
    int32_t driverFaction, manner;
    bool dodges;
  } cases[] = {{"a reckless driver", 0.5f, 9, 2, true},
               {"the player's car", 0.5f, kPedTypePlayer1, 0, true},
               {"a driverless car rolling", 0.5f, -1, 0, true},
               {"a careful driver stops instead", 0.5f, 9, 0, false},
               {"too slow to dodge", 0.1f, 9, 2, false}};
  for (const Case& k : cases) {
    ai_.moves.clear();
    CAutomobile* c = Car(k.speed, k.driverFaction, k.manner);
    ASSERT_NE(c, nullptr);
    CPed* p = Walker(3.0f, 0.4f);
    ScanPedsForPhysicsVehicle(c);
    ScanPedsForPhysicsVehicle(c);  // once sent aside it is left to go
    ASSERT_EQ(ai_.moves.size(), k.dodges ? 1u : 0u) << k.what;
    // It steps out on the side it stands on.
    if (k.dodges) EXPECT_GT(ai_.moves[0].x, p->GetPosition().x) << k.what;
    // The dive it may take is away from this car.
    EXPECT_EQ(p->damageSource, k.dodges ? static_cast<CEntity*>(c) : nullptr) << k.what;
    EXPECT_EQ(p->hitFlashCounter, k.dodges ? 2 : 0) << k.what;
    CWorld::Remove(p);
    CWorld::Remove(c);
  }
}

// The player is left to its own controls: no step aside, no dive pending.
TEST_F(PedScanTest, ThePlayerIsNotSentDiving) {
  CAutomobile* c = Car(0.5f, 9, 2);
  ASSERT_NE(c, nullptr);
  CPed* p = Walker(3.0f, 0.4f);
  p->facts.Faction = kPedTypePlayer1;
  ScanPedsForPhysicsVehicle(c);
  EXPECT_TRUE(ai_.moves.empty());
  EXPECT_EQ(p->damageSource, nullptr);
  EXPECT_EQ(p->hitFlashCounter, 0);
}

TEST_F(PedScanTest, AStillPedInACopsWayHearsOfHimOnceInFiveSeconds) {
  CAutomobile* c = Car(0.0f, kPedTypeCop, 0);
  ASSERT_NE(c, nullptr);
  Walker(3.0f, 0.0f);
  ScanPedsForPhysicsVehicle(c);
  ScanPedsForPhysicsVehicle(c);
  ASSERT_EQ(ai_.stimuli.size(), 1u);
  EXPECT_EQ(ai_.stimuli[0], 77);
  CFrameTimer::m_gameTimeMs += 5001;
  ScanPedsForPhysicsVehicle(c);
  EXPECT_EQ(ai_.stimuli.size(), 2u);
  // A townsperson's car tells nobody.
  CAutomobile* other = Car(0.0f, 9, 0);
  ASSERT_NE(other, nullptr);
  CFrameTimer::m_gameTimeMs += 6000;
  ScanPedsForPhysicsVehicle(other);
  EXPECT_EQ(ai_.stimuli.size(), 2u);
}

TEST_F(PedScanTest, ACarefulDriverWaitsForAPedCrossingAndGoesOnOnceItHasCrossed) {
  struct Case {
    const char* what;
    int32_t manner;
    bool waits;
  } cases[] = {{"a careful driver", 0, true},
               {"a driver of manner 4", 4, true},
               {"a reckless driver", 2, false}};
  for (const Case& k : cases) {
    CAutomobile* c = Car(1.5f, 9, k.manner);
    ASSERT_NE(c, nullptr);
    c->autopilot.manoeuvre = 0;
    CPed* p = Walker(3.0f, 0.0f);
    const float crossing = c->autopilot.GetDesiredSpeed(c);
    if (k.waits) {
      EXPECT_LT(crossing, 1.0f) << k.what;
      EXPECT_EQ(c->autopilot.manoeuvre, 1) << k.what;
      EXPECT_EQ(c->autopilot.manoeuvreEnd, CFrameTimer::m_gameTimeMs + 3000) << k.what;
    } else {
      EXPECT_FLOAT_EQ(crossing, 8.0f) << k.what;
      EXPECT_EQ(c->autopilot.manoeuvre, 0) << k.what;
    }
    // Across and clear of the car's side, the ped holds nobody up.
    p->SetPositionXYZ(25.0f + 3.0f, 25.0f + 3.0f, 0.0f);
    CWorld::Remove(p);
    CWorld::Add(p);
    c->autopilot.manoeuvre = 0;
    EXPECT_FLOAT_EQ(c->autopilot.GetDesiredSpeed(c), 8.0f) << k.what;
    EXPECT_EQ(c->autopilot.manoeuvre, 0) << k.what;
    CWorld::Remove(p);
    CWorld::Remove(c);
  }
}

}  // namespace
