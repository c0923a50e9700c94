// The camera's answers to the tables of the world, the presentation and the
// pads, and what it reads of the peds.
#include "acttree/controller/action_controller.h"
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
#include "world/models/occlusion.h"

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

void InstallCameraHooks() {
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
