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

// What handing out weapons asks of the weapon inventory and the weather,
// filled by their owners. Empty entries: nothing is given or held, no
// ammunition model, no weapon barred indoors, weather kind 0.
struct PedWeaponHooks {
  void (*addWeapon)(CPed* ped, int32_t weapon, int32_t count) = nullptr;
  bool (*canHold)(int32_t weapon) = nullptr;
  void (*setHeldWeapon)(CPed* ped, int32_t weapon) = nullptr;
  void (*resolveWeaponButes)(CPed* ped, int32_t weapon) = nullptr;
  // The ammunition model a weapon names; -1 for none.
  int32_t (*ammoModel)(int32_t weapon) = nullptr;
  bool (*indoorForbidden)(int32_t weapon) = nullptr;
  int32_t (*weatherKind)() = nullptr;
};
void SetPedWeaponHooks(const PedWeaponHooks& hooks);
const PedWeaponHooks& GetPedWeaponHooks();

// Statistic numbers of the weapon set.
constexpr int32_t kPedStatGivenWeapon = 40;
constexpr int32_t kPedStatWeaponChance = 44;
constexpr int32_t kPedStatFirstWeaponEntry = 45;  // weapon, ammunition, weight, mission
constexpr int32_t kPedStatTemperament = 14;
