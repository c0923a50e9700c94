/*
 * Tests the jump and ladder objectives, the checks that decide whether a ped can walk to a point
 * or is blocked on the way, and the watcher that follows a leader. The first three tests use
 * constructors and free functions directly, while the last one updates the watcher by hand and
 * looks at the follower's objective queue.
 */
#include "ai/objectives/jump_objectives.h"

#include <gtest/gtest.h>

#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/population/jump_follower.h"
#include "ai/perception/ped_ai.h"
#include "tests/ai/ai_world_support.h"

namespace {

class JumpObjectiveTest : public AiWorldTest {
 protected:
  ScopedProvider<AIService, AIProvider> ai_;
};

TEST_F(JumpObjectiveTest, TheTwoFormsKeepTheirPointsAndOnlyJumpsAnswerThePredicate) {
  CPed* p = MakePed(CVector(), 0.0f);
  ASSERT_NE(p, nullptr);
  // Passing a landing point is what makes a follower's jump. The form without one leaves
  // followerJump at 0 and the landing at zero.
  auto* follower = new JumpObjective(p, CVector(1, 2, 0), 0.5f, 1.1f, CVector(4, 5, 1));
  auto* script = new JumpObjective(p, CVector(1, 2, 0), 0.5f, 1.5f);
  auto* ladder = new ClimbLadderObjective(p, CVector(3, 3, 0), 1.0f);
  EXPECT_EQ(follower->kind, kObjectiveJump);
  EXPECT_EQ(follower->followerJump, 1);
  EXPECT_FLOAT_EQ(follower->landing.z, 1.0f);
  EXPECT_EQ(script->followerJump, 0);
  EXPECT_FLOAT_EQ(script->landing.x, 0.0f);
  EXPECT_EQ(ladder->kind, kObjectiveClimbLadder);
  EXPECT_TRUE(IsJumpObjective(follower));
  EXPECT_FALSE(IsJumpObjective(ladder));
  EXPECT_FALSE(IsJumpObjective(nullptr));
  for (Objective* o : {static_cast<Objective*>(follower), static_cast<Objective*>(script),
                       static_cast<Objective*>(ladder)}) {
    // These objectives are not put in a queue, so this pair of calls lets go of them; do not use
    // the pointers after the loop.
    o->AddRef();
    o->Release();
  }
}

TEST_F(JumpObjectiveTest, ALedgeAboveHalfAUnitIsNeverWalkedToAndANearPointIsReached) {
  EXPECT_FALSE(CanWalkBetween(CVector(0, 0, 0), CVector(1, 0, 0.6f)));
  // No walkable mesh here: a level walk is refused too.
  EXPECT_FALSE(CanWalkBetween(CVector(0, 0, 0), CVector(1, 0, 0)));
  // This target is less than half a unit off on each axis and counts as reached even without a
  // mesh. The next one is 3 units away and 0.8 up, and fails.
  EXPECT_TRUE(CanReachByWalking(CVector(0, 0, 0), CVector(), CVector(0.3f, 0.2f, 0.4f)));
  EXPECT_FALSE(CanReachByWalking(CVector(0, 0, 0), CVector(), CVector(3, 0, 0.8f)));
}

TEST_F(JumpObjectiveTest, ANearbyPedOnTheSegmentBlocksIt) {
  CPed* p = MakePed(CVector(), 0.0f);
  CPed* near = MakePed(CVector(2.0f, 0.3f, 0.0f), 0.0f);
  CPed* aside = MakePed(CVector(2.0f, 3.0f, 0.0f), 0.0f);
  ASSERT_TRUE(p && near && aside);
  // Only the listed peds are looked at. The near ped already stands beside the segment, but it is
  // not in the list yet, so the first answer is false.
  p->nearbyPeds[0].Set(aside);
  p->nearbyCount = 1;
  EXPECT_FALSE(IsSegmentBlockedByNearbyPed(p, CVector(0, 0, 0), CVector(4, 0, 0)));
  p->nearbyPeds[1].Set(near);
  p->nearbyCount = 2;
  EXPECT_TRUE(IsSegmentBlockedByNearbyPed(p, CVector(0, 0, 0), CVector(4, 0, 0)));
  // The near ped is at x 2, beyond the end of this shorter segment at x 1.
  EXPECT_FALSE(IsSegmentBlockedByNearbyPed(p, CVector(0, 0, 0), CVector(1, 0, 0)));
}

TEST_F(JumpObjectiveTest, ALeaderThatDoesNotJumpLeavesTheFollowerAlone) {
  CPed* leader = MakePed(CVector(), 0.0f);
  CPed* follower = MakePed(CVector(3, 0, 0), 0.0f);
  ASSERT_TRUE(leader && follower);
  PedAI* ai = GetPedAI(follower);
  ASSERT_NE(ai, nullptr);
  ai->queue.AddObjective(new IdleObjective(follower));
  CJumpFollower watch(follower);
  // The leader stands still through five updates. The watcher takes him up as its leader, and the
  // follower's queue keeps just its idle objective.
  for (int32_t i = 0; i < 5; ++i) watch.Update(leader);
  EXPECT_EQ(watch.leader.Get(), leader);
  EXPECT_EQ(watch.pending, 0);
  EXPECT_EQ(ai->queue.count, 1u);
  // A change of leader forgets what was seen of the old one.
  watch.pending = 1;
  watch.Update(nullptr);
  EXPECT_EQ(watch.pending, 0);
  EXPECT_EQ(watch.leader.Get(), nullptr);
}

}  // namespace
