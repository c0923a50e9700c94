#pragma once
// Small locomotion tracks: the phase the next cycle starts at, and a
// slow-down of the locomotion's speed while the node plays.
#include "acttree/core/track.h"

class LocomotionCycleTrack : public Track {
 public:
  LocomotionCycleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};

class LocomotionRetardTrack : public Track {
 public:
  LocomotionRetardTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};
