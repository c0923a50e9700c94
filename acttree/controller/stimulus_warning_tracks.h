#pragma once
// One-shot tracks through which a ped makes its act known or judges another
// ped: broadcast a stimulus (a shove, a threat, a taunt), clear stimuli, warn
// a target and the bystanders round it, give punishment points, and lower a
// ped's attitude towards whoever hurt it.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/social_kind_images.h"

class CreateStimulusTrack : public ContextTrack {
 public:
  CreateStimulusTrack();
  bool Start(ActionContext* context) override;
};

class ClearStimulusTrack : public ContextTrack {
 public:
  ClearStimulusTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class ClearCurrentStimulusTrack : public ContextTrack {
 public:
  ClearCurrentStimulusTrack() : ContextTrack(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// The tracks below act at their first update.
class WarnTargetTrack : public ContextTrack {
 public:
  WarnTargetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class WarnTarget2Track : public ContextTrack {
 public:
  WarnTarget2Track();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class PunishableTargetThreatenedTrack : public ContextTrack {
 public:
  PunishableTargetThreatenedTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class GivePunishmentPointsToTargetTrack : public ContextTrack {
 public:
  GivePunishmentPointsToTargetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class GivePunishmentPointsToPlayerTrack : public ContextTrack {
 public:
  GivePunishmentPointsToPlayerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class DeteriorateAttitudeToAttackerTrack : public ContextTrack {
 public:
  DeteriorateAttitudeToAttackerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class DeteriorateAttitudeToTargetTrack : public ContextTrack {
 public:
  DeteriorateAttitudeToTargetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
