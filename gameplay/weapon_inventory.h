#pragma once
// What a ped carries: weapons, throwables and ammunition, one slot per model
// with a count. The slots of every inventory share one fixed pool (57 slots),
// each naming the inventory that owns it. The player's inventory counts
// pick-ups in the statistics, tells the HUD, and is one section of the save
// block (376 bytes in, 324 long): version 1, size, capacity 30, up to 30
// model/count pairs in pool order, an end mark (-1, 0), 16 reserved words.
// Main thread only.
#include <cstdint>

#include "services/service_types.h"

constexpr uint32_t kWeaponSectionVersion = 1;
constexpr uint32_t kWeaponSectionSize = 324;
constexpr int32_t kWeaponSectionCapacity = 30;
constexpr int32_t kWeaponSectionReservedWords = 16;
constexpr int32_t kWeaponSectionReservedAt = 260;
constexpr const char* kWeaponSectionName = "WeaponSaveData";

class CWeaponInventory;

// One slot of the shared pool.
struct CWeaponSlot {
  int16_t count;
  int16_t model;
  uint8_t state[32];  // the weapon's state block, zero when the slot is made
  CWeaponInventory* inventory;
};

// A slot as a snapshot keeps it: everything but the owner.
struct CWeaponSlotRecord {
  int16_t count;
  int16_t model;
  uint8_t state[32];
};

class CWeaponInventory {
 public:
  explicit CWeaponInventory(CPed* owner = nullptr);
  // Returns every slot to the pool and frees the snapshot.
  virtual ~CWeaponInventory();
  CWeaponInventory(const CWeaponInventory&) = delete;
  CWeaponInventory& operator=(const CWeaponInventory&) = delete;

  CPed* Owner() const { return owner_; }
  void SetOwner(CPed* owner) { owner_ = owner; }
  bool IsPlayers() const;

  // Pool position of this inventory's slot for the model; -1 when absent.
  int32_t FindWeaponSlot(int32_t model) const;
  // The slot at a pool position when it is used and ours; null otherwise.
  CWeaponSlot* GetSlotAt(int32_t position) const;
  // Our next slot from the cursor; null at the end, with the cursor back at 0.
  CWeaponSlot* NextSlot();
  void SetCursor(int32_t cursor) { cursor_ = cursor; }
  int32_t CountSlots() const;
  // The marbles and the rubber band always answer 1.
  int32_t GetAmmoCount(int32_t model) const;

  void SetCount(CWeaponSlot* slot, int32_t amount, bool notify, bool force);
  void CreateSlot(int32_t model, int32_t amount, bool notify, bool force);
  void InitSlot(CWeaponSlot* slot, int32_t model, int32_t amount, CWeaponInventory* inventory,
                bool notify);
  void GiveWeapon(int32_t model, bool notify, bool force);
  void AddCount(int32_t model, int32_t amount, bool notify, bool force);
  void AddAmmo(int32_t model, int32_t amount, bool notify, bool force);
  // -1 when the model has no slot; else its count afterwards.
  int32_t RemoveAmmo(int32_t model, int32_t amount);
  // Pool position of the slot, -1 when absent.
  int32_t SetAmmoCount(int32_t model, int32_t amount, bool notify);
  void RemoveAll();

  void TakeSnapshot();
  void RestoreSnapshot();
  void ClearSnapshot();
  // -1 when there is no snapshot.
  int32_t SnapshotCount() const { return snapshotCount_; }

  // The section, written from and read into the player's inventory.
  static void WriteSaveData(uint8_t* section);
  // Removes the player's slots, then restores them from a sound section;
  // false (one log line) for a wrong header or reserved word.
  static bool ReadSaveData(const uint8_t* section);

  // The player's inventory (the live one whose owner is the player), or null.
  static CWeaponInventory* PlayerInventory();

  // The cheats' infinite-ammunition switch: counts stop going down.
  static void SetInfiniteAmmo(bool on);
  static bool InfiniteAmmo();

  static uint64_t HashState(uint64_t hash);

 private:
  // A slot the pool gives up to the inventory.
  static void ReturnSlot(CWeaponSlot* slot);

  CPed* owner_ = nullptr;
  CWeaponSlotRecord* snapshot_ = nullptr;
  int32_t snapshotCount_ = -1;
  int32_t cursor_ = 0;
  CWeaponInventory* next_ = nullptr;  // the live inventories, for finding the player's
};

// The switch and every slot of the pool back to program start.
void ResetWeaponInventoryState();
