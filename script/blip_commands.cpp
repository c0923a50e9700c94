// The blip and radar commands. Handles are checked before a blip is made:
// an entity blip is only made for a ped, vehicle, object, prop or pickup
// that resolves now (slot and generation), so no blip follows whatever
// later takes a stale handle's slot.
#include "script/blip_commands.h"

#include "gameplay/pickups.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/radar_tables.h"
#include "peds/ped.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/hud_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/region/triggers.h"

namespace {
// Commands that make, change and remove radar blips and set the radar's own state. A command that
// adds a blip resolves its target, asks the radar for the blip and passes the handle through
// Finish, which sizes it and records it with the calling script. The handle is then pushed as the
// result. Commands that change a blip by handle go through WithBlip, which drops handles the radar
// no longer knows. The radar commands write fields of HUDRadar directly. The radar may be absent,
// so it is fetched and tested on each call and never kept.
enum BlipKind : int32_t {
  kBlipVehicle = 1,
  kBlipPed = 2,
  kBlipObject = 3,
  kBlipCoord = 4,
  // No command here makes this kind, but RemovePedBlips clears it along with the other two ped
  // kinds.
  kBlipPedOther = 6,
  kBlipProp = 7,
  kBlipSave = 10,
  kBlipPickup = 11,
  // The kind for a ped blip whose icon is 17. The kind number and the icon number are different
  // things.
  kBlipPedIcon17 = 13,
};
constexpr uint8_t kScriptBlipSize = 5;
// Markers are stored in a uint8_t with this value for none, so 0 to 254 are usable.
constexpr uint8_t kNoMarker = 255;
constexpr int32_t kSaveIcon = 8;
constexpr int32_t kArrowMarker = 2;

// Null while the HUD has no radar component, so callers must test it.
HUDRadar* Radar() { return HUDManager::Get<HUDRadar>(kHudRadar); }

// A new blip of these commands: size 5, recorded with the calling script.
BlipHandle Finish(lua_State* L, BlipHandle h, int32_t marker, float rotationDegrees,
                  float markerSize) {
  // A failed blip passes straight through and is neither sized nor recorded.
  if (h == kNoBlip) return h;
  if (HUDRadar* radar = Radar()) radar->SetBlipSize(h, kScriptBlipSize);
  // When the calling thread belongs to no known script the blip still exists, but no script has a
  // record of it.
  if (CLuaScript* script = CScriptMgr::FindScriptForThread(L)) {
    // Checked before the cast, because 300 would wrap to marker 44. The default of -1 and anything
    // from 255 up mean no marker, and then rotation and size are stored as 0 too.
    const bool hasMarker = marker >= 0 && marker < kNoMarker;
    script->AddBlip(h, hasMarker ? static_cast<uint8_t>(marker) : kNoMarker,
                    hasMarker ? rotationDegrees : 0.0f, hasMarker ? markerSize : 0.0f);
  }
  return h;
}

int PushBlip(lua_State* L, BlipHandle h) {
  LuaPushInt(L, h);
  return 1;
}

// A coordinate blip with its display, marker type, rotation and size read
// from argument `at` on.
int AddCoord(lua_State* L, const CVector& p, int32_t icon, int at) {
  HUDRadar* radar = Radar();
  // The origin is where a position nobody set stands: no blip.
  if (!radar || (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)) return PushBlip(L, kNoBlip);
  // With `at` as 4 the display is argument 4, the marker 5, the rotation 6 and the size 7; with 3
  // each moves down by one. Left-out arguments give display 1, no marker, rotation 0 and size 2.
  const int32_t display = LuaGetIntOrDefault(L, at, 1);
  const BlipHandle h = radar->AddBlipForCoord(kBlipCoord, p, 0, display, icon, false);
  return PushBlip(
      L, Finish(L, h, LuaGetIntOrDefault(L, at + 1, -1), LuaGetFloatOrDefault(L, at + 2, 0.0f),
                LuaGetFloatOrDefault(L, at + 3, 2.0f)));
}

// An entity blip recorded without a marker.
int AddEntity(lua_State* L, int32_t kind, int32_t target, int32_t icon, int32_t display) {
  HUDRadar* radar = Radar();
  if (!radar) return PushBlip(L, kNoBlip);
  return PushBlip(
      L, Finish(L, radar->AddBlipForEntity(kind, target, 0, display, icon, false), -1, 0.0f, 0.0f));
}

void RemovePedBlips(HUDRadar* radar, int32_t pedHandle) {
  // The kind of a ped's blip depends on the icon it was made with, so removal has to try every ped
  // kind.
  for (int32_t kind : {kBlipPedOther, kBlipPed, kBlipPedIcon17})
    radar->RemoveBlipsForEntity(kind, pedHandle);
}

// -1 stands for no ped; callers test the sign before they use the result.
int32_t PedTarget(const CPed* ped) { return ped ? CPools::GetPedHandle(ped) : -1; }

// The radar and the blip a setter names; null radar when there is none.
template <typename Fn>
int WithBlip(lua_State* L, Fn fn) {
  if (HUDRadar* radar = Radar()) {
    // The handle is argument 0 for each command that uses this. A negative slot means the blip is
    // gone, and the call is then silently ignored.
    const BlipHandle h = LuaGetInt(L, 0);
    if (h != kNoBlip && radar->SlotOf(h) >= 0) fn(*radar, h);
  }
  return 0;
}
}  // namespace

// --- Making blips ---------------------------------------------------------------------

int ScriptCmd_BlipAddXYZ(lua_State* L) {
  const CVector p(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  return AddCoord(L, p, LuaGetInt(L, 3), 4);
}

int ScriptCmd_BlipAddPoint(lua_State* L) {
  CVector p;
  float heading = 0.0f;
  // Argument 2 picks the point and defaults to 1. The heading is read because the function returns
  // it, and the blip does not use it.
  if (!ReadPointListPoint(L, 0, LuaGetIntOrDefault(L, 2, 1), &p, &heading))
    return PushBlip(L, kNoBlip);
  return AddCoord(L, p, LuaGetInt(L, 1), 3);
}

int ScriptCmd_BlipAddSave(lua_State* L) {
  HUDRadar* radar = Radar();
  if (!radar) return PushBlip(L, kNoBlip);
  const CVector p(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  // Does not go through AddCoord, so a save blip at the origin is accepted. Display and icon are
  // fixed, and it has no marker.
  return PushBlip(
      L, Finish(L, radar->AddBlipForCoord(kBlipSave, p, 0, 1, kSaveIcon, false), -1, 0.0f, 0.0f));
}

int ScriptCmd_BlipAddObject(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  if (!CPools::GetObjectByHandle(handle)) return PushBlip(L, kNoBlip);
  // The icon is argument 2 and the display argument 3, one place later than for pickups, cars and
  // props. Argument 1 is not read.
  return AddEntity(L, kBlipObject, handle, LuaGetInt(L, 2), LuaGetIntOrDefault(L, 3, 5));
}

int ScriptCmd_AddBlipForPickup(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  // A negative index means the handle names no current pickup.
  if (CPickups::IndexFromHandle(handle) < 0) return PushBlip(L, kNoBlip);
  return AddEntity(L, kBlipPickup, handle, LuaGetInt(L, 1), LuaGetIntOrDefault(L, 2, 5));
}

int ScriptCmd_AddBlipForCar(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  if (!CPools::GetVehicleByHandle(handle)) return PushBlip(L, kNoBlip);
  return AddEntity(L, kBlipVehicle, handle, LuaGetInt(L, 1), LuaGetIntOrDefault(L, 2, 5));
}

int ScriptCmd_AddBlipForProp(lua_State* L) {
  const int32_t trigger = LuaGetInt(L, 0);
  // The index is checked against the triggers before it is used to look up the entity.
  CEntity* e = GetTriggerByIndex(trigger) ? GetTriggerEntity(trigger) : nullptr;
  if (!e || !e->IsPropAnim()) {
    // Failure pushes false here, where the other add commands push kNoBlip.
    LuaPushBool(L, 0);
    return 1;
  }
  // The blip follows the prop by its pool handle, not by the trigger index the script gave.
  const int32_t handle = CPools::GetPropAnimHandle(static_cast<CPropAnim*>(e));
  return AddEntity(L, kBlipProp, handle, LuaGetInt(L, 1), LuaGetIntOrDefault(L, 2, 5));
}

int ScriptCmd_AddBlipForChar(lua_State* L) {
  HUDRadar* radar = Radar();
  const int32_t target = PedTarget(ScriptPedArg(L, 0));
  // Tested before the old blips are removed, so a call that names no ped changes nothing.
  if (!radar || target < 0) return PushBlip(L, kNoBlip);
  // One blip a ped: what it had goes first.
  RemovePedBlips(radar, target);
  const int32_t icon = LuaGetInt(L, 2);
  // Icon 17 selects kind 13 and any other icon kind 2. Unlike the other entity blips, this one can
  // carry a marker, read from arguments 4 to 6.
  const BlipHandle h = radar->AddBlipForEntity(icon == 17 ? kBlipPedIcon17 : kBlipPed, target, 0,
                                               LuaGetIntOrDefault(L, 3, 5), icon, false);
  return PushBlip(L, Finish(L, h, LuaGetIntOrDefault(L, 4, -1), LuaGetFloatOrDefault(L, 5, 0.0f),
                            LuaGetFloatOrDefault(L, 6, 2.0f)));
}

// --- Removing and changing them -----------------------------------------------------------

int ScriptCmd_BlipRemoveFromChar(lua_State* L) {
  HUDRadar* radar = Radar();
  const int32_t target = PedTarget(ScriptPedArg(L, 0));
  if (radar && target >= 0) RemovePedBlips(radar, target);
  return 0;
}

int ScriptCmd_BlipRemove(lua_State* L) {
  // Lets a script hand back the false it got from a failed ScriptCmd_AddBlipForProp without it
  // being read as a handle.
  if (!LuaIsNumber(L, 0)) return 0;
  return WithBlip(L, [](HUDRadar& radar, BlipHandle h) { radar.RemoveBlip(h); });
}

int ScriptCmd_BlipSetVisionConeAlwaysOn(lua_State* L) {
  // Read before WithBlip and captured by value, since the lambda is given only the radar and the
  // handle.
  const bool on = LuaGetBool(L, 1);
  return WithBlip(L, [on](HUDRadar& r, BlipHandle h) { r.SetBlipVisionConeAlwaysOn(h, on); });
}

int ScriptCmd_BlipSetVisionConeCanSee(lua_State* L) {
  const bool on = LuaGetBool(L, 1);
  return WithBlip(L, [on](HUDRadar& r, BlipHandle h) { r.SetBlipVisionConeCanSee(h, on); });
}

int ScriptCmd_BlipSetSize(lua_State* L) {
  const int32_t size = LuaGetInt(L, 1);
  // Refused before the narrowing cast, where 256 would become 0.
  if (size < 0 || size > 255) return 0;
  return WithBlip(
      L, [size](HUDRadar& r, BlipHandle h) { r.SetBlipSize(h, static_cast<uint8_t>(size)); });
}

int ScriptCmd_BlipSetMarkerSize(lua_State* L) {
  const float size = LuaGetFloat(L, 1);
  return WithBlip(L, [size](HUDRadar& r, BlipHandle h) { r.SetBlipMarkerSize(h, size); });
}

int ScriptCmd_BlipSetShortRanged(lua_State* L) {
  const bool on = LuaGetBool(L, 1);
  return WithBlip(L, [on](HUDRadar& r, BlipHandle h) { r.SetBlipShortRanged(h, on); });
}

int ScriptCmd_BlipChangeIcon(lua_State* L) {
  const int32_t icon = LuaGetInt(L, 1);
  // The icon indexes the icon table when the blip is drawn.
  if (icon < 0 || icon >= kRadarIconCount) return 0;
  return WithBlip(L, [icon](HUDRadar& r, BlipHandle h) { r.SetBlipIcon(h, icon); });
}

int ScriptCmd_BlipSetFlashing(lua_State* L) {
  return WithBlip(L, [](HUDRadar& r, BlipHandle h) { r.FlashBlip(h); });
}

int ScriptCmd_BlipAddArrow(lua_State* L) {
  const CVector p(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  // This asks for a world marker, not a blip. No handle comes back, so the blip commands cannot
  // change or remove it.
  svc::Hud().RequestWorldMarker(kArrowMarker, p, LuaGetFloat(L, 3), LuaGetFloat(L, 4));
  return 0;
}

int ScriptCmd_HUDFlashAllObjectiveBlips(lua_State*) {
  if (HUDRadar* radar = Radar()) radar->FlashAllObjectiveBlips();
  return 0;
}

// --- The radar --------------------------------------------------------------------------------

int ScriptCmd_RadarSetVisibility(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  // The time cycle display is shown and hidden together with the radar. A component that does not
  // exist is skipped.
  for (int kind : {kHudRadar, kHudTimeCycle})
    if (HUDComponent* c = HUDManager::GetComponent(kind)) c->SetVisible(on);
  return 0;
}

int ScriptCmd_RadarSetMinMax(lua_State* L) {
  HUDRadar* radar = Radar();
  const int32_t minimum = LuaGetInt(L, 0), maximum = LuaGetInt(L, 1), third = LuaGetInt(L, 2);
  // A range that is not positive maps nothing onto the radar: refused.
  if (!radar || minimum <= 0 || maximum <= 0 || third <= 0) return 0;
  // Written only once all three values have passed, so the ranges never change in part. The indoor
  // range has its own command.
  radar->liveRanges[HUDRadar::kRangeMinimum] = minimum;
  radar->liveRanges[HUDRadar::kRangeMaximum] = maximum;
  radar->liveRanges[HUDRadar::kRangeNormal] = third;
  return 0;
}

int ScriptCmd_RadarSetIndoorRange(lua_State* L) {
  HUDRadar* radar = Radar();
  const int32_t range = LuaGetInt(L, 0);
  if (radar && range > 0) radar->liveRanges[HUDRadar::kRangeIndoor] = range;
  return 0;
}

int ScriptCmd_RadarRestoreMinMax(lua_State*) {
  // Copies all four layout ranges back over the live ones, so it undoes the indoor range as well
  // as the other three.
  if (HUDRadar* radar = Radar())
    for (int i = 0; i < 4; ++i) radar->liveRanges[i] = radar->layoutRanges[i];
  return 0;
}

int ScriptCmd_RadarBusBlipSetVisible(lua_State* L) {
  if (HUDRadar* radar = Radar()) radar->showNearestBusStop = LuaGetBool(L, 0);
  return 0;
}

int ScriptCmd_RadarLockOnFloor(lua_State* L) {
  if (HUDRadar* radar = Radar()) {
    // The floor is stored before the flag that puts it in force. The point lock is separate, and
    // both can be on at once.
    radar->lockedFloor = LuaGetInt(L, 0);
    radar->floorLock = true;
  }
  return 0;
}

// The lock's fourth value is what the radar turns to while it is locked.
int ScriptCmd_RadarLockOnPoint(lua_State* L) {
  if (HUDRadar* radar = Radar()) {
    radar->lockPoint = CVector(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
    radar->lockHeading = LuaGetFloat(L, 3);
    radar->pointLock = true;
  }
  return 0;
}

int ScriptCmd_RadarReleaseLock(lua_State*) {
  // Ends both locks by their flags alone; the stored floor, point and heading stay but no longer
  // apply.
  if (HUDRadar* radar = Radar()) radar->floorLock = radar->pointLock = false;
  return 0;
}

int ScriptCmd_RadarHidePlayerBlip(lua_State* L) {
  if (HUDRadar* radar = Radar()) radar->hidePlayerBlip = LuaGetBool(L, 0);
  return 0;
}
