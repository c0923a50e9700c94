#include <gtest/gtest.h>

#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

class PedMovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
  }
  void TearDown() override {
    delete ped;
    CPools::ShutDown();
  }
  ScopedService<AIService> noAi_;
  ScopedService<PedService> noPeds_;
  CPed* ped = nullptr;
};

TEST_F(PedMovementTest, AStillPedIsHungUpOnceTheRingIsFull) {
  for (int i = 0; i < 3; ++i) {
    ped->SetPositionXYZ(0.05f * static_cast<float>(i), 0.0f, 0.0f);
    ped->RecordPosition();
    EXPECT_FALSE(ped->IsHungUp()) << i;
  }
  ped->SetPositionXYZ(0.15f, 0.0f, 5.0f);  // height does not count
  ped->RecordPosition();
  EXPECT_TRUE(ped->IsHungUp());
  ped->ResetPositionHistory();
  EXPECT_FALSE(ped->IsHungUp());
  for (int i = 0; i < 4; ++i) {
    ped->SetPositionXYZ(0.1f * static_cast<float>(i), 0.0f, 0.0f);
    ped->RecordPosition();
  }
  EXPECT_FALSE(ped->IsHungUp());  // 0.3 apart
}

TEST_F(PedMovementTest, QuadrantsTurnWithThePed) {
  struct Case {
    float heading;
    CVector direction;
    int32_t quadrant;
  } cases[] = {
      {0.0f, CVector(0.0f, 1.0f, 0.0f), 0},        {0.0f, CVector(-1.0f, 0.0f, 0.0f), 1},
      {0.0f, CVector(0.0f, -1.0f, 0.0f), 2},       {0.0f, CVector(1.0f, 0.0f, 0.0f), 3},
      {1.5707964f, CVector(-1.0f, 0.0f, 0.0f), 0}, {1.5707964f, CVector(0.0f, 1.0f, 0.0f), 3},
      {0.0f, CVector(-0.9f, 1.0f, 0.0f), 0},       {0.0f, CVector(-1.1f, 1.0f, 0.0f), 1},
  };
  for (const Case& c : cases) {
    ped->facts.Heading = c.heading;
    EXPECT_EQ(ped->GetQuadrant(c.direction), c.quadrant)
        << c.heading << " " << c.direction.x << "," << c.direction.y;
  }
}

}  // namespace
