// The commands scripts use on the world's managers: the clock and the
// weather, the chapter, fires, script effects, window glows, the splash
// screen and the scripts' pickups.
#include <cmath>
#include <cstdint>

#include "gameplay/chapter_info.h"
#include "gameplay/fires.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/script_effects.h"
#include "gameplay/splash_screen.h"
#include "gameplay/weather.h"
#include "gameplay/window_glows.h"
#include "script/script_binding.h"
#include "script/lua_script.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "app/core/general_maths.h"
#include "platform/crand.h"
#include "peds/ped.h"
#include "script/script_entity.h"
#include "services/action_tree_service.h"
#include "world/models/model_info.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
// Reads three numbers in a row as they come. FinitePoint further down is the stricter reader,
// which also limits their size.
CVector VectorArg(lua_State* L, int first) {
  return CVector(LuaGetFloat(L, first), LuaGetFloat(L, first + 1), LuaGetFloat(L, first + 2));
}
}  // namespace

// --- The clock and the weather ------------------------------------------------

int ScriptCmd_ClockSet(lua_State* L) {
  const int32_t hour = LuaGetInt(L, 0), minute = LuaGetIntOrDefault(L, 1, 0);
  // A time that is no time of day is refused rather than wrapped into one.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return 0;
  CGameClock::SetTime(hour, minute);
  return 0;
}

int ScriptCmd_ClockGet(lua_State* L) {
  LuaPushInt(L, CGameClock::GetHours());
  LuaPushInt(L, CGameClock::GetMinutes());
  return 2;
}

int ScriptCmd_ClockSetTickRate(lua_State* L) {
  const float normal = LuaGetFloat(L, 0);
  // A single argument sets both rates, since the second falls back to the first.
  CGameClock::SetTickRate(normal, LuaGetFloatOrDefault(L, 1, normal));
  return 0;
}

int ScriptCmd_PauseGameClock(lua_State*) {
  CGameClock::SetScriptPaused(true);
  return 0;
}

int ScriptCmd_UnpauseGameClock(lua_State*) {
  CGameClock::SetScriptPaused(false);
  return 0;
}

// The clock's own stop (a cutscene, the widescreen bars, a gate) counts as
// well as the script's pause, which it sees at its next step.
int ScriptCmd_ClockIsPaused(lua_State* L) {
  LuaPushBool(L, CGameClock::s_scriptPaused || CGameClock::IsStopped() ? 1 : 0);
  return 1;
}

int ScriptCmd_WeatherSet(lua_State* L) {
  CWeather::SetWeather(LuaGetInt(L, 0), LuaGetBoolOrDefault(L, 1, false));
  return 0;
}

int ScriptCmd_WeatherRelease(lua_State*) {
  CWeather::Release();
  return 0;
}

int ScriptCmd_WeatherGet(lua_State* L) {
  LuaPushInt(L, CWeather::GetDisplayedType());
  return 1;
}

int ScriptCmd_WeatherForceSnow(lua_State* L) {
  CWeather::SetForceSnow(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_ChapterGet(lua_State* L) {
  LuaPushInt(L, CChapterInfo::GetChapter());
  return 1;
}

// --- Fires --------------------------------------------------------------------

int ScriptCmd_FireCreate(lua_State* L) {
  // The arguments in order are the trigger's index, the damage interval in thousandths, the
  // damage, the health, the highest health and an optional string for CreateFire.
  const Trigger* trigger = GetTriggerByIndex(LuaGetInt(L, 0));
  // A handle that names no live trigger lights nothing.
  if (!trigger) {
    LuaPushInt(L, -1);
    return 1;
  }
  const int32_t fire =
      CFireManager::CreateFire(trigger->position, trigger, LuaGetStringOrDefault(L, 5, nullptr));
  if (CFire* f = CFireManager::Get(fire)) {
    // Given in thousandths and stored in whole units: 1500 becomes 1.5.
    f->damageInterval = static_cast<float>(LuaGetInt(L, 1)) * 0.001f;
    f->damage = LuaGetFloat(L, 2);
    // The highest health is set first because the next line caps health with it: 150 with a
    // maximum of 100 is stored as 100. Negative values become 0, and so does NaN, since fmax
    // returns its other operand.
    f->maxHealth = std::fmax(0.0f, LuaGetFloat(L, 4));
    f->health = std::fmin(std::fmax(0.0f, LuaGetFloat(L, 3)), f->maxHealth);
    // A fire given no health is put out at once.
    if (f->health <= 0.0f) CFireManager::Extinguish(fire);
  }
  // The script gets the handle even if the fire was just put out, or -1 style failure values as
  // CreateFire returned them.
  LuaPushInt(L, fire);
  return 1;
}

int ScriptCmd_FireSetScale(lua_State* L) {
  if (CFire* f = CFireManager::Get(LuaGetInt(L, 0))) f->scale = LuaGetFloat(L, 1);
  return 0;
}

int ScriptCmd_FireSetDamageRadius(lua_State* L) {
  if (CFire* f = CFireManager::Get(LuaGetInt(L, 0))) f->damageRadius = LuaGetFloat(L, 1);
  return 0;
}

int ScriptCmd_FireDestroy(lua_State* L) {
  const int32_t fire = LuaGetInt(L, 0);
  // Lets a script pass on the -1 of a failed FireCreate without harm.
  if (fire >= 0) CFireManager::Extinguish(fire);
  return 0;
}

int ScriptCmd_FireGetHealth(lua_State* L) {
  const CFire* f = CFireManager::Get(LuaGetInt(L, 0));
  // The fraction is cut off, so a health of 0.8 reads as 0, the same answer as for a handle
  // without a fire.
  LuaPushInt(L, f ? static_cast<int32_t>(f->health) : 0);
  return 1;
}

// --- Script effects -------------------------------------------------------------

int ScriptCmd_EffectRegisterInArea(lua_State* L) {
  LuaPushInt(L,
             CScriptEffects::RegisterInArea(LuaGetString(L, 0), VectorArg(L, 1), LuaGetInt(L, 4)));
  return 1;
}

int ScriptCmd_EffectUnregisterInArea(lua_State* L) {
  CScriptEffects::UnregisterInArea(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_EffectCreate(lua_State* L) {
  LuaPushInt(L, CScriptEffects::Create(LuaGetString(L, 0), VectorArg(L, 1)));
  return 1;
}

int ScriptCmd_EffectSetPosition(lua_State* L) {
  LuaPushBool(L, CScriptEffects::SetPosition(LuaGetInt(L, 0), VectorArg(L, 1)) ? 1 : 0);
  return 1;
}

int ScriptCmd_EffectSetDirection(lua_State* L) {
  LuaPushBool(L, CScriptEffects::SetDirection(LuaGetInt(L, 0), VectorArg(L, 1)) ? 1 : 0);
  return 1;
}

// Two angles in degrees: the turn about the vertical and the climb.
int ScriptCmd_EffectSetSphereDirection(lua_State* L) {
  constexpr float kDegToRad = 3.14159265f / 180.0f;
  const float a = LuaGetFloat(L, 1) * kDegToRad, b = LuaGetFloat(L, 2) * kDegToRad;
  // The result has length 1 for any pair of angles. Angles 0 and 0 give (0, 1, 0), a turn of 90
  // gives (-1, 0, 0), and a climb of 90 gives (0, 0, 1) whatever the turn is.
  const CVector direction(-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b));
  LuaPushBool(L, CScriptEffects::SetDirection(LuaGetInt(L, 0), direction) ? 1 : 0);
  return 1;
}

// The clock's present day or night state is handed over together with the flag.
int ScriptCmd_EffectSetNightOnly(lua_State* L) {
  LuaPushBool(
      L, CScriptEffects::SetNightOnly(LuaGetInt(L, 0), LuaGetBool(L, 1), CGameClock::IsDaytime())
             ? 1
             : 0);
  return 1;
}

int ScriptCmd_EffectKill(lua_State* L) {
  CScriptEffects::Kill(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_EffectSlowKill(lua_State* L) {
  CScriptEffects::SlowKill(LuaGetInt(L, 0), LuaGetFloatOrDefault(L, 1, 1.0f),
                           LuaGetBoolOrDefault(L, 2, false));
  return 0;
}

int ScriptCmd_EffectIsRunning(lua_State* L) {
  LuaPushBool(L, CScriptEffects::IsRunning(LuaGetInt(L, 0)) ? 1 : 0);
  return 1;
}

// --- Window glows -------------------------------------------------------------

int ScriptCmd_EffectAddWindowGlowInArea(lua_State* L) {
  CVector corners[4];
  // Corner i starts at argument 1 + 3 * i, so the four corners fill arguments 1 to 12 and the
  // remaining settings begin at 13.
  for (int i = 0; i < 4; ++i) corners[i] = VectorArg(L, 1 + 3 * i);
  CWindowGlows::Add(corners, LuaGetInt(L, 0), LuaGetFloat(L, 13), LuaGetFloat(L, 14),
                    LuaGetFloat(L, 15), LuaGetBool(L, 16), LuaGetBool(L, 17), LuaGetInt(L, 18));
  return 0;
}

int ScriptCmd_EffectTurnOnWindowGlowInArea(lua_State* L) {
  CWindowGlows::TurnOnInRadius(VectorArg(L, 0), LuaGetFloat(L, 3));
  return 0;
}

int ScriptCmd_EffectTurnOffWindowGlowInArea(lua_State* L) {
  CWindowGlows::TurnOffInRadius(VectorArg(L, 0), LuaGetFloat(L, 3));
  return 0;
}

// --- The splash screen ----------------------------------------------------------

int ScriptCmd_SplashScreenDisplay(lua_State* L) {
  SplashScreen::Show(LuaGetString(L, 0), LuaGetString(L, 1));
  return 0;
}

int ScriptCmd_SplashScreenDisable(lua_State*) {
  SplashScreen::Hide();
  return 0;
}

// --- Pickups --------------------------------------------------------------------

// A pickup of a model, falling from the point, owned by the calling script (the script removes
// it as it ends); -1 when the table is full.
int ScriptCmd_PickupCreateXYZ(lua_State* L) {
  PickupSettings settings;
  const char* named = LuaGetStringOrDefault(L, 4, nullptr);
  // The settings are used only if the name was found; an unknown name is treated like no name, and
  // the pickup is still made.
  const bool found = named && svc::ActionTrees().PickupSettingsNamed(named, &settings);
  const CVector at = VectorArg(L, 1);
  const int32_t handle = CPickups::CreatePickupAt(at.x, at.y, at.z, LuaGetInt(L, 0), true,
                                                  found ? &settings : nullptr, nullptr, 0.0f);
  // A failed creation is not listed with the script, but its negative handle is still returned.
  if (handle >= 0)
    if (CLuaScript* script = CScriptMgr::FindScriptForThread(L)) script->AddPickup(handle);
  LuaPushInt(L, handle);
  return 1;
}

// The owner lets the pickup go first, then it goes with its object.
int ScriptCmd_PickupDelete(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  const CPickup* record = CPickups::Record(CPickups::IndexFromHandle(handle));
  if (!record) return 0;
  // The owner is looked up by the id in the record, so a script may delete a pickup that belongs
  // to another one.
  if (CLuaScript* owner = CScriptMgr::FindScriptById(record->owner))
    owner->RemovePickup(handle, true);
  CPickups::RemovePickup(handle, true);
  return 0;
}

int ScriptCmd_PickupGetXYZ(lua_State* L) {
  const CPickup* record = CPickups::Record(CPickups::IndexFromHandle(LuaGetInt(L, 0)));
  // Without a record a default vector is pushed, so the script still receives three numbers.
  const CVector at = record ? record->position : CVector();
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
  return 3;
}

int ScriptCmd_PickupIsPickedUp(lua_State* L) {
  LuaPushBool(L, CPickups::PickupIsPickedUp(LuaGetInt(L, 0)) ? 1 : 0);
  return 1;
}

int ScriptCmd_PickupRemoveAll(lua_State* L) {
  CPickups::RemoveAllOfModel(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_PickupSetIgnoreRespawnDistance(lua_State* L) {
  CPickups::PickupSetIgnoreRespawnDistance(LuaGetBool(L, 0));
  return 0;
}

namespace {
// Largest size, in either direction, that FinitePoint accepts for a coordinate.
constexpr float kPickupWorldLimit = 100000.0f;
// Radians in one degree: multiply to get radians, divide to get degrees.
constexpr float kDegrees = 3.1415927f / 180.0f;
constexpr float kPedDropHeight = 0.45f;

// A model index the model table can hold.
bool PickupModel(int32_t model) { return model >= 0 && model < kNumModelInfos; }

// Reads count numbers, each finite and within the world limit, and writes the output only if all
// of them pass. The buffer holds four, so count must not exceed 4; with a count below 3 the
// remaining coordinates are 0.
bool FinitePoint(lua_State* L, int first, CVector* out, int count = 3) {
  float v[4] = {};
  for (int i = 0; i < count; ++i)
    if (!LuaGetFiniteFloat(L, first + i, &v[i]) || std::fabs(v[i]) > kPickupWorldLimit)
      return false;
  *out = CVector(v[0], v[1], v[2]);
  return true;
}

// The attribute set a name gives; null for none or an unknown name.
const PickupSettings* NamedSettings(lua_State* L, int i, PickupSettings* out) {
  const char* named = LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
  return named && svc::ActionTrees().PickupSettingsNamed(named, out) ? out : nullptr;
}

// Lists the pickup with the script whose thread made the call; the negative handle of a failed
// creation is passed over.
void KeepForScript(lua_State* L, int32_t handle) {
  if (handle >= 0)
    if (CLuaScript* script = CScriptMgr::FindScriptForThread(L)) script->AddPickup(handle);
}

// The owner script lets the pickup go first, as PickupDelete does.
void RemoveScriptPickup(int32_t handle) {
  const CPickup* record = CPickups::Record(CPickups::IndexFromHandle(handle));
  if (!record) return;
  if (CLuaScript* owner = CScriptMgr::FindScriptById(record->owner))
    owner->RemovePickup(handle, true);
  CPickups::RemovePickup(handle, true);
}
}  // namespace

int ScriptCmd_PickupCreatePoint(lua_State* L) {
  const int n = LuaGetArgCount(L);
  const int32_t model = LuaGetInt(L, 0) & 0xFFFF;
  PointList* list = LuaIsNumber(L, 1) ? GetPointListByIndex(LuaGetInt(L, 1) & 0xFFFF) : nullptr;
  const int32_t number = n >= 3 ? LuaGetInt(L, 2) : 1;
  float spread = 360.0f;
  // A spread that is not finite or lies outside 0 to 360 falls back to the full circle.
  if (n > 3 && (!LuaGetFiniteFloat(L, 3, &spread) || spread < 0.0f || spread > 360.0f))
    spread = 360.0f;
  // GetNextPoint takes no position, so the walk below depends on this call having started it. A
  // bad list or model leaves the point null, which ends in -1.
  const Point* p = list && PickupModel(model) ? list->GetFirstPoint() : nullptr;
  // The n-th point, or the last when the list is shorter.
  for (int32_t i = 1; p && i < number; ++i) {
    const Point* next = list->GetNextPoint();
    if (!next) break;
    p = next;
  }
  if (!p) {
    LuaPushInt(L, -1);
    return 1;
  }
  PickupSettings settings;
  const PickupSettings* named = n == 5 ? NamedSettings(L, 4, &settings) : nullptr;
  const CVector at = p->position;
  const int32_t handle =
      CPickups::CreatePickupAt(at.x, at.y, at.z, model, false, named, nullptr, 0.0f);
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle))) {
    // For a random number from 0 to 32767 this gives -0.5 to 0.5, so the heading varies by half
    // the spread to each side: a spread of 90 means up to 45 degrees either way, and 0 keeps the
    // point's own heading.
    const float u = static_cast<float>(plat::CRand()) / 32767.0f - 0.5f;
    // The point's heading is taken back to degrees so that the spread can be added; the next line
    // returns the sum to radians.
    const float degrees = AngleToHeading(p->heading) / kDegrees + u * spread;
    r->heading = degrees * kDegrees;
  }
  KeepForScript(L, handle);
  LuaPushInt(L, handle);
  return 1;
}

// The ped keeps no list of the pickups it dropped: the pickup is made where it stands, fixed
// and not respawning.
int ScriptCmd_PickupCreateFromPed(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const CPed* ped = LuaIsNumber(L, 1) ? ScriptPedFromHandle(LuaGetInt(L, 1), 2) : nullptr;
  if (!ped || !PickupModel(model)) {
    LuaPushInt(L, -1);
    return 1;
  }
  PickupSettings settings;
  // The settings name is read only when there are exactly three arguments.
  const PickupSettings* named = LuaGetArgCount(L) == 3 ? NamedSettings(L, 2, &settings) : nullptr;
  const CVector at = ped->GetPosition();
  const int32_t handle =
      CPickups::CreatePickup(at.x, at.y, at.z + kPedDropHeight, model, named, false, 0, 0, false);
  // The mask clears just these two bits and leaves the record's other flags alone.
  if (CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle)))
    r->flags &= static_cast<uint8_t>(~(kPickupRespawns | kPickupFalling));
  KeepForScript(L, handle);
  LuaPushInt(L, handle);
  return 1;
}

int ScriptCmd_PickupFindInArea(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  CVector at;
  float radius = 0.0f;
  bool found = false;
  // A bad coordinate or a negative radius skips the search and answers false.
  if (FinitePoint(L, 1, &at) && LuaGetFiniteFloat(L, 4, &radius) && radius >= 0.0f) {
    // The search leaves its results in the manager's shared list, so they are read before anything
    // else can search again.
    CPickups::FindPickupsInArea(at.x, at.y, at.z, radius, 0);
    for (int32_t i = 0; i < CPickups::NearbyCount() && !found; ++i) {
      const CPickup* r = CPickups::Record(CPickups::Nearby(i));
      found = r && r->model == model;
    }
  }
  LuaPushBool(L, found ? 1 : 0);
  return 1;
}

int ScriptCmd_PickupDestroyTypeInAreaXYZ(lua_State* L) {
  CVector at;
  float radius = 0.0f;
  if (!FinitePoint(L, 0, &at) || !LuaGetFiniteFloat(L, 3, &radius) || radius < 0.0f) return 0;
  // Without a model the value is -1, which matches each pickup found.
  const int32_t model = LuaGetIntOrDefault(L, 4, -1);
  CPickups::FindPickupsInArea(at.x, at.y, at.z, radius, 0);
  // The found slots are copied first: removing one may start a new search.
  int32_t handles[kPickupNearbyMax];
  int32_t count = 0;
  for (int32_t i = 0; i < CPickups::NearbyCount(); ++i)
    if (const CPickup* r = CPickups::Record(CPickups::Nearby(i));
        r && (model == -1 || r->model == model))
      handles[count++] = r->handle;
  // Works from handles, and RemoveScriptPickup looks the record up afresh, so one that has gone in
  // the meantime is passed over.
  for (int32_t i = 0; i < count; ++i) RemoveScriptPickup(handles[i]);
  return 0;
}

int ScriptCmd_PickupRequestModel(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0) & 0xFFFF;
  const CStreamingInfo* info = PickupModel(model) ? CStreaming::GetInfo(model) : nullptr;
  // A model without streaming info counts as not loaded, but the test below then keeps it from
  // being requested.
  const uint8_t state = info ? info->loadState : uint8_t{STREAMSTATE_NOTLOADED};
  const bool loaded = state == STREAMSTATE_LOADED;
  // A model in any state between these two is left alone. One that is already loaded is requested
  // all the same, so that it gets the mission flag and goes on the script's list.
  if (info && (loaded || state == STREAMSTATE_NOTLOADED)) {
    CStreaming::RequestModel(model, STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE);
    if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddModel(model);
  }
  // The answer is the state from before the request, so the call that first asks for a model gets
  // false and the script has to ask again.
  LuaPushBool(L, loaded ? 1 : 0);
  return 1;
}

// Both read their arguments and do nothing else.
int ScriptCmd_PickupIsInAreaXYZ(lua_State*) { return 0; }
int ScriptCmd_PickupMakeTargetable(lua_State*) { return 0; }
