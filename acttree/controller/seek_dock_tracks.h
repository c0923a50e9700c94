#pragma once
// Tracks that walk a ped to an exact spot: the dock where an ambient ped
// leaves the world for part of its day. The docker walks to its spot, or
// through its door, and on arrival walks straight on while it fades out.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class DockTrack : public ContextTrack {
 public:
  DockTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  float Speed() const;
  bool Docked() const;
};
