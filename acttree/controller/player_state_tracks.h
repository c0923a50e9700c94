#pragma once
// Tracks that move the player's physical state (normal, tired, exhausted)
// kept in the player slot, and that set a ped's action timer.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/economy_track_images.h"

// Acts once at its first update, then ends.
class PlayerPhysicalStateTrack : public ContextTrack {
 public:
  PlayerPhysicalStateTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 protected:
  virtual void Apply() = 0;
};

// Two steps up, held at exhausted: any state becomes exhausted.
class IncrPlayerPhysicalStateTrack : public PlayerPhysicalStateTrack {
 protected:
  void Apply() override;
};
class DecrPlayerPhysicalStateTrack : public PlayerPhysicalStateTrack {
 protected:
  void Apply() override;
};
class ResetPlayerPhysicalStateTrack : public PlayerPhysicalStateTrack {
 protected:
  void Apply() override;
};
// Rested outside the small hours: a raised state may drop by one.
class RefreshPlayerPhysicalStateTrack : public PlayerPhysicalStateTrack {
 protected:
  void Apply() override;
};

// "SetActionTimer": the ped's action timer ends the given seconds from now.
class SetActionTimerTrack : public ContextTrack {
 public:
  SetActionTimerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
