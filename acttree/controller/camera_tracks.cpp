#include "acttree/controller/camera_tracks.h"

#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "services/camera_service.h"
#include "services/ped_service.h"

namespace {
// A switch from a ped's tree is the player's to make: an owner that is a
// ped of another type, or not a ped at all, may not.
bool OwnerMaySwitch(const ActionContext* context) {
  if (!context) return true;
  if (context->Ped) {
    const PedConditionFacts* facts = svc::Peds().ConditionFacts(context->Ped);
    return facts && facts->Faction == PedConditionFacts::kPlayerFaction;
  }
  return context->Object == nullptr;
}

// Whole milliseconds of a blend in seconds.
int32_t BlendMs(float seconds) { return static_cast<int32_t>(seconds * 1000.0f); }
}  // namespace

SetCameraTrack::SetCameraTrack() : Track(sizeof(SetCameraTrackImage)) {
  Image().Set<int32_t>(offsetof(SetCameraTrackImage, controller), 1);
  Image().Set<uint8_t>(offsetof(SetCameraTrackImage, startFresh), 1);
}

bool SetCameraTrack::Start(ActionContext* context) {
  const int32_t slot = Image().Get<int32_t>(offsetof(SetCameraTrackImage, controller));
  const float seconds = Image().Get<float>(offsetof(SetCameraTrackImage, blendTime));
  const bool fresh = Image().Get<uint8_t>(offsetof(SetCameraTrackImage, startFresh)) != 0;
  const int32_t blend = seconds > -2147483.0f && seconds < 2147483.0f ? BlendMs(seconds) : 0;
  if (svc::Camera().IsCameraContext(context)) {
    svc::Camera().ActivateCamera(slot, blend, fresh);
    return true;
  }
  if (!OwnerMaySwitch(context)) return false;
  svc::Camera().SetDesiredCamera(slot, blend, fresh);
  return true;
}

CameraSetDesiredActiveTrack::CameraSetDesiredActiveTrack()
    : Track(sizeof(CameraSetDesiredActiveTrackImage)) {}

bool CameraSetDesiredActiveTrack::Start(ActionContext*) {
  svc::Camera().ActivatePendingCamera();
  return true;
}

CameraLockTrack::CameraLockTrack() : Track(sizeof(CameraLockTrackImage)) {
  Image().Set<uint8_t>(offsetof(CameraLockTrackImage, lock), 1);
}

bool CameraLockTrack::Start(ActionContext*) {
  svc::Camera().LockCamera(Image().Get<uint8_t>(offsetof(CameraLockTrackImage, lock)) != 0);
  return true;
}

CameraFadeTrack::CameraFadeTrack() : Track(sizeof(CameraFadeTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<uint8_t>(offsetof(CameraFadeTrackImage, toBlack), 1);
  Image().Set<float>(offsetof(CameraFadeTrackImage, seconds), 0.5f);
}

bool CameraFadeTrack::Start(ActionContext*) {
  svc::Camera().Fade(Image().Get<float>(offsetof(CameraFadeTrackImage, seconds)),
                     Image().Get<uint8_t>(offsetof(CameraFadeTrackImage, toBlack)) != 0);
  return true;
}

// Fade state 2: still fading.
bool CameraFadeTrack::Update(float) { return svc::Camera().FadeState() == 2; }
