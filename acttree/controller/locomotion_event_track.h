#pragma once
// Footsteps: each foot mark the motion latched in the ped's footstep record
// plays the foot's sound once and clears the latch.
#include "acttree/core/track.h"

class LocomotionEventTrack : public Track {
 public:
  LocomotionEventTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  void Step(bool left);
  ActionContext* m_context = nullptr;
};
