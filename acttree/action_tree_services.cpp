// Interim: recording least forms until the subsystem lands.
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
  if (list) list->count = 0;
}

void InitialiseActionTrees() { plat::RecordCall("InitialiseActionTrees"); }
void InitialiseActionNodeNames() { plat::RecordCall("InitialiseActionNodeNames"); }
void LoadGlobalButes() { plat::RecordCall("LoadGlobalButes"); }
void BindGlobalActionBanks() { plat::RecordCall("BindGlobalActionBanks"); }
void ShutdownActionTrees() { plat::RecordCall("ShutdownActionTrees"); }

HashIDPath::HashIDPath(std::initializer_list<HashID> list) {
  for (HashID key : list) {
    if (count == kMaxKeys) {
      plat::Log("HashIDPath: more than %d keys; the rest are dropped", kMaxKeys);
      break;
    }
    keys[count++] = key;
  }
}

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
  HashIDPath p;
  for (int32_t i = 0; i < count && i < HashIDPath::kMaxKeys; ++i) p.keys[p.count++] = path[i];
  return FindButes(p, type);
}
const bool kModelHooksSet = [] {
  ModelHooks& h = GetModelHooks();
  h.findButes = FindButesForModels;
  h.defaultObjectButes = GetDefaultObjectButes;
  h.objectButesSize = static_cast<int32_t>(sizeof(ObjectButes));
  h.projectileButesSize = static_cast<int32_t>(sizeof(ProjectileButes));
  return true;
}();
}  // namespace
