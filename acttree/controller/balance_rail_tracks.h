#pragma once
// Tracks that hold a ped in a special physical state while a node plays:
// balancing on a board or bike, being put back on a balance beam, riding a
// prop's rail, and steering the upper body through the look-at control.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/riding_kind_images.h"
#include "world/entities/safe_ref.h"

class CEntity;
class RailPoint;
class RailPointList;

class BalanceMeterTrack : public ContextTrack {
 public:
  BalanceMeterTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class BeamMoveToSafePosTrack : public ContextTrack {
 public:
  BeamMoveToSafePosTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class BeamOrientToSafeHeadingTrack : public ContextTrack {
 public:
  BeamOrientToSafeHeadingTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// Walks its ped along a prop's rail at a fixed speed, point by point.
class RailDriverTrack : public ContextTrack {
 public:
  RailDriverTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // Rail points passed since Start.
  int32_t PointsPassed() const { return m_passed; }

 private:
  bool FollowRail(RailPointList* rail, RailPoint* point, float distance, int32_t depth);
  void SetRideHeight(bool on);
  RailPoint* m_point = nullptr;
  SafeEntityRef m_prop;
  int32_t m_passed = 0;
};

class SpineControlTrack : public ContextTrack {
 public:
  SpineControlTrack() : ContextTrack(sizeof(SpineControlTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
};

class SpineControlDisableTrack : public ContextTrack {
 public:
  SpineControlDisableTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

class SpineControlSetTargetTrack : public ContextTrack {
 public:
  SpineControlSetTargetTrack() : ContextTrack(sizeof(SpineControlSetTargetTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// The rail points all rail drivers have passed since start-up.
int32_t RailPointsPassed();
void ResetRailPointsPassed();
