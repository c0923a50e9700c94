// The weapon commands whose owners exist: the targeting range multiplier.
#include <cstdint>

#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "peds/ped.h"
#include "script/script_entity.h"
#include "weapons/targeting_system.h"

int ScriptCmd_WeaponSetRangeMultiplier(lua_State* L) {
  // A handle that names no ped changes nothing.
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return 0;
  if (TargetingSystem* t = TargetingSystemOf(ped->AsEntity()))
    t->SetRangeMultiplier(LuaGetInt(L, 1), LuaGetFloat(L, 2));
  return 0;
}
