/*
 * Checks the steering decisions of the bike chase and follow tracks through the move orders they
 * give. The tracks read focus, threat, objective and road nodes from a fake AI service and stats
 * from a fake ped service, which also records the last order. A test places the two peds, starts a
 * track, updates it and compares the recorded point, flags, speed and radius. The state lives in
 * globals, so SetUp puts it back before each test.
 */
#include "acttree/controller/bike_chase_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

struct Order {
  int count = 0;
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
};

Order g_order;
bool g_orderResult = true;
// Below zero the fake order leaves the ped's intention speed alone; otherwise the order writes
// this speed to the ped.
float g_orderSetsSpeed = -1.0f;
std::map<int32_t, int32_t> g_stats;
CEntity* g_focus = nullptr;
CEntity* g_threat = nullptr;
int32_t g_objectiveKind = -1;
CEntity* g_objectiveEntity = nullptr;
int g_idleSet = 0;
std::vector<CVector> g_nodes;

struct ChasePeds : PedProvider {
  bool MoveTo(CPed* ped, const CVector& point, uint32_t flags, float speed, float radius) override {
    ++g_order.count;
    g_order.point = point;
    g_order.flags = flags;
    g_order.speed = speed;
    g_order.radius = radius;
    if (g_orderSetsSpeed >= 0.0f) ped->requests.IntentionSpeed = g_orderSetsSpeed;
    return g_orderResult;
  }
  bool PedStat(CPed*, int32_t index, int32_t& out) override {
    const auto it = g_stats.find(index);
    // An index without an entry fails and leaves the output untouched.
    if (it == g_stats.end()) return false;
    out = it->second;
    return true;
  }
};

struct ChaseAI : AIService {
  CEntity* Focus(CPed*) override { return g_focus; }
  CEntity* Threat(const CPed*) override { return g_threat; }
  bool CurrentObjective(CPed*, int32_t* kind, CEntity** entity) override {
    // A negative kind stands for a ped without an objective.
    if (g_objectiveKind < 0) return false;
    *kind = g_objectiveKind;
    *entity = g_objectiveEntity;
    return true;
  }
  void SetDefaultObjective(CPed*, int32_t kind, float) override {
    // Only kind 9 is counted, and the current objective is not changed by it.
    if (kind == 9) ++g_idleSet;
  }
  // A straight road of the test's nodes, each linked to its neighbours.
  bool RoadNodeRecord(int32_t node, RoadNodeFacts& out) override {
    if (node < 0 || node >= static_cast<int32_t>(g_nodes.size())) return false;
    // Cleared first because the link count doubles as the write index below. Of three nodes, the
    // middle one gets two links, lower number first, and the end ones get one each.
    out = RoadNodeFacts{};
    out.x = g_nodes[node].x;
    out.y = g_nodes[node].y;
    out.z = g_nodes[node].z;
    if (node > 0) out.neighbours[out.linkCount++] = node - 1;
    if (node + 1 < static_cast<int32_t>(g_nodes.size())) out.neighbours[out.linkCount++] = node + 1;
    return true;
  }
};

class BikeChaseTracksTest : public WorldTest {
 protected:
  ChasePeds pedProvider_;
  ChaseAI ai_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  CPed ped;
  CPed other;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  void SetUp() override {
    WorldTest::SetUp();
    g_order = Order{};
    g_orderResult = true;
    g_orderSetsSpeed = -1.0f;
    // Stat 14 is the one the tests vary: 40 for the timid escaper and 80 for the bold one.
    g_stats = {{14, 60}, {24, 50}, {25, 70}, {26, 40}, {27, 4},
               {28, 10}, {29, 12}, {35, 80}, {36, 30}, {37, 90}};
    g_focus = g_threat = g_objectiveEntity = nullptr;
    g_objectiveKind = -1;
    g_idleSet = 0;
    g_nodes.clear();
    ped.SetHeading(0.0f);  // forward +y, right +x
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    other.SetHeading(0.0f);
  }
};

// The pursuer is on the right, so the aim moves to the other side of the node, from (0, 10) to
// (-3, 10).
TEST_F(BikeChaseTracksTest, ATimidEscaperSwervesLeftOfTheNextNode) {
  g_stats[14] = 40;
  g_nodes = {CVector(0.0f, 10.0f, 0.0f)};
  other.SetPositionXYZ(3.0f, 0.0f, 0.0f);  // the pursuer on the right
  other.moveSpeed = CVector(-0.1f, 0.1f, 0.0f);
  g_focus = &other;
  FleeOnRoadOnBikeTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_NEAR(g_order.point.x, -3.0f, 1e-4f);  // 0.3 x 10 to the left
  EXPECT_NEAR(g_order.point.y, 10.0f, 1e-4f);
  EXPECT_EQ(g_order.flags, 0x18u);
  EXPECT_FLOAT_EQ(g_order.speed, 0.7f);
  EXPECT_FLOAT_EQ(g_order.radius, 0.3f);
}

TEST_F(BikeChaseTracksTest, ABoldEscaperCutsInAheadOfThePursuer) {
  g_stats[14] = 80;
  g_nodes = {CVector(0.0f, 20.0f, 0.0f)};
  other.SetPositionXYZ(2.0f, 1.0f, 0.0f);  // on the right, riding the same way
  other.moveSpeed = CVector(0.0f, 0.1f, 0.0f);
  g_focus = &other;
  FleeOnRoadOnBikeTrack t;
  t.Start(Context());
  t.Update(0.02f);
  // At 0.1 a step the pursuer will be at (2, 4) after 30 steps, and 0.75 towards the ped gives
  // (1.25, 4). The road node at y = 20 plays no part in the point.
  EXPECT_NEAR(g_order.point.x, 2.0f - 0.75f, 1e-4f);  // 30 steps ahead, 0.75 to the ped's side
  EXPECT_NEAR(g_order.point.y, 1.0f + 3.0f, 1e-4f);
  EXPECT_EQ(g_order.flags, 8u);
  EXPECT_FLOAT_EQ(g_order.radius, 1.2f);
}

TEST_F(BikeChaseTracksTest, AnEscaperHeadingAwayPacesByTheEscapeDistance) {
  struct Case {
    float distance, speed;
  };
  g_nodes = {CVector(0.0f, 50.0f, 0.0f)};
  g_focus = &other;
  // The speed is 0.8 at distances 5 and 10 and 0.9 at 20 and 30, with a straight line between: 15
  // is halfway and gives 0.85.
  for (const Case& c : {Case{5.0f, 0.8f}, Case{10.0f, 0.8f}, Case{15.0f, 0.85f}, Case{20.0f, 0.9f},
                        Case{30.0f, 0.9f}}) {
    other.SetPositionXYZ(0.0f, -c.distance, 0.0f);  // behind
    FleeOnRoadOnBikeTrack t;
    t.Start(Context());
    t.Update(0.02f);
    EXPECT_NEAR(g_order.speed, c.speed, 1e-5f) << c.distance;
    EXPECT_EQ(g_order.flags, 0x1Cu);
  }
}

TEST_F(BikeChaseTracksTest, FollowFocusWaitsUntilTheLeaderIsThreeAwayThenFollowsToTwo) {
  g_focus = &other;
  FollowFocusTrack t;
  t.Start(Context());
  struct Step {
    float leaderY;
    bool orders;
  };
  // 2.5 appears twice on purpose: a standing ped ignores that distance, but one already following
  // keeps going until the leader is within 2. The gap stops it from starting and stopping around
  // one limit.
  for (const Step& s : {Step{2.5f, false}, Step{3.2f, true}, Step{2.5f, true}, Step{1.9f, false}}) {
    const int before = g_order.count;
    other.SetPositionXYZ(0.0f, s.leaderY, 0.0f);
    EXPECT_TRUE(t.Update(0.02f));
    EXPECT_EQ(g_order.count > before, s.orders) << s.leaderY;
    // The fake order does not write the speed in this test, so it is set by hand for the next
    // update to find.
    ped.requests.IntentionSpeed = s.orders ? 1.1f : 0.0f;  // as the order leaves it
  }
  EXPECT_FLOAT_EQ(ped.requests.IntentionDirection[1], 1.0f);  // stands and watches
}

// The fake keeps reporting kind 17 after the first track has set the idle default, so the second
// track meets the same stale objective and the count reaches 2.
TEST_F(BikeChaseTracksTest, FollowersWithoutALeaderIdleAStaleFollowObjective) {
  g_objectiveKind = 17;
  FollowFocusOnBikeTrack onBike;
  onBike.Start(Context());
  EXPECT_FALSE(onBike.Update(0.02f));
  EXPECT_EQ(g_idleSet, 1);
  FollowFocusTrack onFoot;
  onFoot.Start(Context());
  EXPECT_FALSE(onFoot.Update(0.02f));
  EXPECT_EQ(g_idleSet, 2);
}

TEST_F(BikeChaseTracksTest, TheDefaultDashNeverSteersAtTheTarget) {
  g_threat = &other;  // the ped's current target
  other.SetPositionXYZ(5.0f, 0.0f, 0.0f);
  CFrameTimer::m_gameTimeMs = 1000;
  OnBikeDashTrack t;
  t.Start(Context());
  for (uint32_t ms : {0u, 20u, 40u}) {
    CFrameTimer::m_gameTimeMs = 1000 + ms;
    t.Update(0.02f);
    // The aim stays one unit straight ahead on all three updates. Steering at the target, 5 to the
    // right, would give a positive x.
    EXPECT_NEAR(g_order.point.x, 0.0f, 1e-5f);
    EXPECT_NEAR(g_order.point.y, 1.0f, 1e-5f);
  }
}

TEST_F(BikeChaseTracksTest, AttackingAStoppedVictimFiveAwayScalesTheSpeed) {
  other.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  g_threat = &other;
  g_orderSetsSpeed = 1.0f;
  AttackOnBikeTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  // The order itself sets the speed to 1, so the 0.45 shows that the track scales it after giving
  // the order.
  EXPECT_NEAR(ped.requests.IntentionSpeed, 0.45f, 1e-5f);
  EXPECT_EQ(g_order.flags, 0x1C108u);
}

TEST_F(BikeChaseTracksTest, ChoosingOnwardsLeavesThePreviousNodeBehind) {
  g_nodes = {CVector(0, 0, 0), CVector(0, 10, 0), CVector(0, 20, 0)};
  // Node 1 links to 0 and 2; having come from 0, the rider is sent to 2.
  EXPECT_EQ(ChooseRoadNodeOnwards(1, CVector(0, 9, 0), 0), 2);
  EXPECT_EQ(ChooseRoadNodeOnwards(0, CVector(0, 1, 0), -1), 1);  // one link: that one
  // Node 1 is nearer, 2 units away, but lies behind the given direction, so node 2 at 8 units
  // ahead is chosen.
  EXPECT_EQ(FindRoadNodeTowards(CVector(0, 12, 0), CVector(0, 1, 0)), 2);
  g_nodes.clear();
  EXPECT_EQ(FindRoadNodeTowards(CVector(), CVector(0, 1, 0)), -1);
}
}  // namespace
