#include "peds/ped_provider.h"

#include "acttree/conditions/weapon_condition_hooks.h"
#include "peds/ped.h"

// The ped keeps only the weapon in hand until the weapons land: nothing
// desired, no last weapon.
bool PedProvider::WeaponState(CPed* p, ConditionWeaponState* s) {
  if (!p) return false;
  *s = ConditionWeaponState{};
  s->held = p->heldWeapon;
  return true;
}
