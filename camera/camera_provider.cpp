/*
 * Answers the camera questions and commands of the rest of the game by reading and steering one
 * global manager, TheCamera. Queries copy its fields out; commands request a controller, switch to
 * one, or fetch one from its slot and set it up. The conversation, store and cutscene cameras are
 * reached through their own global pointers. Where a controller is missing, its commands do
 * nothing or report false. View queries depend on HasCameraPose and leave their outputs untouched
 * until it holds. The only state kept here is the place remembered between TakeStoreCamera and
 * ReleaseStoreCamera.
 */
#include "camera/camera_provider.h"

#include <vector>

#include "acttree/nodes/butes_sets.h"
#include "app/core/file_buffer.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "camera/conversation_camera.h"
#include "camera/cutscene_camera.h"
#include "camera/first_person_camera.h"
#include "camera/offset_camera.h"
#include "camera/follow_camera.h"
#include "camera/script_camera.h"
#include "camera/store_camera.h"
#include "render/rw_camera.h"
#include "services/ai_service.h"
#include "services/conv_cam_request.h"
#include "services/ped_service.h"
#include "world/entities/object.h"
#include "world/entities/occlusion.h"
#include "world/entities/pools.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }
void CameraProvider::ResetActiveCamera() { TheCamera.ResetActiveController(); }

// The context is recognised by address, not by contents, so a copy of the manager's context does
// not count. Null gives false.
bool CameraProvider::IsCameraContext(const ActionContext* c) {
  return c && c == &TheCamera.treeContext;
}

void CameraProvider::ActivatePendingCamera() {
  // Taken as a copy, so the request being activated stays whole even if the activation rewrites
  // TheCamera.desired.
  const CameraRequest pending = TheCamera.desired;
  TheCamera.ActivateController(pending);
}

// Builds its own request and hands it straight to ActivateController, without reading
// TheCamera.desired. SetDesiredCamera takes the same three values through SetDesiredController
// instead.
void CameraProvider::ActivateCamera(int32_t slot, int32_t blendMs, bool startFresh) {
  TheCamera.ActivateController(
      CameraRequest{slot, blendMs, static_cast<uint8_t>(startFresh ? 1 : 0), nullptr, 0});
}

void CameraProvider::SetDesiredCamera(int32_t slot, int32_t blendMs, bool startFresh) {
  TheCamera.SetDesiredController(slot, blendMs, startFresh, nullptr, 0);
}

// Locking and unlocking both zero the desired controller, so a waiting request survives neither.
// LockCamera(true) has the same effect as AllowCameraChange(false).
void CameraProvider::LockCamera(bool locked) {
  TheCamera.allowChange = locked ? 0 : 1;
  TheCamera.desired.controller = 0;
}

// The ped is not looked at; the answer rests on the active slot alone.
bool CameraProvider::CameraHoldsAim(CPed*) {
  const int32_t slot = TheCamera.GetActiveSlot();
  return slot == kCameraSlotFirstPerson || slot == kCameraSlotOffset;
}

// Region streaming asks:
bool CameraProvider::Position(CVector& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out = TheCamera.position;
  return true;
}

// The two values are the horizontal part of the view and are not brought back to unit length. A
// forward of (0, 0.6, -0.8) gives (0, 0.6), so a steep view yields a short vector and a vertical
// one yields zero.
bool CameraProvider::ViewDirection(float& dx, float& dy) {
  if (!TheCamera.HasCameraPose()) return false;
  dx = TheCamera.forward.x;
  dy = TheCamera.forward.y;
  return true;
}

// The close camera modes give way to the follow camera.
void CameraProvider::LeaveCloseModesForFollow() {
  const int32_t slot = TheCamera.GetActiveSlot();
  // Only these four slots ask for the follow camera; in any other slot the call changes nothing.
  if (slot == 2 || slot == 4 || slot == 10 || slot == 13)
    TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

bool CameraProvider::HandleInput(const UserInput& event) {
  return TheCamera.HandleInput(event) != 0;
}

// The pointer is written without a test and must not be null. The result is true in every case, so
// a controller of 0, as LockCamera leaves it, has to be recognised from the value.
bool CameraProvider::DesiredCamera(int32_t* controller) {
  *controller = TheCamera.desired.controller;
  return true;
}

bool CameraProvider::DesiredCameraReset() { return TheCamera.desired.startFresh != 0; }

bool CameraProvider::ActiveCameraKind(int32_t* kind) {
  *kind = TheCamera.active;
  return true;
}

bool CameraProvider::Widescreen() { return TheCamera.letterboxMode != 0; }

bool CameraProvider::PlayerCameraControl() { return TheCamera.allowChange != 0; }

// This tests the kind of the desired request, not of the active camera, and the manager's own
// permission must be set as well.
bool CameraProvider::AllowsScriptedCameraChange() {
  const int32_t kind = TheCamera.desired.kind;
  return (kind == 1 || kind == 2) && TheCamera.allowScriptedChange != 0;
}

int32_t CameraProvider::FadeState() { return static_cast<int32_t>(TheCamera.GetFadeState()); }

bool CameraProvider::CameraBlending() { return TheCamera.blend.active != 0; }

bool CameraProvider::CameraButton(int32_t index, bool* down, bool* wasDown) {
  // Valid indices are 0 to 8. Outside them the two outputs stay unwritten, so the caller must
  // check the result. A button that has just gone down reads down true and wasDown false.
  if (index < 0 || index >= 9) return false;
  *down = TheCamera.buttons[index][0] != 0;
  *wasDown = TheCamera.buttons[index][1] != 0;
  return true;
}

bool CameraProvider::CameraPosition(CVector& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out = TheCamera.position;
  return true;
}

// Gives all three components of the view, where ViewDirection leaves out the height.
bool CameraProvider::CameraDirection(CVector& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out = TheCamera.forward;
  return true;
}

// The world's entities ask: before the camera is first placed it looks
// nowhere, so everything counts as seen.
bool CameraProvider::IsSphereVisible(const CVector& centre, float radius) {
  if (!TheCamera.HasCameraPose()) return true;
  return TheCamera.IsPointVisible(centre, radius);
}

// The occluders and the visibility scan ask:
bool CameraProvider::OcclusionView(OcclusionCamera& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out.position = TheCamera.position;
  out.right = TheCamera.right;
  out.up = TheCamera.up;
  out.forward = TheCamera.forward;
  out.fieldOfView = TheCamera.GetFieldOfView();
  return true;
}

// The sound's volume rules and listener ask:
float CameraProvider::FadeAlpha() { return TheCamera.fadeAlpha; }

// The panning rule reads the frame's first column as pointing left.
bool CameraProvider::MainCameraFrame(CVector& position, CVector& left, CVector& ahead) {
  if (!TheCamera.HasCameraPose()) return false;
  position = TheCamera.position;
  // The manager keeps a right vector, so each component is negated: a right of (1, 0, 0) becomes a
  // left of (-1, 0, 0). MainCameraAxes hands out the same vector unflipped.
  left = CVector(-TheCamera.right.x, -TheCamera.right.y, -TheCamera.right.z);
  ahead = TheCamera.forward;
  return true;
}

// The player ped and the stick track ask:
bool CameraProvider::FirstPersonActive() {
  return TheCamera.GetActiveSlot() == kCameraSlotFirstPerson;
}

// Reads the stored mode, while FirstPersonActive asks the manager for its active slot. Callers
// should not count on both changing at the same moment.
bool CameraProvider::CameraMode(int32_t* mode) {
  *mode = TheCamera.cameraMode;
  return true;
}

int32_t CameraProvider::ActiveMode() { return TheCamera.cameraMode; }

float CameraProvider::FollowHeading() { return TheCamera.GetFollowHeading(); }

bool CameraProvider::FollowCameraActive() { return TheCamera.GetActiveSlot() == kCameraSlotFollow; }

void CameraProvider::SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  TheCamera.SetFadeColour(r, g, b, a);
}

// The time is in seconds, whereas FadeTimeMs answers in milliseconds, so 500 from there must be
// passed here as 0.5.
void CameraProvider::Fade(float seconds, bool toBlack) {
  TheCamera.Fade(seconds, toBlack ? 1 : 0, 1);
}

namespace {
// The cast gives null when the slot is empty or holds another type, which is why the callers test
// the result. The script camera need not be the active one, so it can be set up before it is
// switched to.
ScriptCameraController* ScriptCamera() {
  return dynamic_cast<ScriptCameraController*>(TheCamera.GetController(kCameraSlotScript));
}
}  // namespace

void CameraProvider::ScriptCameraLookAt(const CVector& point, bool snap) {
  if (ScriptCameraController* c = ScriptCamera()) c->LookAt(point, snap);
}

void CameraProvider::ScriptCameraLookAtEntity(int32_t handle, int32_t kind, bool snap,
                                              float heightOffset) {
  if (ScriptCameraController* c = ScriptCamera()) c->LookAtEntity(handle, kind, snap, heightOffset);
}

void CameraProvider::SetScriptCameraSpeeds(float speed, float acceleration, float deceleration) {
  if (ScriptCameraController* c = ScriptCamera())
    c->SetCameraPathSpeeds(speed, acceleration, deceleration);
}

void CameraProvider::SetScriptCameraLookAtPathSpeeds(float speed, float acceleration,
                                                     float deceleration) {
  if (ScriptCameraController* c = ScriptCamera())
    c->SetLookAtPathSpeeds(speed, acceleration, deceleration);
}

void CameraProvider::SetScriptCameraRotationSpeed(float speed) {
  if (ScriptCameraController* c = ScriptCamera()) c->rotationSpeed = speed;
}

void CameraProvider::SetScriptCameraXYZ(const CVector& position, const CVector& target,
                                        bool useAsIs, bool testCollision) {
  if (ScriptCameraController* c = ScriptCamera())
    c->SetXYZ(position, target, useAsIs, testCollision);
}

namespace {
// A managed path's points; empty when the path does not exist.
std::vector<CVector> PathPoints(int32_t path) {
  std::vector<CVector> points;
  const int32_t n = svc::AI().ManagedPathPointCount(path);
  for (int32_t i = 0; i < n; ++i) {
    CVector p;
    // Stops at the first point that cannot be read, so the result is an unbroken run from the
    // start of the path. If index 3 of 5 fails, points 0 to 2 are returned.
    if (!svc::AI().ManagedPathPoint(path, i, p)) break;
    points.push_back(p);
  }
  return points;
}

// The pointer must have been a Butes pointer when it became void, because the cast back does not
// adjust the address and the dynamic_cast relies on it. CurrentConversationShot converts to Butes
// before storing its records for this reason. A record of another type comes back as null.
const LaidOutButes* RecordOfType(const void* record, const char* type) {
  const auto* b = dynamic_cast<const LaidOutButes*>(static_cast<const Butes*>(record));
  return IsButesOfType(b, type) ? b : nullptr;
}
}  // namespace

bool CameraProvider::CameraPathExists(int32_t path) { return svc::AI().PathExists(path); }

void CameraProvider::SetScriptCameraPath(int32_t path, bool useAsIs) {
  const std::vector<CVector> points = PathPoints(path);
  ScriptCameraController* c = ScriptCamera();
  // An unknown or empty path leaves the script camera as it was. The array belongs to the local
  // vector and is valid only for the length of the call.
  if (c && !points.empty()) c->SetPath(points.data(), static_cast<int32_t>(points.size()), useAsIs);
}

void CameraProvider::SetScriptCameraRelativePath(int32_t path, const CVector& origin, float angle,
                                                 bool useAsIs, bool lookAtJoint) {
  // The points are handed over as the path manager gives them; origin and angle travel beside them
  // and are not applied here.
  const std::vector<CVector> points = PathPoints(path);
  ScriptCameraController* c = ScriptCamera();
  if (c && !points.empty())
    c->SetRelativePath(points.data(), static_cast<int32_t>(points.size()), origin, angle, useAsIs,
                       lookAtJoint);
}

void CameraProvider::ScriptCameraLookAtPath(int32_t path, bool snap) {
  const std::vector<CVector> points = PathPoints(path);
  ScriptCameraController* c = ScriptCamera();
  if (c && !points.empty()) c->LookAtPath(points.data(), static_cast<int32_t>(points.size()), snap);
}

// The scripts' conversation shot: names looked up, missing peds the player.
void CameraProvider::StartConversationCamera(const ConvCamRequest& r) {
  ConvCamCtrl* c = theConversationCamera;
  if (!c) return;
  ConvCamShotRequest request;
  request.shot = FindCinematicShot(r.shot);
  request.transitionTime = r.blendTime;
  request.group = FindShotGroup(r.secondShot);
  // Only a zero handle is replaced by the player: peds of 0 and 57 give the player and ped 57.
  // Whatever the lookup answers for a nonzero handle is passed on as it is.
  for (int32_t i = 0; i < 2; ++i)
    request.participants[i] = r.peds[i] ? svc::Peds().PedEntity(r.peds[i]) : CameraPlayer();
  request.eased = r.flag ? 1 : 0;
  request.driftOnly = r.flag2 != 0 ? 1 : 0;
  // The scripts' shot is always forced and its result dropped, while GiveConversationShot lets the
  // caller choose and passes the result back.
  c->SetShot(request, true, true, false);
}

namespace {
// Where the game camera stood as the shop took over, to go back to.
CVector g_beforeStore;
// True while g_beforeStore holds a place to go back to; the position means nothing without it.
bool g_storeTaken = false;
}  // namespace

// The store camera is switched to at once; its zoom and angle offset are the shop's own fields.
void CameraProvider::TakeStoreCamera(const CVector& eye, float zoom, float angleOffset) {
  // The place is saved before the switch, and only when coming from another camera. A second call
  // inside the shop, made to change the eye or zoom, would otherwise overwrite it with the store
  // camera's own position.
  if (TheCamera.GetActiveSlot() != kCameraSlotStore) {
    g_beforeStore = TheCamera.position;
    g_storeTaken = true;
  }
  TheCamera.SwitchToController(kCameraSlotStore);
  StoreCameraController* c = theStoreCamera;
  if (!c) return;
  c->SetEyePosition(eye);
  c->zoom = zoom;
  // The angle comes in degrees and is kept in radians, so 90 is stored as about 1.5708. The zoom
  // is stored unchanged.
  c->angleOffset = angleOffset * 3.14159265f / 180.0f;
}

void CameraProvider::FocusStoreCamera(CEntity* target, bool snap) {
  StoreCameraController* c = theStoreCamera;
  // The object test must come before the static_cast below, which checks nothing itself. The store
  // camera is given a pool handle, not the entity pointer.
  if (!c || !target || !target->IsObject()) return;
  c->Focus(CPools::GetObjectHandle(static_cast<CObject*>(target)), 0, snap);
}

void CameraProvider::ReleaseStoreCamera() {
  // If another camera has already taken over, it is left in place. A position still remembered
  // then is replaced when TakeStoreCamera next runs from another slot.
  if (TheCamera.GetActiveSlot() != kCameraSlotStore) return;
  // The follow camera stands where the game camera stood before the shop.
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
  // The slot is asked again because a request need not have become a switch by now, and the old
  // position is meant for the follow camera only. The flag is cleared either way, so a saved place
  // is used at most once.
  if (g_storeTaken && TheCamera.GetActiveSlot() == kCameraSlotFollow)
    TheCamera.ResetToPosition(g_beforeStore.x, g_beforeStore.y, g_beforeStore.z, false);
  g_storeTaken = false;
}

void CameraProvider::ScriptCameraTrackPlayer(float offset, uint8_t flag) {
  if (ScriptCameraController* c = ScriptCamera()) {
    // The player is named by kind 3 and handle 0, with no entity looked up here. The joint is
    // written after the call so that LookAtEntity cannot overwrite it.
    c->LookAtEntity(0, 3, true, offset);
    c->lookAtJoint = flag;
  }
}

// A record that is not of this type stores null, which drops the earlier settings instead of
// keeping them.
void CameraProvider::SetConversationSettings(const void* settings) {
  if (theConversationCamera)
    theConversationCamera->settings = RecordOfType(settings, "CinematicButes");
}

// The option word is the transition time, the flags eased, drift only and
// the clear-shot search; a settings record that is a shot group is the group.
bool CameraProvider::GiveConversationShot(const ConvShot& shot, bool forced, bool flag) {
  ConvCamCtrl* c = theConversationCamera;
  if (!c) return false;
  ConvCamShotRequest request;
  // The subjects are passed on as given; unlike StartConversationCamera, nothing puts the player
  // in an empty place.
  request.participants[0] = shot.subjects[0];
  request.participants[1] = shot.subjects[1];
  request.transitionTime = shot.option;
  request.eased = shot.flags[0];
  request.driftOnly = shot.flags[1];
  request.searchClear = shot.flags[2];
  request.shot = RecordOfType(shot.shot, "CinematicShotButes");
  request.group = RecordOfType(shot.settings, "CinematicShotGroupButes");
  return c->SetShot(request, forced, true, flag);
}

bool CameraProvider::CurrentConversationShot(ConvShot& out) {
  const ConvCamCtrl* c = theConversationCamera;
  if (!c || !c->currentShot) return false;
  // Resetting the whole record first means that fields not filled below, such as flags[1], hold
  // ConvShot's initial values and not what the caller left in them.
  out = ConvShot{};
  out.subjects[0] = c->GetParticipant(0);
  out.subjects[1] = c->GetParticipant(1);
  out.option = c->transitionTime;
  out.flags[0] = c->eased ? 1 : 0;
  out.flags[2] = c->collide ? 1 : 0;
  out.shot = static_cast<const Butes*>(c->currentShot);
  out.settings = static_cast<const Butes*>(c->shotGroup);
  return true;
}

void CameraProvider::SetNearClip(float distance) {
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, distance);
}

void CameraProvider::StartCameraShake(bool on) { TheCamera.shake.Start(on ? 1 : 0); }

// With add set, the move and the turn are piled onto the present shake; otherwise both replace it.
void CameraProvider::ShakeCamera(const CVector& move, const CVector& turn, bool add) {
  CameraShake& s = TheCamera.shake;
  if (add) {
    s.AddOffset(move.x, move.y, move.z);
    s.AddAngles(turn.x, turn.y, turn.z);
  } else {
    s.SetOffset(move.x, move.y, move.z);
    s.SetAngles(turn.x, turn.y, turn.z);
  }
}

// Range A limits the elevation, range B the heading.
void CameraProvider::SetCameraViewLimit(const CVector& centre, float aMin, float aMax, float bMin,
                                        float bMax) {
  CameraRotationLimit& l = TheCamera.rotationLimit;
  // A centre shorter than 0.001 stands for the current view: (0, 0, 0) takes the camera's forward
  // axis, while (0, 1, 0) is used as it is. The forward is read once, so the limit does not follow
  // later turns of the camera.
  l.centre = centre.Magnitude() < 0.001f ? TheCamera.GetCameraTransform().forward : centre;
  l.minElevation = aMin;
  l.maxElevation = aMax;
  l.minHeading = bMin;
  l.maxHeading = bMax;
  l.active = 1;
  // Emptied so that a reference set by an earlier limit does not carry over into this one.
  l.relative.Set(nullptr);
}

void CameraProvider::ClearCameraViewLimit() { TheCamera.ClearRotationLimit(); }

namespace {
// Unlike ScriptCamera, this also requires the slot to be active, so mirroring does nothing, and
// reads as not running, while another camera has the view.
OffsetCameraController* ActiveOffsetCamera() {
  if (TheCamera.GetActiveSlot() != kCameraSlotOffset) return nullptr;
  return dynamic_cast<OffsetCameraController*>(TheCamera.GetController(kCameraSlotOffset));
}
}  // namespace

void CameraProvider::MirrorOffsetCamera() {
  if (OffsetCameraController* offset = ActiveOffsetCamera()) offset->Mirror180();
}

bool CameraProvider::OffsetCameraMirroring() {
  const OffsetCameraController* offset = ActiveOffsetCamera();
  return offset && offset->mirrorRunning;
}

// The direction comes in the player's axes and is kept in the world's.
void CameraProvider::SetFollowSafeZone(float first, float second, bool flag,
                                       const CVector& direction, float angle1, float angle2) {
  FollowCameraController3* follow = TheCamera.GetFollowCamera();
  if (!follow) return;
  CVector world = direction;
  if (const CEntity* player = svc::Peds().PlayerPedEntity()) {
    const CMatrix& m = player->GetMatrix();
    // Only the player's axes are used, not the position, so this is a pure rotation. With right
    // (0, -1, 0) and forward (1, 0, 0), a direction of (0, 1, 0) becomes (1, 0, 0). It is worked
    // out once, so the player turning later does not turn the zone. Without a player ped the
    // direction goes through unchanged.
    world = m.right * direction.x + m.forward * direction.y + m.up * direction.z;
  }
  follow->SetSafeZone(first, second, flag, world, angle1, angle2);
}

void CameraProvider::SetFollowStartPointPullback(float first, float second, bool flag) {
  if (FollowCameraController3* follow = TheCamera.GetFollowCamera())
    follow->SetStartPointPullback(first, second, flag);
}

void CameraProvider::SetCameraZoom(float fov, int32_t ms, int32_t kind, float speed,
                                   int32_t flags) {
  TheCamera.ZoomTo(fov, ms, kind, speed, flags);
}
int32_t CameraProvider::CameraZoomState() { return TheCamera.zoomMode; }
float CameraProvider::CameraZoomTarget() { return TheCamera.zoomTo; }
float CameraProvider::BaseFieldOfView() { return TheCamera.GetDefaultFOV(); }

void CameraProvider::FreezeCamera() {
  // The view where it is: the script camera on a one-point path at the
  // camera's place, looking along its viewing axis.
  const CameraTransform& frame = TheCamera.GetCameraTransform();
  // Position and axis are copied before the switch, because frame is a reference and may show the
  // new controller's view afterwards.
  const CVector at = frame.position;
  const CVector ahead = frame.forward;
  TheCamera.SwitchToController(kCameraSlotScript);
  if (ScriptCameraController* c = ScriptCamera()) {
    c->SetPath(&at, 1, false);
    // The target is a point one forward vector ahead: from (10, 20, 5) looking along (0, 1, 0) it
    // is (10, 21, 5).
    c->LookAt(at + ahead, false);
  }
}

void CameraProvider::ApplyCameraShot(uint32_t shotKey) { TheCamera.SetActiveShotKey(shotKey); }

namespace {
FirstPersonCameraController* FirstPersonCamera() {
  return dynamic_cast<FirstPersonCameraController*>(
      TheCamera.GetController(kCameraSlotFirstPerson));
}
}  // namespace

// The controller keeps degrees and the caller gets radians, so 180 becomes 3.1415927. A missing
// controller gives 0, which cannot be told from a real heading of 0. First person need not be
// active.
float CameraProvider::FirstPersonHeading() {
  const FirstPersonCameraController* c = FirstPersonCamera();
  return c ? c->heading * 3.1415927f / 180.0f : 0.0f;
}

void CameraProvider::SetFirstPersonLook(float scale, float value2, float value3, float value4,
                                        float damping) {
  if (FirstPersonCameraController* c = FirstPersonCamera())
    c->look = {scale, value2, value3, value4, damping};
}

void CameraProvider::RestoreFirstPersonLook() {
  // The empty initialiser puts back the look's own defaults, so SetFirstPersonLook has no need to
  // save the values it replaces.
  if (FirstPersonCameraController* c = FirstPersonCamera()) c->look = {};
}

// The whole word is replaced, not merged, so flags that should stay on must be passed again.
void CameraProvider::SetFirstPersonFlags(int32_t flags) {
  if (FirstPersonCameraController* c = FirstPersonCamera()) c->flags = flags;
}

// The third distance is the render camera's fog distance.
bool CameraProvider::MainCameraClip(float* nearClip, float* farClip, float* third) {
  const RwCamera* c = TheCamera.renderCamera;
  if (!c) return false;
  *nearClip = RwCamera::GetNearClipPlane(c);
  *farClip = RwCamera::GetFarClipPlane(c);
  *third = c->fogDistance;
  return true;
}

// Takes the three distances in the order MainCameraClip gives them, so a caller can read them,
// change them and later put them back.
void CameraProvider::SetMainCameraClip(float nearClip, float farClip, float third) {
  RwCamera* c = TheCamera.renderCamera;
  if (!c) return;
  RwCamera::SetNearClipPlane(c, nearClip);
  RwCamera::SetFarClipPlane(c, farClip);
  c->fogDistance = third;
}

int32_t CameraProvider::ActiveCameraSlot() { return TheCamera.GetActiveSlot(); }
int32_t CameraProvider::PendingCameraSlot() { return TheCamera.desired.controller; }
// The option byte is the camera tree's to read; the manager keeps none.
void CameraProvider::SwitchCamera(int32_t slot, uint8_t) { TheCamera.SwitchToController(slot); }
void CameraProvider::SetWidescreenBars(bool on) { TheCamera.SetWidescreen(on, true); }
// The opposite sense of LockCamera, with the same clearing of the desired controller in both
// directions.
void CameraProvider::AllowCameraChange(bool allow) {
  TheCamera.allowChange = allow ? 1 : 0;
  TheCamera.desired.controller = 0;
}
void CameraProvider::PlaceCameraAtCurrent() {
  if (!TheCamera.HasCameraPose()) return;
  // The position is dereferenced and copied, hence the pose test before it. The copy also keeps
  // both arguments below steady while PlaceCamera moves the camera.
  const CVector at = *TheCamera.GetCameraPosition();
  CVector forward;
  TheCamera.GetCameraZAxis(&forward);
  TheCamera.PlaceCamera(at, at + forward);
}
float CameraProvider::CurrentFieldOfView() { return TheCamera.GetCurrentFOV(); }
CEntity* CameraProvider::CameraTargetEntity() { return TheCamera.GetTarget(); }
void CameraProvider::SetScriptCameraFieldOfView(float fov) {
  // A field of view of exactly 0 asks for the manager's default; any other value is passed on
  // unchanged.
  if (ScriptCameraController* c = ScriptCamera())
    c->SetFieldOfView(fov == 0.0f ? TheCamera.GetDefaultFOV() : fov);
}
bool CameraProvider::LoadCutsceneCameraFile(const char* path) {
  // Tested before the file is read, so nothing is loaded without a camera to receive it. The
  // buffer is local and lasts only until the return, and a failure at any step gives false.
  if (!theCutsceneCamera || !path) return false;
  CFileBuffer file;
  if (!file.LoadFile(path)) return false;
  return theCutsceneCamera->LoadFromBuffer(reinterpret_cast<const char*>(file.data), file.size);
}
// No camera, a refused load or an empty path counts as finished.
bool CameraProvider::CutsceneCameraFinished() {
  // The null test must stay first, since the two tests after it use the pointer. Counting failure
  // as finished lets a caller that waits for the end move on when LoadCutsceneCameraFile had no
  // camera to fill.
  return !theCutsceneCamera || theCutsceneCamera->IsFinished() != 0 ||
         theCutsceneCamera->positionTrack.empty();
}
void CameraProvider::ReleaseCutsceneCameraPath() {
  if (theCutsceneCamera) theCutsceneCamera->Clear();
}
