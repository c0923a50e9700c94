#pragma once
// The tracks that switch cameras: the camera tree carries out the pending
// request with one, any tree files or carries out a switch with another, and
// a third locks the camera; others shake it, limit where it may look, turn
// the offset camera round and tune the follow camera. They hold no camera
// state; the camera manager answers through its service.
#include <cstdint>

#include "app/core/vector.h"

#include "acttree/core/camera_track_images.h"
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

// "CameraShake": a sine shake under a fade-in and fade-out envelope, in the
// shake record of its own (offsets replaced) or added to the record's.
class CameraShakeTrack : public Track {
 public:
  CameraShakeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// "OffsetCameraMirror180": the offset camera's half turn, run while it blends.
class OffsetCameraMirror180Track : public Track {
 public:
  OffsetCameraMirror180Track() : Track(sizeof(ContextTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }

 private:
  ActionContext* m_context = nullptr;
};

// "CameraSetLimit": where the camera may look, round a direction, a skitch
// vehicle's heading or away from the prop in use.
class CameraSetLimitTrack : public Track {
 public:
  CameraSetLimitTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  void SetLimit(const CVector& direction);
  ActionContext* m_context = nullptr;
};

// "CameraSetSafeZone": values handed to the follow camera.
class CameraSetSafeZoneTrack : public Track {
 public:
  CameraSetSafeZoneTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CameraSetStartPointPullback": values handed to the follow camera.
class CameraSetStartPointPullbackTrack : public Track {
 public:
  CameraSetStartPointPullbackTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

// "CameraIrisControl": the photo camera's shutter. The world stands still
// while it runs; the iris closes and opens (or follows the player's stick),
// and the photo is taken as it ends.
class CameraIrisControlTrack : public Track {
 public:
  CameraIrisControlTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  bool m_started = false;
};

// "CameraZoomControl": the photo camera's zoom, in steps or analog, from the
// player's zoom controls.
class CameraZoomControlTrack : public Track {
 public:
  CameraZoomControlTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// "CameraShot": named settings for the active controller, which may then
// start again from its defaults.
class CameraShotTrack : public Track {
 public:
  CameraShotTrack() : Track(sizeof(CameraShotTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};

// "CameraFreeze": the view held where it is by the script camera.
class CameraFreezeTrack : public Track {
 public:
  CameraFreezeTrack() : Track(sizeof(CameraFreezeTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return false; }
  bool End() override { return true; }
};
