/*
 * Runs the game's camera: one global object owns a table of controllers, lets the active one write
 * a shared frame, and turns that frame into the view matrix, frustum planes and screen projection.
 * Construct fills the table, and Reset then sets the starting values and binds the action tree.
 * SetDesiredController files a switch and ActivateController carries it out, as a cut or as a
 * blend between two slots. Each Process call steps the tree, zoom and stick, runs the controllers,
 * adds the shake, then clamps, publishes and fades.
 */
#include "camera/camera_manager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "camera/arcade_camera.h"
#include "camera/camera_butes.h"
#include "camera/camera_world.h"
#include "camera/coaster_camera.h"
#include "camera/conversation_camera.h"
#include "camera/cutscene_camera.h"
#include "camera/fight_camera.h"
#include "camera/first_person_camera.h"
#include "camera/follow_camera.h"
#include "camera/offset_camera.h"
#include "camera/script_camera.h"
#include "camera/store_camera.h"
#include "camera/vehicle_camera.h"
#include "platform/log.h"
#include "platform/same_bits.h"
#include "render/objects/render_states.h"
#include "render/rw_camera.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"

CameraManager TheCamera;

namespace {

// Counter-clockwise from +y: a view along -x gives +90 degrees. The heading member runs the other
// way, since UpdateHeading does not negate x.
float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

bool InputAllowed() { return UserInputManager::IsPlayerInputAllowed(); }

// Pad queries take 0 for the primary pad, not the primary pad's record number.
bool Held(int input) { return GetPadButtonValue(input, kPrimaryPad) != 0.0f; }

// Byte-wise xor and multiply, so both the values and their order count. Passing the previous
// result as h chains several blocks into one hash.
uint64_t Fold(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

float CameraBlend::GetWeight() const {
  float raw = 0.0f;
  if (duration != 0) raw = static_cast<float>(Now() - start) / static_cast<float>(duration);
  // The clamp holds a finished blend at its end weight. At 300 ms of 1000 the weight is 0.3 going
  // forward and 0.7 going back.
  raw = raw < 0.0f ? 0.0f : (raw > 1.0f ? 1.0f : raw);
  return forward ? raw : 1.0f - raw;
}

void CameraBlend::Reverse(int32_t newDuration) {
  // The weight has to be read before the direction flips. The start time is then set back so that
  // GetWeight carries on from the same value: at 0.3 forward, c becomes 0.7, start lies 700 ms
  // back for a 1000 ms duration, and the reversed weight is 1 - 0.7 = 0.3.
  const float w = GetWeight();
  forward = !forward;
  const float c = forward ? w : 1.0f - w;
  duration = newDuration;
  start = Now() - static_cast<uint32_t>(static_cast<float>(newDuration) * c);
  weight = c;
}

CameraManager::~CameraManager() = default;

void CameraManager::Construct() {
  slots[0] = std::make_unique<CameraController>();
  slots[1] = std::make_unique<FollowCameraController3>();
  slots[2] = std::make_unique<FirstPersonCameraController>();
  // Every remaining slot first gets a base controller, whose Process asks for the follow camera,
  // and the special ones then replace theirs. No slot is left null, which the Enter loop below
  // relies on.
  for (int32_t i = 3; i < kCameraSlotCount; ++i) slots[i] = std::make_unique<CameraController>();
  slots[kCameraSlotCutscene] = std::make_unique<CutsceneCameraController>();
  slots[kCameraSlotScript] = std::make_unique<ScriptCameraController>();
  slots[kCameraSlotStore] = std::make_unique<StoreCameraController>();
  slots[kCameraSlotVehicle] = std::make_unique<VehicleCameraController>();
  slots[kCameraSlotFight] = std::make_unique<FightCamCtrl>();
  slots[kCameraSlotConversation] = std::make_unique<ConvCamCtrl>();
  slots[kCameraSlotCoaster] = std::make_unique<CoasterCameraController>();
  slots[kCameraSlotArcade] = std::make_unique<ArcadeCameraController>();
  slots[kCameraSlotOffset] = std::make_unique<OffsetCameraController>();
  for (auto& slot : slots) slot->Enter();
  fadeState = fadeTarget = 0;
  fadeDuration = fadeStart = fadeAlpha = 0.0f;
  cameraVelocity = targetVelocity = lookAtTarget = CVector();
  for (auto& b : buttons) b[0] = b[1] = 0;
  fovOverride = 0;
  shake.Init();
  treeController.BindContext(&treeContext);
  if (CEntity* player = CameraPlayer()) followed.Set(player);
  treeContext.Object = followed.Get();
  constructed = 1;
}

void ConstructCameraManager() {
  // Destroying and rebuilding in place keeps the address of TheCamera, so pointers and references
  // to the manager itself stay usable. The old controllers go with the old object.
  TheCamera.~CameraManager();
  new (&TheCamera) CameraManager();
  TheCamera.Construct();
}

void ResetCameraState() {
  // Unlike ConstructCameraManager, this leaves the controller slots empty: GetController returns
  // null for each slot until Construct runs or SetController fills one.
  TheCamera.~CameraManager();
  new (&TheCamera) CameraManager();
}

uint64_t HashCameraState(uint64_t h) { return TheCamera.HashState(h); }

void CameraManager::SetController(int32_t slot, std::unique_ptr<CameraController> controller) {
  if (slot < 0 || slot >= kCameraSlotCount) return;
  // A null controller is replaced by a base one, so a slot set here is never empty. Enter is not
  // called on the newcomer.
  slots[slot] = controller ? std::move(controller) : std::make_unique<CameraController>();
}

CameraController* CameraManager::GetController(int32_t slot) const {
  return slot >= 0 && slot < kCameraSlotCount ? slots[slot].get() : nullptr;
}

FollowCameraController3* CameraManager::GetFollowCamera() const {
  return dynamic_cast<FollowCameraController3*>(GetController(kCameraSlotFollow));
}

float CameraManager::GetDefaultFOV() const {
  return static_cast<float>(PlayerButesI32(kPlayerButesFieldOfView));
}

// Puts the follow camera in slot 1 back in charge and drops any pending request, blend, zoom or
// rotation limit. The target is set before the controllers take their defaults, and the tree is
// bound last because it starts on that target. The null check on the slots lets this run before
// Construct.
void CameraManager::Reset() {
  frame.scale = 1.0f;
  previous = 0;
  letterboxMode = 0;
  heading = 0.0f;
  fadeColour[0] = fadeColour[1] = fadeColour[2] = 0;
  fadeColourAlpha = 255;
  active = 1;
  cameraMode = 1;
  desired = CameraRequest{1, 0, 0, nullptr, 0};
  stickScheme = 1;
  stickSpeedX = PlayerButesF32(kPlayerButesStickSpeedX);
  stickSpeedY = PlayerButesF32(kPlayerButesStickSpeedY);
  stickDeadX = stickDeadY = 0.0f;
  stickSpeed = stickDirection = stickVelocityX = stickVelocityY = 0.0f;
  zoomFieldOfView = zoomTo = GetDefaultFOV();
  zoomMode = 0;
  zoomStart = 0;
  zoomDuration = 0;
  overlayMaxAlpha = 128;
  overlayLevel = 0.0f;
  overlayStep = 0.1f;
  ClearRotationLimit();
  SetTarget(CameraPlayer());
  secondTarget.Set(nullptr);
  blend.active = 0;
  for (auto& slot : slots)
    if (slot) slot->InitFromDefaults();
  allowChange = 1;
  fieldOfView = GetDefaultFOV();
  allowScriptedChange = 0;
  BindCameraTree();
}

void CameraManager::BindCameraTree() {
  static const char kTreePath[] = "/Global/Camera/CameraActions";
  // The tree file is loaded just when the root is not registered yet, and the lookup is then
  // repeated. If both fail the root is null, and no node is played.
  ActionNode* root = FindActionNode(kTreePath, nullptr);
  if (!root && LoadActionTreeFile("/Act/CameraActions.act", nullptr))
    root = FindActionNode(kTreePath, nullptr);
  treeController.Stop();
  treeController.BindContext(&treeContext);
  treeContext.SetRootNode(root);
  treeContext.Object = followed.Get();
  // Without a player the tree is bound but not started; UpdateCameraActions starts it later, once
  // there is something to follow and no current node.
  if (root && CameraPlayer()) {
    treeContext.TreeDepth = 0;
    treeController.PlayNode(root->SelectPlayable(&treeContext));
  }
}

void CameraManager::SetTarget(CEntity* entity) {
  // A null entity means the player. The tree's context must point at the same entity, so both are
  // changed together here.
  followed.Set(entity ? entity : CameraPlayer());
  treeContext.Object = followed.Get();
}

// Switching.

void CameraManager::SetDesiredController(int32_t slot, int32_t blendTime, bool startFresh,
                                         const char* shot, int32_t kind) {
  // The request is stored and the action tree is stepped at once, so that the tree can react
  // within this call. A later request overwrites one still pending. The shot name is held as a
  // pointer and must stay valid until the request is handled.
  desired = CameraRequest{slot, blendTime, static_cast<uint8_t>(startFresh ? 1 : 0), shot, kind};
  UpdateCameraActions(false);
}

CameraController* CameraManager::SwitchToController(int32_t slot) {
  // The controller returned is the one in the requested slot, whether or not the switch has
  // already taken place.
  if (slot != active) SetDesiredController(slot, 0, true, nullptr, 0);
  return GetController(slot);
}

void CameraManager::ActivateController(const CameraRequest& request) {
  // While changes are locked by allowChange, requests of kind 1 or 2 still get through if
  // allowScriptedChange is set. A refused request is dropped, not kept for later: each way out of
  // this method sets desired.controller to 0.
  const bool passes = (request.kind == 1 || request.kind == 2) && allowScriptedChange;
  if (!allowChange && !passes) {
    desired.controller = 0;
    return;
  }
  CameraController* next = GetController(request.controller);
  if (next) ClearCameraReticle();
  if (!next) {
    plat::Log("camera: request for slot %d refused", request.controller);
    desired.controller = 0;
    return;
  }
  // Asking for the camera that is already active starts no blend and touches no history. It can
  // change the shot, and startFresh counts only when a shot is given.
  if (request.controller == active) {
    if (request.shot) {
      next->SetButes(request.shot);
      if (request.startFresh) next->InitFromDefaults();
    }
    desired.controller = 0;
    return;
  }
  // The outgoing slot must be saved before active is overwritten, because a new blend below starts
  // from previous.
  previous = active;
  active = request.controller;
  cameraMode = active;
  if (request.shot) next->SetButes(request.shot);
  if (request.startFresh)
    next->InitFromDefaults();
  else
    next->InitFromCurrentView();
  HideCameraCrosshair();
  // A cut: no blend time, or a move to first person, which never blends in. Any blend under way is
  // dropped and the followed entity's alpha goes back to 255.
  if (request.blendTime <= 0 || request.controller == kCameraSlotFirstPerson) {
    blend.active = 0;
    if (CEntity* e = followed.Get()) svc::Peds().SetCameraPedAlpha(e, 255);
    desired.controller = 0;
    return;
  }
  if (!blend.active) {
    // Both ends start from the view on screen now, so the first blended frame does not jump. From
    // then on each slot's controller moves its own stored frame.
    for (CameraBlendSlot& s : blend.slots) StoreBlendSlot(s);
    blend.slots[0].controller = previous;
    blend.slots[1].controller = active;
    blend.weight = 0.0f;
    blend.start = Now();
    blend.duration = request.blendTime;
    blend.forward = 1;
    blend.active = 1;
  } else if ((request.controller == blend.slots[0].controller && blend.forward) ||
             (request.controller == blend.slots[1].controller && !blend.forward)) {
    // The request names the camera this blend is moving away from, so the blend turns round at its
    // present weight instead of starting again.
    blend.Reverse(request.blendTime);
  } else {
    // A third camera asked for in mid-blend has no slot to blend from, so the view cuts to it.
    blend.active = 0;
  }
  desired.controller = 0;
}

void CameraManager::SetActiveShot(const char* shot) {
  SetActiveShotKey(shot ? ComputeNameHash(shot) : 0);
}

void CameraManager::SetActiveShotKey(HashID shot) {
  if (!allowChange) return;
  CameraController* c = GetController(active);
  if (!c) return;
  if (!blend.active) {
    c->SetButesKey(shot);
    return;
  }
  for (CameraBlendSlot& s : blend.slots) {
    if (s.controller != active) continue;
    // In a blend the shared frame holds the mixed view, so the controller's own frame is loaded
    // first, and stored again after the shot has changed it.
    LoadBlendSlot(s);
    c->SetButesKey(shot);
    UpdateHeading();
    StoreBlendSlot(s);
  }
}

void CameraManager::SetControllerShot(int32_t slot, const char* shot) {
  if (allowChange)
    if (CameraController* c = GetController(slot)) c->SetButes(shot);
}

void CameraManager::ResetActiveController() {
  fieldOfView = GetDefaultFOV();
  if (CameraController* c = GetController(active)) c->InitFromDefaults();
}

void CameraManager::ResetWithDirection(float x, float y, float z) {
  fieldOfView = GetDefaultFOV();
  if (CameraController* c = GetController(active)) c->ResetWithDirection(x, y, z);
}

void CameraManager::ResetToPosition(float x, float y, float z, bool flag) {
  fieldOfView = GetDefaultFOV();
  if (CameraController* c = GetController(active)) c->ResetToPosition(x, y, z, flag);
}

// Per frame.

void CameraManager::UpdateHeading() { heading = std::atan2(frame.forward.x, frame.forward.y); }

void CameraManager::LoadBlendSlot(const CameraBlendSlot& s) {
  active = s.controller;
  frame = s.transform;
  heading = s.heading;
  // An overridden field of view belongs to neither end of the blend and is left alone; otherwise
  // the slot's own value ends any zoom in progress.
  if (!fovOverride) {
    zoomMode = 0;
    fieldOfView = s.fieldOfView;
  }
}

void CameraManager::StoreBlendSlot(CameraBlendSlot& s) {
  s.transform = frame;
  s.heading = heading;
  s.fieldOfView = GetCurrentFOV();
}

void CameraManager::EvaluateBlend() {
  const float w = blend.GetWeight();
  // The end depends on the direction: a forward blend begins at weight 0 and must not be finished
  // there, while a reversed one finishes exactly there.
  const bool ends = (w <= 0.0f && !blend.forward) || (w >= 1.0f && blend.forward);
  blend.weight = w;
  // Sine ease, slow at both ends: a weight of 0.25 gives s of about 0.146. The stored weight stays
  // linear.
  const float s = (std::sin((w - 0.5f) * kPi) + 1.0f) * 0.5f;
  const CameraTransform& a = blend.slots[0].transform;
  const CameraTransform& b = blend.slots[1].transform;
  const CVector at = a.position + s * (b.position - a.position);
  // Elevation and heading are blended as separate angles, so the camera swings from one view to
  // the other without rolling.
  const float de = AngleDifference(GetElevationAngle(a.forward), GetElevationAngle(b.forward)) * s;
  const float dh = AngleDifference(HeadingOf(a.forward), HeadingOf(b.forward)) * s;
  CameraTransform r = a;
  // Mode 2 turns the position about the world origin too, so it is zeroed for the turns and the
  // blended point is put in afterwards.
  r.position = CVector();
  // The side axis points to the camera's left, where a positive turn tips the view down, hence the
  // minus. This turn comes before the one about the vertical, while a.side is still the frame's
  // own axis.
  RotateTransformAboutAxis(r, a.side, -de * 57.29578f, 2);
  RotateTransformAboutAxis(r, CVector(0.0f, 0.0f, 1.0f), dh * 57.29578f, 2);
  r.position = at;
  r.scale = 1.0f;
  frame = r;
  const float f0 = blend.slots[0].fieldOfView, f1 = blend.slots[1].fieldOfView;
  UpdateHeading();
  if (!fovOverride) {
    zoomMode = 0;
    fieldOfView = f0 + (f1 - f0) * s;
  }
  // Cleared last, so this frame still shows the blend's end; from the next one the active
  // controller runs alone.
  if (ends) blend.active = 0;
}

void CameraManager::Process() {
  ++processCount;
  // A pause stops the tree, zoom, controllers and shake, but the pose is still clamped and
  // published and the fade is still stepped below.
  if (!CFrameTimer::IsAnyPauseSet()) {
    if (!followed.Get()) SetTarget(CameraPlayer());
    // A hit takes the view back from the aiming, script and conversation
    // cameras.
    CameraPedState ped;
    if ((active == 2 || active == 4 || active == 10 || active == 13) &&
        ReadCameraPed(followed.Get(), &ped) && ped.playingHitTree)
      SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
    UpdateCameraActions(true);
    UpdateZoom();
    UpdateStickVelocity();
    // The last frame's shake comes off before any controller reads the frame; left in, it would
    // feed into the next placement and build up.
    shake.Restore();
    if (blend.active) {
      // LoadBlendSlot overwrites active so that each controller runs as if it were the current
      // one, so the real active slot is put back after both have run.
      const int32_t remembered = active;
      for (CameraBlendSlot& s : blend.slots) {
        LoadBlendSlot(s);
        ProcessActiveController();
        UpdateHeading();
        StoreBlendSlot(s);
      }
      EvaluateBlend();
      active = remembered;
    } else {
      ProcessActiveController();
      UpdateHeading();
    }
    shake.Apply();
  }
  CVector& p = frame.position;
  // Keeps the camera inside a square of 900 units each way on x and y, one unit within the edge: x
  // = 950 becomes 899. Height is not limited.
  if (p.x <= -900.0f) p.x = -899.0f;
  if (p.x >= 900.0f) p.x = 899.0f;
  if (p.y <= -900.0f) p.y = -899.0f;
  if (p.y >= 900.0f) p.y = 899.0f;
  PublishPose();
  UpdateFrustumPlanes();
  StepFade();
}

void CameraManager::UpdateCameraActions(bool readInput) {
  if (readInput && InputAllowed()) ReadCameraButtons();
  if (!followed.Get()) return;
  // A request filed from inside the tree's own step waits for the next step:
  // the controller cannot be stepped inside its own update.
  if (inTreeUpdate || treeController.InUpdate) return;
  // Starts the tree if it has a root but no current node, as when it was bound before there was a
  // player.
  if (!treeController.CurrentNode && treeContext.RootNode) {
    treeContext.TreeDepth = 0;
    treeController.PlayNode(treeContext.RootNode->SelectPlayable(&treeContext));
  }
  inTreeUpdate = 1;
  // The step is in seconds at 0.02 per time-step unit, halved for two updates: a time step of 1
  // gives 0.01 each.
  const float half = 0.02f * CFrameTimer::m_timeStep * 0.5f;
  treeController.Update(half);
  // Between the halves the previous button state catches up with the current one, so a fresh press
  // shows in the first half and does not fire twice in one frame.
  for (auto& b : buttons) b[1] = b[0];
  treeController.Update(half);
  inTreeUpdate = 0;
}

void CameraManager::ProcessActiveController() {
  if (!followed.Get()) return;
  if (CameraController* c = GetController(active)) {
    NoteSlotUsed(active);
    c->Process();
  }
  // The limit works on the one shared frame, so it waits until no blend is running.
  if (!blend.active) ApplyRotationLimit();
}

// Records each slot once, in order of first use; HashState folds this list into its result.
void CameraManager::NoteSlotUsed(int32_t slot) {
  if (slot < 0 || slot >= kCameraSlotCount) return;
  for (int32_t i = 0; i < slotsUsedCount; ++i)
    if (slotsUsed[i] == slot) return;
  if (slotsUsedCount < kCameraSlotCount) slotsUsed[slotsUsedCount++] = static_cast<uint8_t>(slot);
}

void CameraManager::PublishPose() {
  // The camera matrix: right, forward, up rows; the view matrix its inverse.
  CVector side = frame.side, upAxis = frame.up, view = frame.forward;
  // A zero or non-finite view direction is refused and the last published pose stays. Writing the
  // test as not greater than zero catches NaN as well.
  if (!(view.Magnitude() > 0.0f) || !std::isfinite(view.x + view.y + view.z)) return;
  view.Normalise();
  // The frame's side axis points left, so right is its negative. If it has no length, the view
  // crossed with the vertical is tried, and for a view straight up or down, world +x.
  CVector r = -side;
  if (r.NormaliseWithLength() == 0.0f) r = CrossProduct(view, CVector(0.0f, 0.0f, 1.0f));
  if (r.NormaliseWithLength() == 0.0f) r = CVector(1.0f, 0.0f, 0.0f);
  if (upAxis.NormaliseWithLength() == 0.0f) upAxis = CrossProduct(r, view);
  cameraMatrix.right = -frame.side;
  cameraMatrix.forward = frame.forward;
  cameraMatrix.up = frame.up;
  cameraMatrix.position = frame.position;
  // Inverse of an orthonormal frame: the transposed axes and the turned-back
  // position.
  const CVector q = frame.position;
  // The axes go in as columns, so a transformed point has x to the right, y as depth ahead and z
  // up. With the camera at (0, -10, 0) looking along +y, the world origin lands at y = 10.
  viewMatrix.right = CVector(r.x, view.x, upAxis.x);
  viewMatrix.forward = CVector(r.y, view.y, upAxis.y);
  viewMatrix.up = CVector(r.z, view.z, upAxis.z);
  viewMatrix.position = CVector(-DotProduct(r, q), -DotProduct(view, q), -DotProduct(upAxis, q));
  position = frame.position;
  right = r;
  up = upAxis;
  forward = view;
  cameraMode = active;
  placed = true;
}

void CameraManager::SetCameraVelocity(const CVector& v) {
  cameraVelocity = v;
  // Caps the speed at 10 while keeping the direction: (30, 0, 40) has length 50 and becomes (6, 0,
  // 8).
  if (v.MagnitudeSqr() > 100.0f) {
    cameraVelocity.Normalise();
    cameraVelocity *= 10.0f;
  }
}

float CameraManager::GetControllerBlendWeight(int32_t slot) const {
  // Without a blend the answer is 1 for any slot, not just the active one, so a caller must check
  // the active slot separately.
  if (!blend.active) return 1.0f;
  if (slot == blend.slots[0].controller) return 1.0f - blend.weight;
  if (slot == blend.slots[1].controller) return blend.weight;
  return 0.0f;
}

float CameraManager::GetFollowHeading() const {
  const FollowCameraController3* f = GetFollowCamera();
  if (!f) return 0.0f;
  const CVector d = f->GetAimDirection();
  return std::atan2(d.x, d.y);
}

bool CameraManager::GetFollowLookBack() const {
  const FollowCameraController3* f = GetFollowCamera();
  return f && f->lookBack;
}

int32_t CameraManager::HandleInput(const UserInput& event) {
  if (!constructed) return 0;
  CameraController* c = GetController(active);
  if (c && c->HandleInput(event)) return 1;
  // An event the controller does not take still counts as handled when its value is zero or below;
  // a positive one is reported as unhandled.
  return event.value <= 0.0f ? 1 : 0;
}

// Input.

void CameraManager::ReadCameraButtons() {
  // The old states are kept first, since ButtonState finds a new press by comparing the two.
  for (auto& b : buttons) b[1] = b[0];
  const int pad = kPrimaryPad;
  CEntity* e = followed.Get();
  CameraPedState ped;
  // The ped is read only while the button is held: the reading changes
  // nothing, and the button is up in most frames.
  buttons[0][0] = GetPadButtonValue(kCamInputTarget, kPrimaryPad) != 0.0f &&
                  ReadCameraPed(e, &ped) && ped.target;
  // This entry is set when the button is let go, while entry 7 reads the same button as held.
  buttons[1][0] = IsPadButtonBeingReleased(kCamInputLookBackRelease, pad);
  buttons[2][0] = Held(kCamInputNine) || Held(kCamInputBrake) || Held(kCamInputAccelerate) ||
                  Held(kCamInputHorn) || IsPadButtonBeingPressed(kCamInputZoom, pad);
  buttons[3][0] = Held(kCamInputBrake);
  buttons[4][0] = Held(kCamInputAccelerate);
  buttons[5][0] = 0;
  buttons[6][0] = Held(kCamInputNine);
  buttons[7][0] = Held(kCamInputLookBackRelease);
  buttons[8][0] = Held(kCamInputZoom);
}

bool CameraManager::ButtonState(int32_t index, int32_t test) const {
  // An index outside the nine entries gives false for every test, including the one for a button
  // that is up.
  if (index < 0 || index >= 9) return false;
  const bool now = buttons[index][0] != 0, before = buttons[index][1] != 0;
  switch (test) {
    case 0:
      return now;
    case 1:
      return !now;
    default:
      return now && !before;
  }
}

float CameraManager::GetStickX() const {
  if (!InputAllowed()) return 0.0f;
  const int pad = kPrimaryPad;
  float raw = 0.0f;
  if (stickScheme == 2) {
    raw = GetPadButtonValue(kCamInputLeftX, pad);
  } else if (stickScheme == 1) {
    raw = GetPadButtonValue(kCamInputRightX, pad);
  } else if (stickScheme == 3) {
    raw = GetPadButtonValue(kCamInputLeftX, pad);
    // Scheme 3 prefers the left stick and turns to the right one when the left reads exactly 0;
    // the two are not added here, unlike in UpdateStickVelocity.
    if (raw == 0.0f) raw = GetPadButtonValue(kCamInputRightX, pad);
  }
  return ApplyStickDeadZone(raw, stickDeadX) * stickSpeedX;
}

float CameraManager::GetStickY() const {
  if (!InputAllowed()) return 0.0f;
  const int pad = kPrimaryPad;
  float raw = 0.0f;
  if (stickScheme == 2) {
    raw = GetPadButtonValue(kCamInputLeftY, pad);
  } else if (stickScheme == 1) {
    raw = GetPadButtonValue(kCamInputRightY, pad);
  } else if (stickScheme == 3) {
    raw = GetPadButtonValue(kCamInputLeftY, pad);
    if (raw == 0.0f) raw = GetPadButtonValue(kCamInputRightY, pad);
  }
  float v = ApplyStickDeadZone(raw, stickDeadY);
  if (!CPreferences::s_record.invertCamera) v = -v;
  // The result already contains the frame's time step, whereas GetStickX returns a plain rate.
  return v * stickSpeedY * CFrameTimer::m_timeStep;
}

void CameraManager::UpdateStickVelocity() {
  const int pad = kPrimaryPad;
  const float lx = GetPadButtonValue(kCamInputLeftX, pad),
              rx = GetPadButtonValue(kCamInputRightX, pad);
  const float ly = GetPadButtonValue(kCamInputLeftY, pad),
              ry = GetPadButtonValue(kCamInputRightY, pad);
  float x = 0.0f, y = 0.0f, m = 0.0f;
  const bool xinput = IsPadXInput(pad);
  if (stickScheme == 3) {
    x = lx + rx;
    y = ly + ry;
    m = std::sqrt(std::fabs(x * x + y * y));
    // Other pads report a wider range; 1.0 stands for their setting here.
    const float limit = 1.0f;
    // Two sticks added together may exceed full deflection, so the sum is cut back to length 1:
    // (1, 0) plus (0, 1) becomes about (0.707, 0.707).
    if (m > limit) {
      x *= limit / m;
      y *= limit / m;
      m = limit;
    }
  } else {
    x = stickScheme == 2 ? lx : rx;
    y = stickScheme == 2 ? ly : ry;
    m = std::sqrt(std::fabs(x * x + y * y));
  }
  if (!(m > 0.0001f)) {
    stickSpeed = stickVelocityX = stickVelocityY = 0.0f;
    return;
  }
  const float px = m * x, py = m * y;
  // Projects the stick on the direction kept from the last call. Pulling back against it gives a
  // negative d and drops the speed to 0, and a d below 1 carries over only part of it, so a change
  // of direction builds up speed anew. stickDirection must therefore be updated after this.
  const float d = std::cos(stickDirection) * px + std::sin(stickDirection) * py;
  if (d < 0.0f)
    stickSpeed = 0.0f;
  else
    stickSpeed *= std::pow(d, std::pow(2.0f, -stickDecayExponent));
  const float step = CFrameTimer::m_timeStep;
  stickSpeed += 0.02f * step * stickAcceleration * stickMaxSpeed;
  const float target = std::pow(m, std::pow(2.0f, -stickResponseExponent)) * stickMaxSpeed;
  // XInput pads ramp up to the target speed through the acceleration above; other pads take the
  // target at once.
  stickSpeed = xinput ? std::fmin(stickSpeed, target) : target;
  stickDirection = std::atan2(py, px);
  stickVelocityX = x * stickSpeed * step;
  stickVelocityY = y * stickSpeed * stickVerticalScale * step;
  if (CPreferences::s_record.invertCamera) stickVelocityY = -stickVelocityY;
}

// View.

void CameraManager::SetCamera(RwCamera* camera) { renderCamera = camera; }

void CameraManager::AttachCamera(RwCamera* camera) { SetCamera(camera); }

void CameraManager::SetViewMatrixFromCamera(RwCamera*) {}

void CameraManager::SetDefaultFOV() { fieldOfView = GetDefaultFOV(); }

void CameraManager::ZoomTo(float fov, int32_t time, int32_t mode, float step, int32_t maxAlpha) {
  // Starting from the current field of view lets a new zoom take over from one in progress without
  // a jump.
  zoomFrom = GetCurrentFOV();
  zoomMode = mode;
  zoomStart = Now();
  zoomDuration = time;
  overlayStep = step;
  overlayMaxAlpha = maxAlpha;
  if (maxAlpha == 0) overlayLevel = 0.0f;
  // Mode 0 is no zoom, 1 holds fov at once, 2 eases back to the default and 3 eases to fov. The
  // UpdateZoom call at the end completes a zoom of zero duration straight away.
  if (mode == 0) {
    overlayLevel = 0.0f;
  } else if (mode == 1) {
    zoomFieldOfView = fov;
    overlayLevel = 0.0f;
  } else if (mode == 2) {
    zoomTo = GetDefaultFOV();
  } else if (mode == 3) {
    zoomTo = fov;
  }
  UpdateZoom();
}

void CameraManager::UpdateZoom() {
  if (zoomMode == 2 || zoomMode == 3) {
    float t = 1.0f;
    if (zoomDuration != 0)
      t = static_cast<float>(Now() - zoomStart) / static_cast<float>(zoomDuration);
    if (t < 1.0f) {
      const float s = (std::sin((t - 0.5f) * kPi) + 1.0f) * 0.5f;
      zoomFieldOfView = zoomFrom + (zoomTo - zoomFrom) * s;
      // During a zoom the overlay can grow but not shrink, so a second zoom does not make it dip.
      if (s > std::fabs(overlayLevel)) overlayLevel = s;
    } else {
      zoomFieldOfView = zoomTo;
      zoomStart = 0;
      // A finished zoom settles into a resting mode: going back to the default ends in 0, going to
      // a chosen value ends in 1, which holds it.
      zoomMode = zoomMode == 2 ? 0 : 1;
    }
  } else {
    // Falls by a fixed step per call, not per second: from 1.0 with a step of 0.1 it takes about
    // ten calls.
    overlayLevel -= overlayStep;
    if (overlayLevel < 0.0f) overlayLevel = 0.0f;
  }
}

int32_t CameraManager::GetZoomOverlayAlpha() const {
  return std::abs(static_cast<int32_t>(static_cast<float>(overlayMaxAlpha) * overlayLevel + 0.5f));
}

void CameraManager::Fade(float seconds, bool toBlack) {
  const int32_t t = toBlack ? 1 : 0;
  // Does nothing when the screen is already in the wanted state or heading there, so repeated
  // calls do not restart a fade.
  if (t == fadeState || t == fadeTarget) return;
  fadeTarget = t;
  if (seconds > 0.0f) {
    fadeDuration = seconds - 0.033f;
    // State 0 is clear, 1 is covered and 2 is under way. As fadeTarget is 0 or 1, state 2 differs
    // from it and keeps StepFade working.
    fadeState = 2;
    fadeStart = static_cast<float>(Now()) / 1000.0f;
    // Within 20 alpha steps of the goal the fade is finished on the spot. With a colour alpha of
    // 255, an alpha of 240 is already close enough.
    if (t == 1 && fadeAlpha >= static_cast<float>(fadeColourAlpha) - 20.0f) {
      fadeState = 1;
      fadeAlpha = fadeColourAlpha;
    } else if (t == 0 && fadeAlpha <= 20.0f) {
      fadeAlpha = 0.0f;
      fadeState = 0;
    }
  } else {
    fadeState = t;
    if (t == 1) {
      fadeAlpha = fadeColourAlpha;
      OnFadedToBlack();
    } else {
      fadeAlpha = 0.0f;
    }
  }
}

void CameraManager::UpdateFade() { StepFade(); }

void CameraManager::StepFade() {
  if (fadeTarget == fadeState) return;
  const float elapsed = static_cast<float>(Now()) - fadeStart * 1000.0f;
  // A fade shorter than the frame's 33 ms completes on its first update.
  const float span = fadeDuration * 1000.0f;
  const float u = span > 0.0f ? elapsed / span : 1.0f;
  if (fadeTarget == 1) {
    // The ramp runs to 255 but stops at the colour's own alpha, so a colour alpha of 128 is
    // reached about halfway through the time.
    fadeAlpha = u * 255.0f;
    if (fadeAlpha >= fadeColourAlpha) {
      fadeState = 1;
      fadeAlpha = fadeColourAlpha;
      if (!holdFadeOut) OnFadedToBlack();
    }
  } else {
    fadeAlpha = (1.0f - u) * 255.0f;
    if (fadeAlpha <= 0.0f) {
      fadeAlpha = 0.0f;
      fadeState = 0;
    }
  }
}

void CameraManager::OnFadedToBlack() {
  // The minigame completion display is not built: nothing to clear.
}

void CameraManager::SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  fadeColour[0] = r;
  fadeColour[1] = g;
  fadeColour[2] = b;
  fadeColourAlpha = a;
}

void CameraManager::SetWidescreen(bool on, bool animate) {
  letterboxMode = on ? 1 : 0;
  widescreenProgress = 0.0f;
  // Matching the state to the mode makes DrawWidescreenBars show the final height at once; left
  // different, it slides the bars from progress 0.
  if (!animate) letterboxState = letterboxMode;
}

void CameraManager::DrawWidescreenBars() {
  if (letterboxState == letterboxMode) {
    barHeight = letterboxMode ? 50.0f : 0.0f;
    return;
  }
  // The slide advances per call, not by time: at 0.15 each the bars take seven calls, and the
  // first one opens them to 7.5 of 50.
  widescreenProgress = std::fmin(widescreenProgress + 0.15f, 1.0f);
  barHeight =
      letterboxState == 0 ? 50.0f * widescreenProgress : 50.0f * (1.0f - widescreenProgress);
  if (widescreenProgress >= 1.0f) letterboxState = letterboxMode;
}

// Geometry.

float CameraManager::GetAspectFactor() const {
  // The display's pair (4, 3 or 16, 9): the vertical extent over the
  // horizontal one.
  const uint32_t pair =
      CPreferences::s_record.wideDisplay ? kPlayerButesAspect169 : kPlayerButesAspect43;
  // Pairs of 4, 3 and 16, 9 give 0.75 and 0.5625. A pair that cannot be divided falls back to
  // 0.75.
  const float across = PlayerButesF32(pair), down = PlayerButesF32(pair + 4);
  return across > 0.0f && std::isfinite(down) ? down / across : 0.75f;
}

namespace {
// The side planes' last angles and normals. The field of view rarely moves: when a manager's
// planes still hold the normals made from the same angles, making them again changes nothing.
struct KeptPlanes {
  bool held = false;
  float h = 0.0f, v = 0.0f;
  CVector normals[4];
};
// One copy serves all managers, so equal angles alone do not prove that a manager's planes are
// filled in; its normals are compared too, and a newly built manager gets its own computed.
KeptPlanes g_keptPlanes;

using plat::SameBits;
bool SameBits(const CVector& a, const CVector& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
}  // namespace

void CameraManager::UpdateFrustumPlanes() {
  const float h = fieldOfView * kPi / 180.0f * 0.5f;
  const float v = h * GetAspectFactor();
  KeptPlanes& k = g_keptPlanes;
  if (k.held && SameBits(k.h, h) && SameBits(k.v, v) && SameBits(planes[0].normal, k.normals[0]) &&
      SameBits(planes[1].normal, k.normals[1]) && SameBits(planes[2].normal, k.normals[2]) &&
      SameBits(planes[3].normal, k.normals[3]))
    return;
  // The normals point out of the view, in the space of viewMatrix. With a 90 degree field of view
  // the right one is about (0.707, -0.707, 0), so a point 10 right and 5 ahead scores about 3.5
  // and lies outside.
  planes[0].normal = CVector(std::cos(h), -std::sin(h), 0.0f);
  planes[1].normal = CVector(-std::cos(h), -std::sin(h), 0.0f);
  planes[2].normal = CVector(0.0f, -std::sin(v), -std::cos(v));
  planes[3].normal = CVector(0.0f, -std::sin(v), std::cos(v));
  k.held = true;
  k.h = h;
  k.v = v;
  for (int i = 0; i < 4; ++i) k.normals[i] = planes[i].normal;
}

bool CameraManager::IsPointVisible(const CVector& point, float radius) const {
  const CVector q = TransformPoint(viewMatrix, point);
  const float nearClip = renderCamera ? renderCamera->nearClip : 0.1f;
  const float farClip = renderCamera ? renderCamera->farClip : 1000.0f;
  // The point is treated as a sphere of the given radius: it is rejected once it lies wholly
  // beyond one plane. Near a corner of the view, a sphere just outside can still pass.
  if (nearClip > q.y + radius || farClip < q.y - radius) return false;
  for (const CameraPlane& p : planes)
    if (DotProduct(p.normal, q) > radius) return false;
  return true;
}

bool CameraManager::ProjectToScreen(const CVector& point, CVector* out, bool normalised) const {
  // The point in the render camera's own space: across and down its view window, from 0 to the
  // depth, and the depth ahead. Before a render camera is set, the manager's own view through
  // its field of view stands in.
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  if (renderCamera) {
    const RwViewMatrix& m = renderCamera->viewMatrix;
    x = m.u.Dot(point) + m.t.x;
    y = m.v.Dot(point) + m.t.y;
    depth = m.w.Dot(point) + m.t.z;
  } else {
    const CVector d = point - frame.position;
    depth = DotProduct(d, forward);
    const float across = std::tan(GetCurrentFOV() * kPi / 360.0f);
    const float down = across * GetAspectFactor();
    if (!(across > 0.0f) || !(down > 0.0f)) return false;
    // Matches the window space of the render camera, where 0 to depth spans the picture and y runs
    // down. With a 90 degree view, a point 10 ahead and 5 to the right gives x = 7.5, which is
    // 0.75 after the division.
    x = 0.5f * (depth + DotProduct(d, right) / across);
    y = 0.5f * (depth - DotProduct(d, up) / down);
  }
  const float nearClip = renderCamera ? renderCamera->nearClip : 0.1f;
  // This must come before the division, as it removes points at or behind the camera.
  if (!(depth > nearClip)) return false;
  x /= depth;
  y /= depth;
  // The viewport covers the whole raster: 0 to 1 on both axes.
  if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f)) return false;
  // Scales to pixels: 0.75 on a raster 640 wide is 480. Without a raster the result stays in 0 to
  // 1 even when pixels were asked for.
  if (!normalised && renderCamera && renderCamera->raster) {
    x *= static_cast<float>(renderCamera->raster->width);
    y *= static_cast<float>(renderCamera->raster->height);
  }
  if (out) *out = CVector(x, y, 1.0f);
  return true;
}

void CameraManager::SetLookAt(const CVector& at, const CVector& target) {
  CVector d = target - at;
  // When both points coincide there is no direction, and the old frame is kept whole, position
  // included.
  if (!(d.MagnitudeSqr() > 0.0f)) return;
  d.NormaliseQuick();
  // Looking nearly straight up or down, the cross product with the vertical would almost vanish,
  // so +y takes its place as the reference.
  const CVector u = std::fabs(d.z) < 0.999f ? CVector(0.0f, 0.0f, 1.0f) : CVector(0.0f, 1.0f, 0.0f);
  const CVector e = CrossProduct(d, u);
  const CVector f = CrossProduct(e, d);
  frame.side = -e;
  frame.up = f;
  frame.forward = d;
  frame.position = at;
}

void CameraManager::LookFromAngles(const CVector& at, float a, float b) {
  // With b = 0, an angle a of 0 looks along -y and 90 degrees looks along +x; a positive b looks
  // up.
  SetLookAt(at, at + CVector(std::sin(a) * std::cos(b), -std::cos(a) * std::cos(b), std::sin(b)));
}

void CameraManager::ApplyRotationLimit() {
  CameraRotationLimit& l = rotationLimit;
  if (!l.active) return;
  CEntity* e = followed.Get();
  if (e && e == CameraPlayer()) {
    CameraPedState ped;
    // A player who is attached to something is exempt from the limit.
    if (ReadCameraPed(e, &ped) && ped.attachedTo) return;
  }
  CVector c = l.centre;
  // With a relative entity the centre is given in that entity's axes, so the allowed range turns
  // along with it.
  if (CEntity* rel = l.relative.Get()) c = TransformDirection(rel->GetMatrix(), c);
  const float ec = GetElevationAngle(c), hc = HeadingOf(c);
  const float ev = GetElevationAngle(frame.forward), hv = HeadingOf(frame.forward);
  float de = AngleDifference(ec, ev), dh = AngleDifference(hc, hv);
  // The clamped flags are taken before the angles are cut, since afterwards the two cases look
  // alike. With a 30 degree heading limit, a view 50 degrees off the centre is set to 30 and
  // flagged.
  l.elevationClamped = de < l.minElevation || de > l.maxElevation;
  de = std::fmin(std::fmax(de, l.minElevation), l.maxElevation);
  l.headingClamped = dh < l.minHeading || dh > l.maxHeading;
  dh = std::fmin(std::fmax(dh, l.minHeading), l.maxHeading);
  // Heading here counts counter-clockwise from +y; LookFromAngles takes the
  // heading of its own (0 looks along -y).
  LookFromAngles(frame.position, hc + dh + kPi, ec + de);
}

void CameraManager::SetRotationLimit(float elevationDeg, float headingDeg, const CVector& centre,
                                     CEntity* relative) {
  CameraRotationLimit& l = rotationLimit;
  // A centre of practically no length stands for the present view direction. The angles reach to
  // both sides, so 30 degrees allows a range of 60 in all.
  l.centre = centre.Magnitude() < 0.001f ? frame.forward : centre;
  l.maxElevation = elevationDeg * kPi / 180.0f;
  l.minElevation = -l.maxElevation;
  l.maxHeading = headingDeg * kPi / 180.0f;
  l.minHeading = -l.maxHeading;
  l.active = 1;
  l.relative.Set(relative);
}

void CameraManager::ClearRotationLimit() {
  rotationLimit.active = 0;
  rotationLimit.relative.Set(nullptr);
}

bool CameraManager::PlaceCamera(const CVector& at, const CVector& lookAt) {
  const CVector view = lookAt - at;
  const float length = view.Magnitude();
  // A bad look-at point shows up as a non-finite length, so this one test covers both points
  // before the frame is touched.
  if (!std::isfinite(at.x + at.y + at.z) || !std::isfinite(length) || !(length > 0.0f)) {
    plat::Log("camera: placement at (%.1f, %.1f, %.1f) refused", at.x, at.y, at.z);
    return false;
  }
  SetLookAt(at, lookAt);
  // Publishing here makes the new view readable at once, without waiting for the next Process
  // call.
  PublishPose();
  return true;
}

uint64_t CameraManager::HashState(uint64_t h) const {
  const int32_t words[] = {
      active,   previous,     fadeState,     fadeTarget,
      zoomMode, blend.active, letterboxMode, static_cast<int32_t>(processCount)};
  h = Fold(h, words, sizeof words);
  // Just the filled part of the list is hashed. The order of the fields, here and below, is part
  // of the result, so moving or adding one changes every hash.
  h = Fold(h, slotsUsed, static_cast<size_t>(slotsUsedCount));
  const float values[] = {frame.position.x, frame.position.y, frame.position.z,
                          frame.forward.x,  frame.forward.y,  frame.forward.z,
                          fieldOfView,      fadeAlpha,        heading};
  return Fold(h, values, sizeof values);
}
