#pragma once
// Jumps and ladders: a ped told to jump (a follower after its leader, or one
// a script sends over a wall) and one sent up a ladder, with the
// reachability tests the jump behaviour and the followers ask.
#include <cstdint>

#include "ai/objectives/objective.h"
#include "app/core/vector.h"

class CPed;

class JumpObjective : public Objective {
 public:
  // A follower's jump: from the leader's take-off point to where it came down.
  JumpObjective(CPed* owner, const CVector& takeOff, float heading, float speed,
                const CVector& landingPoint);
  // A script's jump from a point.
  JumpObjective(CPed* owner, const CVector& from, float heading, float speed);
  CVector position;
  float heading = 0.0f;
  float speed = 0.0f;
  int32_t followerJump = 0;
  CVector landing;
};

class ClimbLadderObjective : public Objective {
 public:
  ClimbLadderObjective(CPed* owner, const CVector& foot, float heading);
  CVector position;
  float heading = 0.0f;
};

// The queue's predicate: a jump objective.
bool IsJumpObjective(Objective* objective, void* data = nullptr);

// Straight walkable from `from` to `to` with no tolerance at the walkable
// mesh's edges and nothing in the way; never up more than 0.5.
bool CanWalkBetween(const CVector& from, const CVector& to);
// `to` is at `from` already, or walkable straight when it lies at most 0.5
// above `reference`.
bool CanReachByWalking(const CVector& from, const CVector& reference, const CVector& to);
// Another of the ped's nearby peds stands within 0.5 of the segment.
bool IsSegmentBlockedByNearbyPed(const CPed* ped, const CVector& from, const CVector& to);
