#pragma once
// Tracks that tie action nodes to the ped's objective queue: they queue,
// clear or remove objectives, and walk the ped to its current move
// objective. All act once except the move track, which runs while its move
// objective is current and the ped has a way to move.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"

class CPed;

class AddWanderObjectiveTrack : public ContextTrack {
 public:
  AddWanderObjectiveTrack();
  bool Start(ActionContext* context) override;
};

class FleeObjectiveTrack : public ContextTrack {
 public:
  FleeObjectiveTrack();
  bool Start(ActionContext* context) override;
};

class ClearObjectivesTrack : public ContextTrack {
 public:
  ClearObjectivesTrack();
  bool Start(ActionContext* context) override;
};

class ClearCurrentObjectiveTrack : public ContextTrack {
 public:
  ClearCurrentObjectiveTrack() : ContextTrack(sizeof(ObjectiveKindTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class RemoveObjectiveTrack : public ContextTrack {
 public:
  RemoveObjectiveTrack();
  bool Start(ActionContext* context) override;
};

class MoveObjectiveTrack : public ContextTrack {
 public:
  MoveObjectiveTrack() : ContextTrack(sizeof(MoveObjectiveTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  bool RideTo(CPed* ped);
};

class AttackObjectiveTrack : public ContextTrack {
 public:
  AttackObjectiveTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class AttackPropObjectiveTrack : public ContextTrack {
 public:
  AttackPropObjectiveTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class AttackVehicleObjectiveTrack : public ContextTrack {
 public:
  AttackVehicleObjectiveTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// The ped's claim on the prop it targets: release, reserve, confirm, or the player's take.
class PropSetUsageStateTrack : public ContextTrack {
 public:
  PropSetUsageStateTrack();
  bool Start(ActionContext* context) override;
};

// Runs with its node; at its end the ped gives up the prop it uses.
class PropReleaseUsageStateTrack : public ContextTrack {
 public:
  PropReleaseUsageStateTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};
