#include "acttree/controller/target_facing_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {

constexpr float kPi = 3.14159265f;

std::map<const CPed*, CEntity*> g_targets;
CPed* g_player = nullptr;
bool g_playerDead = false;
struct TargetSet {
  CPed* ped;
  CEntity* target;
};
std::vector<TargetSet> g_set;

struct FakeTargeters : PedProvider {
  CEntity* TargetEntity(CPed* p) override {
    auto it = g_targets.find(p);
    return it == g_targets.end() ? nullptr : it->second;
  }
  void SetPedTarget(CPed* p, CEntity* t, int32_t) override {
    g_set.push_back({p, t});
    g_targets[p] = t;
  }
  CPed* PlayerPed() override { return g_player; }
  bool IsDead(CPed*) override { return g_playerDead; }
};

struct RightsCall {
  std::string what;
  CPed* target;
  CPed* ped;
  float seconds;
};
std::vector<RightsCall> g_rights;
CEntity* g_focus = nullptr;
CPed* g_leader = nullptr;
std::map<const CPed*, CEntity*> g_sensed;
struct FakeRecords : AIService {
  void GrantAttackRights(CPed* t, CPed* p) override { g_rights.push_back({"grant", t, p, 0.0f}); }
  void ReleaseAttackRights(CPed* t, CPed* p) override {
    g_rights.push_back({"release", t, p, 0.0f});
  }
  void SetTargetSemaphore(CPed* t, CPed* p, float s) override {
    g_rights.push_back({"semaphore", t, p, s});
  }
  CEntity* Focus(CPed*) override { return g_focus; }
  CPed* AllyLeader(CPed*) override { return g_leader; }
  void SetSensedEntity(CPed* p, CEntity* e) override { g_sensed[p] = e; }
};

class TargetTrackTest : public ::testing::Test {
 protected:
  FakeTargeters peds_;
  FakeRecords ai_;
  ScopedService<PedService> pedService_{&peds_};
  ScopedService<AIService> aiService_{&ai_};
  CPed ped, other, third;

  void SetUp() override {
    g_targets.clear();
    g_set.clear();
    g_rights.clear();
    g_sensed.clear();
    g_focus = nullptr;
    g_leader = nullptr;
    g_player = nullptr;
    g_playerDead = false;
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    ped.SetHeading(0.0f);  // faces +y
    other.SetPositionXYZ(5.0f, 0.0f, 0.0f);
    third.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  PedActionRequests& Requests() { return *ped.Requests(); }
};

TEST_F(TargetTrackTest, FacingTurnsTowardsTheTargetOnTheSpot) {
  g_targets[&ped] = &other;  // to the right, +x
  FaceTargetTrack t;
  EXPECT_TRUE(t.KeepAlive());
  t.Start(Context());
  Requests().IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 0.0f);
  EXPECT_NEAR(Requests().FaceDirection[0], 1.0f, 1e-5f);
  EXPECT_NEAR(Requests().FaceDirection[1], 0.0f, 1e-5f);
  EXPECT_NEAR(Requests().IntentionDirection[0], 1.0f, 1e-5f);
}

TEST_F(TargetTrackTest, APedAlreadyFacingItsTargetIsLeftAlone) {
  g_targets[&ped] = &third;  // straight ahead
  FaceTargetTrack t;
  t.Start(Context());
  Requests().IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().IntentionSpeed, 1.0f);
  EXPECT_FLOAT_EQ(Requests().FaceDirection[1], 0.0f);
}

TEST_F(TargetTrackTest, NoEntityEndsUnlessTheTrackKeepsRunning) {
  FaceTargetTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  t.Image().Set<uint8_t>(36, 1);
  EXPECT_TRUE(t.Update(0.02f));
}

// The stop rule ends the track once forward . d > 1 - sin(tolerance).
struct StopCase {
  const char* name;
  float targetAngleDeg;  // from straight ahead
  bool ends;
};
class FaceStopTest : public TargetTrackTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FaceStopTest, TheDefaultToleranceIsTwentyDegrees) {
  const float a = GetParam().targetAngleDeg * kPi / 180.0f;
  other.SetPositionXYZ(5.0f * std::sin(a), 5.0f * std::cos(a), 0.0f);
  g_targets[&ped] = &other;
  FaceTargetTrack t;
  t.Image().Set<uint8_t>(28, 1);
  t.Start(Context());
  EXPECT_EQ(t.Update(0.02f), !GetParam().ends);
}

// 1 - sin(20 degrees) = 0.658, cos(48.9 degrees).
INSTANTIATE_TEST_SUITE_P(Stop, FaceStopTest,
                         ::testing::Values(StopCase{"Ahead", 0.0f, true},
                                           StopCase{"FortyFive", 45.0f, true},
                                           StopCase{"FiftyFive", 55.0f, false},
                                           StopCase{"Behind", 180.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetTrackTest, AHitTurnsThePedTowardsItsSource) {
  PedActionState hit;
  Context()->ActionState = &hit;
  FaceHitDirectionTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // nothing pending
  hit.flagByte = 1;
  hit.HitSourcePosition()[0] = 1.0f;  // pushed towards +x: the source is at -x
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_FLOAT_EQ(Requests().FaceDirection[0], -1.0f);
  Context()->ActionState = nullptr;
}

TEST_F(TargetTrackTest, TargetPlayerTargetsALivePlayerEveryUpdate) {
  TargetPlayerTrack t;
  EXPECT_FALSE(t.KeepAlive());
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));  // no player
  g_player = &other;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_FALSE(g_set.empty());
  EXPECT_EQ(g_set.back().target, &other);
  g_playerDead = true;
  EXPECT_FALSE(t.Update(0.02f));
}

TEST_F(TargetTrackTest, TheFocusTakesOverTheTarget) {
  g_targets[&ped] = &other;
  g_focus = &third;
  GiveTargetToFocusTrack t;
  t.Start(Context());
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_targets[&third], &other);
  EXPECT_EQ(g_sensed[&third], &other);
  // A focus that is the target itself is left alone.
  g_set.clear();
  g_focus = &other;
  t.Update(0.02f);
  EXPECT_TRUE(g_set.empty());
}

TEST_F(TargetTrackTest, AFollowerTakesItsLeadersTarget) {
  g_leader = &third;
  g_targets[&third] = &other;
  SetMyTargetToMyLeadersTargetTrack t;
  EXPECT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_targets[&ped], &other);
  EXPECT_EQ(g_sensed[&ped], &other);
  EXPECT_FALSE(t.Update(0.02f));
}

TEST_F(TargetTrackTest, RightsAndSemaphoreGoToTheTargetsRecord) {
  TargetAttackRightsAcquireTrack a;
  EXPECT_FALSE(a.Start(Context()));
  EXPECT_TRUE(g_rights.empty());  // no target
  g_targets[&ped] = &other;
  a.Start(Context());
  TargetAttackRightsReleaseTrack r;
  r.Start(Context());
  SetTargetSemaphoreTrack s;
  EXPECT_FALSE(s.KeepAlive());
  EXPECT_TRUE(s.Start(Context()));
  s.Image().Set<float>(24, 2.5f);
  EXPECT_TRUE(s.Update(0.02f));
  ASSERT_EQ(g_rights.size(), 4u);
  EXPECT_EQ(g_rights[0].what, "grant");
  EXPECT_EQ(g_rights[0].target, &other);
  EXPECT_EQ(g_rights[0].ped, &ped);
  EXPECT_EQ(g_rights[1].what, "release");
  EXPECT_FLOAT_EQ(g_rights[2].seconds, 1.0f);
  EXPECT_FLOAT_EQ(g_rights[3].seconds, 2.5f);
}

}  // namespace
