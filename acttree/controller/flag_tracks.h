#pragma once
// Tracks that set a ped's, an entity's or a vehicle's numbered flags, clear
// a ped's target, move its last attack back and open the door it uses, once,
// at Start; tell the ped's script that it saw the player or heard something;
// mark the player as in or out of a stealth prop.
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

class EntityFlagsTrack : public ContextTrack {
 public:
  EntityFlagsTrack();
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class SetVehicleEntityFlagsTrack : public ContextTrack {
 public:
  SetVehicleEntityFlagsTrack();
  bool Start(ActionContext* context) override;
};

class AttackTimerResetTrack : public ContextTrack {
 public:
  AttackTimerResetTrack() : ContextTrack(sizeof(AttackTimerResetTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class ActivateDoorTrack : public ContextTrack {
 public:
  ActivateDoorTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Puts the ped back to a clean physical and behavioural state: arms, grapples,
// props, gravity and the flags a node may have left set.
class PedResetTrack : public ContextTrack {
 public:
  PedResetTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Calls the ped's sight or hearing callback, if its script still holds one.
class NotifyOnSightPlayerTrack : public ContextTrack {
 public:
  NotifyOnSightPlayerTrack();
  bool Start(ActionContext* context) override;
};

class NotifyOnHearTrack : public ContextTrack {
 public:
  NotifyOnHearTrack();
  bool Start(ActionContext* context) override;
};

class SetInStealthPropTrack : public ContextTrack {
 public:
  SetInStealthPropTrack();
  bool Start(ActionContext* context) override;
};
