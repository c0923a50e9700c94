/*
 * Answers which entity a ped holds, targets or uses, and stops peds that are busy with a prop.
 * Prop lookups start from the ped's propInUse link, and UsedPropAnim narrows it to an animated
 * prop.
 */
#include "acttree/controller/action_controller.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr int32_t kMainController = 0;

CPropAnim* UsedPropAnim(const CPed* ped) {
  // The link can hold an entity of another kind, so it is checked before the downcast.
  CEntity* used = ped ? ped->propInUse : nullptr;
  return used && used->IsPropAnim() ? static_cast<CPropAnim*>(used) : nullptr;
}

// The tree's top node under the global bank: the streamed bank while loaded, else the prop's own.
const ActionNode* TreeTop(const CPropAnim* prop) {
  if (prop->treeIndex >= 0)
    if (void* bank = CStreaming::GetActionTreeBank(prop->treeIndex))
      return static_cast<const ActionNode*>(bank);
  return prop->bank;
}
}  // namespace

CEntity* PedProvider::PedGrabbedEntity(const CPed* ped) {
  return ped ? ped->GetGrapplePartner() : nullptr;
}

CEntity* PedProvider::PedTargetEntity(const CPed* ped) { return ped ? ped->GetTarget() : nullptr; }

void PedProvider::StopPedUsers(CPropAnim* prop, bool onlyMine) {
  if (!prop) return;
  CPool* pool = CPools::GetPedPool();
  if (!pool) return;
  // Left null for onlyMine, where just the peds linked to this very prop are stopped.
  const ActionNode* top = onlyMine ? nullptr : TreeTop(prop);
  for (int32_t slot = 0; slot < pool->GetSize(); ++slot) {
    CPed* ped = static_cast<CPed*>(pool->GetAt(slot));
    if (!ped || !ped->trees) continue;
    ActionController& controller = ped->trees->controllers[kMainController];
    const CPropAnim* used = UsedPropAnim(ped);
    bool stops = used == prop;
    if (!onlyMine && !stops) {
      // The wider search also stops peds on another prop with the same tree, or playing a node
      // under that tree. Two props with tree 7 match, but two with -1 do not, since a negative
      // index names no shared tree.
      stops = (used && prop->treeIndex >= 0 && used->treeIndex == prop->treeIndex) ||
              (top && controller.IsPlayingNode(top, true, true));
    }
    if (stops) controller.Stop();
  }
}

bool PedProvider::PlayerHoldsPropModel(int32_t& model) {
  CPlayerPed* player = FindPlayerPed();
  const CPropAnim* used = UsedPropAnim(player);
  if (!used) return false;
  model = used->modelIndex;
  return true;
}

CEntity* PedProvider::PlayerUsedProp() {
  CPlayerPed* player = FindPlayerPed();
  // Returns whatever entity is linked, while PlayerHoldsPropModel accepts only an animated prop.
  return player ? static_cast<CPed*>(player)->propInUse : nullptr;
}

int32_t PedProvider::FeetSyncSocketCount() { return CPAnimModelInfo::kFeetSyncSockets; }

HashID PedProvider::FeetSyncSocketKey(int32_t index) {
  return CPAnimModelInfo::GetFeetSyncSocketKey(index);
}

// The link goes without the POI hearing of it: the POI is the one letting go.
void PedProvider::ClearPedPOI(CEntity* ped) {
  if (ped && GetPedPOI(ped)) SetPedPOI(ped, nullptr);
}
