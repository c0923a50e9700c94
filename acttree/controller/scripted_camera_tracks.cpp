/*
 * Hands the game's camera to a scripted shot and, where the track is set to restore, gives it back
 * to the follow camera in End. Start switches the camera service to the script or cutscene slot
 * and then feeds it a path, a file or a pair of positions. Settings come from the track's image by
 * byte offset, and the orbit also keeps its angles and speeds there between updates. Player
 * control, widescreen bars and player rendering are shared with the rest of the game, so a change
 * to what Start takes needs a matching change in End. The fade track stands apart and just passes
 * its numbers to the world service.
 */
#include "acttree/controller/scripted_camera_tracks.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kFollowCamera = 1;
constexpr int32_t kCutsceneCamera = 3;
constexpr int32_t kScriptCamera = 4;
// Degrees to radians, with the single-precision pi the limits were converted with.
constexpr float kDegrees = 3.1415927f / 180.0f;
constexpr int kRightStickX = 18;
constexpr int kRightStickY = 19;
// The frame field holds one of these two negative codes or, failing both, the model index of a
// prop; Positions tells them apart.
constexpr int32_t kFrameWorld = -1;
constexpr int32_t kFramePed = -2;
}  // namespace

// --- CameraPath ----------------------------------------------------------------------------

CameraPathTrack::CameraPathTrack() : Track(sizeof(CameraPathTrackImage)) {}

bool CameraPathTrack::Start(ActionContext* context) {
  using C = CameraPathTrackImage;
  m_context = context;
  // An inactive track touches nothing here, but End goes by its own restore byte and may still
  // switch the camera and bars back.
  if (!Image().Get<uint8_t>(offsetof(C, active))) return true;
  svc::Peds().SetPlayerControlHold(false);
  UserInputManager::SetPlayerControl(false);
  CameraService& camera = svc::Camera();
  const char* pathName = TextField(offsetof(C, path));
  // An image with no path name still switches the camera and passes -1 as the path.
  const int32_t path = pathName ? svc::World().FindPath(pathName) : -1;
  camera.SwitchCamera(kScriptCamera, 1);
  camera.SetScriptCameraPath(path, false);
  camera.SetScriptCameraSpeeds(1.2f, 1.0f, 1.0f);
  camera.SetWidescreenBars(true);
  CVector at;
  const char* points = TextField(offsetof(C, pointList));
  // Resets the vector when the lookup fails, so that nothing half written by it is used as the
  // look-at point.
  if (!points || !svc::World().PointListPosition(points, at)) at = CVector();
  camera.ScriptCameraLookAt(at, true);
  return true;
}

bool CameraPathTrack::End() {
  if (!Image().Get<uint8_t>(offsetof(CameraPathTrackImage, restore))) return true;
  svc::Camera().SetWidescreenBars(false);
  svc::Camera().SwitchCamera(kFollowCamera, 1);
  UserInputManager::SetPlayerControl(true);
  return true;
}

// --- CameraCutscenePath -------------------------------------------------------------------

CameraCutscenePathTrack::CameraCutscenePathTrack() : Track(sizeof(CameraCutscenePathTrackImage)) {
  using C = CameraCutscenePathTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // These are on by default, so an image that sets none of them loads the file, hides the player,
  // carries the player along and gives the camera back at the end.
  for (uint32_t off : {offsetof(C, load), offsetof(C, restore), offsetof(C, keepPlayer),
                       offsetof(C, hidePlayer)}) {
    Image().Set<uint8_t>(off, 1);
  }
  // -1 means leave the near clip as it is; Update tests for exactly this value.
  Image().Set<float>(offsetof(C, nearClip), -1.0f);
}

bool CameraCutscenePathTrack::Start(ActionContext* context) {
  using C = CameraCutscenePathTrackImage;
  m_context = context;
  const char* file = TextField(offsetof(C, file));
  if (Image().Get<uint8_t>(offsetof(C, load)) && file) {
    char path[128];
    const int n = std::snprintf(path, sizeof(path), "Cuts\\%s.DAT", file);
    // snprintf returns the length it needed, so a cut-off path shows up as 128 or more and is not
    // loaded. The folder and extension take 9 characters, which leaves 118 for the name. The
    // camera is switched whether or not the load was asked for.
    if (n > 0 && n < static_cast<int>(sizeof(path))) svc::Camera().LoadCutsceneCameraFile(path);
    svc::Camera().SwitchCamera(kCutsceneCamera, 1);
    svc::Camera().SetWidescreenBars(true);
    UserInputManager::SetCutsceneControl(false);
    svc::Peds().SetPlayerControlHold(true);
  }
  if (Image().Get<uint8_t>(offsetof(C, hidePlayer))) {
    svc::Peds().SetPlayerDoNotRender(true);
    svc::Peds().SetPlayerRenderState(0);
  }
  return true;
}

bool CameraCutscenePathTrack::Update(float) {
  using C = CameraCutscenePathTrackImage;
  CameraService& camera = svc::Camera();
  // Returns false when the path has run out, and also when something else has switched to another
  // slot, so that the steps below do not act on a camera that is no longer this track's.
  if (camera.ActiveCameraSlot() != kCutsceneCamera || camera.CutsceneCameraFinished()) return false;
  if (Image().Get<uint8_t>(offsetof(C, keepPlayer))) {
    CVector at, forward;
    if (camera.CameraPosition(at) && camera.CameraDirection(forward)) {
      // Places the player behind the lens by the length of the direction vector, so the player
      // travels with the shot without standing in front of it. The heading is passed back
      // unchanged.
      svc::Peds().TeleportPlayer(at - forward, svc::Peds().PlayerHeading());
    }
  }
  const float clip = Image().Get<float>(offsetof(C, nearClip));
  if (clip != -1.0f) camera.SetNearClip(clip);
  return true;
}

bool CameraCutscenePathTrack::End() {
  using C = CameraCutscenePathTrackImage;
  // Goes by the restore byte alone. With it clear, the cutscene camera, the bars and the control
  // hold stay as Start left them for whatever follows.
  if (Image().Get<uint8_t>(offsetof(C, restore))) {
    CameraService& camera = svc::Camera();
    camera.SwitchCamera(kFollowCamera, Image().Get<uint8_t>(offsetof(C, switchOption)));
    camera.SetWidescreenBars(false);
    camera.ReleaseCutsceneCameraPath();
    svc::Peds().SetPlayerRenderState(1);
    UserInputManager::SetCutsceneControl(true);
    svc::Peds().SetPlayerControlHold(false);
    if (Image().Get<uint8_t>(offsetof(C, hidePlayer))) svc::Peds().SetPlayerDoNotRender(false);
  }
  return true;
}

// --- CameraXYZ -----------------------------------------------------------------------------

CameraXYZTrack::CameraXYZTrack() : Track(sizeof(CameraXYZTrackImage)) {
  using C = CameraXYZTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<uint8_t>(offsetof(C, switchOption), 1);
  Image().Set<float>(offsetof(C, position) + 0, 0.3f);
  Image().Set<float>(offsetof(C, position) + 4, -3.0f);
  Image().Set<float>(offsetof(C, position) + 8, 0.5f);
  Image().Set<uint8_t>(offsetof(C, widescreen), 1);
  Image().Set<int32_t>(offsetof(C, frame), kFrameWorld);
  // The limits are given in degrees here and in the image; Start turns them into radians.
  Image().Set<float>(offsetof(C, yawLimits) + 0, -360.0f);
  Image().Set<float>(offsetof(C, yawLimits) + 4, 360.0f);
  Image().Set<float>(offsetof(C, pitchLimits) + 0, -75.0f);
  Image().Set<float>(offsetof(C, pitchLimits) + 4, 75.0f);
}

void CameraXYZTrack::StepOrbit(float input, float& angle, float& speed, float minimum,
                               float maximum) {
  // A centred stick drops a speed of 0.1 or less straight to zero; without this the easing below
  // would creep on in ever smaller steps.
  if (input == 0.0f && std::fabs(speed) <= 0.1f) speed = 0.0f;
  // Moves the speed 60% of the way to the input on each call. From rest with an input of 0.1 it
  // goes 0.06, 0.084, 0.0936.
  speed += (input - speed) * 0.6f;
  if (speed != 0.0f) angle += speed;
  // The limits are applied before the wrap, so they are compared with the last stored angle plus
  // one step.
  if (angle < minimum) angle = minimum;
  if (angle > maximum) angle = maximum;
  angle = WrapAngle(angle);
}

void CameraXYZTrack::Positions(bool orbit, CVector& camera, CVector& lookAt) const {
  using C = CameraXYZTrackImage;
  CameraService& cam = svc::Camera();
  // Uses the view as it stands, so the stored positions, the frame and the orbit angles play no
  // part. The look-at point is one direction vector ahead of the camera.
  if (Image().Get<uint8_t>(offsetof(C, fromCurrent))) {
    CVector forward;
    if (!cam.CameraPosition(camera)) camera = CVector();
    if (!cam.CameraDirection(forward)) forward = CVector(0.0f, 1.0f, 0.0f);
    lookAt = camera + forward;
    return;
  }
  const uint32_t p = offsetof(C, position), l = offsetof(C, lookAt);
  camera = CVector(Image().Get<float>(p), Image().Get<float>(p + 4), Image().Get<float>(p + 8));
  lookAt = CVector(Image().Get<float>(l), Image().Get<float>(l + 4), Image().Get<float>(l + 8));
  const int32_t frame = Image().Get<int32_t>(offsetof(C, frame));
  // The stored numbers are world positions in this case. The early returns below also leave them
  // untransformed, so without a ped or a matching prop they are taken as world positions too.
  if (frame == kFrameWorld) return;
  CEntity* target = cam.CameraTargetEntity();
  CPed* ped = target ? svc::Peds().PedOf(target) : nullptr;
  if (!ped) return;
  CMatrix m;
  if (frame == kFramePed) {
    m = target->GetMatrix();
  } else {
    CEntity* prop = svc::Peds().PedUsedProp(ped);
    // The frame is a model index here, and it has to be the model of the prop the ped is using
    // now.
    if (!prop || prop->modelIndex != frame) return;
    m = prop->GetMatrix();
  }
  if (orbit) {
    CMatrix turn;
    turn.SetEulerRotation(Image().Get<float>(offsetof(C, pitch)), 0.0f,
                          Image().Get<float>(offsetof(C, yaw)));
    // The product may change the position as well, so it is put back. Only the axes turn, and the
    // stored offsets then swing around the target's own origin.
    const CVector at = m.position;
    m = m * turn;
    m.position = at;
  }
  camera = TransformPoint(m, camera);
  lookAt = TransformPoint(m, lookAt);
}

// Start and Update both place the camera through here, so its position and look-at point come from
// the same Positions call.
void CameraXYZTrack::Hand(bool orbit) const {
  CVector camera, lookAt;
  Positions(orbit, camera, lookAt);
  svc::Camera().SetScriptCameraXYZ(camera, lookAt, true,
                                   Image().Get<uint8_t>(offsetof(CameraXYZTrackImage, cameraByte)));
}

bool CameraXYZTrack::Start(ActionContext* context) {
  using C = CameraXYZTrackImage;
  m_context = context;
  // Converts the limits in the image itself, because StepOrbit compares them with angles in
  // radians: -75 degrees becomes about -1.309.
  for (uint32_t off : {offsetof(C, yawLimits), offsetof(C, yawLimits) + 4u,
                       offsetof(C, pitchLimits), offsetof(C, pitchLimits) + 4u}) {
    Image().Set<float>(off, Image().Get<float>(off) * kDegrees);
  }
  // While the script service reports NisActive, player control and the bars are left alone; End
  // makes the same test before giving them back.
  if (Image().Get<uint8_t>(offsetof(C, takeInput)) && !svc::Script().NisActive()) {
    svc::Peds().SetPlayerControlHold(false);
    UserInputManager::SetPlayerControl(false);
    svc::Camera().SetWidescreenBars(Image().Get<uint8_t>(offsetof(C, widescreen)) != 0);
  }
  CameraService& camera = svc::Camera();
  camera.SwitchCamera(kScriptCamera, 1);
  camera.SetScriptCameraFieldOfView(0.0f);
  if (Image().Get<uint8_t>(offsetof(C, keepFov))) {
    // Replaces the 0 just set with the field of view the camera reports after the switch.
    camera.SetScriptCameraFieldOfView(camera.CurrentFieldOfView());
  }
  // The first placement ignores the stored yaw and pitch; they take effect from the first orbiting
  // update.
  Hand(false);
  return true;
}

bool CameraXYZTrack::Update(float) {
  using C = CameraXYZTrackImage;
  // Without stick orbit the positions are worked out once, in Start, and the track does not place
  // the camera again if its target moves.
  if (!Image().Get<uint8_t>(offsetof(C, stickOrbit))) return true;
  float yaw = Image().Get<float>(offsetof(C, yaw)),
        yawSpeed = Image().Get<float>(offsetof(C, yawSpeed));
  float pitch = Image().Get<float>(offsetof(C, pitch));
  float pitchSpeed = Image().Get<float>(offsetof(C, pitchSpeed));
  // The same stick value turns yaw twice as fast as pitch. The steps are per update and are not
  // scaled by the frame time.
  StepOrbit(GetPadButtonValue(kRightStickX, 0) * 0.1f, yaw, yawSpeed,
            Image().Get<float>(offsetof(C, yawLimits)),
            Image().Get<float>(offsetof(C, yawLimits) + 4));
  StepOrbit(GetPadButtonValue(kRightStickY, 0) * 0.05f, pitch, pitchSpeed,
            Image().Get<float>(offsetof(C, pitchLimits)),
            Image().Get<float>(offsetof(C, pitchLimits) + 4));
  // Written back before Hand, because Positions reads yaw and pitch from the image and not from
  // these locals.
  Image().Set<float>(offsetof(C, yaw), yaw);
  Image().Set<float>(offsetof(C, yawSpeed), yawSpeed);
  Image().Set<float>(offsetof(C, pitch), pitch);
  Image().Set<float>(offsetof(C, pitchSpeed), pitchSpeed);
  Hand(true);
  return true;
}

bool CameraXYZTrack::End() {
  using C = CameraXYZTrackImage;
  if (Image().Get<uint8_t>(offsetof(C, restore)) && !svc::Script().NisActive()) {
    svc::Camera().SetWidescreenBars(false);
    svc::Camera().SwitchCamera(kFollowCamera, Image().Get<uint8_t>(offsetof(C, switchOption)));
    UserInputManager::SetPlayerControl(true);
  }
  return true;
}

// --- CameraLookatPlayer / CameraFadeSetup -------------------------------------------------

bool CameraLookatPlayerTrack::Start(ActionContext*) {
  using C = CameraLookatPlayerTrackImage;
  svc::Camera().SwitchCamera(kScriptCamera, 1);
  // This one call is the whole track: Update returns false and End restores nothing, so the camera
  // stays in the script slot until something else switches it.
  svc::Camera().ScriptCameraTrackPlayer(Image().Get<float>(offsetof(C, offset)),
                                        Image().Get<uint8_t>(offsetof(C, flag)));
  return true;
}

CameraFadeSetupTrack::CameraFadeSetupTrack() : Track(sizeof(CameraFadeSetupTrackImage)) {
  using C = CameraFadeSetupTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<int32_t>(offsetof(C, words) + 0, 30);
  Image().Set<int32_t>(offsetof(C, words) + 8, 180);
}

bool CameraFadeSetupTrack::Start(ActionContext*) {
  using C = CameraFadeSetupTrackImage;
  // The three words go over in stored order. Unless the image changes them, the first is 30 and
  // the last 180.
  svc::World().SetNextTransitionFade(
      Image().Get<uint8_t>(offsetof(C, use)) != 0, Image().Get<int32_t>(offsetof(C, words)),
      Image().Get<int32_t>(offsetof(C, words) + 4), Image().Get<int32_t>(offsetof(C, words) + 8));
  return true;
}
