#pragma once
// The ambient population's everyday reactions: run from a danger, walk to or
// away from a broadcast stimulus, go and look where something happened or
// where the player stands. Every move goes through the ped's movement order.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class FleeTrack : public ContextTrack {
 public:
  FleeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
  CEntity* FledEntity() const { return m_fled.Get(); }

 private:
  SafeEntityRef m_fled;
};

class MoveToStimulusTrack : public ContextTrack {
 public:
  MoveToStimulusTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class MoveAwayFromStimulusTrack : public ContextTrack {
 public:
  MoveAwayFromStimulusTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class InvestigateAreaTrack : public ContextTrack {
 public:
  InvestigateAreaTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class MoveToCurrentPlayerPositionTrack : public ContextTrack {
 public:
  MoveToCurrentPlayerPositionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// Walks to the door of the first free seat of the car the ped is to board,
// or to the bike itself.
class MoveToVehicleTrack : public ContextTrack {
 public:
  MoveToVehicleTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
