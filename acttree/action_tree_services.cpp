// Stands in for the attribute-set tree, the global Butes loading and the
// global bank binding until they land: records LoadGlobalButes,
// BindGlobalActionBanks and ClearConditionList, and answers FindButes from
// records added by hand.
#include "acttree/action_tree_services.h"

#include <algorithm>
#include <vector>

#include "acttree/action_tree_services_state.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "world/models/model_hooks.h"
#include "world/models/panim_model_info.h"
#include "platform/call_record.h"
#include "platform/log.h"

std::vector<ButesEntry> g_standInButes;

namespace {
ObjectButes g_defaultObjectButes;

bool SamePath(const HashIDPath& a, const HashIDPath& b) {
  return a.count == b.count && std::equal(a.keys, a.keys + a.count, b.keys);
}
}  // namespace

ConditionList g_GlobalConditionList;

void ClearConditionList(ConditionList* list) {
  plat::RecordCall("ClearConditionList");
  if (list) list->Clear();
}

void LoadGlobalButes() { plat::RecordCall("LoadGlobalButes"); }
void BindGlobalActionBanks() { plat::RecordCall("BindGlobalActionBanks"); }

void* FindButes(const HashIDPath& path, HashID typeKey) {
  for (const ButesEntry& e : g_standInButes)
    if (e.typeKey == typeKey && SamePath(e.path, path)) return e.record;
  return nullptr;
}

ObjectButes* GetDefaultObjectButes() { return &g_defaultObjectButes; }

void ResetButesState() {
  g_standInButes.clear();
  g_defaultObjectButes = ObjectButes{};
}

// Model records find their attribute sets through the world's model hooks.
namespace {
void* FindButesForModels(const HashID* path, int32_t count, HashID type) {
  return FindButes(HashIDPath(count, path), type);
}
}  // namespace

void InstallActionTreeServiceHooks() {
  ModelAttributeHooks h;
  h.findButes = FindButesForModels;
  h.defaultObjectButes = GetDefaultObjectButes;
  h.objectButesSize = static_cast<int32_t>(sizeof(ObjectButes));
  h.projectileButesSize = static_cast<int32_t>(sizeof(ProjectileButes));
  SetModelAttributeHooks(h);
  // Prop models find the nodes their trees are run from.
  PropModelActionTreeHooks trees;
  trees.findActionNode = [](const char* path) -> void* { return FindActionNode(path, nullptr); };
  trees.unlinkBank = [](void* bank) { UnlinkActionTreeBank(static_cast<ActionNode*>(bank)); };
  SetPropModelActionTreeHooks(trees);
}
