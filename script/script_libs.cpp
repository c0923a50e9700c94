/*
 * Gives a script's Lua state the globals it may use. OpenScriptLibraries opens the stock libraries
 * and the game's own math and string tables, then removes or replaces what the stock ones brought,
 * so each replacement has to follow the opening of the library it changes. The math functions read
 * through Arg and return through Push, which keeps their results in single precision. Searches and
 * table walks done in C are charged as work, since the VM's instruction count does not see them.
 */
#include "script/script_libs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "platform/crand.h"
#include "script/script_binding.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr double kRadiansPerDegree = 0.017453292519943295;

float Arg(lua_State* L, int n) { return LuaNarrowFloat(luaL_checknumber(L, n)); }
int Push(lua_State* L, float v) {
  lua_pushnumber(L, v);
  return 1;
}

int MathAbs(lua_State* L) { return Push(L, std::fabs(Arg(L, 1))); }
int MathAsin(lua_State* L) { return Push(L, std::asin(Arg(L, 1))); }
int MathAcos(lua_State* L) {
  const float x = Arg(L, 1);
  if (x >= 1.0f) return Push(L, 0.0f);
  if (x <= -1.0f) return Push(L, kPi);
  return Push(L, std::acos(x));
}
int MathAtan(lua_State* L) { return Push(L, std::atan(Arg(L, 1))); }
int MathAtan2(lua_State* L) { return Push(L, std::atan2(Arg(L, 1), Arg(L, 2))); }
// Reading the first argument raises an error when there is none. A later NaN loses the comparison
// and is passed over; a NaN in first place stays the result.
int MathMin(lua_State* L) {
  const int n = lua_gettop(L);
  float best = Arg(L, 1);
  for (int i = 2; i <= n; ++i) {
    const float v = Arg(L, i);
    if (v < best) best = v;
  }
  return Push(L, best);
}
int MathMax(lua_State* L) {
  const int n = lua_gettop(L);
  float best = Arg(L, 1);
  for (int i = 2; i <= n; ++i) {
    const float v = Arg(L, i);
    if (v > best) best = v;
  }
  return Push(L, best);
}
int MathExp(lua_State* L) { return Push(L, std::exp(Arg(L, 1))); }
int MathDeg(lua_State* L) { return Push(L, static_cast<float>(Arg(L, 1) / kRadiansPerDegree)); }
int MathPow(lua_State* L) { return Push(L, std::pow(Arg(L, 1), Arg(L, 2))); }
int MathRad(lua_State* L) { return Push(L, static_cast<float>(Arg(L, 1) * kRadiansPerDegree)); }
int MathSin(lua_State* L) { return Push(L, std::sin(Arg(L, 1))); }
int MathCos(lua_State* L) { return Push(L, std::cos(Arg(L, 1))); }
int MathTan(lua_State* L) { return Push(L, std::tan(Arg(L, 1))); }
// The sign is dropped first, so sqrt(-9) answers 3 instead of NaN.
int MathSqrt(lua_State* L) { return Push(L, std::sqrt(std::fabs(Arg(L, 1)))); }
int MathCeil(lua_State* L) { return Push(L, std::ceil(Arg(L, 1))); }
// The result takes the sign of the first argument: mod(-5, 3) is -2, where Lua's % operator gives
// 1.
int MathMod(lua_State* L) { return Push(L, std::fmod(Arg(L, 1), Arg(L, 2))); }
int MathFloor(lua_State* L) { return Push(L, std::floor(Arg(L, 1))); }

int ArgInt(lua_State* L, int n) { return LuaRoundToInt(Arg(L, n)); }

int MathRandom(lua_State* L) {
  // The remainder is at most 32766, so r stays below 1: with m = 6 the floor is at most 5 and the
  // answer at most 6. The draw comes before the arguments are checked, so a failing call still
  // uses up a number.
  const float r = static_cast<float>(plat::CRand() % 32767) / 32767.0f;
  switch (lua_gettop(L)) {
    case 0:
      return Push(L, r);
    case 1: {
      const int m = ArgInt(L, 1);
      luaL_argcheck(L, m >= 1, 1, "interval is empty");
      return Push(L, std::floor(r * static_cast<float>(m)) + 1.0f);
    }
    case 2: {
      const int l = ArgInt(L, 1);
      const int u = ArgInt(L, 2);
      luaL_argcheck(L, l <= u, 2, "interval is empty");
      // Taken in double because u - l + 1 can exceed an int. For 3 and 5 the span is 3, the floor
      // is 0, 1 or 2, and the answer is 3, 4 or 5.
      const double span = static_cast<double>(u) - static_cast<double>(l) + 1.0;
      return Push(L, static_cast<float>(l + std::floor(r * span)));
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
}
int MathRandomSeed(lua_State* L) {
  plat::CSRand(static_cast<uint32_t>(ArgInt(L, 1)));
  return 0;
}

const luaL_Reg kMath[] = {{"abs", MathAbs},       {"asin", MathAsin},
                          {"acos", MathAcos},     {"atan", MathAtan},
                          {"atan2", MathAtan2},   {"min", MathMin},
                          {"max", MathMax},       {"exp", MathExp},
                          {"deg", MathDeg},       {"pow", MathPow},
                          {"rad", MathRad},       {"sin", MathSin},
                          {"cos", MathCos},       {"tan", MathTan},
                          {"sqrt", MathSqrt},     {"ceil", MathCeil},
                          {"mod", MathMod},       {"floor", MathFloor},
                          {"random", MathRandom}, {"randomseed", MathRandomSeed},
                          {nullptr, nullptr}};

// --- string ------------------------------------------------------------------

int StringFind(lua_State* L) {
  // A plain text search by Knuth-Morris-Pratt: no character of the second argument acts as a
  // pattern, and a start position passed as a third is ignored.
  size_t sl = 0, pl = 0;
  const char* s = luaL_checklstring(L, 1, &sl);
  const char* p = luaL_checklstring(L, 2, &pl);
  if (pl > sl) {
    lua_pushnil(L);
    return 1;
  }
  // Linear in both lengths (a naive scan is their product on a crafted
  // pair), and charged as such; the prefix table lives in the VM's memory.
  LuaChargeWorkOrFail(L, static_cast<uint64_t>(sl) + pl);
  // sl stands for not found: with a non-empty p, found + pl then exceeds sl below. An empty p
  // counts as found at 0 and answers 1 and 0.
  size_t found = pl == 0 ? 0 : sl;
  if (pl > 0) {
    auto* next = static_cast<uint32_t*>(lua_newuserdata(L, pl * sizeof(uint32_t)));
    // next[i] is the length of the longest proper prefix of p that also ends at i; for "aabaa" the
    // entries are 0, 1, 0, 1, 2. After a mismatch the match resumes from that length, so s is read
    // without stepping back.
    next[0] = 0;
    for (size_t i = 1, k = 0; i < pl; ++i) {
      while (k > 0 && p[i] != p[k]) k = next[k - 1];
      if (p[i] == p[k]) ++k;
      next[i] = static_cast<uint32_t>(k);
    }
    for (size_t i = 0, k = 0; i < sl; ++i) {
      while (k > 0 && s[i] != p[k]) k = next[k - 1];
      if (s[i] == p[k] && ++k == pl) {
        // Finding "lo" in "hello" completes at i = 4, so found is 4 + 1 - 2 = 3 and the script
        // gets 4 and 5.
        found = i + 1 - pl;
        break;
      }
    }
    lua_pop(L, 1);
  }
  if (found + pl > sl) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, static_cast<double>(found + 1));
  lua_pushnumber(L, static_cast<double>(found + pl));
  return 2;
}

constexpr int kFormatPiece = 512;

int StringFormat(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  char conversion = 0;
  const char* why = nullptr;
  // The format comes from the script and reaches snprintf with a single value, so a second
  // conversion or a %s would read an argument that was not passed.
  if (!CheckScriptFormat(fmt, &conversion, &why)) return luaL_error(L, "bad format: %s", why);
  // The whole format is applied once for each number and the pieces are joined: "%d," with 1 and 2
  // gives "1,2,". The count is read first because a luaL_Buffer may keep pieces on the stack.
  const int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 2; i <= n; ++i) {
    const double v = luaL_checknumber(L, i);
    char piece[kFormatPiece];
    int written;
    // The one conversion gets the type it expects.
    if (std::strchr("diouxXc", conversion)) {
      const float f = LuaNarrowFloat(v);
      const double t = std::trunc(static_cast<double>(f));
      // Converting a double outside int's range is undefined in C++, so the ends are clamped
      // first: 3e9 becomes 2147483647.
      const int iv = t >= 2147483647.0    ? INT32_MAX
                     : t <= -2147483648.0 ? INT32_MIN
                                          : static_cast<int>(t);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      written = std::snprintf(piece, sizeof piece, fmt, iv);
    } else {
      written = std::snprintf(piece, sizeof piece, fmt, v);
#pragma GCC diagnostic pop
    }
    if (written < 0) continue;
    // snprintf returns the length it wanted to write, which can pass the buffer: a width of 999
    // reports 999 characters, and 511 are kept.
    const size_t len = static_cast<size_t>(written) < sizeof piece ? static_cast<size_t>(written)
                                                                   : sizeof piece - 1;
    luaL_addlstring(&b, piece, len);
  }
  luaL_pushresult(&b);
  return 1;
}

const luaL_Reg kString[] = {{"find", StringFind}, {"format", StringFormat}, {nullptr, nullptr}};

void Open(lua_State* L, lua_CFunction fn, const char* name) {
  lua_pushcfunction(L, fn);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void SetGlobalNil(lua_State* L, const char* name) {
  lua_pushnil(L);
  lua_setglobal(L, name);
}

// The host decides when the VM collects: a script may only ask how much it
// holds. Any other request does nothing and answers 0.
int CollectGarbage(lua_State* L) {
  const char* option = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  if (option && std::strcmp(option, "count") == 0) {
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
    return 1;
  }
  lua_pushnumber(L, 0);
  return 1;
}

// The table library's calls walk their table in C, out of the count: each is
// charged its table's length before it runs (the sort its comparisons).
int ChargedTableCall(lua_State* L) {
  uint64_t n = lua_type(L, 1) == LUA_TTABLE ? lua_objlen(L, 1) : 0;
  // For 8 entries the loop adds 8 for m = 8, 4 and 2, so a sort is charged 32: the length, plus
  // the length times its binary logarithm.
  if (lua_toboolean(L, lua_upvalueindex(2)))
    for (uint64_t m = n; m > 1; m >>= 1) n += lua_objlen(L, 1);
  LuaChargeWorkOrFail(L, n);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// maxn visits every key, array or not: charged as it goes.
int TableMaxn(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  constexpr uint64_t kChunk = 1024;
  double best = 0;
  uint64_t visited = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    if (++visited % kChunk == 0) LuaChargeWorkOrFail(L, kChunk);
    lua_pop(L, 1);
    // lua_tonumber would also accept a string key such as "10"; the type test keeps those out.
    if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) > best) best = lua_tonumber(L, -1);
  }
  lua_pushnumber(L, best);
  return 1;
}

void ChargeTableCalls(lua_State* L) {
  lua_getglobal(L, LUA_TABLIBNAME);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  for (const char* name : {"insert", "remove", "concat", "sort"}) {
    lua_getfield(L, -1, name);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
      lua_pop(L, 1);
      continue;
    }
    // The function fetched above and this flag become upvalues 1 and 2, in that push order, which
    // is how ChargedTableCall reads them.
    lua_pushboolean(L, std::strcmp(name, "sort") == 0);
    lua_pushcclosure(L, ChargedTableCall, 2);
    lua_setfield(L, -2, name);
  }
  lua_pushcfunction(L, TableMaxn);
  lua_setfield(L, -2, "maxn");
  lua_pop(L, 1);
}

// setfenv as the base library has it, except for level 0: a thread's own
// globals are the host's name space (callbacks run on the root state). A
// level is read as the base library reads it (a numeric string, a fraction
// rounding to 0), and counted from the caller, not from this wrapper.
int SetFenv(lua_State* L) {
  if (lua_isnumber(L, 1)) {
    const lua_Integer level = lua_tointeger(L, 1);
    if (level == 0) return luaL_error(L, "setfenv: a thread's globals cannot be replaced");
    if (level > 0) {
      // Level 1, the function that called setfenv, is passed on as 2, since the original's level 1
      // is this wrapper.
      lua_pushinteger(L, level + 1);
      lua_replace(L, 1);
    }
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}
}  // namespace

bool CheckScriptFormat(const char* fmt, char* conversion, const char** why) {
  int conversions = 0;
  *conversion = 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      ++p;
      if (++digits > 3) return *why = "width too long", false;
    }
    if (*p == '.') {
      ++p;
      digits = 0;
      while (*p >= '0' && *p <= '9') {
        ++p;
        if (++digits > 3) return *why = "precision too long", false;
      }
    }
    // The end of the text is tested first because strchr also finds the terminator; a lone % at
    // the end stops here, before the loop steps past it. A width of * fails here too, so no extra
    // argument is consumed.
    if (!*p || !std::strchr("diouxXeEfFgGaAc", *p)) return *why = "not a numeric conversion", false;
    *conversion = *p;
    if (++conversions > 1) return *why = "more than one conversion", false;
  }
  if (conversions != 1) return *why = "no conversion", false;
  return true;
}

int luaopen_gamemath(lua_State* L) {
  luaL_register(L, "math", kMath);
  lua_pushnumber(L, kPi);
  lua_setfield(L, -2, "pi");
  lua_getfield(L, -1, "pow");
  lua_setglobal(L, "__pow");
  return 1;
}

int luaopen_gamestring(lua_State* L) {
  luaL_register(L, "string", kString);
  return 1;
}

void OpenScriptLibraries(lua_State* L) {
  Open(L, luaopen_base, "");
  Open(L, luaopen_table, LUA_TABLIBNAME);
  ChargeTableCalls(L);
  Open(L, luaopen_gamestring, "string");
  Open(L, luaopen_gamemath, "math");
  Open(L, luaopen_debug, LUA_DBLIBNAME);
  // Nothing a script runs may reach files or compile text.
  for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module"})
    SetGlobalNil(L, name);
  // newproxy is the one way a script could attach a finaliser (__gc), and a
  // finaliser runs where no budget or protection of the host reaches.
  SetGlobalNil(L, "newproxy");
  lua_pushcfunction(L, CollectGarbage);
  lua_setglobal(L, "collectgarbage");
  lua_pushcfunction(L, LuaGuardedXpcall);
  lua_setglobal(L, "xpcall");
  // The original is fetched before the global is replaced, and lives on as the wrapper's upvalue.
  lua_getglobal(L, "setfenv");
  lua_pushcclosure(L, SetFenv, 1);
  lua_setglobal(L, "setfenv");
  // The debug library keeps only tracebacks: no registry, environments,
  // hooks, locals or console.
  lua_getglobal(L, LUA_DBLIBNAME);
  if (lua_istable(L, -1)) {
    lua_newtable(L);
    lua_getfield(L, -2, "traceback");
    lua_setfield(L, -2, "traceback");
    lua_setglobal(L, LUA_DBLIBNAME);
  }
  lua_pop(L, 1);
}
