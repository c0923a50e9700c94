// Model facts for streaming, read from the model table.
#include "world/streaming/streaming_models.h"

#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {
// Streaming asks about ids that may have no model: no log line for those.
CBaseModelInfo* Model(int32_t index) {
  // Checked here so that callers may pass -1 or any other number; the functions below then give
  // their "no model" value.
  if (index < 0 || index >= kNumModelInfos) return nullptr;
  return CModelInfo::GetModelInfo(index);
}

// The kind test is what makes the cast valid: only simple and time models are treated as
// CSimpleModelInfo, and other kinds come back as null.
CSimpleModelInfo* Simple(int32_t index) {
  CBaseModelInfo* m = Model(index);
  if (!m || (m->kind != kModelInfoSimple && m->kind != kModelInfoTime)) return nullptr;
  return static_cast<CSimpleModelInfo*>(m);
}
}  // namespace

namespace stream_models {

bool Exists(int32_t index) { return Model(index) != nullptr; }

int32_t IndexByName(const char* name) { return name ? CModelInfo::GetModelIndexByName(name) : -1; }

uint8_t Kind(int32_t index) {
  const CBaseModelInfo* m = Model(index);
  return m ? m->kind : 0;
}

uint32_t NameKey(int32_t index) {
  const CBaseModelInfo* m = Model(index);
  return m ? m->nameKey : 0;
}

int32_t TxdSlot(int32_t index) {
  const CBaseModelInfo* m = Model(index);
  return m ? m->txdSlot : -1;
}

void AnimGroupIds(int32_t index, int32_t out[4]) {
  const CBaseModelInfo* m = Model(index);
  // All four entries are written even without a model, so callers can loop over them and skip each
  // -1.
  out[0] = m ? m->GetAnimFileIndex() : -1;
  out[1] = m ? m->GetExtraAnimGroup1() : -1;
  out[2] = m ? m->GetExtraAnimGroup2() : -1;
  out[3] = m ? m->GetExtraAnimGroup3() : -1;
}

int32_t RefCount(int32_t index) {
  const CBaseModelInfo* m = Model(index);
  return m ? m->refCount : 0;
}

uint32_t Flags(int32_t index) {
  const CSimpleModelInfo* m = Simple(index);
  return m ? m->flags : 0;
}

bool IsSimpleOrTime(int32_t index) { return Simple(index) != nullptr; }

void SetVisibility(int32_t index, uint8_t value) {
  // Models of other kinds are left alone without a report, so callers need not test the kind
  // first.
  if (CSimpleModelInfo* m = Simple(index)) m->visibilityByte = value;
}

uint8_t GetVisibility(int32_t index) {
  const CSimpleModelInfo* m = Simple(index);
  return m ? m->visibilityByte : 0;
}

void DeleteRwObject(int32_t index) {
  // Ids without a model are dropped here and do not reach the table.
  if (Model(index)) CModelInfo::DeleteRwObject(index);
}

int32_t ActionTreeIndex(int32_t index) {
  const CBaseModelInfo* m = Model(index);
  // Kinds other than prop-anim give -1 without being asked.
  return m && m->kind == kModelInfoPAnim ? m->GetActionTreeIndex() : -1;
}

void ClearActionTreeBank(int32_t tree) { CModelInfo::UnbindPropActionTree(tree); }

void BindActionTreeBank(int32_t tree) { CModelInfo::BindPropActionTree(tree); }

void ForEachPedModel(void (*fn)(int32_t index)) {
  const ModelIndexRange& peds = CModelInfo::ms_pedRange;
  // A negative first means the range is not set. Both ends are inclusive: a range of 10 to 12
  // visits 10, 11 and 12, leaving out ids without a model.
  if (!fn || peds.first < 0) return;
  for (int32_t i = peds.first; i <= peds.last && i < kNumModelInfos; ++i)
    if (Model(i)) fn(i);
}

void ResolvePedAltTxd(int32_t index) {
  CBaseModelInfo* m = Model(index);
  // The kind must be tested before the cast, since only ped models have the alternative
  // dictionary.
  if (m && m->kind == kModelInfoPed) static_cast<CPedModelInfo*>(m)->ResolveAltTxd();
}

int32_t FirstSpecialModel() { return CModelInfo::ms_specialPedRange.first; }

}  // namespace stream_models
