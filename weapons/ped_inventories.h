#pragma once
// The weapon inventory of each ped, made when the ped is first given
// something and freed with the ped; the player's is the one whose owner is
// the player ped. Main thread only.
#include <cstdint>

class CPed;
class CWeaponInventory;

constexpr int32_t kPedInventoryCount = 64;

// The ped's inventory; made on first use when `make` is set (null when the
// table is full, with one log line).
CWeaponInventory* WeaponInventoryOf(const CPed* ped, bool make);
void ReleaseWeaponInventoryOf(const CPed* ped);
void ReleaseWeaponInventories();
int32_t CountWeaponInventories();

// The ammunition a ped has for a weapon: 0 for a model <= 0; the count of the
// ammunition model the weapon's attributes name; else the weapon's own count,
// or 1 when it holds none in the inventory but has it in hand.
int32_t PedAmmoFor(const CPed* ped, int32_t weapon);
// Armed with a weapon of non-zero range and ammunition for it, or carrying a
// ranged (not hand-held) weapon with ammunition.
bool PedHasRangedWeapon(const CPed* ped);
// The first inventory weapon with a range and ammunition; -1 none.
int32_t PedFirstRangedWeapon(const CPed* ped);
