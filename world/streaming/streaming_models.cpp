// Model facts for streaming. Until the model table lands they come from a
// small table of their own.
#include "world/streaming/streaming_models.h"

#include <map>

#include "app/core/name_hash.h"

namespace {
std::map<int32_t, InterimStreamModel> g_models;
int32_t g_firstPed = -1;
int32_t g_lastPed = -1;
}  // namespace

void InterimDefineStreamModel(int32_t index, const char* name, const InterimStreamModel& model) {
  if (index < 0 || index >= 12200) return;
  InterimStreamModel& m = g_models[index];
  m = model;
  m.nameKey = ComputeNameHash(name);
  if (m.kind == kStreamModelKindPed) {
    if (g_firstPed < 0 || index < g_firstPed) g_firstPed = index;
    if (index > g_lastPed) g_lastPed = index;
  }
}

InterimStreamModel* InterimStreamModelAt(int32_t index) {
  auto it = g_models.find(index);
  return it == g_models.end() ? nullptr : &it->second;
}

void InterimClearStreamModels() {
  g_models.clear();
  g_firstPed = g_lastPed = -1;
}

namespace stream_models {

bool Exists(int32_t index) { return InterimStreamModelAt(index) != nullptr; }

int32_t IndexByName(const char* name) {
  if (!name) return -1;
  const uint32_t key = ComputeNameHash(name);
  for (const auto& [index, m] : g_models)
    if (m.nameKey == key) return index;
  return -1;
}

uint8_t Kind(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m ? m->kind : 0;
}

uint32_t NameKey(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m ? m->nameKey : 0;
}

int32_t TxdSlot(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m ? m->txdSlot : -1;
}

void AnimGroupIds(int32_t index, int32_t out[4]) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  for (int i = 0; i < 4; ++i) out[i] = m ? m->animGroups[i] : -1;
}

int32_t RefCount(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m ? m->refCount : 0;
}

uint32_t Flags(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m && (m->kind == kStreamModelKindSimple || m->kind == kStreamModelKindTime) ? m->flags : 0;
}

bool IsSimpleOrTime(int32_t index) {
  const uint8_t k = Kind(index);
  return k == kStreamModelKindSimple || k == kStreamModelKindTime;
}

void SetVisibility(int32_t index, uint8_t value) {
  InterimStreamModel* m = InterimStreamModelAt(index);
  if (m && IsSimpleOrTime(index)) m->visibility = value;
}

uint8_t GetVisibility(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m ? m->visibility : 0;
}

void DeleteRwObject(int32_t index) {
  if (InterimStreamModel* m = InterimStreamModelAt(index)) m->hasRwObject = false;
}

int32_t ActionTreeIndex(int32_t index) {
  const InterimStreamModel* m = InterimStreamModelAt(index);
  return m && m->kind == kStreamModelKindPropAnim ? m->actionTree : -1;
}

void ClearActionTreeBank(int32_t) {}

void ForEachPedModel(void (*fn)(int32_t index)) {
  if (!fn || g_firstPed < 0) return;
  for (int32_t i = g_firstPed; i <= g_lastPed; ++i)
    if (Exists(i)) fn(i);
}

}  // namespace stream_models
