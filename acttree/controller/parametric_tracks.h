#pragma once
// Tracks that produce or watch an owner's parametric value: a stick axis,
// the offset camera's input or value, the head tracking, a struggle meter or
// a turn animation feeding it, and a watcher that tells the trees whether the value has held still
// over the last round of all watchers.
#include <cstdint>

#include "acttree/core/track.h"

struct ActionContext;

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
