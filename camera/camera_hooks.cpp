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
#include "world/entities/pools.h"
#include "world/entities/occlusion.h"

namespace {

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
