/*
 * Owns the model records and the table that maps a model index to its record. Records come from
 * fixed-size stores, either pools or arrays handed out in order, and the table merely points to
 * them. An Add function checks the index, takes a record, names it and enters it in the table, the
 * bitmap of used entries and the name tree. Name look-ups ask the tree while it exists and
 * otherwise scan the bitmap; both give the lowest matching index. Initialise must come before the
 * Adds, and a key may change only while its index is out of the tree.
 */
#include "world/models/model_info.h"

#include <cstring>
#include <new>
#include <string>

#include "services/action_tree_service.h"
#include "world/models/model_indices.h"
#include "world/models/model_table.h"
#include "app/core/memory_heap.h"
#include "world/collision/col_model.h"
#include "platform/log.h"
#include "app/core/pool.h"
#include "world/pool_layout.h"
#include "services/world_service.h"
#include "app/core/file_mgr.h"
#include "world/models/model_name_tree.h"

// The code here reads these ranges and resets them in Initialise; filling them is left to others.
ModelIndexRange CModelInfo::ms_weaponRange;
ModelIndexRange CModelInfo::ms_pickupRange;
ModelIndexRange CModelInfo::ms_vehicleRange;
ModelIndexRange CModelInfo::ms_bikeRange;
ModelIndexRange CModelInfo::ms_pedRange;
ModelIndexRange CModelInfo::ms_specialPedRange;
ModelIndexRange CModelInfo::ms_accessoryRange;
ModelIndexRange CModelInfo::ms_panimRange;
ModelIndexRange CModelInfo::ms_clothRange;

CBaseModelInfo* model_table::g_entries[kNumModelInfos];

namespace {

// An array store: every element constructed up front, handed out in order.
template <class T, int32_t N>
class ArrayStore {
 public:
  // Elements are not handed back one by one: the count falls only when the whole store is reset,
  // so a released model still uses up its place.
  T* New() { return used_ < N ? &items_[used_++] : nullptr; }
  T& At(int32_t i) { return items_[i]; }
  int32_t Count() const { return used_; }
  void ResetCount() { used_ = 0; }
  // Every element back to its class's defaults, as at program start.
  void Rebuild() {
    // Each element is destroyed and constructed again in place, so addresses stay the same while
    // the contents return to the defaults.
    for (T& item : items_) {
      item.~T();
      new (&item) T();
    }
    used_ = 0;
  }

 private:
  T items_[N];
  int32_t used_ = 0;
};

// The exe-size figure of the memory dump: there is no fixed image size here.
constexpr int32_t kExecutableSize = 0;
// The streaming record is 16 bytes.
constexpr int32_t kStreamingInfoSize = 16;

// The pools come first so that at program exit the array records, which may
// still name 2D effects, die while the pools are there.
struct Stores {
  CPool simple;
  CPool time;
  CPool effects;
  CPool panim;
  ArrayStore<CWeaponModelInfo, CModelInfo::kWeaponModelStoreSize> weapons;
  ArrayStore<CAccessoryModelInfo, CModelInfo::kAccessoryModelStoreSize> accessories;
  ArrayStore<CClumpModelInfo, CModelInfo::kClumpModelStoreSize> clumps;
  ArrayStore<CVehicleModelInfo, CModelInfo::kVehicleModelStoreSize> vehicles;
  ArrayStore<CPedModelInfo, CModelInfo::kPedModelStoreSize> peds;
  ArrayStore<CClothModelInfo, CModelInfo::kClothModelStoreSize> cloth;
};
Stores g_stores;

CBaseModelInfo* (&g_table)[kNumModelInfos] = model_table::g_entries;
// Which table entries hold a model: once the name tree is dropped, a name
// look-up walks only these, not every empty entry.
constexpr int32_t kUsedWords = (kNumModelInfos + 63) / 64;
// One bit per table entry. SetEntry and ClearEntries change it together with the table.
uint64_t g_used[kUsedWords];
uint32_t g_marks[kModelMarkWords];
CModelNameTree g_tree;
bool g_initialised = false;

// The tree stores indices and asks here for their keys. A key changed while its index is in the
// tree would spoil the tree's order.
uint32_t KeyOfIndex(const void*, int32_t index) {
  const CBaseModelInfo* model = g_table[index];
  return model ? model->nameKey : 0;
}

// -1 is the usual "no model" and yields nothing quietly.
bool ValidIndex(int32_t index, const char* who) {
  if (index >= 0 && index < kNumModelInfos) return true;
  if (index != -1) plat::Log("%s: model index %d out of range", who, index);
  return false;
}

bool CanAdd(int32_t index, const char* name, const char* who) {
  // Unlike ValidIndex, this also logs -1, since adding a model needs a real index.
  if (index < 0 || index >= kNumModelInfos) {
    plat::Log("%s: model index %d for \"%s\" out of range; refused", who, index, name ? name : "");
    return false;
  }
  if (g_table[index]) {
    plat::Log("%s: model index %d for \"%s\" already holds a model; refused", who, index,
              name ? name : "");
    return false;
  }
  return true;
}

void LogFull(const char* who, int32_t capacity, int32_t index, const char* name) {
  plat::Log("%s: store full (%d records); model %d \"%s\" refused", who, capacity, index,
            name ? name : "");
}

template <class T>
T* NewInPool(CPool& pool) {
  // The pool hands out raw memory, so the object is constructed in it here; a full pool gives
  // null.
  void* slot = pool.New();
  return slot ? new (slot) T() : nullptr;
}

template <class T, class F>
void ForEachInPool(CPool& pool, F f) {
  // Free slots hold no constructed object and must not be touched.
  for (int32_t i = 0; i < pool.GetCapacity(); ++i)
    if (!pool.IsFreeSlot(i)) f(static_cast<T*>(pool.GetSlotAddress(i)));
}

// The tree holds, for each name key, the lowest index with that key, so a
// name gives the same model with the tree and without it.
void TreeInsert(int32_t index) {
  if (!g_tree.Exists()) return;
  const HashID key = g_table[index]->nameKey;
  // Nameless models have key 0 and stay out of the tree.
  if (key == 0 || g_tree.Insert(index)) return;
  // The key is held already: the tree was left as it was.
  const int32_t holder = g_tree.Find(key);
  // With 300 in the tree, adding 120 under the same key puts 120 in its place; adding 400 changes
  // nothing.
  if (holder != -1 && index < holder) g_tree.Replace(holder, index);
}

void TreeRemove(int32_t index) {
  if (!g_tree.Exists() || !g_table[index]) return;
  const HashID key = g_table[index]->nameKey;
  // Another index may stand for this key, in which case the tree does not hold this one and
  // nothing changes.
  if (key == 0 || g_tree.Find(key) != index) return;
  g_tree.Remove(index);
  // The lowest other model with the same key takes over, so its name can still be found. The table
  // must still hold the old entry and key when this runs.
  for (int32_t i = 0; i < kNumModelInfos; ++i) {
    if (i != index && g_table[i] && g_table[i]->nameKey == key) {
      g_tree.Insert(i);
      break;
    }
  }
}

void SetEntry(int32_t index, CBaseModelInfo* model) {
  g_table[index] = model;
  // Index 130 is bit 2 of word 2. A bit left set over a null entry would make FirstUsedEntry
  // dereference null.
  const uint64_t bit = uint64_t{1} << (index % 64);
  if (model)
    g_used[index / 64] |= bit;
  else
    g_used[index / 64] &= ~bit;
}

void ClearEntries() {
  std::memset(g_table, 0, sizeof g_table);
  std::memset(g_used, 0, sizeof g_used);
}

void Store(int32_t index, CBaseModelInfo* model) {
  // The table entry comes first because TreeInsert reads the key through it.
  SetEntry(index, model);
  TreeInsert(index);
}

// The lowest index in [first, last] whose model `match` takes, or -1. Only the
// entries that hold a model are visited: names no model has would otherwise
// walk every empty entry.
template <typename Match>
int32_t FirstUsedEntry(int32_t first, int32_t last, Match match) {
  for (int32_t w = first / 64; w <= last / 64; ++w) {
    uint64_t bits = g_used[w];
    // Drops the entries below `first` in its word: for 70, that is bits 0 to 5 of word 1.
    if (w == first / 64) bits &= ~uint64_t{0} << (first % 64);
    // Each step clears the lowest set bit, so entries come in rising order and the first match is
    // the lowest.
    for (; bits; bits &= bits - 1) {
      const int32_t i = w * 64 + __builtin_ctzll(bits);
      if (i > last) return -1;
      if (match(*g_table[i])) return i;
    }
  }
  return -1;
}

// The lowest index in [first, last] holding the key, or -1.
int32_t ScanForKey(HashID key, int32_t first, int32_t last) {
  return FirstUsedEntry(first, last,
                        [key](const CBaseModelInfo& model) { return model.nameKey == key; });
}

int32_t IndexOfKey(HashID key) {
  // Key 0 stands for no name; it would otherwise match nameless models in the scan.
  if (key == 0) return -1;
  if (g_tree.Exists()) return g_tree.Find(key);
  return ScanForKey(key, 0, kNumModelInfos - 1);
}

// The lowest index in [first, last] holding the key, or -1.
int32_t IndexOfKeyInRange(HashID key, int32_t first, int32_t last, const char* who) {
  if (first < 0 || last >= kNumModelInfos || first > last) {
    // (-1, -1) is a range no definition filled yet.
    if (first != -1 || last != -1) plat::Log("%s: range %d..%d refused", who, first, last);
    return -1;
  }
  if (key == 0) return -1;
  if (g_tree.Exists()) {
    const int32_t index = g_tree.Find(key);
    // The tree knows the keys of the whole table, so a miss there spares the scan.
    if (index == -1) return -1;
    // The tree's answer is the lowest index overall, so inside the range it is also the lowest
    // there. With the key at 50 and 400 and the range 300..500, the tree gives 50 and the scan
    // below finds 400.
    if (index >= first && index <= last) return index;
  }
  return ScanForKey(key, first, last);
}

// The order matters. Records are shut down while the effect pool is alive, because they free their
// 2D effects into it. Then the table lets go of pool records, their destructors run, and the pools
// are flushed last. Array records stay constructed until Rebuild or program exit, so table entries
// that point to them may remain.
void ShutDownStores() {
  g_tree.Destroy();
  ForEachInPool<CSimpleModelInfo>(g_stores.simple, [](CSimpleModelInfo* m) { m->Shutdown(); });
  ForEachInPool<CTimeModelInfo>(g_stores.time, [](CTimeModelInfo* m) { m->Shutdown(); });
  ForEachInPool<CPAnimModelInfo>(g_stores.panim, [](CPAnimModelInfo* m) { m->Shutdown(); });
  // Chained effects went back with their models above; those still in use here belong to no chain
  // that was freed.
  ForEachInPool<C2dEffect>(g_stores.effects, [](C2dEffect* e) { e->ReleaseTextures(); });
  for (int32_t i = 0; i < g_stores.weapons.Count(); ++i) g_stores.weapons.At(i).Shutdown();
  for (int32_t i = 0; i < g_stores.accessories.Count(); ++i) g_stores.accessories.At(i).Shutdown();
  for (int32_t i = 0; i < g_stores.clumps.Count(); ++i) g_stores.clumps.At(i).Shutdown();
  for (int32_t i = 0; i < g_stores.vehicles.Count(); ++i) g_stores.vehicles.At(i).Shutdown();
  for (int32_t i = 0; i < g_stores.peds.Count(); ++i) g_stores.peds.At(i).Shutdown();
  for (int32_t i = 0; i < g_stores.cloth.Count(); ++i) g_stores.cloth.At(i).Shutdown();

  // The pools' memory goes: no table entry may keep pointing into it.
  for (int32_t i = 0; i < kNumModelInfos; ++i) {
    const CBaseModelInfo* entry = g_table[i];
    if (entry && (g_stores.simple.Contains(entry) || g_stores.time.Contains(entry) ||
                  g_stores.panim.Contains(entry)))
      SetEntry(i, nullptr);
  }
  // Flushing the pool runs no destructors, so they are called by hand while the memory still
  // exists.
  ForEachInPool<CSimpleModelInfo>(g_stores.simple,
                                  [](CSimpleModelInfo* m) { m->~CSimpleModelInfo(); });
  ForEachInPool<CTimeModelInfo>(g_stores.time, [](CTimeModelInfo* m) { m->~CTimeModelInfo(); });
  ForEachInPool<CPAnimModelInfo>(g_stores.panim, [](CPAnimModelInfo* m) { m->~CPAnimModelInfo(); });

  g_stores.weapons.ResetCount();
  g_stores.accessories.ResetCount();
  g_stores.clumps.ResetCount();
  g_stores.vehicles.ResetCount();
  g_stores.peds.ResetCount();
  g_stores.cloth.ResetCount();
  g_stores.panim.Flush();
  g_stores.effects.Flush();
  g_stores.time.Flush();
  g_stores.simple.Flush();
  g_initialised = false;
}

void WriteStoreLine(FileHandle file, const char* name, int32_t capacity, int32_t used,
                    int32_t size) {
  // The total is the store's full reserved size, not the part in use: 100 records of 40 bytes give
  // 4000 however few are taken.
  FilePrintf(file, "%s Pool\t%d\t%d\t%d\t%d\r\n", name, capacity, used, size, capacity * size);
}

// A fresh record's template cleared, as every Add does before naming it.
void ClearTemplate(CSimpleModelInfo* model) {
  model->atomic = nullptr;
  model->flags = 0;
}
void ClearTemplate(CTimeModelInfo* model) {
  model->SetOtherModel(-1);
  // The cast selects the simple-model version; without it the function would call itself.
  ClearTemplate(static_cast<CSimpleModelInfo*>(model));
}
void ClearTemplate(CClumpModelInfo* model) { model->clump = nullptr; }
void ClearTemplate(CVehicleModelInfo* model) {
  model->ResetFields();
  model->clump = nullptr;
}

template <class T>
T* NewRecord(CPool& pool) {
  return NewInPool<T>(pool);
}
template <class T, int32_t N>
T* NewRecord(ArrayStore<T, N>& store) {
  return store.New();
}

// Every Add: the index checked, a record from the kind's store, its template
// cleared, its name set (the base naming alone with `baseNameOnly`), then the
// table entry.
template <class T, class StoreT>
T* AddModel(StoreT& store, int32_t capacity, const char* who, int32_t index, const char* name,
            bool baseNameOnly = false) {
  // Checked before a record is taken, because an array store could not take the record back.
  if (!CanAdd(index, name, who)) return nullptr;
  T* model = NewRecord<T>(store);
  if (!model) {
    LogFull(who, capacity, index, name);
    return nullptr;
  }
  // After a store reset an array element can be handed out again, so its template pointer is
  // cleared here.
  ClearTemplate(model);
  // The qualified call bypasses the override of the kind: it sets the key and finds the Butes but
  // skips whatever else the kind does when named.
  if (baseNameOnly)
    model->CBaseModelInfo::SetName(name);
  else
    model->SetName(name);
  Store(index, model);
  // Naming keyed the model by this very name.
  SetModelIndexFromName(name, model->nameKey, index);
  return model;
}

}  // namespace

// --- Life cycle ----------------------------------------------------------------------

void CModelInfo::Initialise() {
  // A second call without a shutdown would leave the live records of the first behind.
  if (g_initialised) {
    plat::Log("CModelInfo::Initialise: already set up; shutting down first");
    ShutDownStores();
  }
  // A shutdown leaves entries that point to array records, so the table is wiped before those are
  // rebuilt.
  ClearEntries();
  g_stores.simple.Create(kSimpleModelStoreSize, sizeof(CSimpleModelInfo), "ms_simpleModelStore");
  g_stores.time.Create(kTimeModelStoreSize, sizeof(CTimeModelInfo), "ms_timeModelStore");
  g_stores.weapons.Rebuild();
  g_stores.accessories.Rebuild();
  g_stores.clumps.Rebuild();
  g_stores.vehicles.Rebuild();
  g_stores.peds.Rebuild();
  g_stores.effects.Create(k2dEffectStoreSize, sizeof(C2dEffect), "ms_2dEffectStore");
  g_stores.panim.Create(kPAnimModelStoreSize, sizeof(CPAnimModelInfo), "ms_panimModelStore");
  g_stores.cloth.Rebuild();
  ms_weaponRange = ms_pickupRange = ms_vehicleRange = ms_bikeRange = ModelIndexRange{};
  ms_pedRange = ms_specialPedRange = ms_accessoryRange = ms_panimRange = ModelIndexRange{};
  ms_clothRange = ModelIndexRange{};
  svc::World().LoadImagePlacementDirectories();
  // Created while the table is empty; the Adds then fill it one index at a time. Without it
  // everything still works, only slower.
  if (!g_tree.Create(kNumModelInfos, KeyOfIndex, nullptr))
    plat::Log("CModelInfo::Initialise: no name tree; name look-ups scan the table");
  g_initialised = true;
}

// The models stay defined. Just the unique status of the peds and the pickup lists of the panim
// records are put back.
void CModelInfo::ReInitialise() {
  for (int32_t i = 0; i < g_stores.peds.Count(); ++i) g_stores.peds.At(i).RestoreUniqueStatus();
  ForEachInPool<CPAnimModelInfo>(g_stores.panim, [](CPAnimModelInfo* m) { m->ResetPickupList(); });
}

void CModelInfo::ShutDown() { ShutDownStores(); }

// Later name look-ups scan the used entries and give the same answers, since the tree too held the
// lowest index for each key.
void CModelInfo::DropIndex() { g_tree.Destroy(); }

bool CModelInfo::HasNameTree() { return g_tree.Exists(); }

void CModelInfo::RenameModel(int32_t index, const char* name,
                             void (*rename)(int32_t index, const char* name)) {
  if (!ValidIndex(index, "CModelInfo::RenameModel") || !g_table[index] || !name) return;
  // Taken out under the old key and put back under the new one. The callback, if given, does the
  // naming in place of SetName. The model-index variables are not updated here.
  TreeRemove(index);
  if (rename)
    rename(index, name);
  else
    g_table[index]->SetName(name);
  TreeInsert(index);
}

// --- Creation ----------------------------------------------------------------------

CSimpleModelInfo* CModelInfo::AddSimpleModel(int32_t index, const char* name) {
  return AddModel<CSimpleModelInfo>(g_stores.simple, kSimpleModelStoreSize,
                                    "CModelInfo::AddSimpleModel", index, name);
}

CTimeModelInfo* CModelInfo::AddTimeModel(int32_t index, const char* name) {
  return AddModel<CTimeModelInfo>(g_stores.time, kTimeModelStoreSize, "CModelInfo::AddTimeModel",
                                  index, name);
}

CWeaponModelInfo* CModelInfo::AddWeaponModel(int32_t index, const char* name) {
  return AddModel<CWeaponModelInfo>(g_stores.weapons, kWeaponModelStoreSize,
                                    "CModelInfo::AddWeaponModel", index, name);
}

CAccessoryModelInfo* CModelInfo::AddAccessoryModel(int32_t index, const char* name) {
  return AddModel<CAccessoryModelInfo>(g_stores.accessories, kAccessoryModelStoreSize,
                                       "CModelInfo::AddAccessoryModel", index, name);
}

CVehicleModelInfo* CModelInfo::AddVehicleModel(int32_t index, const char* name, bool isCar) {
  // For a car the vehicle's own SetName is bypassed and just the base naming is done.
  return AddModel<CVehicleModelInfo>(g_stores.vehicles, kVehicleModelStoreSize,
                                     "CModelInfo::AddVehicleModel", index, name, isCar);
}

CPedModelInfo* CModelInfo::AddPedModel(int32_t index, const char* name, bool nameOnly) {
  // `nameOnly` likewise limits the naming to the base class.
  return AddModel<CPedModelInfo>(g_stores.peds, kPedModelStoreSize, "CModelInfo::AddPedModel",
                                 index, name, nameOnly);
}

CPAnimModelInfo* CModelInfo::AddPAnimModel(int32_t index, const char* name) {
  return AddModel<CPAnimModelInfo>(g_stores.panim, kPAnimModelStoreSize,
                                   "CModelInfo::AddPAnimModel", index, name);
}

CClothModelInfo* CModelInfo::AddClothModel(int32_t index, const char* name) {
  return AddModel<CClothModelInfo>(g_stores.cloth, kClothModelStoreSize,
                                   "CModelInfo::AddClothModel", index, name);
}

C2dEffect* CModelInfo::New2dEffect() {
  // The record belongs to no model until CBaseModelInfo::AddEffect chains it; until then the
  // caller has to free it.
  C2dEffect* effect = NewInPool<C2dEffect>(g_stores.effects);
  if (!effect)
    plat::Log("CModelInfo::New2dEffect: 2D-effect store full or not set up (%d records)",
              g_stores.effects.GetCapacity());
  return effect;
}

C2dEffect* CModelInfo::Get2dEffect(int32_t storeIndex) {
  // This index counts slots of the effect store and has nothing to do with model indices.
  if (storeIndex < 0 || storeIndex >= g_stores.effects.GetCapacity()) return nullptr;
  return static_cast<C2dEffect*>(g_stores.effects.GetAt(storeIndex));
}

int32_t CModelInfo::Get2dEffectIndex(const C2dEffect* effect) {
  const int32_t index = g_stores.effects.GetIndex(effect);
  // A pointer from outside the store and one to a free slot both give -1, which lets AddEffect and
  // Free2dEffect refuse stale records.
  return index >= 0 && !g_stores.effects.IsFreeSlot(index) ? index : -1;
}

void CModelInfo::Free2dEffect(C2dEffect* effect) {
  // A record freed twice is caught here, because its slot is already free.
  if (Get2dEffectIndex(effect) < 0) {
    plat::Log("CModelInfo::Free2dEffect: record not in use in the 2D-effect store; refused");
    return;
  }
  // The record has no destructor that would give its textures back, so this has to come first.
  effect->ReleaseTextures();
  effect->~C2dEffect();
  g_stores.effects.Delete(effect);
}

// --- Look-ups ------------------------------------------------------------------------

CBaseModelInfo* CModelInfo::GetModelInfo(int32_t index) {
  return ValidIndex(index, "CModelInfo::GetModelInfo") ? g_table[index] : nullptr;
}

CVehicleModelInfo* CModelInfo::GetVehicleModelInfo(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::GetVehicleModelInfo")) return nullptr;
  CBaseModelInfo* model = g_table[index];
  // The kind is compared first because static_cast checks nothing at run time.
  return model && model->kind == kModelInfoVehicle ? static_cast<CVehicleModelInfo*>(model)
                                                   : nullptr;
}

CBaseModelInfo* CModelInfo::GetModelInfoByName(const char* name, int32_t* outIndex) {
  const int32_t index = IndexOfKey(ComputeNameHash(name));
  // A miss stores -1, so the caller may test either the index or the returned pointer.
  if (outIndex) *outIndex = index;
  return index >= 0 ? g_table[index] : nullptr;
}

CBaseModelInfo* CModelInfo::GetModelInfoInRange(const char* name, int32_t first, int32_t last) {
  return GetModelInfoAndIndexInRange(name, nullptr, first, last);
}

CBaseModelInfo* CModelInfo::GetModelInfoAndIndexInRange(const char* name, int32_t* outIndex,
                                                        int32_t first, int32_t last) {
  // The look-up yields -1 for a refused range as well as for an unknown name; both become null
  // below.
  const int32_t index = IndexOfKeyInRange(ComputeNameHash(name), first, last,
                                          "CModelInfo::GetModelInfoAndIndexInRange");
  if (outIndex) *outIndex = index;
  return index >= 0 ? g_table[index] : nullptr;
}

int32_t CModelInfo::GetModelIndexInRange(const char* name, int32_t first, int32_t last) {
  return IndexOfKeyInRange(ComputeNameHash(name), first, last, "CModelInfo::GetModelIndexInRange");
}

int32_t CModelInfo::GetModelIndexByName(const char* name) {
  return IndexOfKey(ComputeNameHash(name));
}

int CModelInfo::LookUpModelIndex(const char* name) { return GetModelIndexByName(name); }

namespace {
// A key's match in the range look-ups: a ped's second name counts as its name.
bool AnswersTo(const CBaseModelInfo& model, HashID key) {
  return model.nameKey == key || (model.kind == kModelInfoPed &&
                                  static_cast<const CPedModelInfo&>(model).altNameKey == key);
}
}  // namespace

int32_t CModelInfo::FindModelInRange(HashID key, int32_t first, int32_t last) {
  if (first < 0 || last >= kNumModelInfos || first > last) {
    if (first != -1 || last != -1)
      plat::Log("CModelInfo::FindModelInRange: range %d..%d refused", first, last);
    return -1;
  }
  // The name tree is not asked, since it holds main names and not the second names of peds.
  return FirstUsedEntry(first, last,
                        [key](const CBaseModelInfo& model) { return AnswersTo(model, key); });
}

void CModelInfo::FindModelsInRange(HashID keyA, HashID keyB, int32_t first, int32_t last,
                                   int32_t& outA, int32_t& outB) {
  // The single look-ups handle a bad range: they log it where needed and set both results to -1.
  if (first < 0 || last >= kNumModelInfos || first > last) {
    outA = FindModelInRange(keyA, first, last);
    outB = FindModelInRange(keyB, first, last);
    return;
  }
  // One walk replaces two FindModelInRange calls and gives the same two answers.
  int32_t a = -1, b = -1;
  // Each answer is taken at its key's first match; the walk ends once both are.
  for (int32_t w = first / 64; w <= last / 64 && (a < 0 || b < 0); ++w) {
    uint64_t bits = g_used[w];
    if (w == first / 64) bits &= ~uint64_t{0} << (first % 64);
    for (; bits && (a < 0 || b < 0); bits &= bits - 1) {
      const int32_t i = w * 64 + __builtin_ctzll(bits);
      // Leaves the inner loop only, but `last` lies in the final word, so the outer loop ends too.
      if (i > last) break;
      const CBaseModelInfo& model = *g_table[i];
      // Two separate tests, not an either-or: one model may answer to both keys, by its name and
      // by its second name.
      if (a < 0 && AnswersTo(model, keyA)) a = i;
      if (b < 0 && AnswersTo(model, keyB)) b = i;
    }
  }
  outA = a;
  outB = b;
}

int32_t CModelInfo::GetWeaponModelIndex(const char* name) {
  if (!name) return -1;
  return GetWeaponModelIndexByHash(ComputeNameHash(name));
}

int32_t CModelInfo::GetWeaponModelIndexByHash(HashID key) {
  static const HashID kUnarmed = ComputeNameHash("unarmed");
  // "unarmed" is a weapon name without a model, so it is turned away before the search.
  if (key == 0 || key == kUnarmed) return -1;
  for (int32_t i = 0; i < g_stores.weapons.Count(); ++i) {
    CWeaponModelInfo* weapon = &g_stores.weapons.At(i);
    if (weapon->nameKey != key) continue;
    // Weapons defined in sequence lie at the start of the range plus their store position: with
    // the range starting at 200, the third weapon (i = 2) is at 202. The pointer comparison proves
    // it before the index is returned.
    const int32_t index = ms_weaponRange.first + i;
    if (index >= 0 && index < kNumModelInfos && g_table[index] == weapon) return index;
    // Weapons defined out of store order: the table knows where it is.
    plat::Log("CModelInfo::GetWeaponModelIndex: weapon %d is not at model index %d", i, index);
    for (int32_t j = 0; j < kNumModelInfos; ++j)
      if (g_table[j] == weapon) return j;
    // The record is in the store but its table entry was released.
    return -1;
  }
  return -1;
}

bool CModelInfo::IsBikeModel(int32_t index) {
  // Tests the vehicle range, not the bike range; the class field of the record then decides.
  if (!ValidIndex(index, "CModelInfo::IsBikeModel") || !ms_vehicleRange.Contains(index))
    return false;
  const CBaseModelInfo* model = g_table[index];
  return model && model->kind == kModelInfoVehicle &&
         static_cast<const CVehicleModelInfo*>(model)->vehicleClass == 1;
}

bool CModelInfo::IsPedModel(int32_t index) {
  // Both the range and the kind must agree: a range may also cover empty entries or other kinds.
  if (!ValidIndex(index, "CModelInfo::IsPedModel") || !ms_pedRange.Contains(index)) return false;
  const CBaseModelInfo* model = g_table[index];
  return model && model->kind == kModelInfoPed;
}

bool CModelInfo::IsVehicleModel(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::IsVehicleModel") || !ms_vehicleRange.Contains(index))
    return false;
  const CBaseModelInfo* model = g_table[index];
  return model && model->kind == kModelInfoVehicle;
}

ObjectButes* CModelInfo::GetObjectButes(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::GetObjectButes"))
    return svc::ActionTrees().DefaultObjectButes();
  const CBaseModelInfo* model = g_table[index];
  // An index out of range, an empty entry and a model without its own Butes all end at the shared
  // default record.
  if (model && model->objectButes) return model->objectButes;
  return svc::ActionTrees().DefaultObjectButes();
}

// --- Maintenance ---------------------------------------------------------------------

CPedModelInfo* CModelInfo::ReuseModelInfo(int32_t index, const char* name, bool nameOnly) {
  if (!ValidIndex(index, "CModelInfo::ReuseModelInfo")) return nullptr;
  CBaseModelInfo* entry = g_table[index];
  // The cast below relies on this check.
  if (!entry || entry->kind != kModelInfoPed) {
    plat::Log("CModelInfo::ReuseModelInfo: model %d is not a ped model; refused", index);
    return nullptr;
  }
  auto* model = static_cast<CPedModelInfo*>(entry);
  // The name may change: the tree must not keep the index under its old key.
  TreeRemove(index);
  // The record is emptied and named again in its place, so the index stays valid and no new
  // element of the ped store is used up.
  model->Shutdown();
  model->clump = nullptr;
  if (nameOnly)
    model->CBaseModelInfo::SetName(name);
  else
    model->SetName(name);
  // Enters the index under the new key; if a lower index already holds that key, the tree keeps
  // that one.
  TreeInsert(index);
  return model;
}

void CModelInfo::ReleaseEntry(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::ReleaseEntry")) return;
  // Must precede SetEntry, as the key is read through the table entry. The record itself stays in
  // its store and is not destroyed.
  TreeRemove(index);
  SetEntry(index, nullptr);
}

void CModelInfo::DeleteRwObject(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::DeleteRwObject")) return;
  // Takes down the render object alone; the model stays defined and can be loaded again.
  if (CBaseModelInfo* model = g_table[index]) model->DeleteRwObject();
}

void CModelInfo::ClearModelMarks() { std::memset(g_marks, 0, sizeof g_marks); }

bool CModelInfo::IsModelMarked(int32_t index) {
  if (!ValidIndex(index, "CModelInfo::IsModelMarked")) return false;
  // Index 70 is bit 6 of word 2, as 70 = 2 * 32 + 6.
  return (g_marks[index >> 5] >> (index & 31)) & 1u;
}

void CModelInfo::SetModelMark(int32_t index, bool on) {
  if (!ValidIndex(index, "CModelInfo::SetModelMark")) return;
  const uint32_t bit = 1u << (index & 31);
  if (on)
    g_marks[index >> 5] |= bit;
  else
    g_marks[index >> 5] &= ~bit;
}

// Clears the marks and does nothing else.
void CModelInfo::UpdateLods() { ClearModelMarks(); }

bool CModelInfo::DumpMemStats() {
  // An existing file of that name is replaced.
  FileHandle file = FileOpenReplacing("MemStats.txt");
  if (!file) {
    plat::Log("CModelInfo::DumpMemStats: cannot write MemStats.txt");
    return false;
  }
  // The figures are narrowed to match the %d in the format strings.
  const int32_t mainHeap = static_cast<int32_t>(GetMainHeap().GetBytesInUse());
  const int32_t simpleHeap = static_cast<int32_t>(GetSimpleHeap().GetBytesInUse());
  FilePrintf(file, "TOTAL MEMORY USED:\r\n");
  FilePrintf(file, "--------\r\n");
  FilePrintf(file, "exe size\t%d\r\n", kExecutableSize);
  FilePrintf(file, "main heap\t%d\r\n", mainHeap);
  FilePrintf(file, "simple heap\t%d\r\n", simpleHeap);
  FilePrintf(file, "total\t%d\r\n", kExecutableSize + mainHeap + simpleHeap);
  FilePrintf(file, "--------\r\n");
  FilePrintf(file, "SOME SIZES\r\n");
  FilePrintf(file, "--------\r\n");
  FilePrintf(file, "sizeof CPed=%d\r\n", GetPoolLayout(PoolId::Ped).slotSize);
  FilePrintf(file, "sizeof CColModel\t%d\r\n", GetPoolLayout(PoolId::ColModel).slotSize);
  FilePrintf(file, "sizeof CBaseModelInfo\t%d\r\n", static_cast<int32_t>(sizeof(CBaseModelInfo)));
  FilePrintf(file, "sizeof ObjectButes\t%d\r\n", svc::ActionTrees().ObjectButesSize());
  FilePrintf(file, "sizeof ProjectileButes\t%d\r\n", svc::ActionTrees().ProjectileButesSize());
  FilePrintf(file, "sizeof CStreamingInfo\t%d\r\n", kStreamingInfoSize);
  FilePrintf(file, "--------\r\n");
  FilePrintf(file, "POOL USAGE:\r\n");
  FilePrintf(file, "--------\r\n");
  FilePrintf(file, "Name\tMaxNum\tUsedNum\tElSize\tTotalSize\r\n");
  // Pool records are counted with the slot stride of the pool, array records further down with
  // their plain size, since an array adds nothing between elements.
  WriteStoreLine(file, "ms_simpleModelStore", kSimpleModelStoreSize,
                 g_stores.simple.GetNoOfUsedSpaces(), PoolSlotStride(sizeof(CSimpleModelInfo)));
  WriteStoreLine(file, "ms_timeModelStore", kTimeModelStoreSize, g_stores.time.GetNoOfUsedSpaces(),
                 PoolSlotStride(sizeof(CTimeModelInfo)));
  WriteStoreLine(file, "ms_weaponModelStore", kWeaponModelStoreSize, g_stores.weapons.Count(),
                 sizeof(CWeaponModelInfo));
  WriteStoreLine(file, "ms_accessoryModelStore", kAccessoryModelStoreSize,
                 g_stores.accessories.Count(), sizeof(CAccessoryModelInfo));
  WriteStoreLine(file, "ms_clumpModelStore", kClumpModelStoreSize, g_stores.clumps.Count(),
                 sizeof(CClumpModelInfo));
  WriteStoreLine(file, "ms_vehicleModelStore", kVehicleModelStoreSize, g_stores.vehicles.Count(),
                 sizeof(CVehicleModelInfo));
  WriteStoreLine(file, "ms_pedModelStore", kPedModelStoreSize, g_stores.peds.Count(),
                 sizeof(CPedModelInfo));
  WriteStoreLine(file, "ms_2dEffectStore", k2dEffectStoreSize, g_stores.effects.GetNoOfUsedSpaces(),
                 PoolSlotStride(sizeof(C2dEffect)));
  WriteStoreLine(file, "ms_panimModelStore", kPAnimModelStoreSize,
                 g_stores.panim.GetNoOfUsedSpaces(), PoolSlotStride(sizeof(CPAnimModelInfo)));
  WriteStoreLine(file, "ms_pclothModelStore", kClothModelStoreSize, g_stores.cloth.Count(),
                 sizeof(CClothModelInfo));
  std::string pools;
  svc::World().AppendPoolUsage(pools);
  // Written as raw bytes, so a percent sign in the text is not taken for a format.
  FileWrite(file, pools.data(), static_cast<uint32_t>(pools.size()));
  FilePrintf(file, "--------------------------------\r\n");
  // The result tells whether closing the file succeeded.
  return FileClose(file) != 0;
}

int32_t CModelInfo::SetPedSeason(int32_t season) {
  int32_t result = 0;
  // Starts at 1, leaving the first ped record alone. The value returned is that of the last ped
  // switched, or 0 with fewer than two records.
  for (int32_t i = 1; i < g_stores.peds.Count(); ++i)
    result = g_stores.peds.At(i).SwitchSeason(season);
  return result;
}

// --- Store figures -------------------------------------------------------------------

int32_t CModelInfo::GetStoreCount(uint8_t kind) {
  switch (kind) {
    case kModelInfoSimple:
      return g_stores.simple.GetNoOfUsedSpaces();
    case kModelInfoTime:
      return g_stores.time.GetNoOfUsedSpaces();
    case kModelInfoWeapon:
      return g_stores.weapons.Count();
    case kModelInfoAccessory:
      return g_stores.accessories.Count();
    case kModelInfoClump:
      return g_stores.clumps.Count();
    case kModelInfoVehicle:
      return g_stores.vehicles.Count();
    case kModelInfoPed:
      return g_stores.peds.Count();
    case kModelInfoPAnim:
      return g_stores.panim.GetNoOfUsedSpaces();
    case kModelInfoCloth:
      return g_stores.cloth.Count();
    default:
      return 0;
  }
}

int32_t CModelInfo::Get2dEffectStoreCount() { return g_stores.effects.GetNoOfUsedSpaces(); }

CPAnimModelInfo* CModelInfo::GetPAnimModelAt(int32_t storeIndex) {
  // Takes a store position, not a model index. A free slot gives null, so a caller can step
  // through all positions up to the capacity and skip the gaps.
  if (storeIndex < 0 || storeIndex >= g_stores.panim.GetCapacity() ||
      g_stores.panim.IsFreeSlot(storeIndex))
    return nullptr;
  return static_cast<CPAnimModelInfo*>(g_stores.panim.GetSlotAddress(storeIndex));
}
