#pragma once
// The tracks that run while the player aims through the first-person camera:
// one takes the weapon out of the hand, turns the player with the camera,
// picks the crosshair by what is under it and tunes the look from the zoom;
// the other draws the held weapon again with its own clip planes. They keep
// no camera or weapon state; the services answer.
#include <cstdint>

#include "acttree/core/first_person_track_images.h"
#include "acttree/core/track.h"
#include "services/first_person_render_callback.h"

struct ActionContext;
class CPed;
class LaidOutButes;

// "UpdateFirstPerson".
class UpdateFirstPersonTrack : public Track {
 public:
  UpdateFirstPersonTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // Whether something hittable is under the crosshair: a ped, or an entity
  // that breaks before 30,000 points of damage.
  bool IsTargetUnderCrosshair() const;
  // The player while the track has taken over; null otherwise.
  CPed* Player() const { return m_player; }

 private:
  CPed* m_player = nullptr;
  const LaidOutButes* m_targetSet = nullptr;
  const LaidOutButes* m_noTargetSet = nullptr;
};

// "RenderFirstPerson": listed with the weapons' first-person pass from
// Start to End.
class RenderFirstPersonTrack : public Track, public FirstPersonRenderCallback {
 public:
  RenderFirstPersonTrack();
  ~RenderFirstPersonTrack() override;
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
  void Render() override;

 private:
  ActionContext* m_context = nullptr;
  bool m_listed = false;
};
