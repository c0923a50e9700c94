/*
 * Gives scripts read access to paths and point lists, and keeps a set of visual switches for the
 * rest of the game. Path and list commands look their object up by number on each call and answer
 * with nil, zeros or no values when it is not found. The effect commands only write to one shared
 * ScriptVisualSwitches, which other code reads through ScriptVisuals and which
 * ResetEffectPathCommandState puts back to its defaults.
 */
#include "script/effect_path_commands.h"

#include <algorithm>
#include <cmath>

#include "ai/paths/path_manager.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "world/region/point_lists.h"

namespace {
constexpr int32_t kMudCount = 120;
ScriptVisualSwitches g_visuals;

const Path* PathArg(lua_State* L, int i) {
  // Checks Exists before Get, so a script asking before the path manager is there gets null,
  // treated like an unknown path.
  PathManager* m = PathManager::Exists() ? PathManager::Get() : nullptr;
  return m ? m->GetPath(LuaGetInt(L, i)) : nullptr;
}

// Six numbers a point: x, y, z, heading, 0, 0.
void PushPoint(lua_State* L, const CVector& p, float heading) {
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  LuaPushFloat(L, heading);
  LuaPushInt(L, 0);
  LuaPushInt(L, 0);
}
}  // namespace

const ScriptVisualSwitches& ScriptVisuals() { return g_visuals; }
// Assigns over the same object, so references obtained from ScriptVisuals stay valid and see the
// defaults.
void ResetEffectPathCommandState() { g_visuals = ScriptVisualSwitches{}; }

// --- Paths and point lists ------------------------------------------------------------

int ScriptCmd_PathGetLastNode(lua_State* L) {
  const Path* path = PathArg(L, 0);
  const int32_t n = path ? path->GetNumPoints() : 0;
  // An unknown or empty path has no last node and gives nil; a path of five points gives 4.
  if (n <= 0)
    LuaPushNil(L);
  else
    LuaPushInt(L, n - 1);
  return 1;
}

int ScriptCmd_GetPointFromPath(lua_State* L) {
  const Path* path = PathArg(L, 0);
  const int32_t index = LuaGetInt(L, 1);
  const PathPoint* p =
      path && index >= 0 && index < path->GetNumPoints() ? path->GetPoint(index) : nullptr;
  const CVector at = p ? p->position : CVector();
  // Drops the fraction towards zero, so 9.9 becomes 9 and -3.7 becomes -3; scripts get whole
  // coordinates here, unlike the point list commands.
  LuaPushInt(L, static_cast<int32_t>(std::trunc(at.x)));
  LuaPushInt(L, static_cast<int32_t>(std::trunc(at.y)));
  LuaPushInt(L, static_cast<int32_t>(std::trunc(at.z)));
  return 3;
}

int ScriptCmd_GetPointList(lua_State* L) {
  PointList* list = GetPointListByIndex(LuaGetInt(L, 0));
  if (!list) return 0;
  const int32_t count = list->GetPointCount();
  // Lua guarantees a C function only 20 free stack slots, and four points already need 24, so room
  // is reserved first. If it cannot be had, the script gets no values.
  if (count <= 0 || !lua_checkstack(L, 6 * count)) return 0;
  int n = 0;
  for (const Point* p = list->GetFirstPoint(); p && n < count; p = list->GetNextPoint(), ++n)
    PushPoint(L, p->position, p->heading);
  // Counts the points really pushed, since the walk may end before count is reached; three points
  // return 18 values.
  return 6 * n;
}

int ScriptCmd_GetPointListSize(lua_State* L) {
  PointList* list = GetPointListByIndex(LuaGetInt(L, 0));
  LuaPushInt(L, list ? list->GetPointCount() : 0);
  return 1;
}

int ScriptCmd_GetPointFromPointList(lua_State* L) {
  // The point number defaults to 1 when omitted.
  const Point* p = ScriptNthPoint(LuaGetInt(L, 0), LuaGetIntOrDefault(L, 1, 1));
  PushPoint(L, p ? p->position : CVector(), p ? p->heading : 0.0f);
  return 6;
}

// --- Visual switches ------------------------------------------------------------------

int ScriptCmd_EffectAddLeavesInArea(lua_State* L) {
  PointList* list = GetPointListByIndex(LuaGetInt(L, 0));
  // The second argument only has to be positive; its size is not used. Each call adds the list's
  // point count again, so repeated calls accumulate.
  if (list && LuaGetInt(L, 1) > 0) g_visuals.leafSources += list->GetPointCount();
  return 0;
}

int ScriptCmd_EffectSetGymnFireOn(lua_State* L) {
  g_visuals.gymFire = LuaGetBool(L, 0);
  // Set to full whether the fire is switched on or off, so a script wanting another alpha must set
  // it after this call.
  g_visuals.gymFireAlpha = 1.0f;
  return 0;
}

int ScriptCmd_EffectSetGymnFireAlpha(lua_State* L) {
  g_visuals.gymFireAlpha = std::clamp(LuaGetFloat(L, 0), 0.0f, 1.0f);
  return 0;
}

int ScriptCmd_EffectBlindedbyMud(lua_State*) {
  g_visuals.mudBlind = true;
  g_visuals.mudCount = kMudCount;
  return 0;
}

int ScriptCmd_DoublePedShadowDistance(lua_State* L) {
  g_visuals.doublePedShadowDistance = LuaGetBool(L, 0);
  return 0;
}
