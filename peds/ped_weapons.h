#pragma once
// The weapons a ped's statistics hand it: the weapon set of four entries,
// the weighted pick among them and what the weapon owner is asked to give.
#include <cstdint>

class CPed;

struct PedWeaponSetEntry {
  int32_t weapon = -1;
  int32_t ammo = 0;
  int32_t weight = 0;
};

// Statistic numbers of the weapon set.
constexpr int32_t kPedStatGivenWeapon = 40;
constexpr int32_t kPedStatWeaponChance = 44;
constexpr int32_t kPedStatFirstWeaponEntry = 45;  // weapon, ammunition, weight, mission
constexpr int32_t kPedStatTemperament = 14;
