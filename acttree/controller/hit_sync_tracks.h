#pragma once
// Tracks that place and turn a ped against another body or an event: the hit
// animation that times and pushes a hit reaction, turning towards the
// target, snapping a grapple partner into place, and lining up with a
// vehicle's or prop's socket or with the last hit.
#include <cstdint>

#include "acttree/controller/animation_tracks.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

struct ActionContext;
class CEntity;
class CMatrix;
class CPed;

// What these tracks ask of the peds and of the targeting around them, filled
// by the peds. Empty entries answer neutrally: no partner, no anchor, no
// object, no target, the camera never in the way.
struct SyncTrackPedHooks {
  CPed* (*grapplePartner)(CPed* ped) = nullptr;
  // The ped's heading (its facing) and its motion intention reset to it.
  void (*setHeading)(CPed* ped, float heading) = nullptr;
  void (*resetMotionIntention)(CPed* ped) = nullptr;
  // The ped's world anchor; false without one.
  bool (*worldAnchor)(CPed* ped, CMatrix& out) = nullptr;
  void (*setWorldAnchor)(CPed* ped, const CMatrix& anchor) = nullptr;
  // The ped's other vehicle link, and the object it acts on.
  CEntity* (*otherVehicle)(CPed* ped) = nullptr;
  CEntity* (*usedObject)(CPed* ped) = nullptr;
  // The vehicle the ped rides, else the prop it uses.
  CEntity* (*vehicleOrProp)(CPed* ped) = nullptr;
  // The socket the ped's prop target names when `entity` is that target.
  uint32_t (*propTargetSocket)(CPed* ped, const CEntity* entity) = nullptr;
  bool (*approachDirection)(CPed* ped, CVector& out) = nullptr;
  // A face-heading objective at the front of the ped's queue.
  void (*faceHeadingObjective)(CPed* ped, float heading) = nullptr;
  // Targeting: the camera holds the player's aim (first-person, offset).
  bool (*cameraHoldsAim)(CPed* ped) = nullptr;
  bool (*lockHeld)(CPed* ped) = nullptr;
  void (*setAimDirection)(CPed* ped, const CVector& direction) = nullptr;
  // Picks the target: the explicit, locked, social or best one.
  CEntity* (*chooseTarget)(CPed* ped, bool locking, bool refresh) = nullptr;
  void (*setFacingTarget)(CPed* ped, uint8_t value) = nullptr;
  void (*setLookAtTarget)(CPed* ped, CEntity* target) = nullptr;
  void (*setTargetWeight)(CPed* ped, float weight) = nullptr;
  void (*setAimFlag)(CPed* ped, uint8_t value) = nullptr;
  // The player aims at a ped (stimulus 12), on its slice, with a weapon.
  void (*aimedAt)(CPed* ped, CEntity* target) = nullptr;
  float (*moveInput)(CPed* ped) = nullptr;
};
void SetSyncTrackPedHooks(const SyncTrackPedHooks& hooks);
const SyncTrackPedHooks& GetSyncTrackPedHooks();

class HitAnimationTrack : public AnimationTrack {
 public:
  HitAnimationTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  // The layer-0 rate: the rescaled one past the rescale point.
  virtual float Rate() const;
};

class TargetFaceTrack : public Track {
 public:
  TargetFaceTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
  SafeEntityRef m_target;
};

class TargetSyncTrack : public Track {
 public:
  TargetSyncTrack();
  bool Start(ActionContext* context) override;
};

class SyncTrack : public Track {
 public:
  SyncTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  bool SyncToEntity(CEntity* target);
  ActionContext* m_context = nullptr;
};

// Connects one of the ped's IK effectors to a joint of another model (or
// only switches its foot placement on).
class AttachIKTrack : public Track {
 public:
  AttachIKTrack();
  bool Start(ActionContext* context) override;
};

class DetachIKTrack : public Track {
 public:
  DetachIKTrack() : Track(sizeof(DetachIKTrackImage)) {}
  bool Start(ActionContext* context) override;
};
