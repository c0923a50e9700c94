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
