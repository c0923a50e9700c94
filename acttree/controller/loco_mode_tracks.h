#pragma once
// Locomotion modes with state of their own: the jump track walks a ped to
// its take-off point, turns it, presses the jump and walks it on from where
// it lands, a few tries at most.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class JumpLocoTrack : public ContextTrack {
 public:
  JumpLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  int32_t State() const;
  int32_t Attempts() const;
};
