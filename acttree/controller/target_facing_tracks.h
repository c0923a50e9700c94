#pragma once
// Whom an AI ped deals with and which way it turns. The target tracks set the
// ped's target from the player, its perception or its leader, pass a target
// on to its focus, and take or release a target's attack rights and
// semaphore. The facing tracks turn the ped on the spot by writing its motion
// intention; each supplies its own direction.
#include <cstdint>

#include "acttree/core/fight_track_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CEntity;
class CPed;

// The base of the target and facing tracks: the context and the ped.
class PedDecisionTrack : public Track {
 public:
  bool Start(ActionContext* context) override;
  bool End() override { return true; }

 protected:
  PedDecisionTrack(uint32_t size, uint8_t keepAlive);
  CPed* Ped() const;
  ActionContext* m_context = nullptr;
};

class FaceDirectionTrack : public PedDecisionTrack {
 public:
  static constexpr float kFacingDot = 0.998f;
  // Turns the ped towards `direction` unless its forward already lies within
  // `minDot` of it: no speed, that desired direction and facing.
  void FaceDirection(const CVector& direction, float minDot);

 protected:
  using PedDecisionTrack::PedDecisionTrack;
  // The ped's forward, flat and of unit length.
  CVector HorizontalForward() const;
};

class FaceTargetTrack : public FaceDirectionTrack {
 public:
  FaceTargetTrack();
  bool Update(float dt) override;
};

class FaceHitDirectionTrack : public FaceDirectionTrack {
 public:
  FaceHitDirectionTrack();
  bool Update(float dt) override;
};

class FaceStimulusTrack : public FaceDirectionTrack {
 public:
  FaceStimulusTrack();
  bool Update(float dt) override;
};

// Turns to the entity that knocked the ped down, ending once it faces it.
class FaceDiveEntityTrack : public FaceDirectionTrack {
 public:
  FaceDiveEntityTrack();
  bool Update(float dt) override;
};

// Turns the ped at once to the way it gets into its target car's seat.
class FaceVehicleForEntryTrack : public PedDecisionTrack {
 public:
  FaceVehicleForEntryTrack();
  bool Update(float dt) override;
};

// Looks ahead and to the sides in turn, one glance per unit of elapsed time.
class LookAroundTrack : public FaceDirectionTrack {
 public:
  LookAroundTrack();
  bool Update(float dt) override;
  bool End() override;
};

// Turns the ped as its current facing objective asks and ends that objective
// once it faces the way.
class FaceObjectiveTrack : public FaceDirectionTrack {
 public:
  FaceObjectiveTrack();
  bool Update(float dt) override;
};

class SetTargetTrack : public PedDecisionTrack {
 public:
  SetTargetTrack();
  bool Update(float dt) override;
};

class TargetPlayerTrack : public PedDecisionTrack {
 public:
  TargetPlayerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// The nearest automobile of the vehicle pool, every update.
class TargetNearestCarTrack : public PedDecisionTrack {
 public:
  TargetNearestCarTrack();
  bool Update(float dt) override;
};

class GiveTargetToFocusTrack : public PedDecisionTrack {
 public:
  GiveTargetToFocusTrack();
  bool Update(float dt) override;
};

class SetMyTargetToMyLeadersTargetTrack : public PedDecisionTrack {
 public:
  SetMyTargetToMyLeadersTargetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};

// Queues an attack on the leader's target ped.
class AttackMyLeadersTargetTrack : public PedDecisionTrack {
 public:
  AttackMyLeadersTargetTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
};

class TargetAttackRightsAcquireTrack : public Track {
 public:
  TargetAttackRightsAcquireTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

class TargetAttackRightsReleaseTrack : public Track {
 public:
  TargetAttackRightsReleaseTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

class SetTargetSemaphoreTrack : public PedDecisionTrack {
 public:
  SetTargetSemaphoreTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  void Hold();
};
