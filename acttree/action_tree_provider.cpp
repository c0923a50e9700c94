#include "acttree/action_tree_provider.h"

#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "world/entities/prop_anim.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

// The fields of a model's own object set the conditions read.
bool ActionTreeProvider::ObjectFacts(int32_t model, ConditionObjectFacts* out) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  ObjectButes* set = info ? info->objectButes : nullptr;
  if (!set) return false;
  set->Resolve();
  out->canPickUp = set->Flag(36);
  out->usableOnBike = set->Flag(41);
  out->twoHanded = set->Flag(42);
  out->firedWhenDropped = set->Flag(43);
  out->inventoryValue = set->I32(100);
  out->throwable = set->Flag(104);
  out->handHeld = set->Flag(105);
  out->ammoWeapon = set->WeaponModelIndex();
  out->sockets[0] = set->Hash(144);
  out->sockets[1] = set->Hash(148);
  out->damageThreshold = set->I32(152);
  return true;
}

// A broken object switches the prop beside it to a node of the prop's tree;
// the path is relative to that tree.
void ActionTreeProvider::NotifyUsableProp(CEntity* entity, const char* path) {
  if (!entity || !entity->IsPropAnim()) return;
  auto* prop = static_cast<CPropAnim*>(entity);
  if (ActionNode* node = FindActionNode(path, prop->bank)) prop->PlayActionNode(node);
}
