#include "acttree/action_tree_services.h"

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "world/models/model_hooks.h"
#include "world/models/panim_model_info.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "platform/call_record.h"
#include "platform/log.h"

ConditionList g_GlobalConditionList;

void ClearConditionList(ConditionList* list) {
  plat::RecordCall("ClearConditionList");
  if (list) list->Clear();
}

void LoadGlobalButes() {
  plat::RecordCall("LoadGlobalButes");
  BuildGlobalButes();
}

void BindGlobalActionBanks() { plat::RecordCall("BindGlobalActionBanks"); }

ObjectButes* GetDefaultObjectButes() {
  return static_cast<ObjectButes*>(GetDefaultButes(ButesType::ObjectButes));
}

void ResetButesState() { ResetButesTree(); }

namespace {
// The world holds object-type sets by pointer only; the prop and pickup-list
// sets it reads as records of its own, whose layouts are still to come, so
// those are not handed out.
void* FindButesForModels(const HashID* path, int32_t count, HashID type) {
  if (type != gTypeKey_ObjectButes || count < 0) return nullptr;
  return FindButes(HashIDPath(count, path), type);
}
}  // namespace

void InstallActionTreeServiceHooks() {
  ModelAttributeHooks h;
  h.findButes = FindButesForModels;
  h.defaultObjectButes = GetDefaultObjectButes;
  h.objectButesSize = static_cast<int32_t>(sizeof(ObjectButesImage));
  h.projectileButesSize = static_cast<int32_t>(sizeof(ProjectileButesImage));
  SetModelAttributeHooks(h);
  // Prop models find the nodes their trees are run from.
  PropModelActionTreeHooks trees;
  trees.findActionNode = [](const char* path) -> void* { return FindActionNode(path, nullptr); };
  trees.unlinkBank = [](void* bank) { UnlinkActionTreeBank(static_cast<ActionNode*>(bank)); };
  SetPropModelActionTreeHooks(trees);
  // The conditions find named point lists and triggers in the world's data.
  ConditionPlaceHooks places = GetConditionPlaceHooks();
  places.findPointList = FindPointListIndexByName;
  places.firstPoint = [](int32_t index, CVector* at) {
    PointList* list = GetPointListByIndex(index);
    Point* first = list ? list->GetFirstPoint() : nullptr;
    if (!first) return false;
    *at = first->position;
    return true;
  };
  places.findTrigger = FindTriggerIndexByName;
  places.inTrigger = [](int32_t index, const CVector& at) {
    const Trigger* t = GetTriggerByIndex(index);
    return t && t->IsPointInside(at);
  };
  SetConditionPlaceHooks(places);
}
