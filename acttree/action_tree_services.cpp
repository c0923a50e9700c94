// Stands in for the attribute-set tree, the global Butes loading and the
// global bank binding until they land: records LoadGlobalButes,
// BindGlobalActionBanks and ClearConditionList, and answers FindButes from
// records added by hand.
#include "acttree/action_tree_services.h"

#include <algorithm>
#include <vector>

#include "world/models/model_hooks.h"
#include "platform/call_record.h"
#include "platform/log.h"

namespace {
struct ButesEntry {
  HashIDPath path;
  HashID typeKey;
  void* record;
};
std::vector<ButesEntry> g_butes;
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
  for (const ButesEntry& e : g_butes)
    if (e.typeKey == typeKey && SamePath(e.path, path)) return e.record;
  return nullptr;
}

ObjectButes* GetDefaultObjectButes() { return &g_defaultObjectButes; }

void InterimAddButes(const HashIDPath& path, HashID typeKey, void* record) {
  g_butes.push_back(ButesEntry{path, typeKey, record});
}

void ResetButesState() {
  g_butes.clear();
  g_defaultObjectButes = ObjectButes{};
}

// Model records find their attribute sets through the world's model hooks.
namespace {
void* FindButesForModels(const HashID* path, int32_t count, HashID type) {
  return FindButes(HashIDPath(count, path), type);
}
}  // namespace

void InstallActionTreeServiceHooks() {
  ModelHooks& h = GetModelHooks();
  h.findButes = FindButesForModels;
  h.defaultObjectButes = GetDefaultObjectButes;
  h.objectButesSize = static_cast<int32_t>(sizeof(ObjectButes));
  h.projectileButesSize = static_cast<int32_t>(sizeof(ProjectileButes));
}
