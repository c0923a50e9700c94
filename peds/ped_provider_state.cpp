#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/const_name_hash.h"
#include "camera/camera_world.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_render.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/weapon_service.h"
#include "world/entities/prop_anim.h"
#include "world/trigger_record.h"

namespace {
constexpr int32_t kActionMapButtons = 20;
constexpr uint32_t kActionMapFirstSlot = 24;
}  // namespace

bool PedProvider::TargetContact(CPed* ped) {
  const CPed* p = ped ? LivePed(ped) : nullptr;
  return p && p->touchedTarget != 0;
}

bool PedProvider::FrameMove(CPed* ped, CVector* move) {
  const CPed* p = ped ? LivePed(ped) : nullptr;
  if (!p || !move) return false;
  *move = p->lastFrameMove;
  return true;
}

bool PedProvider::PedSocketPosition(CPed* ped, const char* name, CVector* out) {
  CPed* p = ped ? LivePed(ped) : nullptr;
  if (!p || !out) return false;
  AM_RenObj* owner = nullptr;
  int32_t socket = -1;
  if (!FindModelSocket(name, p->animModel, &owner, &socket)) return false;
  CVector at;
  if (AM_Manager::GetSocketPosition(owner, socket, &at, nullptr) != 0) return false;
  *out = at;
  return true;
}

// The low stance, hanging, grabbed, animated-root, root-height, ducking, busy
// and attachment readings have no writer on the ped and stay as read.
void PedProvider::ReadCameraPedBody(const CEntity* entity, CameraPedState& inOut) {
  CPed* p = LivePed(const_cast<CEntity*>(entity));
  if (!p) return;
  inOut.crouching = p->GetPedFlag(kPedFlagCollisionPosture1) != 0;
  inOut.attacking = p->attacking != 0;
  // As the ped's own fall test tells a climb.
  inOut.climbing = p->IsNodeKeyPlaying(0, ConstNameHash("WallClimb"));
  inOut.inCombat = p->IsInCombat();
  inOut.holdsRangedWeapon = svc::Weapons().IsArmed(p) && svc::Weapons().WeaponRange(p) > 0.0f;
  CVector head;
  if (p->HeadPosition(head)) inOut.headHeight = head.z;
  // The wardrobe is the player's: a tall hat raises its camera.
  if (p->IsPlayer()) inOut.headFactor = CClothingInventory::Get().GetHeadHeightFactor();
}

bool PedProvider::ButtonSlot(int32_t button, int32_t* slot) {
  if (!slot || button < 0 || button >= kActionMapButtons) return false;
  static const HashID typeKey = ComputeNameHash("ActionMapButes");
  const auto* map = dynamic_cast<const LaidOutButes*>(FindDefaultButes(typeKey));
  if (!map) return false;
  *slot = map->I32(kActionMapFirstSlot + 4u * static_cast<uint32_t>(button));
  return true;
}

// A save prop is known to the save points by its trigger's name, the value
// scripts hold for the trigger.
uintptr_t PedProvider::PlayerSavePoint() {
  CPlayerPed* player = FindPlayerPed();
  CEntity* used = player ? static_cast<CPed*>(player)->propInUse : nullptr;
  if (!used || !used->IsPropAnim()) return 0;
  const TriggerRecord* trigger = static_cast<CPropAnim*>(used)->trigger;
  return trigger ? static_cast<uintptr_t>(trigger->nameKey) : 0;
}

void PedProvider::FaceHeadingObjective(CPed* ped, float heading) {
  if (CPed* p = ped ? LivePed(ped) : nullptr) svc::AI().QueueFaceHeadingObjective(p, heading);
}
