#pragma once
// A follower's watch on its leader's jumps: when the leader came down where
// the follower cannot walk from the take-off point, the follower queues a
// jump of its own; once it can walk to the leader again its jumps go. One
// inside every ally record.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CPed;

class CJumpFollower {
 public:
  explicit CJumpFollower(CPed* owner) : follower(owner) {}
  // Once a frame while the follower follows `leader` (null: none).
  void Update(CPed* leader);

  CPed* follower = nullptr;
  SafeEntityRef leader;
  uint8_t pending = 0;
  uint8_t leaderWasJumping = 0;
  CVector takeOff;
  CVector landing;
  float takeOffHeading = 0.0f;
  float takeOffSpeed = 0.0f;
};
