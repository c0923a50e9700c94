#pragma once
// Tracks that produce or watch an owner's parametric value: a stick axis,
// the offset camera's input or value, the head tracking, a struggle meter or
// a turn animation or a launcher's aim feeding it, and a watcher that tells the trees whether the
// value has held still over the last round of all watchers. Beside them two controllers that act
// through the same controls: the spud cannon's fire and a car door the value swings.
#include <cstdint>

#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;
class CEntity;
class ProjectileButes;

class ParametricAnimationControllerTrack : public Track {
 public:
  ParametricAnimationControllerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  float Input() const;
  ActionContext* m_context = nullptr;
};

// The parametric value follows the offset camera, for the player only.
class CameraGetParametricTrack : public Track {
 public:
  CameraGetParametricTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// The parametric value follows the ped's head tracking.
class HeadtrackGetParametricTrack : public Track {
 public:
  HeadtrackGetParametricTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

class ParametricTrackerTrack : public Track {
 public:
  ParametricTrackerTrack();
  ~ParametricTrackerTrack() override;
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

  // How many watchers are alive (the length of one round).
  static int32_t LiveCount();
  // Whether the value held still over the last complete round; false before any.
  static bool LastRoundStatic();
  static void PublishStatic(bool value);

 private:
  ActionContext* m_context = nullptr;
};

// A meter the player fills by mashing a button, rotating a stick or drawing
// a tag; it drains without input.
class AnimationDriverStruggleTrack : public Track {
 public:
  AnimationDriverStruggleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  // The velocity change of a stick input this frame.
  float StickTurn(int32_t input, float dt);
  ActionContext* m_context = nullptr;
};

// Drives a turn animation's time until the ped faces its move direction.
class AnimationDriverRotationTrack : public Track {
 public:
  AnimationDriverRotationTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};

// Aims a held launcher at the ped's threat or locked target, leading it; the
// last output holds while there is none.
class AIAimParametricTrack : public Track {
 public:
  AIAimParametricTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  bool AimVector(CEntity* target, CVector* aim) const;
  ActionContext* m_context = nullptr;
  const ProjectileButes* m_butes = nullptr;
};

// The spud cannon's charge and rate of fire while the fire button is down,
// with its fire, dry-fire and misfire loops.
class SpudCannonFireControllerTrack : public Track {
 public:
  SpudCannonFireControllerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  void Loop(uint32_t flagOffset, const char* name, bool on);
  ActionContext* m_context = nullptr;
};

// A car door, bonnet or boot that follows the parametric value.
class AnimationDoorControlTrack : public Track {
 public:
  AnimationDoorControlTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 private:
  ActionContext* m_context = nullptr;
};
