/*
 * Checks when a vehicle halts at a stop sign and how long it waits. Signs are triggers of one
 * kind, and CStopSigns::BuildList gathers them, so each test places its signs first, builds the
 * list and only then moves the car. CheckVehicle works from the car's position and the stop facts
 * held by the fake vehicle service, and writes its decision back there for the tests to read. The
 * shared game clock is held at 10000 so that the waiting times can be worked out exactly.
 */
#include "gameplay/stop_signs.h"

#include <gtest/gtest.h>

#include <map>

#include "app/core/frame_timer.h"
#include "services/vehicle_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// Facts written back are kept for the next check, which lets the car remember the sign it stopped
// for. A vehicle that is not in the map is reported as having no facts.
struct FakeRoads : VehicleService {
  std::map<CEntity*, VehicleStopFacts> facts;
  bool StopFacts(CEntity* v, VehicleStopFacts& out) override {
    auto it = facts.find(v);
    if (it == facts.end()) return false;
    out = it->second;
    return true;
  }
  void SetStopFacts(CEntity* v, const VehicleStopFacts& f) override { facts[v] = f; }
};

class StopSignsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    DATManager::Initialise();
    CStopSigns::ResetState();
    saved_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
    // A plain building serves as the car: the tests only need an entity with a position, since its
    // driving facts come through the service.
    car_ = new CBuilding;
    ASSERT_NE(car_, nullptr);
    roads_.facts[car_] = VehicleStopFacts{};
  }
  void TearDown() override {
    // The car goes first, while the pools are still there, in the reverse order of the set-up.
    delete car_;
    CStopSigns::ResetState();
    DATManager::Shutdown();
    CPools::ShutDown();
    CFrameTimer::m_gameTimeMs = saved_;
  }
  // A 10 x 10 area from (x, 0) of the given kind.
  static Trigger* Sign(float x, uint8_t kind = kStopSignTriggerKind) {
    auto* perimeter = new Perimeter(0);
    for (const PerimeterPoint& p : {PerimeterPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}})
      perimeter->AddPoint(p.x, p.y);
    perimeter->height = 10.0f;
    perimeter->depth = 1.0f;
    auto* t = new Trigger(0);
    t->perimeter = perimeter;
    t->position = CVector(x, 0, 0);
    t->datTag = kind;
    return t;
  }
  void DriveTo(float x, float y) { car_->SetPositionXYZ(x, y, 0.0f); }
  VehicleStopFacts& Car() { return roads_.facts[car_]; }
  FakeRoads roads_;
  ScopedService<VehicleService> guard_{&roads_};
  CBuilding* car_ = nullptr;
  uint32_t saved_ = 0;
};

TEST_F(StopSignsTest, OnlyTriggersOfKindThreeAreSigns) {
  ASSERT_NE(Sign(0.0f), nullptr);
  ASSERT_NE(Sign(50.0f, 2), nullptr);
  ASSERT_NE(Sign(100.0f), nullptr);
  CStopSigns::BuildList();
  EXPECT_EQ(CStopSigns::Count(), 2);
}

TEST_F(StopSignsTest, AVehicleStopsOnceInASignAndAgainOnlyAfterLeaving) {
  Sign(0.0f);
  CStopSigns::BuildList();
  DriveTo(-5.0f, 5.0f);
  EXPECT_FALSE(CStopSigns::CheckVehicle(car_));
  DriveTo(5.0f, 5.0f);
  EXPECT_TRUE(CStopSigns::CheckVehicle(car_));
  EXPECT_EQ(Car().driveState, 1);
  // The wait is 800 ms from the held clock: 10000 + 800.
  EXPECT_EQ(Car().waitUntil, 10800u);
  // The car still stands in the same sign, so it is not stopped again. Leaving the area sets its
  // sign to -1, and only then can the sign stop it once more.
  EXPECT_FALSE(CStopSigns::CheckVehicle(car_));
  DriveTo(15.0f, 5.0f);
  EXPECT_FALSE(CStopSigns::CheckVehicle(car_));
  EXPECT_EQ(Car().stopSign, -1);
  DriveTo(5.0f, 5.0f);
  EXPECT_TRUE(CStopSigns::CheckVehicle(car_));
}

TEST_F(StopSignsTest, AnAmbientDriverWaitsBetween1200And3199Ms) {
  Sign(0.0f);
  CStopSigns::BuildList();
  Car().drivingKind = 1;
  DriveTo(5.0f, 5.0f);
  ASSERT_TRUE(CStopSigns::CheckVehicle(car_));
  EXPECT_EQ(Car().driveState, 11);
  // The wait varies, so only its range is checked: 10000 + 1200 up to 10000 + 3199.
  EXPECT_GE(Car().waitUntil, 11200u);
  EXPECT_LE(Car().waitUntil, 13199u);
}

TEST_F(StopSignsTest, WithoutSignsNothingStopsAndNothingChanges) {
  CStopSigns::BuildList();
  // With an empty list the check must return before touching the facts. Otherwise the car, being
  // in no sign, would be set to -1.
  Car().stopSign = 4;
  EXPECT_FALSE(CStopSigns::CheckVehicle(car_));
  EXPECT_EQ(Car().stopSign, 4);
}

}  // namespace
