#pragma once
// Finding the entity a script names by a handle and a kind, reading its
// position and testing it against an area: shared by the command families
// that take (handle, kind) pairs. Kinds: 0 object, 1 vehicle, 2 ped, 3 the
// player (its handle is ignored); anything else names nothing.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;
struct Point;
struct lua_State;

enum ScriptEntityKind : int32_t {
  kScriptEntityObject = 0,
  kScriptEntityVehicle = 1,
  kScriptEntityPed = 2,
  kScriptEntityPlayer = 3,
  kScriptEntityNone = 4,
  kScriptEntityProp = 5,
};

// The player of the player slot, null while there is none.
CPed* ScriptPlayer();
// A ped by script handle: kind 3 the player of the player slot, otherwise
// the script host's ped lookup; null for none.
CPed* ScriptPed(int32_t handle, int32_t kind);
// The ped a script handle names (kind 2 a ped, 3 the player), all through the
// script host's resolver; null when it names none.
CPed* ScriptPedFromHandle(int32_t handle, int32_t kind);
// The handle scripts hold for the ped (-1 for none).
int32_t ScriptHandleOfPed(const CPed* ped);
// Argument i as a ped handle; 0 names the player where `zeroIsPlayer`.
CPed* ScriptPedArg(lua_State* L, int i, bool zeroIsPlayer = false);
// The ped's vehicle when it sits in one, else the ped.
CEntity* ScriptPedOrSeat(CPed* ped);
// The vehicle a handle names, null for none.
CEntity* ScriptVehicle(int32_t handle);

// Kind 0 the object (the cutscene's object table while one runs and
// `cutscene` is set), 1 the vehicle, 2 and 3 the ped's vehicle when it sits
// in one, else the ped (null with `noPeds`); other kinds null.
CEntity* GetScriptEntity(int32_t handle, int32_t kind, bool noPeds, bool cutscene);
// False (the origin in `out`) when nothing resolves.
bool GetScriptEntityPosition(int32_t handle, int32_t kind, CVector* out);
// The persistent pair's entity, for the commands that may name a building:
// kind 0 object, 4 building, 5 prop, the slot being handle >> 8 and its
// status byte the low byte; any other kind or a stale handle gives null.
CEntity* GetPersistentEntity(int32_t handle, int32_t kind);

// The ped commands' form of GetScriptEntity: kind 0 the object in the
// handle's slot (no generation check), 1 the vehicle pool's entry, 2 and 3
// the ped (through ScriptPedFromHandle) or the vehicle it sits in; other
// kinds null.
CEntity* ScriptEntityFromHandle(int32_t handle, int32_t kind);
// The object in the handle's slot (no generation check), or null.
CEntity* ScriptObjectFromHandle(int32_t handle);

// Point n (1-based) of a point list: the first, then up to n - 1 more, the
// last one reached when the list ends early. Null when the list or its
// first point is missing.
const Point* ScriptNthPoint(int32_t list, int32_t n);
// ScriptNthPoint's position, its heading in degrees made a wrapped heading
// in radians. False when there is no such point.
bool PointListPoint(int32_t list, int32_t n, CVector* position, float* heading);
// The same for the point list named by argument `a` (16 bits).
bool ReadPointListPoint(lua_State* L, int a, int32_t n, CVector* position, float* heading);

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
