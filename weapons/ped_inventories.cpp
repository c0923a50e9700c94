/*
 * Keeps a fixed table that pairs a ped with its weapon inventory and answers ammunition and
 * ranged-weapon questions from it. The look-up, release and count calls first drop entries left
 * from old pools, then scan the table by owner. An entry with an inventory but no owner is an
 * orphan, which a later making call can take back. The ammunition questions look up without
 * making, so asking does not use up an entry.
 */
#include "weapons/ped_inventories.h"

#include "acttree/nodes/butes_tree.h"
#include "gameplay/weapon_inventory.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "weapons/weapon.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"

namespace {

constexpr uint32_t kRangedMark = 104;
constexpr uint32_t kHandHeldMark = 105;

struct InventoryEntry {
  CEntity* owner = nullptr;  // safe-referenced: nulled when the ped goes
  CWeaponInventory* inventory = nullptr;
};
InventoryEntry g_entries[kPedInventoryCount];
// Owners made in pools since shut down are gone unannounced: their entries
// are dropped without touching them (an inventory never reads its owner as
// it goes).
uint32_t g_poolsSeen = 0;
void ForgetOwnersOfOldPools() {
  if (!PoolsRemadeSince(g_poolsSeen)) return;
  for (InventoryEntry& e : g_entries) {
    delete e.inventory;
    // Overwritten whole rather than cleared through SetEntitySafeReference, because the old owner
    // must not be touched.
    e = InventoryEntry{};
  }
}

// Works on an empty entry too, since deleting null does nothing; ReleaseWeaponInventories relies
// on that.
void Free(InventoryEntry& e) {
  delete e.inventory;
  e.inventory = nullptr;
  SetEntitySafeReference(&e.owner, nullptr);
}

ObjectButes* ResolvedButes(int32_t model) {
  ObjectButes* set = model >= 0 ? CModelInfo::GetObjectButes(model) : nullptr;
  if (set) set->Resolve();
  return set;
}

}  // namespace

CWeaponInventory* WeaponInventoryOf(const CPed* ped, bool make) {
  if (!ped) return nullptr;
  ForgetOwnersOfOldPools();
  const CEntity* entity = ped;
  for (InventoryEntry& e : g_entries)
    if (e.inventory && e.owner == entity) return e.inventory;
  if (!make) return nullptr;
  for (InventoryEntry& e : g_entries) {
    // An entry whose ped went without its destruction reaching us is taken
    // back here.
    if (e.owner) continue;
    if (e.inventory) Free(e);
    CPed* owner = const_cast<CPed*>(ped);
    // The reference is taken before the inventory is allocated, so a failure here leaves nothing
    // to free.
    if (!SetEntitySafeReference(&e.owner, owner)) return nullptr;
    e.inventory = new CWeaponInventory(owner);
    return e.inventory;
  }
  plat::Log("weapons: no inventory free for another ped (%d in use)", kPedInventoryCount);
  return nullptr;
}

void ReleaseWeaponInventoryOf(const CPed* ped) {
  if (!ped) return;
  ForgetOwnersOfOldPools();
  const CEntity* entity = ped;
  for (InventoryEntry& e : g_entries)
    if (e.inventory && e.owner == entity) Free(e);
}

void ReleaseWeaponInventories() {
  ForgetOwnersOfOldPools();
  for (InventoryEntry& e : g_entries) Free(e);
}

int32_t CountWeaponInventories() {
  ForgetOwnersOfOldPools();
  int32_t n = 0;
  // Orphans still waiting to be taken back are not counted.
  for (const InventoryEntry& e : g_entries) n += e.inventory && e.owner ? 1 : 0;
  return n;
}

int32_t PedAmmoFor(const CPed* ped, int32_t weapon) {
  if (!ped || weapon <= 0) return 0;
  const ObjectButes* set = ResolvedButes(weapon);
  if (!set) return 0;
  const CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  const int32_t ammo = set->WeaponModelIndex();
  if (ammo > 0) return inventory ? inventory->GetAmmoCount(ammo) : 0;
  const int32_t count = inventory ? inventory->GetAmmoCount(weapon) : 0;
  // A weapon in hand with a count of 0 reads as 1, so it passes the callers' test for more than 0;
  // the same weapon not in hand stays at 0.
  return count == 0 && ped->heldWeapon == weapon ? 1 : count;
}

bool PedHasRangedWeapon(const CPed* ped) {
  if (!ped) return false;
  if (ped->IsArmed()) {
    const ObjectButes* set = ResolvedButes(ped->heldWeapon);
    if (set && set->Image().Get<uint8_t>(WeaponButes::kRange) != 0 &&
        PedAmmoFor(ped, ped->heldWeapon) > 0)
      return true;
  }
  return PedFirstRangedWeapon(ped) >= 0;
}

int32_t PedFirstRangedWeapon(const CPed* ped) {
  CWeaponInventory* inventory = ped ? WeaponInventoryOf(ped, false) : nullptr;
  if (!inventory) return -1;
  // The walk uses the inventory's own cursor, so it must start from 0, and a walk the caller has
  // under way loses its place.
  inventory->SetCursor(0);
  while (const CWeaponSlot* s = inventory->NextSlot()) {
    const ObjectButes* set = ResolvedButes(s->model);
    if (set && set->Flag(kRangedMark) && !set->Flag(kHandHeldMark) &&
        PedAmmoFor(ped, s->model) > 0) {
      inventory->SetCursor(0);
      return s->model;
    }
  }
  return -1;
}
