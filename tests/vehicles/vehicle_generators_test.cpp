// Car and bike generators: their timing, a full table, the quarter looked at each frame and the
// vehicle that the player drives off.
#include "vehicles/vehicle_generators.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "tests/vehicles/test_vehicle.h"
#include "world/region/area_transitions.h"

namespace {

class GeneratorTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    CVehicleGeneratorList::Init();
    // A fixed clock lets the tests state generation times exactly.
    CFrameTimer::m_gameTimeMs = 50000;
  }
  void TearDown() override {
    // The table is static, so generators left in it would reach the next test.
    CVehicleGeneratorList::Init();
    VehicleTest::TearDown();
  }
  // Hides the base fixture's Make, which builds a vehicle; a test that wants one must call
  // VehicleTest::Make.
  int32_t Make(uint16_t minDelay, uint16_t maxDelay) {
    return CVehicleGeneratorList::Create(CVector(10, 10, 0), 90.0f, 5, -1, -1, false, minDelay,
                                         maxDelay, false);
  }
};

TEST_F(GeneratorTest, EqualDelaysWaitFourSecondsAndOthersDrawBetweenThem) {
  const int32_t a = Make(10000, 10000);
  // Equal delays are not used as a wait: the time is 50000 + 4000, not 50000 + 10000. Different
  // delays give a draw from 51000 up to but not including 53000.
  EXPECT_EQ(CVehicleGeneratorList::s_generators[a].nextGenerationTime, 54000);
  for (uint32_t seed : {1u, 7u, 99u}) {
    plat::CSRand(seed);
    const int32_t t = CVehicleGeneratorList::s_generators[a].GetNextGenerationTime();
    EXPECT_EQ(t, 54000);
  }
  const int32_t b = Make(1000, 3000);
  for (uint32_t seed : {1u, 7u, 99u}) {
    plat::CSRand(seed);
    const int32_t t = CVehicleGeneratorList::s_generators[b].GetNextGenerationTime();
    EXPECT_GE(t, 51000);
    EXPECT_LT(t, 53000);
  }
}

TEST_F(GeneratorTest, AFullTableOrANegativeModelCreatesNothing) {
  for (int32_t i = 0; i < kVehicleGeneratorCapacity; ++i) EXPECT_EQ(Make(100, 200), i);
  EXPECT_EQ(Make(100, 200), -1);
  EXPECT_EQ(CVehicleGeneratorList::s_count, kVehicleGeneratorCapacity);
  CVehicleGeneratorList::Init();
  EXPECT_EQ(CVehicleGeneratorList::s_bikesEnabled, 0);
  // A negative model is refused, yet the call still turns bikes on, so that switch does not depend
  // on a generator being made.
  EXPECT_EQ(CVehicleGeneratorList::Create(CVector(), 0.0f, -1, -1, -1, false, 1, 2, false), -1);
  EXPECT_EQ(CVehicleGeneratorList::s_count, 0);
  EXPECT_EQ(CVehicleGeneratorList::s_bikesEnabled, 1);
}

TEST_F(GeneratorTest, EachFrameLooksAtTheNextQuarterOfTheTable) {
  for (int32_t i = 0; i < 6; ++i) Make(100, 200);
  CVehicleGeneratorList::s_forcedCounter = 2;
  // The phase moves on before it is read and wraps after 3. The forced counter falls from 2 and
  // stays at 0 for the remaining updates.
  for (uint8_t expected : {1, 2, 3, 0, 1}) {
    CVehicleGeneratorList::Update();
    EXPECT_EQ(CVehicleGeneratorList::s_phase, expected);
  }
  EXPECT_EQ(CVehicleGeneratorList::s_forcedCounter, 0);
}

TEST_F(GeneratorTest, AfterThePlayerDrivesOffTheGeneratorWaitsAMinuteMore) {
  const int32_t g = Make(100, 200);
  CVehicleGenerator& gen = CVehicleGeneratorList::s_generators[g];
  TestVehicle* v = VehicleTest::Make(kVehicleKindCar);
  ASSERT_NE(v, nullptr);
  gen.vehicle = CPools::GetVehicleHandle(v);
  gen.nextGenerationTime = 60000;
  v->SetStatus(kStatusAbandoned);
  gen.Process();
  EXPECT_EQ(gen.vehicle, CPools::GetVehicleHandle(v));
  v->SetStatus(kStatusPlayer);
  gen.Process();
  EXPECT_EQ(gen.vehicle, -1);
  // The minute is added to the time already set, 60000 + 60000, and not to the clock, which would
  // give 110000.
  EXPECT_EQ(gen.nextGenerationTime, 120000);
}

}  // namespace
