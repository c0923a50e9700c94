/*
 * Keeps the part of a model record that the model kinds share: name key, texture-dictionary slot,
 * collision model, chain of 2D effects and reference count. Naming a record also looks up its
 * Butes under the new key. A counted reference passes one reference on to the texture dictionary
 * and to the animation groups, so AddRef and RemoveRef must be paired while the slot and group ids
 * stay unchanged. Shutdown empties a record for further use; the destructor frees just what the
 * base class holds.
 */
#include "world/models/base_model_info.h"
#include "services/world_service.h"

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "world/models/effect_2d.h"
#include "world/collision/col_model.h"
#include "services/action_tree_service.h"
#include "world/models/model_info.h"
#include "services/animation_service.h"

namespace {
// An id of -1 is an unused place. The same id in two places counts twice, on adding as on
// releasing, so the totals balance.
void ForEachAnimGroup(const CBaseModelInfo& model, bool add) {
  const int32_t ids[4] = {model.GetAnimFileIndex(), model.GetExtraAnimGroup1(),
                          model.GetExtraAnimGroup2(), model.GetExtraAnimGroup3()};
  for (int32_t id : ids) {
    if (id == -1) continue;
    int local = -1;
    AM_Hierarchy* package = svc::World().AnimGroupPackage(id, &local);
    if (!package) {
      plat::Log("model %08x: animation group id %d has no package", model.nameKey, id);
      continue;
    }
    if (add)
      svc::Animation().AddPackageGroupRef(package, local);
    else
      svc::Animation().ReleasePackageGroup(package, local, false);
  }
}
}  // namespace

// The derived part is gone by now, so the pure virtual DeleteRwObject cannot be called from here.
CBaseModelInfo::~CBaseModelInfo() {
  FreeColModel();
  Free2dEffects();
  txdSlot = -1;
  objectDataIndex = -1;
}

void CBaseModelInfo::SetName(const char* name) {
  if (!name) return;
  // The key comes first because FindObjectButes searches with it.
  nameKey = ComputeNameHash(name);
  FindObjectButes();
}

void CBaseModelInfo::Shutdown() {
  FreeColModel();
  // Must run before txdSlot is cleared: a clump record gives its dictionary reference back through
  // that slot.
  DeleteRwObject();
  Free2dEffects();
  txdSlot = -1;
  objectDataIndex = -1;
}

void CBaseModelInfo::SetTexDictionary(const char* name, int language) {
  if (!name) {
    plat::Log("model %08x: SetTexDictionary without a name; ignored", nameKey);
    return;
  }
  int slot = CTxdStore::FindSlot(name, language);
  if (slot == -1) slot = CTxdStore::FindOrAddSlot(name);
  // The field has 16 bits: slot 32767 still fits, 32768 is refused and the previous slot stays.
  if (slot < 0 || slot > INT16_MAX) {
    plat::Log("model %08x: texture dictionary \"%s\" has slot %d, which does not fit", nameKey,
              name, slot);
    return;
  }
  txdSlot = static_cast<int16_t>(slot);
}

bool CBaseModelInfo::IsName(const char* name) const {
  return name && ComputeNameHash(name) == nameKey;
}

CColModel* CBaseModelInfo::SetColModel(CColModel* model, bool owns) {
  // Setting the same model again changes just the ownership flag; freeing it here would leave the
  // new pointer dangling.
  if (colModel && ownsColModel && colModel != model) FreeColModel();
  colModel = model;
  ownsColModel = owns ? 1 : 0;
  return model;
}

void CBaseModelInfo::AddEffect(C2dEffect* effect) {
  const int32_t index = CModelInfo::Get2dEffectIndex(effect);
  if (index < 0) {
    plat::Log("model %08x: AddEffect of a record outside the 2D-effect store; refused", nameKey);
    return;
  }
  // Pushing the head again would make its `next` point to itself.
  if (index == firstEffect) {
    plat::Log("model %08x: 2D effect %d is already the head of the chain; refused", nameKey, index);
    return;
  }
  // With 5 as the head, pushing record 9 sets its `next` to 5 and makes 9 the head.
  effect->next = firstEffect;
  firstEffect = static_cast<int16_t>(index);
}

C2dEffect* CBaseModelInfo::GetFirstEffect() const {
  if (firstEffect < 0) return nullptr;
  return CModelInfo::Get2dEffect(firstEffect);
}

int32_t CBaseModelInfo::AddRef() {
  // Another step would wrap 65535 to 0. A refused call takes no texture or animation references
  // either.
  if (refCount == UINT16_MAX) {
    plat::Log("model %08x: reference count at its limit; AddRef refused", nameKey);
    return refCount;
  }
  ++refCount;
  if (txdSlot != -1) CTxdStore::AddSlotRef(txdSlot);
  AddAnimGroupRefs();
  return refCount;
}

int32_t CBaseModelInfo::RemoveRef() {
  if (refCount == 0) {
    plat::Log("model %08x: RemoveRef without a reference; refused", nameKey);
    return 0;
  }
  --refCount;
  if (txdSlot != -1) CTxdStore::ReleaseSlotRef(txdSlot);
  ReleaseAnimGroupRefs();
  return refCount;
}

void CBaseModelInfo::AddAnimGroupRefs() { ForEachAnimGroup(*this, true); }

void CBaseModelInfo::ReleaseAnimGroupRefs() { ForEachAnimGroup(*this, false); }

void CBaseModelInfo::FindObjectButes() {
  ScopedMemoryTag tag(MemoryTagName::kButes);
  static const HashID kObjectButes = ComputeNameHash("ObjectButes");
  static const HashID kWeapons = ComputeNameHash("Weapons");
  static const HashID kInfo = ComputeNameHash("Info");
  static const HashID kItems = ComputeNameHash("Items");
  static const HashID kOtherPickups = ComputeNameHash("OtherPickups");
  ActionTreeService& sets = svc::ActionTrees();
  const HashID weapons[] = {kWeapons, kInfo, nameKey};
  const HashID items[] = {kItems, nameKey};
  const HashID pickups[] = {kOtherPickups, nameKey};
  // The first path that has a set wins; with none the pointer is null and
  // CModelInfo::GetObjectButes answers with the default record.
  void* butes = sets.FindButes(weapons, 3, kObjectButes);
  if (!butes) butes = sets.FindButes(items, 2, kObjectButes);
  if (!butes) butes = sets.FindButes(pickups, 2, kObjectButes);
  objectButes = static_cast<ObjectButes*>(butes);
}

void CBaseModelInfo::FreeColModel() {
  // A borrowed model is neither deleted nor forgotten: its pointer stays and just the flag is
  // cleared.
  if (colModel && ownsColModel) {
    delete colModel;
    colModel = nullptr;
  }
  ownsColModel = 0;
}

void CBaseModelInfo::Free2dEffects() {
  // Bounded by the store's size: a damaged chain ends the walk, not the game.
  int32_t index = firstEffect;
  for (int32_t steps = 0; index >= 0 && steps < CModelInfo::k2dEffectStoreSize; ++steps) {
    C2dEffect* effect = CModelInfo::Get2dEffect(index);
    if (!effect) break;
    // Read before the record is freed, since its slot is no longer valid afterwards.
    index = effect->next;
    CModelInfo::Free2dEffect(effect);
  }
  firstEffect = -1;
}
