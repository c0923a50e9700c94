/*
 * Builds the jump and ladder orders and tests whether a ped can get between two points on foot.
 * The constructors only store their arguments. The two walking tests refuse too high a rise before
 * asking CanWalkStraight, and count a crossed obstacle as failure; the ped test looks at nearby
 * peds alone.
 */
#include "ai/objectives/jump_objectives.h"

#include <cmath>

#include "ai/navigation/walkable_walks.h"
#include "peds/ped.h"

namespace {
constexpr float kStepUp = 0.5f;
constexpr float kNearPed = 0.5f;
// The walk flags of the two straight-walk tests.
constexpr uint8_t kJumpWalkFlags = 3;
constexpr uint8_t kPlainWalkFlags = 0;

}  // namespace

JumpObjective::JumpObjective(CPed* owner, const CVector& takeOff, float heading, float speed,
                             const CVector& landingPoint)
    : Objective(owner, kObjectiveJump),
      position(takeOff),
      heading(heading),
      speed(speed),
      followerJump(1),
      landing(landingPoint) {}

// followerJump stays 0 here, so landing holds a real point only when followerJump is 1.
JumpObjective::JumpObjective(CPed* owner, const CVector& from, float heading, float speed)
    : Objective(owner, kObjectiveJump), position(from), heading(heading), speed(speed) {}

ClimbLadderObjective::ClimbLadderObjective(CPed* owner, const CVector& foot, float heading)
    : Objective(owner, kObjectiveClimbLadder), position(foot), heading(heading) {}

bool IsJumpObjective(Objective* objective, void*) {
  return objective && objective->kind == kObjectiveJump;
}

bool CanWalkBetween(const CVector& from, const CVector& to) {
  if (to.z - from.z > kStepUp) return false;
  const float tolerance = GetWalkClearanceRadius();
  // The radius is shared by other walk tests, so no return may come between this and the restore
  // below.
  SetWalkClearanceRadius(0.0f);
  bool blocked = false;
  const bool walks = CanWalkStraight(from, to, &blocked, 0, kJumpWalkFlags);
  SetWalkClearanceRadius(tolerance);
  return walks && !blocked;
}

bool CanReachByWalking(const CVector& from, const CVector& reference, const CVector& to) {
  if (std::fabs(from.z - to.z) < kStepUp && Distance2D(from, to) < kStepUp) return true;
  // The rise is measured from reference, not from: with reference.z 1 and to.z 1.4 it passes even
  // if from.z is 0.
  if (to.z - reference.z > kStepUp) return false;
  bool blocked = false;
  return CanWalkStraight(from, to, &blocked, 0, kPlainWalkFlags) && !blocked;
}

bool IsSegmentBlockedByNearbyPed(const CPed* ped, const CVector& from, const CVector& to) {
  if (!ped) return false;
  const CVector d = to - from;
  const float length2 = d.MagnitudeSqr();
  for (int32_t i = 0; i < ped->nearbyCount && i < kNearbyPedMax; ++i) {
    const CEntity* other = ped->nearbyPeds[i].Get();
    if (!other || other == ped) continue;
    const CVector at = other->GetPosition();
    // Nearest point on the segment, clamped to its ends; a zero length uses from. Going from x 0
    // to x 4, a ped at x 5 gives 20/16, clamped to 1, and is 1 away: not blocked.
    float t = length2 > 0.0f ? DotProduct(at - from, d) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    if ((at - (from + d * t)).Magnitude() < kNearPed) return true;
  }
  return false;
}
