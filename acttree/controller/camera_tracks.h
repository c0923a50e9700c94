#pragma once
// The tracks that switch cameras: the camera tree carries out the pending
// request with one, any tree files or carries out a switch with another, and
// a third locks the camera. They hold no camera state; the camera manager
// answers through CameraTrackHooks.
#include <cstdint>

#include "acttree/core/kind_images.h"
#include "acttree/core/track.h"

struct ActionContext;

// Filled by the camera (`camera`). Empty entries: the tracks do nothing.
struct CameraTrackHooks {
  // Whether a context is the camera manager's own (its tree's).
  bool (*isCameraContext)(const ActionContext* context) = nullptr;
  // Carries out the pending request now.
  void (*activatePending)() = nullptr;
  // Carries out a request of kind 0 without a shot now.
  void (*activate)(int32_t slot, int32_t blendMs, bool startFresh) = nullptr;
  // Files a request of kind 0 without a shot.
  void (*setDesired)(int32_t slot, int32_t blendMs, bool startFresh) = nullptr;
  // The allow-change flag := !locked; the pending request is dropped.
  void (*lock)(bool locked) = nullptr;
};
void SetCameraTrackHooks(const CameraTrackHooks& hooks);
const CameraTrackHooks& GetCameraTrackHooks();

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
