#pragma once
// The locomotion track: turns its ped towards the motion intention,
// publishes a desired speed and direction in the owner's locomotion block
// and takes the motion track that plays the node's locomotion cycles. In
// board mode the board model (board_model.h) moves the ped instead. The
// cycle track registers one cycle with that motion track and installs it in
// its channel; the loco-sync track plays one cycle on a motion track of its
// own.
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class AM_MotionTrack;

// New heading of `forward` turned towards `target` over dt at most `rate`
// rad/s; `angularVelocity` is accelerated by `acceleration` towards the side
// and clamped to +-rate (written back for the caller only).
float TurnTowardsHeading(const CVector& forward, const CVector& target, float dt, float rate,
                         float acceleration, float& angularVelocity);

class LocomotionTrack : public Track {
 public:
  static constexpr float kDefaultBlend = 0.5f;
  static constexpr int32_t kBoardRootMotionFlag = 92;

  LocomotionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // The desired speed for a speed input under the track's mapping; -1 when
  // the mapping is off.
  float MapSpeed(float input) const;

 private:
  template <class T>
  T P(uint32_t offset) const {
    return Image().Get<T>(offset);
  }
  void UpdateWalking(float dt);
  // The board model's frame for a track in board mode.
  void UpdateBoard();
  ActionContext* m_context = nullptr;
};

class LocomotionAnimationNewTrack : public Track {
 public:
  LocomotionAnimationNewTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// One speed-synchronised cycle on a channel of its own: a motion track of
// its own with the one cycle entry, blended in like the locomotion's and,
// above channel 0, out again when the node ends.
class AnimationLocoSyncTrack : public Track {
 public:
  AnimationLocoSyncTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;

  // The track's motion track while it plays; null when none was free.
  AM_MotionTrack* Playing() const { return m_motion; }

 private:
  ActionContext* m_context = nullptr;
  AM_MotionTrack* m_motion = nullptr;
};
