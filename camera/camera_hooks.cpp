// The camera's answers to the tables of the world, the presentation and the
// pads, and what it reads of the peds.
#include "acttree/conditions/presentation_state_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/camera_tracks.h"
#include "app/core/input_hooks.h"
#include "app/core/pool.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "world/entities/accessories.h"
#include "world/entities/pools.h"
#include "world/entities/rides.h"
#include "world/entities/world.h"
#include "world/models/model_hooks.h"
#include "world/models/occlusion.h"
#include "world/region/leaf_effect_areas.h"
#include "world/region/streaming_world_hooks.h"

namespace {

bool CameraPosition(CVector* out) {
  if (!TheCamera.HasCameraPose()) return false;
  *out = TheCamera.position;
  return true;
}

// What the ped record holds today; stances, attachments and heads wait for
// the ped's action states.
bool PedState(const CEntity* entity, CameraPedState* out) {
  const auto* ped = dynamic_cast<const CPed*>(entity);
  if (!ped) return false;
  out->target = ped->target;
  out->vehicle = ped->vehicle;
  out->seated = ped->vehicle != nullptr;
  out->vehicleIsBike = false;
  out->inWater = ped->inWater != 0;
  out->onSkateboard = ped->GetPedFlag(kPedFlagOnSkateboard) != 0;
  out->reversedStance = ped->GetPedFlag(kPedFlagGoofyFoot) != 0;
  out->rootPosition = ped->GetPosition();
  const ActionController* tree = ped->context ? ped->context->Controller : nullptr;
  out->playingHitTree = tree && tree->IsPlayingName("HitTree", true, true);
  return true;
}

CPool* PedPool() { return CPools::GetPedPool(); }

}  // namespace

void InstallCameraConditionHooks() {
  ConditionCameraHooks c;
  c.desiredCamera = [] { return TheCamera.desired.controller; };
  c.desiredCameraReset = [] { return TheCamera.desired.startFresh != 0; };
  c.activeCameraKind = [] { return TheCamera.active; };
  c.widescreen = [] { return TheCamera.letterboxMode != 0; };
  c.playerControl = [] { return TheCamera.allowChange != 0; };
  c.allowsScriptedChange = [] {
    const int32_t kind = TheCamera.desired.kind;
    return (kind == 1 || kind == 2) && TheCamera.allowScriptedChange != 0;
  };
  c.fadeState = [] { return static_cast<int32_t>(TheCamera.GetFadeState()); };
  c.blending = [] { return TheCamera.blend.active != 0; };
  c.button = [](int32_t index, bool* down, bool* wasDown) {
    if (index < 0 || index >= 9) return false;
    *down = TheCamera.buttons[index][0] != 0;
    *wasDown = TheCamera.buttons[index][1] != 0;
    return true;
  };
  SetConditionCameraHooks(c);
}

void InstallCameraTrackHooks() {
  CameraTrackHooks t;
  t.isCameraContext = [](const ActionContext* c) { return c && c == &TheCamera.treeContext; };
  t.activatePending = [] {
    const CameraRequest pending = TheCamera.desired;
    TheCamera.ActivateController(pending);
  };
  t.activate = [](int32_t slot, int32_t blendMs, bool fresh) {
    TheCamera.ActivateController(
        CameraRequest{slot, blendMs, static_cast<uint8_t>(fresh ? 1 : 0), nullptr, 0});
  };
  t.setDesired = [](int32_t slot, int32_t blendMs, bool fresh) {
    TheCamera.SetDesiredController(slot, blendMs, fresh, nullptr, 0);
  };
  t.lock = [](bool locked) {
    TheCamera.allowChange = locked ? 0 : 1;
    TheCamera.desired.controller = 0;
  };
  SetCameraTrackHooks(t);
}

void InstallCameraHooks() {
  InstallCameraConditionHooks();
  InstallCameraTrackHooks();
  OcclusionHooks occlusion;
  occlusion.getCamera = [](OcclusionCamera* out) {
    if (!TheCamera.HasCameraPose()) return false;
    out->position = TheCamera.position;
    out->right = TheCamera.right;
    out->up = TheCamera.up;
    out->forward = TheCamera.forward;
    out->fieldOfView = TheCamera.GetFieldOfView();
    return true;
  };
  SetOcclusionHooks(occlusion);
  InputCameraHooks input;
  input.cameraHandleInput = [](const UserInput& event) {
    return TheCamera.HandleInput(event) != 0;
  };
  SetInputCameraHooks(input);

  WorldCameraHooks world;
  world.getCameraPosition = CameraPosition;
  SetWorldCameraHooks(world);
  AccessoryCameraHooks accessories;
  accessories.getCameraPosition = CameraPosition;
  SetAccessoryCameraHooks(accessories);
  RideCameraHooks rides;
  rides.getCameraPosition = [](float* x, float* y, float* z) {
    CVector at;
    if (!CameraPosition(&at)) return false;
    *x = at.x;
    *y = at.y;
    *z = at.z;
    return true;
  };
  SetRideCameraHooks(rides);
  LeafEffectCameraHooks leaves;
  leaves.cameraPosition = CameraPosition;
  SetLeafEffectCameraHooks(leaves);
  StreamingCameraHooks streaming;
  streaming.cameraPosition = CameraPosition;
  streaming.cameraDirection = [](float* dx, float* dy) {
    if (!TheCamera.HasCameraPose()) return false;
    *dx = TheCamera.forward.x;
    *dy = TheCamera.forward.y;
    return true;
  };
  SetStreamingCameraHooks(streaming);

  CameraPedHooks peds;
  peds.getPedState = PedState;
  peds.setHeadingNow = [](CEntity* e, float heading) { e->SetHeading(heading); };
  peds.player = [] { return static_cast<CEntity*>(FindPlayerPed()); };
  peds.pedCount = [] { return PedPool() ? PedPool()->GetSize() : 0; };
  peds.pedAt = [](int32_t i) -> CEntity* {
    CPool* pool = PedPool();
    return pool ? static_cast<CPed*>(pool->GetAt(i)) : nullptr;
  };
  SetCameraPedHooks(peds);
}
