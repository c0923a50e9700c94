#pragma once
// Tracks through which tree data talks to the player: the pad's rumble, and
// the HUD's screen fade and money flash (whose display operations do nothing,
// so these two change nothing on screen).
#include "acttree/core/player_feedback_track_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "ForceFeedback": rumbles pad 0 every update until the track's time runs
// out (300 s for an open end); its end always stops the pad.
class VibrationTrack : public Track {
 public:
  static constexpr float kOpenEndSeconds = 300.0f;
  static constexpr int kPulseMs = 160;
  VibrationTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

// "HUDScreenFade": the screen-fade component's fade, and again to 0 at the
// end when asked.
class HudScreenFadeTrack : public Track {
 public:
  HudScreenFadeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override;
};

// "HudFlashMoney": the money component's flash at the end, for the player.
class HudFlashMoneyTrack : public Track {
 public:
  HudFlashMoneyTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override;
};
