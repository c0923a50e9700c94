/*
 * Compares the leader's jump state with the last frame's to catch take-off and landing, then turns
 * a jump the follower cannot walk around into a JumpObjective on its queue.
 */
#include "ai/population/jump_follower.h"

#include <cmath>

#include "ai/objectives/jump_objectives.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"

namespace {
constexpr float kLandingClearance = 2.0f;

// Zero faces +y and the angle grows toward -x: a forward of (-1, 0) gives +pi/2.
float LeaderHeading(const CPed* leader) {
  const CVector& ahead = leader->GetMatrix().forward;
  return std::atan2(-ahead.x, ahead.y);
}
}  // namespace

void CJumpFollower::Update(CPed* newLeader) {
  if (leader.Get() != (newLeader ? newLeader->AsEntity() : nullptr)) {
    leader.Set(newLeader ? newLeader->AsEntity() : nullptr);
    // A jump begun by the previous leader must not be copied for the new one.
    pending = leaderWasJumping = 0;
  }
  if (!newLeader || !follower) return;
  const CVector p = newLeader->GetPosition();
  const bool was = leaderWasJumping != 0;
  const bool now = newLeader->IsJumping();
  leaderWasJumping = now ? 1 : 0;
  if (was && !now) landing = p;
  if (!was && now) {
    pending = 1;
    takeOff = p;
    takeOffHeading = LeaderHeading(newLeader);
    takeOffSpeed = newLeader->lastMoveSpeed;
  }
  PedAI* ai = GetPedAI(follower);
  if (pending) {
    // The decision waits until the leader is 2 units clear of his landing point.
    if (now || (p - landing).Magnitude() < kLandingClearance) return;
    if (!CanWalkBetween(takeOff, p) && ai) {
      ai->queue.RemoveIfNot(IsJumpObjective, nullptr);
      ai->queue.AddObjective(new JumpObjective(follower, takeOff, takeOffHeading, takeOffSpeed, p));
    }
  }
  pending = 0;
  if (follower->IsJumping() || now || !ai) return;
  if (ai->queue.FindJumpObjective() && CanWalkBetween(follower->GetPosition(), p))
    ai->queue.RemoveIf(IsJumpObjective, nullptr);
}
