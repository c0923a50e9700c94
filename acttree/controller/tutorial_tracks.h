#pragma once
// The tracks that drive tutorials: a hint shown in the HUD's tutorial box while
// the node runs, the running tutorial marked done, the game paused (or resumed)
// for a tutorial, and a tutorial mission forced available.
#include "acttree/core/track.h"
#include "acttree/core/weapon_track_images.h"

struct ActionContext;

// "TutorialShowMessage": the hint stays up until the node ends; one closed
// while the track runs comes back at the next frame.
class CTutorialShowMessageTrack : public Track {
 public:
  CTutorialShowMessageTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // The key shown: the record's, or the keyboard form it was swapped for.
  const char* Key() const;

 private:
  const char* m_swapped = nullptr;
};

// "TutorialCompleteActive": marks the tracked tutorial done and ends at once.
class CTutorialCompleteActiveTrack : public Track {
 public:
  CTutorialCompleteActiveTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "TutorialPause": pauses (its byte set) or resumes the game's frame timer.
class CTutorialPauseTrack : public Track {
 public:
  CTutorialPauseTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "TutorialStart": the tutorial mission its key names becomes available.
class CTutorialStartTrack : public Track {
 public:
  CTutorialStartTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
