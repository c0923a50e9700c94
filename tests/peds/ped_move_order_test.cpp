// A movement order reaches the ped's locomotion only when it is given inside
// its control step, after the step clears the motion input and before the
// tree reads it.
#include <gtest/gtest.h>

#include <string>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_control.h"
#include "peds/ped_mover.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/act_test_support.h"
#include "world/entities/pools.h"

namespace {

const CVector kGoal(0.0f, 10.0f, 0.0f);
constexpr float kOrderSpeed = 0.5f;
// Any of the step-aside bits: the mover goes straight to the navigator.
constexpr uint32_t kNoStepAside = 0x8;

void OrderWalk(CPed* ped) {
  PedMover(ped).MoveTo(kGoal, kNoStepAside, kOrderSpeed, 0.3f, nullptr, 0);
}

enum class When { InTheObjectiveStep, BeforeTheStep, Never };

struct OrderCase {
  const char* name;
  When when;
  float requested;  // the locomotion request after the step
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PedMoveOrderTest : public ActTreeTest, public ::testing::WithParamInterface<OrderCase> {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    CPools::Initialise();
    saved = CFrameTimer::m_timeStep;
    CFrameTimer::m_timeStep = 1.0f;
    // The walking tree: a full motion input is 9.6 units a step.
    ActTreeWriter w;
    const int walk =
        w.AddTemplate("Locomotion", {ActPatch::F32(24, 9.6f), ActPatch::F32(28, 0.0f),
                                     ActPatch::F32(32, 0.0f), ActPatch::F32(36, 1.0f),
                                     ActPatch::F32(44, 1000.0f), ActPatch::F32(48, 100000.0f)});
    w.SetRoot(ActNodeSpec::Bank("PedLoco").Add(ActNodeSpec::Leaf("Walk").Plays(walk)));
    ASSERT_NE(Load(w.Build()), nullptr);
  }
  void TearDown() override {
    delete ped;
    CFrameTimer::m_timeStep = saved;
    CPools::ShutDown();
    ActTreeTest::TearDown();
  }
  CPed* ped = nullptr;
  float saved = 1.0f;
  ScopedService<AIService> noAi_;
};

TEST_P(PedMoveOrderTest, OnlyAnOrderInsideTheStepIsCarried) {
  const OrderCase& c = GetParam();
  ped = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(ped, nullptr);
  ped->stats[20] = 100;
  ASSERT_NE(ped->actionTree.SetMainTree("/Global/PedLoco", "Act/PedLoco.act"), nullptr);
  ped->actionTree.RestartControllers();
  struct OrderingAI : AIService {
    bool orders = false;
    void StepObjectives(CPed* p) override {
      if (orders) OrderWalk(p);
    }
  } ai;
  ai.orders = c.when == When::InTheObjectiveStep;
  ScopedService<AIService> guard{&ai};
  for (int frame = 0; frame < 2; ++frame) {
    if (c.when == When::BeforeTheStep) OrderWalk(ped);
    ped->ProcessControl();
  }
  const PedLocomotionEvents& asked = ped->actionTree.footsteps;
  EXPECT_FLOAT_EQ(asked.desiredSpeed, c.requested);
  if (c.requested > 0.0f) EXPECT_FLOAT_EQ(asked.desiredDirection[1], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PedMoveOrderTest,
    ::testing::Values(OrderCase{"InTheObjectiveStep", When::InTheObjectiveStep, 9.6f * kOrderSpeed},
                      OrderCase{"BeforeTheStep", When::BeforeTheStep, 0.0f},
                      OrderCase{"Never", When::Never, 0.0f}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

}  // namespace
