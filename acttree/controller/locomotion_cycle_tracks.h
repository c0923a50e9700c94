#pragma once
// Small locomotion tracks and parametric drivers: the phase the next cycle
// starts at, a slow-down of the locomotion's speed while the node plays, the
// parametric value from a ridden vehicle's steering, and that value handed on
// to a grapple partner; buoyancy, slides down slopes and ballistic jumps.
#include "acttree/core/track.h"

class CPhysical;
class CVector;

class LocomotionCycleTrack : public Track {
 public:
  LocomotionCycleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};

// The parametric value follows the ridden vehicle's steering.
class AnimationDriverSteerTrack : public Track {
 public:
  AnimationDriverSteerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// The grapple partner's parametric value follows the ped's.
class AnimationDriverTargetSyncTrack : public Track {
 public:
  AnimationDriverTargetSyncTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// Buoyancy about a liquid surface at height 0 replaces the ped's gravity.
class LocomotionLiquidTrack : public Track {
 public:
  LocomotionLiquidTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

class LocomotionRetardTrack : public Track {
 public:
  LocomotionRetardTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// Pushes the ped downhill while it stands on a slope; ends on flat or steep ground.
class LocomotionSlideTrack : public Track {
 public:
  LocomotionSlideTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// Launches the ped on a ballistic jump and steers it in the air (on a
// board, by leaning).
class LocomotionJumpTrack : public Track {
 public:
  LocomotionJumpTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  void SteerBoard();
  void SteerInAir(float dt, CPhysical& body, CVector* velocity);
  ActionContext* m_context = nullptr;
};
