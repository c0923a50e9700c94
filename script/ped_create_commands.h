#pragma once
// Civilians made for scripts and for game code, the searches for peds in a
// box, and the model and name questions of the ped command table. Ped
// handles are the host's: the pool slot and its generation
// (CPed::GetScriptHandle); a handle whose ped is gone resolves to nothing.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"

extern "C" {
#include <lua.h>
}

class CPed;
class CPOI;

// What creation and the searches ask of owners not built yet. Each member
// says what its empty answer is.
struct PedCreationHooks {
  // The population manager. Empty: there is none, so no budget is asked,
  // nothing is culled and no spawn point is found.
  bool (*populationExists)() = nullptr;
  // Fewer than 4 free ped slots: one ambient ped culled by force.
  void (*needsCull)() = nullptr;
  // One ambient ped culled; without force only one behind the camera.
  void (*cullOnePed)(bool force) = nullptr;
  bool (*hasRoomForMorePeds)() = nullptr;
  int32_t (*countAmbientPeds)() = nullptr;
  // A walkable spawn point near `centre`, both in-view limits 0.
  bool (*findSpawnPoint)(const CVector& centre, CVector* out) = nullptr;
  bool (*isSpotSuitable)(const CVector& point, bool a, bool b, float radius) = nullptr;
  // A dock or the population manager is taking the ped out of the world.
  // Empty: nobody is.
  bool (*beingRemoved)(const CPed* ped) = nullptr;

  // The points-of-interest manager. Empty: no POI has the index.
  CPOI* (*getPOI)(int32_t index) = nullptr;
  // The POI keeps its own ped limit; empty: it does not.
  bool (*ownPedLimit)(const CPOI* poi, int32_t* limit) = nullptr;
  // The manager's spawn test against the player's position. Empty: refused.
  bool (*poiSpawnTest)(CPOI* poi, const CVector& player) = nullptr;
  void (*poiResetActivation)(CPOI* poi) = nullptr;
  void (*poiAddPed)(CPOI* poi, CPed* ped) = nullptr;
  // The ped's POI link and its release with the POIs told. Empty: no link.
  bool (*pedHasPOI)(const CPed* ped) = nullptr;
  void (*clearPedPOI)(CPed* ped) = nullptr;

  // What a civilian's class gives it when it is made (trees, statistics,
  // the idle default objective). Empty: the bare ped.
  void (*setUpCivilian)(CPed* ped) = nullptr;
  // Loading progress while a model is read at once. Empty: nothing shown.
  void (*showLoadingScreen)(const char* title, const char* step) = nullptr;
  // A model's name by index (the model table keeps keys). Empty, or null:
  // the name from the list of models the game names, else none.
  const char* (*modelName)(int32_t model) = nullptr;
  // The excluder zones of the ped category. Empty: none applies.
  bool (*isExcluded)(CPed* ped, const CVector& at) = nullptr;
};
void SetPedCreationHooks(const PedCreationHooks& hooks);
const PedCreationHooks& GetPedCreationHooks();

// The ped a script handle names: kind 3 is the player whatever the handle;
// -1, a slot outside the pool, a free slot or another generation give null.
CPed* GetPedFromScriptHandle(int32_t handle, int32_t kind);

// A civilian made for a script (created-by kind 2) on the ground below
// (x, y, z + 1); -1 when the ped pool has no room.
int32_t CreatePed(int32_t model, float x, float y, float z, float heading, bool makeRoom);
int32_t CreatePedWithAdjustedHeading(int32_t model, float x, float y, float z, float heading);
// The handles of the peds whose position lies in the box (edges included),
// in pool order; true when any was found. The list is emptied first.
bool FindPedsInArea(std::vector<int32_t>& handles, float x, float y, float z, float rx, float ry,
                    float rz);

// Fills the host's ped look-ups and deletion (ScriptOwnerHooks) with the
// pool's and the world's, and its point-list look-up with the world data's.
void InstallScriptPedHooks();

// The commands.
int ScriptCmd_PedCreateXYZ(lua_State* L);
int ScriptCmd_PedCreatePoint(lua_State* L);
int ScriptCmd_PedCreatePointWithAdjustedHeading(lua_State* L);
int ScriptCmd_PedCreatePOIPoint(lua_State* L);
int ScriptCmd_PedFindInAreaXYZ(lua_State* L);
int ScriptCmd_PedFindInAreaObject(lua_State* L);
int ScriptCmd_PedFindRandomSpawnPosition(lua_State* L);
int ScriptCmd_PedGetPedCountWithModel(lua_State* L);
int ScriptCmd_ModelNotNeededAmbient(lua_State* L);
int ScriptCmd_PedModelNotNeededAmbient(lua_State* L);
int ScriptCmd_PedSetUniqueModelStatus(lua_State* L);
int ScriptCmd_PedGetUniqueModelStatus(lua_State* L);
int ScriptCmd_PedGetNameHashID(lua_State* L);
int ScriptCmd_PedGetName(lua_State* L);
int ScriptCmd_PedIsFemale(lua_State* L);
int ScriptCmd_PedClearPOIForAllPeds(lua_State* L);
