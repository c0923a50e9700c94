#pragma once
// Tracks that set a ped's numbered flags and clear its target, once, at
// Start.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class PedFlagsTrack : public ContextTrack {
 public:
  PedFlagsTrack();
  bool Start(ActionContext* context) override;
};

class TargetClearTrack : public ContextTrack {
 public:
  TargetClearTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};
