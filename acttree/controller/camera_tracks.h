#pragma once
// The tracks that switch cameras: the camera tree carries out the pending
// request with one, any tree files or carries out a switch with another, and
// a third locks the camera. They hold no camera state; the camera manager
// answers through its service.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// "CameraSet": a slot, a blend in seconds and the start-fresh option.
class SetCameraTrack : public Track {
 public:
  SetCameraTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CameraSetDesiredActive": the pending request, carried out.
class CameraSetDesiredActiveTrack : public Track {
 public:
  CameraSetDesiredActiveTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CameraLock": locks (1) or unlocks (0) camera changes.
class CameraLockTrack : public Track {
 public:
  CameraLockTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CameraFade": a fade to black or back to clear over its time; the node
// stays alive while the camera is fading.
class CameraFadeTrack : public Track {
 public:
  CameraFadeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override;
  bool End() override { return true; }
};
