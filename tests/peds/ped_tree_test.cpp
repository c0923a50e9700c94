/*
 * Checks how a ped's action tree limits move speed at walls, binds and resets its trees, and ages
 * its state. The limit cases run from a table through LimitMoveSpeed, while one test calls
 * LimitSpeedAtWall directly to pin the blend. BusyPed gives a ped playing controllers, banks and a
 * held request, so the reset tests can tell what ResetActionTree clears from what ResetActionState
 * leaves. MoveSpeed() hands out a reference, through which the tests both write the speed and read
 * the result.
 */
#include "peds/ped_tree.h"

#include <gtest/gtest.h>

#include <cmath>

#include "acttree/nodes/action_node.h"
#include "peds/ped.h"

namespace {

struct LimitCase {
  const char* name;
  bool player;
  float speed;
  bool wall;
  CVector normal;
  float dt;
  float expected;
};

class PedTreeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PedTreeLimitTest, SpeedIsLimitedOnlyAgainstWalls) {
  const LimitCase& c = GetParam();
  CPed ped;
  ped.facts.Faction = c.player ? kPedTypePlayer1 : 6;
  ped.SetHeading(0.0f);  // forward +y, back -y
  ped.hasWallNormal1 = c.wall;
  ped.wallNormal1 = c.normal;
  ped.actionTree.MoveSpeed() = c.speed;
  ped.actionTree.LimitMoveSpeed(c.dt);
  EXPECT_NEAR(ped.actionTree.MoveSpeed(), c.expected, 1e-4f);
}

// The player's limit head-on is 0.485, and a step of 0.02 leaves 6 percent of the excess: 0.485 +
// 0.515 * 0.06 = 0.5159. The last row goes in at 3.0 and must come out at 1.5, while the first
// keeps 2.0 because that cap needs a wall.
INSTANTIATE_TEST_SUITE_P(
    Cases, PedTreeLimitTest,
    ::testing::Values(
        LimitCase{"NoWallKeepsSpeed", false, 2.0f, false, {}, 0.02f, 2.0f},
        LimitCase{"PlayerIntoWall", true, 1.0f, true, {0, 1, 0}, 0.02f, 0.485f + 0.515f * 0.06f},
        LimitCase{"SlowIsNeverLimited", false, 0.6f, true, {0, 1, 0}, 0.02f, 0.6f},
        LimitCase{"FloorIsNoWall", false, 1.0f, true, {0, 0.5f, 0.8f}, 0.02f, 1.0f},
        LimitCase{"WallAlongsideDoesNothing", false, 1.0f, true, {1, 0, 0}, 0.02f, 1.0f},
        LimitCase{"CapAfterAWall", false, 3.0f, true, {0, 1, 0}, 1.0f, 1.5f}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

TEST(PedTreeTest, GlancingWallBlendsBetweenLimitAndSpeed) {
  const CVector back{0, -1, 0};
  const float t = 0.5f;
  const CVector wall{std::sqrt(1 - t * t), -t, 0};
  const float w = std::min(1.0f, std::asin(1.0f - t / 0.8660254f));
  const float limited = 0.7f + (1.2f - 0.7f) * w;
  EXPECT_NEAR(LimitSpeedAtWall(1.2f, 0.7f, back, &wall, 0.02f), limited + (1.2f - limited) * 0.06f,
              1e-5f);
}

TEST(PedTreeTest, StationaryPedStandsAndSlidingPedIsHeldAtTheLimit) {
  CPed ped;
  ped.actionTree.MoveSpeed() = 1.0f;
  ped.stationary = 1;
  ped.actionTree.LimitMoveSpeed(0.02f);
  EXPECT_EQ(ped.actionTree.MoveSpeed(), 0.0f);
  ped.stationary = 0;
  ped.actionTree.MoveSpeed() = 1.0f;
  // No wall is set here, yet the slide drops the speed to 0.7 in one step; blended as at a wall,
  // 1.0 would become 0.718.
  ped.slideTime = 1.0f;
  ped.sliding = 1;
  ped.actionTree.LimitMoveSpeed(0.02f);
  EXPECT_FLOAT_EQ(ped.actionTree.MoveSpeed(), 0.7f);
}

TEST(PedTreeTest, BindClearsTheHitFlagsAndKeepsStoredNames) {
  CPed ped;
  ped.SetPedFlag(kPedFlagInvulnerable, 1);
  ped.SetPedFlag(13, 1);
  // A tree that is not found gives null, but its name is stored all the same.
  EXPECT_EQ(ped.actionTree.SetMainTree("/Global/NoSuchTree", "Act/NoSuch.act"), nullptr);
  EXPECT_STREQ(ped.actionTree.treeName, "/Global/NoSuchTree");
  ped.actionTree.Bind(&ped);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagInvulnerable), 0);
  EXPECT_EQ(ped.GetPedFlag(13), 0);
  EXPECT_STREQ(ped.actionTree.treeName, "/Global/NoSuchTree");
  EXPECT_EQ(ped.context, &ped.actionTree.contexts[0]);
  EXPECT_EQ(ped.actionTree.contexts[0].Ped, &ped);
  EXPECT_FALSE(ped.actionTree.PlayMainNode("/Global/NoSuchNode", nullptr));
  EXPECT_EQ(ped.actionTree.controllers[0].CurrentNode, nullptr);
  ped.actionTree.ClearTreeNames();
  EXPECT_STREQ(ped.actionTree.treeName, "");
}

// A ped whose three controllers play, whose banks are set and whose stick
// holds a request; the tree's names are those a script set.
struct BusyPed {
  // Declared before ped so that they outlive it: members are destroyed in reverse order, and the
  // ped's tree points at both.
  ActionNodeBank bank, child;
  CPed ped;
  BusyPed() {
    child.SetParent(&bank);
    ped.actionTree.SetMainTree("/Global/NoSuchTree", "Act/NoSuch.act");
    PedActionTree& t = ped.actionTree;
    t.treeBank = t.overrideBank = t.facialBank = &bank;
    for (ActionController& c : t.controllers) c.CurrentNode = &child;
    ped.Requests()->SetActionRequest(15, 2, 0.0f);
    ped.SetPedFlag(kPedFlagInvulnerable, 1);
  }
  // Takes the tree's pointers off these nodes before the members are destroyed, so the ped's own
  // teardown finds nothing playing and no bank set.
  ~BusyPed() {
    PedActionTree& t = ped.actionTree;
    for (ActionController& c : t.controllers) c.CurrentNode = nullptr;
    t.treeBank = t.overrideBank = t.facialBank = nullptr;
  }
  bool Held() { return ped.Requests()->GetActionRequest(15)->flags != 0; }
  bool AnyPlays() const {
    for (const ActionController& c : ped.actionTree.controllers)
      if (c.CurrentNode) return true;
    return false;
  }
};

// The tree is bound afresh: controllers stopped, requests and hit flags
// cleared, the banks found again from the stored names, which stay.
TEST(PedTreeTest, ResettingTheActionTreeBindsItAfresh) {
  BusyPed b;
  ASSERT_TRUE(b.Held());
  CPed::ResetActionTree(&b.ped);
  EXPECT_FALSE(b.AnyPlays());
  EXPECT_FALSE(b.Held());
  EXPECT_EQ(b.ped.GetPedFlag(kPedFlagInvulnerable), 0);
  EXPECT_EQ(b.ped.actionTree.treeBank, nullptr) << "no tree of that name is loaded";
  EXPECT_EQ(b.ped.actionTree.overrideBank, nullptr);
  EXPECT_STREQ(b.ped.actionTree.treeName, "/Global/NoSuchTree");
  EXPECT_EQ(b.ped.context, &b.ped.actionTree.contexts[0]);
  EXPECT_EQ(b.ped.actionTree.contexts[0].Ped, &b.ped);
  CPed::ResetActionTree(nullptr);  // no ped: nothing
}

// Only the requests and the controllers: the banks and the flags stay.
TEST(PedTreeTest, ResettingTheActionStateDropsRequestsAndStopsControllers) {
  BusyPed b;
  CPed::ResetActionState(&b.ped);
  EXPECT_FALSE(b.AnyPlays());
  EXPECT_FALSE(b.Held());
  EXPECT_EQ(b.ped.actionTree.treeBank, &b.bank);
  EXPECT_EQ(b.ped.GetPedFlag(kPedFlagInvulnerable), 1);
  CPed::ResetActionState(nullptr);
}

TEST(PedTreeTest, PausedFrameWithNoTimeAgesNothing) {
  CPed ped;
  ped.actionTree.actionState.HitTime = 0.5f;
  PedTreeWorld world;
  world.frameStepPaused = true;
  ped.actionTree.Update(0.0f, world);
  EXPECT_FLOAT_EQ(ped.actionTree.actionState.HitTime, 0.5f);
  // Shows that HitTime does run once the pause is off: 0.5 + 0.25 = 0.75.
  world.frameStepPaused = false;
  ped.actionTree.Update(0.25f, world);
  EXPECT_FLOAT_EQ(ped.actionTree.actionState.HitTime, 0.75f);
}

}  // namespace
