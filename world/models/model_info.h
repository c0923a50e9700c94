#pragma once
// The model table: one entry per model index (0-12,199, also the model's
// streaming id), each null or a record from the fixed store of its class.
// The definition readers add records while the level files load; everything
// else finds models by index, name or name key. A name tree speeds the
// look-ups made while loading and is dropped before play.
//
// Bad input never overruns anything: an index outside the table is refused
// with a log line (-1, the usual "no model", quietly yields nothing), a full
// store refuses the record with a log line, and an Add at an index that
// already holds a record is refused.
#include <cstdint>

#include "app/core/name_hash.h"
#include "world/models/accessory_model_info.h"
#include "world/models/base_model_info.h"
#include "world/models/cloth_model_info.h"
#include "world/models/clump_model_info.h"
#include "world/models/effect_2d.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/simple_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/models/weapon_model_info.h"

constexpr int32_t kNumModelInfos = 12200;
constexpr int32_t kModelMarkWords = 382;

// First and last model index of one kind, -1 while none is known.
struct ModelIndexRange {
  int32_t first = -1;
  int32_t last = -1;

  bool Contains(int32_t index) const { return first >= 0 && index >= first && index <= last; }
  void Include(int32_t index) {
    if (index < 0) return;
    if (first < 0 || index < first) first = index;
    if (last < 0 || index > last) last = index;
  }
};

class ObjectButes;

class CModelInfo {
 public:
  // Store capacities.
  static constexpr int32_t kSimpleModelStoreSize = 4100;
  static constexpr int32_t kTimeModelStoreSize = 200;
  static constexpr int32_t kWeaponModelStoreSize = 150;
  static constexpr int32_t kAccessoryModelStoreSize = 21;
  static constexpr int32_t kClumpModelStoreSize = 5;
  static constexpr int32_t kVehicleModelStoreSize = 32;
  static constexpr int32_t kPedModelStoreSize = 291;
  static constexpr int32_t kPAnimModelStoreSize = 252;
  static constexpr int32_t kClothModelStoreSize = 1;
  static constexpr int32_t k2dEffectStoreSize = 800;

  // Per-kind index ranges, kept by the definition readers; Initialise
  // forgets them.
  static ModelIndexRange ms_weaponRange;
  static ModelIndexRange ms_pickupRange;
  static ModelIndexRange ms_vehicleRange;
  static ModelIndexRange ms_bikeRange;
  static ModelIndexRange ms_pedRange;
  static ModelIndexRange ms_specialPedRange;
  static ModelIndexRange ms_accessoryRange;
  static ModelIndexRange ms_panimRange;
  static ModelIndexRange ms_clothRange;

  // --- Life cycle -------------------------------------------------------------------
  // Empties the table, creates the pool stores and the name tree and reads
  // the streamed archives' directories. Again while set up: shuts down first.
  static void Initialise();
  // Restart: peds get their unique-model status back, props their pickup list.
  static void ReInitialise();
  // Every record is shut down and the stores emptied. Entries of the array
  // stores stay in the table; those of the pool stores, whose memory goes,
  // are cleared.
  static void ShutDown();
  // Frees the name tree; name look-ups scan the table from then on.
  static void DropIndex();
  static bool HasNameTree();
  // Gives a record a new name and keeps the name tree true: the record
  // leaves the tree under its old key and joins it under the new one.
  // `rename`, when given, renames in place of the record's own SetName.
  static void RenameModel(int32_t index, const char* name,
                          void (*rename)(int32_t index, const char* name) = nullptr);

  // --- Creation ---------------------------------------------------------------------
  static CSimpleModelInfo* AddSimpleModel(int32_t index, const char* name);
  static CTimeModelInfo* AddTimeModel(int32_t index, const char* name);
  static CWeaponModelInfo* AddWeaponModel(int32_t index, const char* name);
  static CAccessoryModelInfo* AddAccessoryModel(int32_t index, const char* name);
  // Cars get only the base naming; other vehicles load their description too.
  static CVehicleModelInfo* AddVehicleModel(int32_t index, const char* name, bool isCar);
  static CPedModelInfo* AddPedModel(int32_t index, const char* name, bool nameOnly);
  static CPAnimModelInfo* AddPAnimModel(int32_t index, const char* name);
  static CClothModelInfo* AddClothModel(int32_t index, const char* name);
  // A record of the 2D-effect store with no next record; null (logged) when
  // the store is full or not set up.
  static C2dEffect* New2dEffect();
  // The used record at a store index, or null.
  static C2dEffect* Get2dEffect(int32_t storeIndex);
  static int32_t Get2dEffectIndex(const C2dEffect* effect);  // -1 when not in the store
  // Gives the record's textures back and returns it to the store.
  static void Free2dEffect(C2dEffect* effect);

  // --- Look-ups ---------------------------------------------------------------------
  static CBaseModelInfo* GetModelInfo(int32_t index);
  static CVehicleModelInfo* GetVehicleModelInfo(int32_t index);
  // Names are hashed; duplicates resolve to the lowest index holding the
  // name, with or without the tree.
  static CBaseModelInfo* GetModelInfoByName(const char* name, int32_t* outIndex = nullptr);
  static CBaseModelInfo* GetModelInfoInRange(const char* name, int32_t first, int32_t last);
  static CBaseModelInfo* GetModelInfoAndIndexInRange(const char* name, int32_t* outIndex,
                                                     int32_t first, int32_t last);
  static int32_t GetModelIndexInRange(const char* name, int32_t first, int32_t last);
  static int32_t GetModelIndexByName(const char* name);
  static int LookUpModelIndex(const char* name);
  // Also matches a ped record's alternate name key.
  static int32_t FindModelInRange(HashID key, int32_t first, int32_t last);
  // Both keys' answers of FindModelInRange in one walk of the table.
  static void FindModelsInRange(HashID keyA, HashID keyB, int32_t first, int32_t last,
                                int32_t& outA, int32_t& outB);
  static int32_t GetWeaponModelIndex(const char* name);
  static int32_t GetWeaponModelIndexByHash(HashID key);
  static bool IsBikeModel(int32_t index);
  static bool IsPedModel(int32_t index);
  static bool IsVehicleModel(int32_t index);
  // Never null: the shared default when the model has none.
  static ObjectButes* GetObjectButes(int32_t index);

  // --- Maintenance ------------------------------------------------------------------
  // The ped readers meet a ped model again: shut down and named anew.
  static CPedModelInfo* ReuseModelInfo(int32_t index, const char* name, bool nameOnly);
  static void ReleaseEntry(int32_t index);
  static void DeleteRwObject(int32_t index);
  static void ClearModelMarks();
  static bool IsModelMarked(int32_t index);
  static void SetModelMark(int32_t index, bool on);
  // The frame's model-information step: every model starts unmarked.
  static void UpdateLods();
  // Writes "MemStats.txt"; false when it cannot be written.
  static bool DumpMemStats();
  // The season switch of every ped store record but the first; the last result.
  static int32_t SetPedSeason(int32_t season);
  // Prop-anim records and their action trees (defined with the records).
  static void SetupPropActionTrees();
  static void LoadDefaultPropActFiles();
  // A tree finished loading / is going: its props take / lose their nodes.
  static void BindPropActionTree(int32_t tree);
  static void UnbindPropActionTree(int32_t tree);
  // The record in slot `storeIndex` of the prop-anim store, null when free.
  static CPAnimModelInfo* GetPAnimModelAt(int32_t storeIndex);

  // --- Store figures ----------------------------------------------------------------
  // Records handed out by the store of that kind (0 for unknown kinds; the
  // 2D-effect store is asked through Get2dEffectStoreCount).
  static int32_t GetStoreCount(uint8_t kind);
  static int32_t Get2dEffectStoreCount();
};
