// The ally tracks against a stand-in AI that writes down what it is asked.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/ally_tracks.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {
CPed* g_self = nullptr;
CPed* g_target = nullptr;
std::vector<std::string> g_calls;

std::string Who(const CPed* p) {
  // Null is tested first because g_target is itself null once the test clears it; otherwise an
  // absent ped would read as "target".
  if (!p) return "none";
  return p == g_self ? "self" : p == g_target ? "target" : "other";
}

struct FakePeds : PedService {
  CPed* CurrentTargetPed(CPed*) override { return g_target; }
};

struct FakeAllyAI : AIService {
  void RecruitAlly(CPed* r, CPed* p, bool forced) override {
    g_calls.push_back(Who(r) + " recruits " + Who(p) + (forced ? " forced" : ""));
  }
  void DismissAllAllies(CPed* p) override { g_calls.push_back(Who(p) + " dismisses"); }
  void LeaveLeader(CPed* p) override { g_calls.push_back(Who(p) + " leaves"); }
  void SetAllyState(CPed* p, int32_t s) override {
    g_calls.push_back(Who(p) + " state " + std::to_string(s));
  }
  void SetAllyMorale(CPed* p, int32_t m) override {
    g_calls.push_back(Who(p) + " morale " + std::to_string(m));
  }
};

class AllyTracksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_self = &self;
    g_target = &target;
    context.Ped = &self;
  }
  void TearDown() override { g_self = g_target = nullptr; }
  FakePeds peds_;
  FakeAllyAI ai_;
  ScopedService<PedService> pedService_{&peds_};
  ScopedService<AIService> aiService_{&ai_};
  CPed self, target;
  ActionContext context;
};

TEST_F(AllyTracksTest, EachButtonPressesOnTheRightRecord) {
  RecruitAllyTrack recruit;
  DismissAllyTrack dismiss;
  RecruitAllySelfTrack self;
  DismissAllySelfTrack leave;
  SetAllyStateTrack state;
  SetAllyMoraleTrack morale;
  EXPECT_EQ(self.Image().Size(), 32u);
  EXPECT_EQ(state.Image().Size(), 28u);
  EXPECT_FALSE(recruit.KeepAlive());
  EXPECT_TRUE(leave.KeepAlive());
  recruit.Start(&context);
  EXPECT_FALSE(recruit.Update(0.02f));
  dismiss.Start(&context);
  EXPECT_FALSE(dismiss.Update(0.02f));
  EXPECT_TRUE(self.Start(&context));
  EXPECT_TRUE(leave.Start(&context));
  // Starting and updating this track accounts for the two "self leaves" entries in a row.
  EXPECT_FALSE(leave.Update(0.02f));
  EXPECT_TRUE(state.Start(&context));
  morale.Image().Set<int32_t>(offsetof(AllyValueTrackImage, value), 3);
  EXPECT_TRUE(morale.Start(&context));
  // Without a target a ped recruits nobody and nobody recruits it.
  g_target = nullptr;
  // The recruit request still reaches the service with a null ped, giving "self recruits none",
  // while the self-recruit track adds no entry at all.
  recruit.Start(&context);
  recruit.Update(0.02f);
  self.Start(&context);
  const std::vector<std::string> want = {
      "self recruits target", "self dismisses",    "target recruits self forced",
      "self leaves",          "self leaves",       "self state 1",
      "self morale 3",        "self recruits none"};
  EXPECT_EQ(g_calls, want);
}
}  // namespace
