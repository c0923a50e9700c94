#include "acttree/controller/camera_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "app/core/frame_timer.h"
#include "platform/crand.h"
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

namespace {
constexpr float kDegToRad = 3.1415927f / 180.0f;

CVector VectorAt(const Track& t, uint32_t offset) {
  return CVector(t.Image().Get<float>(offset), t.Image().Get<float>(offset + 4),
                 t.Image().Get<float>(offset + 8));
}

void SetVectorAt(Track& t, uint32_t offset, float x, float y, float z) {
  t.Image().Set<float>(offset, x);
  t.Image().Set<float>(offset + 4, y);
  t.Image().Set<float>(offset + 8, z);
}

bool IsPlayer(const ActionContext* context) {
  return context && context->Ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(context->Ped));
}
}  // namespace

CameraShakeTrack::CameraShakeTrack() : Track(sizeof(CameraShakeTrackImage)) {
  using Img = CameraShakeTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<uint8_t>(offsetof(Img, own), 1);
  Image().Set<float>(offsetof(Img, frequency), 20.0f);
  Image().Set<float>(offsetof(Img, fadeIn), 0.1f);
  Image().Set<float>(offsetof(Img, fadeOut), 0.3f);
  Image().Set<float>(offsetof(Img, spread), 0.05f);
  Image().Set<float>(offsetof(Img, clip), 1.0f);
  SetVectorAt(*this, offsetof(Img, translation), 0.1f, 0.1f, 0.1f);
  SetVectorAt(*this, offsetof(Img, rotation), 5.0f, 5.0f, 5.0f);
}

bool CameraShakeTrack::Start(ActionContext*) {
  using Img = CameraShakeTrackImage;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  Image().Set<uint8_t>(offsetof(Img, fadingIn), 1);
  Image().Set<uint32_t>(offsetof(Img, startMs), now);
  Image().Set<uint32_t>(offsetof(Img, rampStartMs), now);
  if (Image().Get<uint8_t>(offsetof(Img, own))) svc::Camera().StartCameraShake(true);
  return true;
}

bool CameraShakeTrack::Update(float) {
  using Img = CameraShakeTrackImage;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const float fadeIn = Image().Get<float>(offsetof(Img, fadeIn));
  const float fadeOut = Image().Get<float>(offsetof(Img, fadeOut));
  // Signed: an open end time (-1) turns to fading out at every update, which
  // holds the envelope at 1.
  const double rampStart = Image().Get<uint32_t>(offsetof(Img, rampStartMs));
  if (rampStart + EndTime() * 1000.0 - fadeOut * 1000.0 < static_cast<double>(now)) {
    Image().Set<uint8_t>(offsetof(Img, fadingIn), 0);
    Image().Set<uint32_t>(offsetof(Img, rampStartMs), now);
  }
  const bool fadingIn = Image().Get<uint8_t>(offsetof(Img, fadingIn)) != 0;
  const float rampTime = 1000.0f * (fadingIn ? fadeIn : fadeOut);
  const float elapsed = static_cast<float>(now - Image().Get<uint32_t>(offsetof(Img, rampStartMs)));
  float ramp = rampTime > 0.0f ? elapsed / rampTime : 1.0f;
  ramp = ramp < 0.0f ? 0.0f : (ramp > 1.0f ? 1.0f : ramp);
  const float envelope = fadingIn ? ramp : 1.0f - ramp;
  const float since = static_cast<float>(now - Image().Get<uint32_t>(offsetof(Img, startMs)));
  float wave = std::sin(Image().Get<float>(offsetof(Img, phase)) * kDegToRad +
                        Image().Get<float>(offsetof(Img, frequency)) * since * 0.001f * 6.2831855f);
  const float clip = Image().Get<float>(offsetof(Img, clip));
  if (clip != 1.0f) {
    if (wave < -clip) wave = -1.0f;
    if (wave > clip) wave = 1.0f;
  }
  const float spread = Image().Get<float>(offsetof(Img, spread));
  const float draw = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
  const float k = (spread * (2.0f * draw - 1.0f) + 1.0f) * wave * envelope;
  const CVector move = VectorAt(*this, offsetof(Img, translation)) * k;
  const CVector turn = VectorAt(*this, offsetof(Img, rotation)) * k;
  svc::Camera().ShakeCamera(move, turn, Image().Get<uint8_t>(offsetof(Img, own)) == 0);
  return true;
}

bool CameraShakeTrack::End() {
  if (Image().Get<uint8_t>(offsetof(CameraShakeTrackImage, own)))
    svc::Camera().StartCameraShake(false);
  return true;
}

bool OffsetCameraMirror180Track::Start(ActionContext* context) {
  m_context = context;
  if (IsPlayer(context)) svc::Camera().MirrorOffsetCamera();
  return true;
}

bool OffsetCameraMirror180Track::Update(float) {
  return IsPlayer(m_context) && svc::Camera().OffsetCameraMirroring();
}

CameraSetLimitTrack::CameraSetLimitTrack() : Track(sizeof(CameraSetLimitTrackImage)) {
  using Img = CameraSetLimitTrackImage;
  Image().Set<float>(offsetof(Img, aMin), -20.0f);
  Image().Set<float>(offsetof(Img, aMax), 20.0f);
  Image().Set<float>(offsetof(Img, bMin), -45.0f);
  Image().Set<float>(offsetof(Img, bMax), 45.0f);
}

void CameraSetLimitTrack::SetLimit(const CVector& direction) {
  using Img = CameraSetLimitTrackImage;
  const float aMax = Image().Get<float>(offsetof(Img, aMax));
  const float bMax = Image().Get<float>(offsetof(Img, bMax));
  if (aMax >= 0.0f && bMax >= 0.0f)
    svc::Camera().SetCameraViewLimit(
        direction, Image().Get<float>(offsetof(Img, aMin)) * kDegToRad, aMax * kDegToRad,
        Image().Get<float>(offsetof(Img, bMin)) * kDegToRad, bMax * kDegToRad);
  else
    svc::Camera().ClearCameraViewLimit();
}

bool CameraSetLimitTrack::Start(ActionContext* context) {
  using Img = CameraSetLimitTrackImage;
  m_context = context;
  Image().Set<uint8_t>(offsetof(Img, followsSkitch), 0);
  if (!context || (!context->Ped && !context->Object)) return false;
  CVector direction = VectorAt(*this, offsetof(Img, centre));
  CVector forward;
  if (context->Ped && svc::Peds().SkitchVehicleForward(context->Ped, forward)) {
    direction = forward;
    Image().Set<uint8_t>(offsetof(Img, followsSkitch), 1);
  } else if (Image().Get<uint8_t>(offsetof(Img, faceAway)) && context->Ped &&
             svc::Peds().PropInUseForward(context->Ped, forward)) {
    direction = forward * -1.0f;
  }
  // A direction too short to aim by is the camera's own (the manager's rule).
  SetLimit(direction);
  return true;
}

bool CameraSetLimitTrack::Update(float) {
  if (!m_context || (!m_context->Ped && !m_context->Object)) return false;
  CVector forward;
  if (m_context->Ped && svc::Peds().SkitchVehicleForward(m_context->Ped, forward))
    SetLimit(forward);
  return true;
}

bool CameraSetLimitTrack::End() {
  if (Image().Get<uint8_t>(offsetof(CameraSetLimitTrackImage, followsSkitch)))
    svc::Camera().ClearCameraViewLimit();
  return true;
}

CameraSetSafeZoneTrack::CameraSetSafeZoneTrack() : Track(sizeof(CameraSetSafeZoneTrackImage)) {
  using Img = CameraSetSafeZoneTrackImage;
  Image().Set<float>(offsetof(Img, first), 1.0f);
  Image().Set<float>(offsetof(Img, second), 3.0f);
  Image().Set<uint8_t>(offsetof(Img, flag), 1);
  SetVectorAt(*this, offsetof(Img, direction), 0.0f, 1.0f, 0.0f);
  Image().Set<float>(offsetof(Img, angle1), 30.0f);
  Image().Set<float>(offsetof(Img, angle2), 45.0f);
}

bool CameraSetSafeZoneTrack::Start(ActionContext*) {
  using Img = CameraSetSafeZoneTrackImage;
  svc::Camera().SetFollowSafeZone(
      Image().Get<float>(offsetof(Img, first)), Image().Get<float>(offsetof(Img, second)),
      Image().Get<uint8_t>(offsetof(Img, flag)) != 0, VectorAt(*this, offsetof(Img, direction)),
      Image().Get<float>(offsetof(Img, angle1)) * kDegToRad,
      Image().Get<float>(offsetof(Img, angle2)) * kDegToRad);
  return true;
}

CameraSetStartPointPullbackTrack::CameraSetStartPointPullbackTrack()
    : Track(sizeof(CameraSetStartPointPullbackTrackImage)) {
  using Img = CameraSetStartPointPullbackTrackImage;
  Image().Set<float>(offsetof(Img, first), 1.0f);
  Image().Set<float>(offsetof(Img, second), 0.5f);
  Image().Set<uint8_t>(offsetof(Img, flag), 1);
}

bool CameraSetStartPointPullbackTrack::Start(ActionContext*) {
  using Img = CameraSetStartPointPullbackTrackImage;
  svc::Camera().SetFollowStartPointPullback(Image().Get<float>(offsetof(Img, first)),
                                            Image().Get<float>(offsetof(Img, second)),
                                            Image().Get<uint8_t>(offsetof(Img, flag)) != 0);
  return true;
}
