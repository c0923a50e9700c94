#pragma once
// What the weapon, prop and hit conditions ask of the weapons, the weapon
// inventory, the models' attribute sets and the HUD's weapon selection,
// filled by those owners. An empty hook answers none, and the condition that
// needs it is false.
#include <cstdint>

#include "app/core/name_hash.h"

class CPed;

// The fields of a model's object attribute set the conditions read.
struct ConditionObjectFacts {
  bool canPickUp = false;
  bool usableOnBike = false;
  bool twoHanded = false;
  bool firedWhenDropped = false;
  int32_t inventoryValue = 0;  // non-zero for inventory weapons
  bool throwable = false;
  bool handHeld = false;
  int32_t ammoWeapon = -1;  // the model whose ammunition it uses
  HashID sockets[2] = {0, 0};
  int32_t damageThreshold = 0;
};

// A ped's weapons: desired (0 none, -1 unarmed), held (-1 none) and last
// (-1 none) model indices and the held weapon object's record.
struct ConditionWeaponState {
  int32_t desired = 0;
  int32_t held = -1;
  int32_t last = -1;
  float initMarker = 0.0f;  // -1 while the weapon is still to be set up
  uint32_t createdMs = 0;
  int32_t socketIndex = -1;
  int32_t hitCount = 0;
};

struct ConditionWeaponHooks {
  // False when the model has no object attribute set.
  bool (*objectFacts)(int32_t model, ConditionObjectFacts* out) = nullptr;
  // -1 for a name that names no weapon, or "unarmed".
  int32_t (*weaponModelIndex)(const char* name) = nullptr;
  bool (*modelHasName)(int32_t model, HashID key) = nullptr;
  bool (*weaponState)(CPed* ped, ConditionWeaponState* out) = nullptr;
  void (*setDesired)(CPed* ped, int32_t model) = nullptr;
  // The held weapon object's own flag.
  bool (*weaponFlag)(CPed* ped, int32_t index) = nullptr;
  // The inventory slot's flag; false when the inventory has no slot.
  bool (*inventoryFlag)(CPed* ped, int32_t model, int32_t index, bool* flag) = nullptr;
  int32_t (*ammoCount)(CPed* ped, int32_t model) = nullptr;
  // The HUD's focus weapon; -1 for none.
  int32_t (*hudFocusWeapon)() = nullptr;
  // Asks for the weapon's models; true when all are loaded.
  bool (*requestWeaponModels)(int32_t model, int32_t streamingFlags) = nullptr;
  // The socket's index in the ped's animated model; -1 when absent.
  int32_t (*findSocket)(CPed* ped, HashID key) = nullptr;
  bool (*hasRangedWeapon)(CPed* ped) = nullptr;
};

void SetConditionWeaponHooks(const ConditionWeaponHooks& hooks);
const ConditionWeaponHooks& GetConditionWeaponHooks();

namespace cond {
// The ped's ammunition for a weapon: the ammunition weapon's count when the
// weapon names one, else its own, or 1 for the weapon in hand.
int32_t AmmoFor(CPed* ped, int32_t model);
bool ObjectFacts(int32_t model, ConditionObjectFacts* out);
}  // namespace cond
