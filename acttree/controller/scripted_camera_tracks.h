#pragma once
// The tracks that take the camera for a scripted moment: the script camera
// along a named path, a recorded cutscene camera path from a file, the
// script camera at fixed or target-relative positions (orbited with the
// right stick), the script camera on the player, and the next area
// transition's fade. The camera manager answers through its service.
#include <cstdint>

#include "acttree/core/story_track_images.h"
#include "acttree/core/track.h"
#include "app/core/vector.h"

struct ActionContext;

// "CameraPath".
class CameraPathTrack : public Track {
 public:
  CameraPathTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

// "CameraCutscenePath".
class CameraCutscenePathTrack : public Track {
 public:
  CameraCutscenePathTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  ActionContext* m_context = nullptr;
};

// "CameraXYZ".
class CameraXYZTrack : public Track {
 public:
  CameraXYZTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  // One update of an orbit angle and its speed from a stick input.
  static void StepOrbit(float input, float& angle, float& speed, float minimum, float maximum);

 private:
  // The camera and look-at positions for the track's frame; `orbit` turns
  // a relative frame by the track's angles.
  void Positions(bool orbit, CVector& camera, CVector& lookAt) const;
  void Hand(bool orbit) const;

  ActionContext* m_context = nullptr;
};

// "CameraLookatPlayer".
class CameraLookatPlayerTrack : public Track {
 public:
  CameraLookatPlayerTrack() : Track(sizeof(CameraLookatPlayerTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "CameraFadeSetup".
class CameraFadeSetupTrack : public Track {
 public:
  CameraFadeSetupTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
