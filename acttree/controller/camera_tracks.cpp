/*
 * Turns action-tree nodes into camera, HUD and time-scale changes. Constructors put defaults into
 * a raw image block, and Start reads the settings back by field offset and passes them to the
 * services. An Update that returns true keeps its track running and false finishes it, while End
 * undoes what must not outlast the track, such as a stopped clock or a shake. Most tracks keep
 * their working state in that same image, but the zoom level is a file-wide global and the iris
 * track changes the global time scale.
 */
#include "acttree/controller/camera_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/nodes/action_context.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/core/hash_id.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "platform/crand.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"

namespace {
// A switch from a ped's tree is the player's to make: an owner that is a
// ped of another type, or not a ped at all, may not.
bool OwnerMaySwitch(const ActionContext* context) {
  // No context means no owner to refuse, so the switch is allowed; the last line treats a context
  // with neither ped nor object the same way.
  if (!context) return true;
  if (context->Ped) {
    const PedConditionFacts* facts = svc::Peds().ConditionFacts(context->Ped);
    // A ped whose facts can't be found is refused, just like one of another faction.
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
  // The cast to int32_t is undefined outside its range, so the seconds are bounded first: 0.25
  // gives 250 ms, while 3000000 or NaN fails the test and gives 0, a switch without a blend.
  const int32_t blend = seconds > -2147483.0f && seconds < 2147483.0f ? BlendMs(seconds) : 0;
  // The camera's own tree switches at once and skips the owner check. Other trees pass that check
  // and then only file a desired camera.
  if (svc::Camera().IsCameraContext(context)) {
    svc::Camera().ActivateCamera(slot, blend, fresh);
    return true;
  }
  // Returning false here leaves any earlier request untouched, since nothing has been filed yet.
  if (!OwnerMaySwitch(context)) return false;
  svc::Camera().SetDesiredCamera(slot, blend, fresh);
  return true;
}

CameraSetDesiredActiveTrack::CameraSetDesiredActiveTrack()
    : Track(sizeof(CameraSetDesiredActiveTrackImage)) {}

bool CameraSetDesiredActiveTrack::Start(ActionContext*) {
  // Takes no slot or blend of its own: what happens depends on the request filed earlier, for
  // example through SetDesiredCamera.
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
  // The keep-alive byte goes with Update, which returns true until the fade state leaves 2.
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

// Reads three floats lying side by side, so the image must keep x, y and z adjacent and in that
// order; SetVectorAt writes the same layout.
CVector VectorAt(const Track& t, uint32_t offset) {
  return CVector(t.Image().Get<float>(offset), t.Image().Get<float>(offset + 4),
                 t.Image().Get<float>(offset + 8));
}

void SetVectorAt(Track& t, uint32_t offset, float x, float y, float z) {
  t.Image().Set<float>(offset, x);
  t.Image().Set<float>(offset + 4, y);
  t.Image().Set<float>(offset + 8, z);
}

// Unlike OwnerMaySwitch, a missing context or ped counts as not the player here.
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

// Two clocks start together. startMs stays put and drives the sine, while rampStartMs is moved
// when the fade-out begins, so the wave runs on without a jump in phase.
bool CameraShakeTrack::Start(ActionContext*) {
  using Img = CameraShakeTrackImage;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  Image().Set<uint8_t>(offsetof(Img, fadingIn), 1);
  Image().Set<uint32_t>(offsetof(Img, startMs), now);
  Image().Set<uint32_t>(offsetof(Img, rampStartMs), now);
  // A shake with its own record is opened here and closed in End under the same flag, so both must
  // see the same value.
  if (Image().Get<uint8_t>(offsetof(Img, own))) svc::Camera().StartCameraShake(true);
  return true;
}

// Each update multiplies a sine by a fade envelope and a small random factor, then scales both the
// translation and the rotation by the result.
bool CameraShakeTrack::Update(float) {
  using Img = CameraShakeTrackImage;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const float fadeIn = Image().Get<float>(offsetof(Img, fadeIn));
  const float fadeOut = Image().Get<float>(offsetof(Img, fadeOut));
  // Signed: an open end time (-1) turns to fading out at every update, which
  // holds the envelope at 1.
  const double rampStart = Image().Get<uint32_t>(offsetof(Img, rampStartMs));
  // The fade-out begins its own length before the end: with an end time of 2 s and a fade-out of
  // 0.3 s, the ramp restarts once 1.7 s have passed. The sum is done in double because a float
  // can't hold every millisecond of a long game time.
  if (rampStart + EndTime() * 1000.0 - fadeOut * 1000.0 < static_cast<double>(now)) {
    Image().Set<uint8_t>(offsetof(Img, fadingIn), 0);
    Image().Set<uint32_t>(offsetof(Img, rampStartMs), now);
  }
  const bool fadingIn = Image().Get<uint8_t>(offsetof(Img, fadingIn)) != 0;
  const float rampTime = 1000.0f * (fadingIn ? fadeIn : fadeOut);
  // Subtracting as unsigned before the conversion keeps the difference exact, even when the
  // millisecond counter wraps.
  const float elapsed = static_cast<float>(now - Image().Get<uint32_t>(offsetof(Img, rampStartMs)));
  // A ramp time of zero counts as finished, which avoids a division by zero: a zero fade-in is at
  // full strength at once and a zero fade-out is silent at once.
  float ramp = rampTime > 0.0f ? elapsed / rampTime : 1.0f;
  ramp = ramp < 0.0f ? 0.0f : (ramp > 1.0f ? 1.0f : ramp);
  const float envelope = fadingIn ? ramp : 1.0f - ramp;
  const float since = static_cast<float>(now - Image().Get<uint32_t>(offsetof(Img, startMs)));
  // Phase is in degrees, frequency in cycles per second and the elapsed time in milliseconds. At
  // 20 cycles one swing takes 50 ms, so with phase 0 the first peak comes at 12.5 ms.
  float wave = std::sin(Image().Get<float>(offsetof(Img, phase)) * kDegToRad +
                        Image().Get<float>(offsetof(Img, frequency)) * since * 0.001f * 6.2831855f);
  const float clip = Image().Get<float>(offsetof(Img, clip));
  // Values past the clip level jump to full strength rather than being cut to it, which squares
  // the wave off. With a clip of 0.5, 0.6 becomes 1 and 0.4 stays 0.4.
  if (clip != 1.0f) {
    if (wave < -clip) wave = -1.0f;
    if (wave > clip) wave = 1.0f;
  }
  const float spread = Image().Get<float>(offsetof(Img, spread));
  const float draw = static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax);
  // The draw is mapped from 0..1 to -1..1, so a spread of 0.05 varies the strength between 0.95
  // and 1.05, anew at every update.
  const float k = (spread * (2.0f * draw - 1.0f) + 1.0f) * wave * envelope;
  const CVector move = VectorAt(*this, offsetof(Img, translation)) * k;
  const CVector turn = VectorAt(*this, offsetof(Img, rotation)) * k;
  svc::Camera().ShakeCamera(move, turn, Image().Get<uint8_t>(offsetof(Img, own)) == 0);
  return true;
}

bool CameraShakeTrack::End() {
  // A shake added to the shared record must not stop it, as others may be using it.
  if (Image().Get<uint8_t>(offsetof(CameraShakeTrackImage, own)))
    svc::Camera().StartCameraShake(false);
  return true;
}

bool OffsetCameraMirror180Track::Start(ActionContext* context) {
  // Update gets no context, so the pointer is kept and has to stay valid while the track runs.
  m_context = context;
  if (IsPlayer(context)) svc::Camera().MirrorOffsetCamera();
  return true;
}

bool OffsetCameraMirror180Track::Update(float) {
  // For an owner that isn't the player this is false at once, so the track ends without waiting
  // for a turn that was never asked for.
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
  // A negative maximum in either pair is the way to ask for no limit: an aMax of -1 clears the
  // current one, whatever the other values are.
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
  // The image outlives a single run, so a flag left from an earlier one would make End clear a
  // limit it should keep.
  Image().Set<uint8_t>(offsetof(Img, followsSkitch), 0);
  if (!context || (!context->Ped && !context->Object)) return false;
  CVector direction = VectorAt(*this, offsetof(Img, centre));
  CVector forward;
  // A skitch vehicle's heading takes precedence over the prop in use, and the stored centre is
  // used when neither applies.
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
  // The vehicle turns while the ped holds on, so the limit is aimed again at each update. When no
  // heading is available the last limit stands.
  if (m_context->Ped && svc::Peds().SkitchVehicleForward(m_context->Ped, forward))
    SetLimit(forward);
  return true;
}

bool CameraSetLimitTrack::End() {
  // A limit set round the stored centre or a prop is left in force after the track ends.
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
  // Only the two angles are converted to radians; the other values go to the follow camera as
  // stored.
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

namespace {
constexpr int32_t kPadIrisHold = 15;
constexpr int32_t kPadIrisMove = 19;
constexpr int32_t kPadZoomIn = 2;
constexpr int32_t kPadZoomOut = 3;
}  // namespace

CameraIrisControlTrack::CameraIrisControlTrack() : Track(sizeof(CameraIrisControlTrackImage)) {
  using Img = CameraIrisControlTrackImage;
  // An end time of -1 leaves the track open-ended, so it runs until Update returns false or it is
  // ended from outside.
  Image().Set<float>(kTrackStartTimeOffset, 0.0f);
  Image().Set<float>(kTrackEndTimeOffset, -1.0f);
  Image().Set<uint8_t>(offsetof(Img, takePhoto), 1);
  Image().Set<uint8_t>(offsetof(Img, interactive), 1);
  Image().Set<float>(offsetof(Img, largest), 1.0f);
  Image().Set<float>(offsetof(Img, speed), 0.01f);
}

bool CameraIrisControlTrack::Start(ActionContext*) {
  using Img = CameraIrisControlTrackImage;
  svc::Hud().SetCameraIris(1.0f);
  Image().Set<float>(offsetof(Img, direction), -1.0f);
  svc::Hud().SetPictureFreeze(true);
  // The scale has to be saved before it is zeroed, or End would put back 0 and the world would
  // stay still.
  Image().Set<float>(offsetof(Img, savedTimeScale), CFrameTimer::m_timeScale);
  CFrameTimer::m_timeScale = 0.0f;
  m_started = true;
  return true;
}

bool CameraIrisControlTrack::Update(float) {
  using Img = CameraIrisControlTrackImage;
  const float smallest = Image().Get<float>(offsetof(Img, smallest));
  const float largest = Image().Get<float>(offsetof(Img, largest));
  const float speed = Image().Get<float>(offsetof(Img, speed));
  float size = svc::Hud().CameraIris();
  // Under player control this branch always returns true, so the track never finishes by itself.
  // Holding the hold button keeps the iris at its present size.
  if (Image().Get<uint8_t>(offsetof(Img, interactive))) {
    if (GetPadButtonValue(kPadIrisHold, kPrimaryPad) != 0.0f) return true;
    size += GetPadButtonValue(kPadIrisMove, kPrimaryPad) * speed;
    size = size < smallest ? smallest : (size > largest ? largest : size);
    svc::Hud().SetCameraIris(size);
    return true;
  }
  // The direction is also the stage: -1 closes, 1 opens, and 2 means it has opened fully once.
  // With a largest size of 1 and a speed of 0.01, the first overshoot is clamped to 1, and the
  // next update reaches 1.02 and ends the track. Steps are per update, not per second.
  float direction = Image().Get<float>(offsetof(Img, direction));
  size += speed * direction;
  bool going = true;
  if (size < smallest) {
    size = smallest;
    direction = 1.0f;
  } else if (size > largest) {
    size = largest;
    // Opened once: the next overshoot ends the track.
    if (direction == 2.0f) going = false;
    direction = 2.0f;
  }
  Image().Set<float>(offsetof(Img, direction), direction);
  svc::Hud().SetCameraIris(size);
  return going;
}

bool CameraIrisControlTrack::End() {
  using Img = CameraIrisControlTrackImage;
  // Without a Start there is no saved time scale to restore and no photo to take; clearing the
  // flag also makes a second End harmless.
  if (!m_started) return true;
  m_started = false;
  svc::Hud().SetCameraIris(1.0f);
  if (Image().Get<uint8_t>(offsetof(Img, takePhoto))) {
    svc::Hud().RequestPhotoShutter();
    svc::Peds().SetPlayerPhotoFlag(true);
  }
  svc::Hud().SetPictureFreeze(false);
  CFrameTimer::m_timeScale = Image().Get<float>(offsetof(Img, savedTimeScale));
  return true;
}

namespace {
// The zoom every zoom track shares: the step, and the analog level 0..1.
struct ZoomShared {
  int32_t step = 0;
  float level = 0.0f;
} g_zoom;

constexpr int32_t kZoomNone = 0, kZoomNow = 1, kZoomBack = 2, kZoomTo = 3;

// Zero, negative and NaN times give 0, and very long ones are capped at 2000000000 to fit int32_t;
// 1.5 s gives 1500.
int32_t ZoomMs(float seconds) {
  const float ms = seconds * 1000.0f;
  return ms > 0.0f ? (ms < 2.0e9f ? static_cast<int32_t>(ms) : 2000000000) : 0;
}
}  // namespace

CameraZoomControlTrack::CameraZoomControlTrack() : Track(sizeof(CameraZoomControlTrackImage)) {
  using Img = CameraZoomControlTrackImage;
  Image().Set<float>(kTrackStartTimeOffset, 0.0f);
  Image().Set<float>(kTrackEndTimeOffset, -1.0f);
  Image().Set<float>(offsetof(Img, zoomTime), 1.0f);
  // The view is multiplied by a power of this base, so a value below 1 narrows it and one above 1
  // widens it.
  Image().Set<float>(offsetof(Img, base), 2.0f);
  Image().Set<float>(offsetof(Img, steps), 2.0f);
  Image().Set<float>(offsetof(Img, rate), 0.1f);
  Image().Set<int32_t>(offsetof(Img, viewfinder), 1);
  Image().Set<float>(offsetof(Img, zoomSpeed), 0.1f);
  Image().Set<int32_t>(offsetof(Img, zoomFlags), 128);
  Image().Set<float>(offsetof(Img, unused1), 0.02f);
  Image().Set<int32_t>(offsetof(Img, unused2), 1000);
  Image().Set<uint8_t>(offsetof(Img, zoomMode), 1);
}

bool CameraZoomControlTrack::Start(ActionContext*) {
  using Img = CameraZoomControlTrackImage;
  Image().Set<int32_t>(offsetof(Img, cleared), 0);
  svc::Hud().SetCameraIris(1.0f);
  svc::Hud().SetViewfinderMode(Image().Get<int32_t>(offsetof(Img, viewfinder)));
  // The global is shared, so each start wipes the level left by an earlier track; level 0 is the
  // plain view, since the base to the power 0 is 1.
  g_zoom = ZoomShared{};
  const float speed = Image().Get<float>(offsetof(Img, zoomSpeed));
  const int32_t flags = Image().Get<int32_t>(offsetof(Img, zoomFlags));
  if (Image().Get<uint8_t>(offsetof(Img, analog)))
    svc::Camera().SetCameraZoom(svc::Camera().BaseFieldOfView(), 0, kZoomNow, speed, flags);
  else
    svc::Camera().SetCameraZoom(0.0f, ZoomMs(Image().Get<float>(offsetof(Img, zoomTime))),
                                kZoomBack, speed, flags);
  svc::Hud().ShowPhotoZoom(g_zoom.level);
  return true;
}

bool CameraZoomControlTrack::Update(float) {
  using Img = CameraZoomControlTrackImage;
  // While the picture is frozen, as during the iris track, zoom input is ignored but the track
  // stays alive.
  if (svc::Hud().PictureFreeze()) return true;
  const float input =
      GetPadButtonValue(kPadZoomIn, kPrimaryPad) - GetPadButtonValue(kPadZoomOut, kPrimaryPad);
  const float f0 = svc::Camera().BaseFieldOfView();
  const float base = Image().Get<float>(offsetof(Img, base));
  const float speed = Image().Get<float>(offsetof(Img, zoomSpeed));
  const int32_t flags = Image().Get<int32_t>(offsetof(Img, zoomFlags));
  const int32_t ms = ZoomMs(Image().Get<float>(offsetof(Img, zoomTime)));
  if (!Image().Get<uint8_t>(offsetof(Img, analog))) {
    const int32_t state = svc::Camera().CameraZoomState();
    // Input is ignored while a step is still blending, so a held control moves one step per blend
    // instead of racing to the end.
    if (state == kZoomBack || state == kZoomTo || input == 0.0f) return true;
    // The step the camera is at: the first power of the base past its view.
    const float fov = svc::Camera().CurrentFieldOfView();
    const float stepsF = Image().Get<float>(offsetof(Img, steps));
    // The count includes step 0, and is held to 1..64 so that the search below stays short and the
    // cast stays in range.
    const int32_t steps = stepsF >= 1.0f ? (stepsF < 64.0f ? static_cast<int32_t>(stepsF) : 64) : 1;
    // The step is worked out from the actual view. With a plain view of 70, a base of 0.5 and 3
    // steps, the views are 70, 35 and 17.5, so a view of 35 stops at step 1; the 0.001 allows for
    // rounding.
    int32_t current = 0;
    for (float f = f0; current < steps; f *= base, ++current)
      if (base < 1.0f ? f <= fov + 0.001f : f >= fov - 0.001f) break;
    int32_t next = current + (input > 0.0f ? 1 : -1);
    // The search can run out at the step count itself, so this also brings the result back to the
    // last valid step.
    next = next < 0 ? 0 : (next > steps - 1 ? steps - 1 : next);
    if (next != current) {
      g_zoom.step = next;
      if (next == 0)
        svc::Camera().SetCameraZoom(0.0f, ms, kZoomBack, speed, flags);
      else
        svc::Camera().SetCameraZoom(f0 * std::pow(base, static_cast<float>(next)), ms, kZoomTo,
                                    speed, flags);
    }
    return true;
  }
  const float b = input / 5.0f;
  // The level moves per update: with the default rate of 0.1, an input of 1 adds 0.02, so going
  // from 0 to 1 takes about 50 updates.
  float level = g_zoom.level + Image().Get<float>(offsetof(Img, rate)) * b;
  level = level > 1.0f ? 1.0f : (level < 0.0f ? 0.0f : level);
  g_zoom.level = level;
  svc::Hud().ShowPhotoZoom(level);
  if (std::fabs(b) > 0.001f)
    svc::Camera().SetCameraZoom(f0 * std::pow(base, level), 0, kZoomNow, speed, flags);
  return true;
}

bool CameraZoomControlTrack::End() {
  svc::Camera().SetCameraZoom(0.0f, 1000, kZoomNone, 0.5f, 0);
  // The mode is read before it is reset, otherwise the test for 2 could never succeed.
  const int32_t mode = svc::Hud().ViewfinderMode();
  svc::Hud().SetViewfinderMode(0);
  if (mode == 2) svc::Hud().ExitPhotoMode();
  return true;
}

bool CameraShotTrack::Start(ActionContext*) {
  using Img = CameraShotTrackImage;
  const HashID shot = Image().Get<uint32_t>(offsetof(Img, shot));
  // Both 0 and -1 stand for no shot, which lets a node use the reset alone.
  if (shot != 0 && shot != static_cast<HashID>(-1)) svc::Camera().ApplyCameraShot(shot);
  if (Image().Get<uint8_t>(offsetof(Img, reset))) svc::Camera().ResetActiveCamera();
  return true;
}

bool CameraFreezeTrack::Start(ActionContext*) {
  // This track's End does not lift the freeze, so ending the node is not enough to release the
  // view.
  svc::Camera().FreezeCamera();
  return true;
}
