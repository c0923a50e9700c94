#pragma once
// Named paths and point lists read by scripts, and the global visual
// switches scripts set (the gymnasium fire, the mud blindness, the doubled
// ped-shadow distance) with the falling leaves they add.
#include <cstdint>

extern "C" {
#include <lua.h>
}

struct ScriptVisualSwitches {
  bool gymFire = false;
  float gymFireAlpha = 0.0f;
  bool mudBlind = false;
  int32_t mudCount = 0;
  bool doublePedShadowDistance = false;
  int32_t leafSources = 0;  // leaf sources asked for; no leaf system keeps them yet
};
const ScriptVisualSwitches& ScriptVisuals();
void ResetEffectPathCommandState();

int ScriptCmd_PathGetLastNode(lua_State* L);
int ScriptCmd_GetPointFromPath(lua_State* L);
int ScriptCmd_GetPointList(lua_State* L);
int ScriptCmd_GetPointListSize(lua_State* L);
int ScriptCmd_GetPointFromPointList(lua_State* L);
int ScriptCmd_EffectAddLeavesInArea(lua_State* L);
int ScriptCmd_EffectSetGymnFireOn(lua_State* L);
int ScriptCmd_EffectSetGymnFireAlpha(lua_State* L);
int ScriptCmd_EffectBlindedbyMud(lua_State* L);
int ScriptCmd_DoublePedShadowDistance(lua_State* L);
