#pragma once
// Finding the entity a script names by a handle and a kind, reading its
// position and testing it against an area: shared by the command families
// that take (handle, kind) pairs. Kinds: 0 object, 1 vehicle, 2 ped, 3 the
// player (its handle is ignored); anything else names nothing.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

enum ScriptEntityKind : int32_t {
  kScriptEntityObject = 0,
  kScriptEntityVehicle = 1,
  kScriptEntityPed = 2,
  kScriptEntityPlayer = 3,
  kScriptEntityNone = 4,
  kScriptEntityProp = 5,
};

// What the lookups ask of owners not built yet. Empty: nothing resolves.
struct ScriptEntityHooks {
  // The vehicle a vehicle handle names (slot and generation), null for none.
  CEntity* (*vehicleFromHandle)(int32_t handle) = nullptr;
  // The handle of a vehicle; -1 for none.
  int32_t (*vehicleHandle)(const CEntity* vehicle) = nullptr;
  // While a cutscene runs: the entry of its object table, null for none.
  CEntity* (*cutsceneObject)(int32_t index) = nullptr;
};
void SetScriptEntityHooks(const ScriptEntityHooks& hooks);
const ScriptEntityHooks& GetScriptEntityHooks();

// The player of the player slot, null while there is none.
CPed* ScriptPlayer();
// A ped by script handle: kind 3 the player, otherwise the script host's ped
// lookup; null for none.
CPed* ScriptPed(int32_t handle, int32_t kind);
// The vehicle a handle names, null for none.
CEntity* ScriptVehicle(int32_t handle);

// Kind 0 the object (the cutscene's object table while one runs and
// `cutscene` is set), 1 the vehicle, 2 and 3 the ped's vehicle when it sits
// in one, else the ped (null with `noPeds`); other kinds null.
CEntity* GetScriptEntity(int32_t handle, int32_t kind, bool noPeds, bool cutscene);
// False (the origin in `out`) when nothing resolves.
bool GetScriptEntityPosition(int32_t handle, int32_t kind, CVector* out);

// The marker an area test asks for at its centre.
struct ScriptAreaMarker {
  int32_t type = 0;
  CVector rotation;  // radians
  int32_t colour = -1;
  int32_t parameter = -1;
  int32_t style = 0;
  CEntity* entity = nullptr;
  bool flag = true;
};
// The entity lies in the box centre ± half (3D) or in its rectangle; a
// marker of size 2 is asked for at the centre when its type is non-zero or
// its colour is not -1, whatever the answer.
bool TestScriptEntityInArea(bool threeD, int32_t handle, int32_t kind, const CVector& centre,
                            const CVector& half, const ScriptAreaMarker& marker);
