// The carnival stalls' commands (striker, ball toss, dunk tank, shooting
// gallery) and the lawn-mowing job's. Each acts only while its own kind is
// the current minigame; otherwise it changes nothing and a query answers
// 0, false or the origin. Values that are not finite numbers are refused.
#include "script/carnival_commands.h"

#include <cstdint>

#include "minigames/fairground/ball_toss.h"
#include "minigames/fairground/dunk_tank.h"
#include "minigames/fairground/shooting_gallery.h"
#include "minigames/fairground/striker.h"
#include "minigames/sports/lawn_mowing.h"
#include "script/script_binding.h"

namespace {
// Argument indexes count from 0, so a call with one argument passes for i = 0 and fails for i = 1.
// On failure *out keeps what the caller put there.
bool IntArg(lua_State* L, int i, int32_t* out) {
  if (LuaGetArgCount(L) <= i || !LuaIsNumber(L, i)) return false;
  *out = LuaGetInt(L, i);
  return true;
}

bool FloatArg(lua_State* L, int i, float* out) {
  return LuaGetArgCount(L) > i && LuaGetFiniteFloat(L, i, out);
}

// Shared by both ball games. A null count means that game is not the current one, and it is tested
// first, so the argument is then not even read. A missing or non-numeric argument leaves the old
// count standing. The returned 0 tells Lua that no results were pushed.
int SetCount(lua_State* L, int32_t* count) {
  int32_t value = 0;
  if (count && IntArg(L, 0, &value)) SetCarnivalBallCount(*count, value);
  return 0;
}

// Pushes a number even for a null count, so the script gets one result in either case.
int PushCount(lua_State* L, const int32_t* count) {
  LuaPushInt(L, count ? *count : 0);
  return 1;
}

// Points straight into the running minigame's own counter. The commands fetch it anew on each call
// and do not keep it, since the current minigame can change between calls.
int32_t* BallTossCount() {
  CarnivalBaseballToss* g = CurrentBallToss();
  return g ? &g->ballCount : nullptr;
}

int32_t* DunkTankCount() {
  CarnivalDunkTank* g = CurrentDunkTank();
  return g ? &g->ballCount : nullptr;
}
}  // namespace

int ScriptCmd_CarnivalStrikerMeterStart(lua_State*) {
  if (CarnivalStriker* g = CurrentStriker()) g->MeterStart();
  return 0;
}

int ScriptCmd_CarnivalStrikerMeterIsRunning(lua_State* L) {
  const CarnivalStriker* g = CurrentStriker();
  // The test of g comes first, so the meter is not asked when no striker game is current.
  LuaPushBool(L, g && g->MeterIsRunning());
  return 1;
}

int ScriptCmd_CarnivalStrikerMeterGetLevel(lua_State* L) {
  CarnivalStriker* g = CurrentStriker();
  LuaPushFloat(L, g ? g->MeterGetLevel() : 0.0f);
  return 1;
}

int ScriptCmd_CarnivalStrikerMeterSetParams(lua_State* L) {
  CarnivalStriker* g = CurrentStriker();
  if (!g) return 0;
  float v = 0.0f;
  // Each argument stands alone: a missing or refused one leaves its field as it was, and the later
  // ones still apply. Called with (0.5, nil, 2), this sets fallRate to 0.5 and holdTime to 2 and
  // keeps riseRate. Note that the longest tap interval comes before the shortest.
  if (FloatArg(L, 0, &v)) g->fallRate = v;
  if (FloatArg(L, 1, &v)) g->riseRate = v;
  if (FloatArg(L, 2, &v)) g->holdTime = v;
  if (FloatArg(L, 3, &v)) g->maxTapInterval = v;
  if (FloatArg(L, 4, &v)) g->minTapInterval = v;
  return 0;
}

int ScriptCmd_CarnivalBallTossSetCount(lua_State* L) { return SetCount(L, BallTossCount()); }

int ScriptCmd_CarnivalBallTossIncCount(lua_State*) {
  // Stops at INT32_MAX, because adding one more would overflow a signed integer, which is
  // undefined.
  if (int32_t* c = BallTossCount(); c && *c < INT32_MAX) ++*c;
  return 0;
}

int ScriptCmd_CarnivalBallTossDecCount(lua_State*) {
  if (int32_t* c = BallTossCount()) DecCarnivalBallCount(*c);
  return 0;
}

int ScriptCmd_CarnivalBallTossGetCount(lua_State* L) { return PushCount(L, BallTossCount()); }

int ScriptCmd_CarnivalDunkTankGetTargetPos(lua_State* L) {
  const CarnivalDunkTank* g = CurrentDunkTank();
  const CVector p = g ? g->TargetPos() : CVector();
  // The position goes back as three separate results, x first, not as a table; the returned 3 must
  // match the number of pushes.
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  return 3;
}

int ScriptCmd_CarnivalDunkTankSetCount(lua_State* L) { return SetCount(L, DunkTankCount()); }

int ScriptCmd_CarnivalDunkTankIncCount(lua_State*) {
  if (int32_t* c = DunkTankCount(); c && *c < INT32_MAX) ++*c;
  return 0;
}

int ScriptCmd_CarnivalDunkTankDecCount(lua_State*) {
  if (int32_t* c = DunkTankCount()) DecCarnivalBallCount(*c);
  return 0;
}

int ScriptCmd_CarnivalDunkTankGetCount(lua_State* L) { return PushCount(L, DunkTankCount()); }

int ScriptCmd_CarnivalDunkTankStartAiming(lua_State*) {
  if (CarnivalDunkTank* g = CurrentDunkTank()) g->StartAiming();
  return 0;
}

int ScriptCmd_CarnivalShootAddNumber(lua_State* L) {
  CarnivalShooting* g = CurrentShooting();
  int32_t value = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // All four arguments must be readable before anything is added, so a bad coordinate cannot leave
  // a number half placed.
  if (g && IntArg(L, 0, &value) && FloatArg(L, 1, &x) && FloatArg(L, 2, &y) && FloatArg(L, 3, &z))
    g->AddNumber(value, x, y, z);
  return 0;
}

int ScriptCmd_LawnMowingSetMinScore(lua_State* L) {
  PLawnMowing* g = CurrentLawnMowing();
  int32_t percent = 0;
  if (g && IntArg(L, 0, &percent)) g->SetMinScore(percent);
  return 0;
}

int ScriptCmd_LawnMowingSetLawnAreaP2(lua_State* L) {
  int32_t unused = 0;
  IntArg(L, 0, &unused);
  return 0;
}

int ScriptCmd_LawnMowingSetLawnArea(lua_State* L) {
  PLawnMowing* g = CurrentLawnMowing();
  // The four values are gathered first and passed on together; if one is refused, the whole call
  // is dropped and the former area stays.
  float c[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!FloatArg(L, i, &c[i])) return 0;
  if (g) g->SetLawnArea(c[0], c[1], c[2], c[3]);
  return 0;
}

int ScriptCmd_LawnMowingSetTimer(lua_State* L) {
  float unused = 0.0f;
  FloatArg(L, 0, &unused);
  return 0;
}

int ScriptCmd_LawnMowingGetPercent(lua_State* L) {
  const PLawnMowing* g = CurrentLawnMowing();
  LuaPushInt(L, g ? g->Percent() : 0);
  return 1;
}
