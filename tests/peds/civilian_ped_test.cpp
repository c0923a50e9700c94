/*
 * Checks what a civilian ped does as it is created and when its frame runs: the default objective
 * it asks the AI for, the creation number packed into its handle, and the frame that a script-held
 * ped skips. The ped pool must exist before the first civilian and the creation counter is shared
 * by them, so the fixture sets both up and clears both again.
 */
#include "peds/civilian_ped.h"

#include <gtest/gtest.h>

#include <vector>

#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// The default objectives the civilians ask for.
struct ObjectiveRecorder : AIService {
  void SetDefaultObjective(CPed*, int32_t kind, float speed) override {
    kinds.push_back(kind);
    speeds.push_back(speed);
  }
  std::vector<int32_t> kinds;
  std::vector<float> speeds;
};

class CivilianPedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    CCivilianPed::ResetCreationCounter();
  }
  void TearDown() override {
    CCivilianPed::ResetCreationCounter();
    CPools::ShutDown();
  }
  ObjectiveRecorder ai_;
  ScopedService<AIService> scoped_{&ai_};
};

TEST_F(CivilianPedTest, AmbientWandersAndOthersIdle) {
  for (uint8_t kind :
       {kPedCreatedAmbient, kPedCreatedMission, kPedCreatedScript, kPedCreatedPathFollower}) {
    auto* p = new CCivilianPed(-1, kind, true);
    delete p;
  }
  // Ambient peds ask for objective 10, at speed 0.3, and the three other kinds ask for 9.
  EXPECT_EQ(ai_.kinds, (std::vector<int32_t>{10, 9, 9, 9}));
  EXPECT_FLOAT_EQ(ai_.speeds[0], 0.3f);
}

TEST_F(CivilianPedTest, HandleCarriesTheCreationNumberAboveTheSlot) {
  auto* a = new CCivilianPed(-1, kPedCreatedAmbient, true);
  const int32_t slot = CPools::GetPedPool()->GetIndex(a);
  // The first ped has creation number 1, stored above the low eight bits: 1 * 256 plus its pool
  // slot.
  EXPECT_EQ(a->GetHandle(), slot + 256);
  auto* b = new CCivilianPed(-1, kPedCreatedAmbient, true);
  EXPECT_EQ(b->GetHandle() >> 8, 2);
  EXPECT_EQ(CCivilianPed::CreationCounter(), 2u);
  delete b;
  delete a;
}

TEST_F(CivilianPedTest, CounterWrapsToZeroPastSixtyFiveThousand) {
  // Each ped is deleted at once, so the loop needs room for one at a time.
  for (int32_t i = 0; i < 65536; ++i) {
    auto* p = new CCivilianPed(-1, kPedCreatedAmbient, true);
    delete p;
  }
  // The counter does hold 65536 itself; it is the next creation that returns it to 0, and that
  // ped's handle carries number 0.
  EXPECT_EQ(CCivilianPed::CreationCounter(), 65536u);
  auto* p = new CCivilianPed(-1, kPedCreatedAmbient, true);
  EXPECT_EQ(CCivilianPed::CreationCounter(), 0u);
  EXPECT_EQ(p->GetHandle() >> 8, 0);
  delete p;
}

TEST_F(CivilianPedTest, ScriptHeldPedSkipsItsFrame) {
  auto* p = new CCivilianPed(-1, kPedCreatedScript, true);
  p->SetPosition(CVector(1.0f, 2.0f, 3.0f));
  p->SetMoveSpeed(CVector(5.0f, 0.0f, 0.0f));
  p->ProcessControl();
  EXPECT_FLOAT_EQ(p->GetPosition().x, 1.0f);
  // The speed is kept, yet x has not moved from 1, so the frame was skipped and the ped was not
  // stopped.
  EXPECT_FLOAT_EQ(p->moveSpeed.x, 5.0f);
  delete p;
}

}  // namespace
