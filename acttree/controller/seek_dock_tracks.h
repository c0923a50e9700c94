#pragma once
// Tracks that walk a ped to an exact spot: another entity's (a socket of its
// model, a car's door) with a turn to face the way the spot faces, and the
// dock where an ambient ped leaves the world for part of its day. The
// docker walks to its spot, or through its door, and on arrival walks
// straight on while it fades out. Three plain seekers walk a ped to the
// pickup its order names or to the surface or snow its conditions found.
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/errand_track_images.h"
#include "app/core/matrix.h"
#include "world/entities/safe_ref.h"

class CPed;

class SeekEntityPositionTrack : public ContextTrack {
 public:
  SeekEntityPositionTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  bool Arrived() const;
  bool Near() const;
  const CMatrix& Spot() const { return m_spot; }

 private:
  CPed* Ped() const;
  void ComputeSpot();
  void NearTest(CPed* ped);
  // The axis the spot faces along; false when it has none.
  bool FacingAxis(CVector& axis) const;
  bool Step(float dt);

  SafeEntityRef m_target;
  CMatrix m_spot;
};

class DockTrack : public ContextTrack {
 public:
  DockTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  float Speed() const;
  bool Docked() const;
};

class SeekToPickupTrack : public ContextTrack {
 public:
  SeekToPickupTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

class SeekToSurfaceTrack : public ContextTrack {
 public:
  SeekToSurfaceTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};

// At the snow the ped presses its request every frame for a second, then ends.
class SeekToSnowTrack : public ContextTrack {
 public:
  SeekToSnowTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
};
