// The camera commands: fades and the letterbox, choosing and configuring the
// camera controllers, the script camera's positions, targets, paths and
// speeds, the field of view and the rotation limit. Switching always goes
// through the manager's desired request, so a locked camera refuses it.
#include "script/camera_commands.h"

#include <cmath>
#include <cstdint>

#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "camera/follow_camera.h"
#include "camera/vehicle_camera.h"
#include "peds/ped.h"
#include "render/rw_camera.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "services/camera_service.h"
#include "services/shell_service.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/point_lists.h"

namespace {

// Script commands for the camera. Most of them act on TheCamera, the shared manager, which holds
// the active controller, the pending request and the field of view. Commands for the script camera
// first ask the manager to switch to it and then configure it through the camera service. The
// switches here are the only state kept in this code; they cover the splash, the widescreen snap
// and the change flag. ResetCameraCommandState restores them, and HashCameraCommandState folds
// them into a state hash.
CameraScriptSwitches g_switches;

constexpr int32_t kScriptCameraSlot = 4;

// Fade directions of the command.
enum FadeDirection : int32_t { kFadeOut = 0, kFadeIn = 1 };

// The script camera becomes the desired controller first; a locked camera
// keeps the current one and the script camera is configured all the same.
void ToScriptCamera() { TheCamera.SwitchToController(kScriptCameraSlot); }

bool PathExists(int32_t path) { return svc::Camera().CameraPathExists(path); }

// The first point of the point list with that pool index; false for none.
bool FirstPointOfList(int32_t index, CVector* out) {
  // An index without a list and a list without points both give false, and the output is then left
  // as it was.
  PointList* list = GetPointListByIndex(index);
  if (!list) return false;
  const Point* p = list->GetFirstPoint();
  if (!p) return false;
  *out = p->position;
  return true;
}

CVector PlayerPosition() {
  const CPed* player = ScriptPlayer();
  return player ? player->GetPosition() : CVector();
}

// A shot argument: a string names a shot, anything else means none.
const char* ShotName(lua_State* L, int i) {
  // The text belongs to Lua and lasts only while the argument is on the stack, so the pointer
  // should not be kept past the command.
  return LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
}

}  // namespace

void ConvCamRequest::Init() {
  *this = ConvCamRequest{};
  // Both speakers start as the player, and ScriptCmd_CameraSetConvCam replaces the ones a script
  // names. This runs after the whole struct is reset, which would wipe them otherwise.
  peds[0] = peds[1] = ScriptPlayer();
}

CameraScriptSwitches& GetCameraScriptSwitches() { return g_switches; }
void ResetCameraCommandState() { g_switches = CameraScriptSwitches{}; }

uint64_t HashCameraCommandState(uint64_t h) {
  // The fields are listed one by one, so padding bytes of the struct never enter the hash. A new
  // switch has to be added here to count.
  const uint8_t bytes[] = {g_switches.splashMode[0],  g_switches.splashMode[1],
                           g_switches.splashMode[2],  g_switches.splashLevel,
                           g_switches.widescreenSnap, g_switches.changeHandled};
  for (const uint8_t b : bytes) {
    // The order of the bytes matters, since each is mixed in before the multiplication. Starting
    // from the given h lets a caller chain this with other state.
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// --- Fades, splash and letterbox --------------------------------------------

int ScriptCmd_CameraHoldFadeout(lua_State* L) {
  TheCamera.holdFadeOut = LuaGetBool(L, 0) ? 1 : 0;
  return 0;
}

int ScriptCmd_CameraFadeToSplashSetup(lua_State*) {
  // Picks the image for the display shape. The splash loaded here is the one
  // ScriptCmd_CameraFadeToSplashEnd releases, so the two belong together as a pair around the
  // start command.
  const char* name = CPreferences::s_record.wideDisplay ? "end_ntw" : "end_nt";
  svc::Shell().LoadSplash(name);
  return 0;
}

int ScriptCmd_CameraFadeToSplashStart(lua_State*) {
  for (uint8_t& mode : g_switches.splashMode) mode = 2;
  g_switches.splashLevel = 255;
  return 0;
}

int ScriptCmd_CameraFadeToSplashEnd(lua_State*) {
  svc::Shell().ReleaseSplash();
  // Mode 0 undoes the 2 set by the start command. The level is left at 255 by both.
  for (uint8_t& mode : g_switches.splashMode) mode = 0;
  g_switches.splashLevel = 255;
  return 0;
}

int ScriptCmd_CameraFade(lua_State* L) {
  const float ms = LuaGetFloat(L, 0);
  const int32_t direction = LuaGetInt(L, 1);
  // Any other direction leaves the camera alone.
  if (direction != kFadeOut && direction != kFadeIn) return 0;
  const bool toBlack = direction == kFadeOut;
  float seconds = ms / 1000.0f;
  // A negative time asks for the area transition's own fade time for that direction. Otherwise 500
  // becomes 0.5 seconds, and 0 stays a fade of no length.
  if (ms < 0.0f)
    seconds = toBlack ? g_AreaTransitionButes.fadeOutTime : g_AreaTransitionButes.fadeInTime;
  TheCamera.Fade(seconds, toBlack);
  return 0;
}

int ScriptCmd_CameraSetWidescreen(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  // Leaving the second argument out means animate, while an explicit false does not. Hence the
  // argument count is tested instead of the value alone.
  const bool animate = LuaGetArgCount(L) < 2 || LuaGetBool(L, 1);
  g_switches.widescreenSnap = 0;
  TheCamera.SetWidescreen(on, animate);
  return 0;
}

// --- The script camera ------------------------------------------------------

int ScriptCmd_CameraSetPath(lua_State* L) {
  const int32_t path = LuaGetInt(L, 0);
  // Checked before the switch, so an unknown path does not take the view away from the current
  // camera.
  if (!PathExists(path)) return 0;
  ToScriptCamera();
  svc::Camera().SetScriptCameraPath(path, LuaGetBool(L, 1));
  return 0;
}

namespace {
// The shared end of the commands that look at an entity. The handle is passed on unresolved
// together with its kind, and the service works out the entity.
void LookAtEntity(int32_t handle, int32_t kind, bool snap, float value) {
  ToScriptCamera();
  svc::Camera().ScriptCameraLookAtEntity(handle, kind, snap, value);
}

void RelativePath(int32_t path, const CVector& origin, float angle, bool useAsIs, bool joint) {
  ToScriptCamera();
  svc::Camera().SetScriptCameraRelativePath(path, origin, angle, useAsIs, joint);
}
}  // namespace

int ScriptCmd_CameraLookAtPlayer(lua_State* L) {
  // The handle is 0 because the kind alone already names the player.
  LookAtEntity(0, kScriptEntityPlayer, LuaGetBool(L, 0), LuaGetFloatOrDefault(L, 1, 0.0f));
  return 0;
}

int ScriptCmd_CameraLookAtObject(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  const int32_t kind = LuaGetInt(L, 1);
  LookAtEntity(handle, kind, LuaGetBool(L, 2), LuaGetFloatOrDefault(L, 3, 0.0f));
  return 0;
}

int ScriptCmd_CameraLookAtXYZ(lua_State* L) {
  CVector p;
  LuaGetVector(L, 0, &p.x, &p.y, &p.z);
  ToScriptCamera();
  // The vector takes arguments 0 to 2, so the snap flag is argument 3.
  svc::Camera().ScriptCameraLookAt(p, LuaGetBool(L, 3));
  return 0;
}

int ScriptCmd_CameraSetSpeed(lua_State* L) {
  ToScriptCamera();
  svc::Camera().SetScriptCameraSpeeds(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  return 0;
}

int ScriptCmd_CameraSetRotationSpeed(lua_State* L) {
  ToScriptCamera();
  svc::Camera().SetScriptCameraRotationSpeed(LuaGetFloat(L, 0));
  return 0;
}

int ScriptCmd_CameraLookAtPath(lua_State* L) {
  const int32_t path = LuaGetInt(L, 0);
  if (!PathExists(path)) return 0;
  ToScriptCamera();
  svc::Camera().ScriptCameraLookAtPath(path, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_CameraLookAtPathSetSpeed(lua_State* L) {
  ToScriptCamera();
  svc::Camera().SetScriptCameraLookAtPathSpeeds(LuaGetFloat(L, 0), LuaGetFloat(L, 1),
                                                LuaGetFloat(L, 2));
  return 0;
}

int ScriptCmd_CameraSetRelativePath(lua_State* L) {
  const int32_t path = LuaGetInt(L, 0);
  CVector origin;
  // Path and origin must both be found before the camera is switched. The second test is skipped
  // when the path is unknown.
  if (!PathExists(path) || !FirstPointOfList(LuaGetInt(L, 1), &origin)) return 0;
  RelativePath(path, origin, LuaGetFloat(L, 2), LuaGetBool(L, 3), LuaGetBoolOrDefault(L, 4, false));
  return 0;
}

int ScriptCmd_CameraSetPlayerRelativePath(lua_State* L) {
  const int32_t path = LuaGetInt(L, 0);
  if (!PathExists(path)) return 0;
  // The origin is where the player stands at the moment of the call; this command does not move
  // the path along with him later.
  RelativePath(path, PlayerPosition(), LuaGetFloat(L, 1), LuaGetBool(L, 2), false);
  return 0;
}

int ScriptCmd_CameraSetXYZ(lua_State* L) {
  CVector at, target;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  LuaGetVector(L, 3, &target.x, &target.y, &target.z);
  const bool testCollision = LuaGetBoolOrDefault(L, 6, false);
  // Requests the script camera with a reset, and only when it is not active yet. Moving a script
  // camera that is already active therefore does not restart it.
  if (TheCamera.GetActiveSlot() != kScriptCameraSlot)
    TheCamera.SetDesiredController(kScriptCameraSlot, 0, true, nullptr, 0);
  svc::Camera().SetScriptCameraXYZ(at, target, true, testCollision);
  return 0;
}

// --- Controllers and shots --------------------------------------------------

int ScriptCmd_CameraReturnToPlayer(lua_State* L) {
  const int32_t n = LuaGetArgCount(L);
  const bool reset = LuaGetBoolOrDefault(L, 0, true);
  // Argument 1 asks for the stored return position. The count test keeps a call without arguments
  // from reading it.
  const bool useStored = n >= 1 && LuaGetBoolOrDefault(L, 1, false);
  CVector at;
  bool hasPosition = false;
  // A stored position exactly at the origin counts as none, as does one given by the script below.
  if (useStored && svc::Camera().StoredReturnPosition(at))
    hasPosition = !(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f);
  // The script's own position needs exactly five arguments: reset, use stored, x, y and z. It is
  // used only when no stored position was found.
  if (!hasPosition && n == 5) {
    LuaGetVector(L, 2, &at.x, &at.y, &at.z);
    hasPosition = !(at.x == 0.0f && at.y == 0.0f && at.z == 0.0f);
  }
  // Taken before the request below, which can change the active slot.
  const bool followWasActive = TheCamera.GetActiveSlot() == kCameraSlotFollow;
  TheCamera.SetActiveShot(nullptr);
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, reset, nullptr, 0);
  TheCamera.SetActiveShot(nullptr);
  // A position wins over a plain reset. Without one, the controller is restarted here only if the
  // follow camera was already active; in the other case the reset flag went along with the
  // request.
  if (hasPosition)
    TheCamera.ResetToPosition(at.x, at.y, at.z, false);
  else if (reset && followWasActive)
    TheCamera.ResetActiveController();
  return 0;
}

int ScriptCmd_CameraSetNearPlane(lua_State* L) {
  const float distance = LuaGetFloat(L, 0);
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, distance);
  return 0;
}

namespace {
// The followed entity changes and the active controller starts again.
void Follow(CEntity* entity) {
  // An entity that does not resolve keeps the present target. The target is set before the reset
  // so the controller starts again from the new one.
  if (!entity) return;
  TheCamera.SetTarget(entity);
  TheCamera.ResetActiveController();
}
}  // namespace

int ScriptCmd_CameraFollowPed(lua_State* L) {
  Follow(ScriptPed(LuaGetInt(L, 0), kScriptEntityPed));
  return 0;
}

int ScriptCmd_CameraFollowEntity(lua_State* L) {
  Follow(GetScriptEntity(LuaGetInt(L, 0), kScriptEntityObject, false, true));
  return 0;
}

int ScriptCmd_CameraSetShot(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  const char* shot = ShotName(L, 1);
  const bool reset = LuaGetBoolOrDefault(L, 2, false);
  // For the slot that is already active only the shot changes, without a switch request, and the
  // controller restarts only if the script asks for it.
  if (slot == TheCamera.GetActiveSlot()) {
    TheCamera.SetActiveShot(shot);
    if (reset) TheCamera.ResetActiveController();
    return 0;
  }
  TheCamera.SetDesiredController(slot, 0, reset, nullptr, 0);
  TheCamera.SetActiveShot(shot);
  return 0;
}

int ScriptCmd_CameraSetShotOnly(lua_State* L) {
  // Sets the shot of the given slot without requesting a switch to it, unlike
  // ScriptCmd_CameraSetShot.
  TheCamera.SetControllerShot(LuaGetInt(L, 0), ShotName(L, 1));
  return 0;
}

namespace {
// The switch is requested before the pointer is fetched, so it happens even when the result is
// null. Callers must test the result.
FollowCameraController3* ToFollowCamera() {
  TheCamera.SwitchToController(kCameraSlotFollow);
  return TheCamera.GetFollowCamera();
}
void FightShot(const char* name) {
  if (FollowCameraController3* follow = ToFollowCamera()) {
    // No name means back to the default, which is how the default command and an argument that is
    // not a string both end up in ClearShot.
    if (name)
      follow->fightRecord.SetShot(name);
    else
      follow->fightRecord.ClearShot();
  }
}
void VehicleShot(const char* name) {
  // The vehicle camera can be missing even when the follow camera exists. A null name is passed on
  // as it is, and that is what the default command sends.
  if (FollowCameraController3* follow = ToFollowCamera())
    if (follow->vehicle.camera) follow->vehicle.camera->SetButes(name);
}
}  // namespace

int ScriptCmd_FollowCamSetFightShot(lua_State* L) {
  FightShot(ShotName(L, 0));
  return 0;
}
int ScriptCmd_FollowCamDefaultFightShot(lua_State*) {
  FightShot(nullptr);
  return 0;
}
int ScriptCmd_FollowCamSetVehicleShot(lua_State* L) {
  VehicleShot(ShotName(L, 0));
  return 0;
}
int ScriptCmd_FollowCamDefaultVehicleShot(lua_State*) {
  VehicleShot(nullptr);
  return 0;
}

int ScriptCmd_CameraReset(lua_State*) {
  TheCamera.ResetActiveController();
  return 0;
}

int ScriptCmd_CameraResetToPosition(lua_State* L) {
  CVector at;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  TheCamera.ResetToPosition(at.x, at.y, at.z, LuaGetBool(L, 3));
  return 0;
}

int ScriptCmd_CameraResetWithDirection2(lua_State* L) {
  CVector d;
  LuaGetVector(L, 0, &d.x, &d.y, &d.z);
  // The direction is handed over as the script gave it, without being normalised here.
  TheCamera.ResetWithDirection(d.x, d.y, d.z);
  return 0;
}

int ScriptCmd_CameraResetWithDirection(lua_State* L) {
  CVector point;
  if (!FirstPointOfList(LuaGetInt(L, 0), &point)) return 0;
  // Points from the player to the first point of the list: a player at (10, 0, 0) and a point at
  // (30, 5, 0) give (20, 5, 0). The length is left as it is.
  const CVector d = point - PlayerPosition();
  TheCamera.ResetWithDirection(d.x, d.y, d.z);
  return 0;
}

// Writing either permission drops the pending request.
int ScriptCmd_CameraAllowChange(lua_State* L) {
  TheCamera.allowChange = LuaGetBool(L, 0) ? 1 : 0;
  TheCamera.desired.controller = 0;
  g_switches.changeHandled = 0;
  return 0;
}

int ScriptCmd_CameraAllowScriptedChange(lua_State* L) {
  TheCamera.allowScriptedChange = LuaGetBool(L, 0) ? 1 : 0;
  TheCamera.desired.controller = 0;
  g_switches.changeHandled = 0;
  return 0;
}

int ScriptCmd_CameraSetActive(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  const float blend = LuaGetFloatOrDefault(L, 1, 0.0f);
  const bool reset = LuaGetBoolOrDefault(L, 2, true);
  // The whole part of the blend time; script numbers beyond the int range
  // are held at its ends.
  const float whole = std::trunc(blend);
  // Only NaN differs from itself, so it is caught first and gives 0. The upper bound is the
  // largest float below 2 to the 31st; the next one up would not fit an int. The lower bound is
  // exactly representable. In between, 1500.9 gives 1500.
  const int32_t ms = whole != whole            ? 0
                     : whole >= 2147483520.0f  ? INT32_MAX
                     : whole <= -2147483648.0f ? INT32_MIN
                                               : static_cast<int32_t>(whole);
  TheCamera.SetDesiredController(slot, ms, reset, nullptr, 0);
  return 0;
}

int ScriptCmd_CameraGetActive(lua_State* L) {
  LuaPushInt(L, TheCamera.GetActiveSlot());
  return 1;
}

int ScriptCmd_CameraDebugActive(lua_State* L) {
  LuaPushBool(L, svc::Camera().DebugCameraActive() ? 1 : 0);
  return 1;
}

int ScriptCmd_CameraMgrUpdate(lua_State*) {
  TheCamera.Process();
  return 0;
}

int ScriptCmd_CameraGet169Mode(lua_State* L) {
  LuaPushBool(L, CPreferences::s_record.wideDisplay ? 1 : 0);
  return 1;
}

int ScriptCmd_CameraSetConvCam(lua_State* L) {
  const int32_t n = LuaGetArgCount(L);
  ConvCamRequest request;
  // Must come before the fields are filled in, since it overwrites the whole request.
  request.Init();
  request.shot = ShotName(L, 0);
  request.blendTime = LuaGetIntOrDefault(L, 1, 0);
  if (n > 2) request.secondShot = ShotName(L, 2);
  for (int i = 0; i < 2; ++i) {
    // Arguments 3 and 4 name the two speakers. A handle of 0, or one that finds no ped, keeps the
    // player from Init. With 0 and a valid ped, the player is the first speaker and the ped the
    // second.
    const int32_t handle = LuaGetIntOrDefault(L, 3 + i, 0);
    if (handle == 0) continue;
    if (CPed* ped = ScriptPed(handle, kScriptEntityPed)) request.peds[i] = ped;
  }
  request.flag = LuaGetIntOrDefault(L, 5, 0) != 0;
  request.flag2 = LuaGetIntOrDefault(L, 6, 0);
  svc::Camera().StartConversationCamera(request);
  return 0;
}

// --- Field of view ----------------------------------------------------------

int ScriptCmd_CameraGetFOV(lua_State* L) {
  LuaPushFloat(L, TheCamera.GetCurrentFOV());
  return 1;
}

int ScriptCmd_CameraSetFOV(lua_State* L) {
  TheCamera.fieldOfView = LuaGetFloat(L, 0);
  // The zoom mode is cleared along with it, so the fixed angle is set with no zoom mode left on.
  TheCamera.zoomMode = 0;
  TheCamera.fovOverride = 1;
  return 0;
}

int ScriptCmd_CameraDefaultFOV(lua_State*) {
  // The override goes off before the default is put back, which ends what ScriptCmd_CameraSetFOV
  // began.
  TheCamera.fovOverride = 0;
  TheCamera.SetDefaultFOV();
  return 0;
}

// --- Rotation limit, second target, visibility ------------------------------

namespace {
void SetRotationLimit(lua_State* L, CEntity* relative) {
  // Scripts give yaw first and pitch second, while the manager takes pitch first, so the order is
  // swapped in the call. All five values are read as integers, so fractions of an angle or an axis
  // are lost.
  const float yaw = static_cast<float>(LuaGetInt(L, 0));
  const float pitch = static_cast<float>(LuaGetInt(L, 1));
  const CVector axis(static_cast<float>(LuaGetInt(L, 2)), static_cast<float>(LuaGetInt(L, 3)),
                     static_cast<float>(LuaGetInt(L, 4)));
  // A short axis takes the camera's own forward axis.
  TheCamera.SetRotationLimit(pitch, yaw, axis, relative);
}
}  // namespace

int ScriptCmd_CameraSetRotationLimit(lua_State* L) {
  SetRotationLimit(L, nullptr);
  return 0;
}

int ScriptCmd_CameraSetRotationLimitRel(lua_State* L) {
  const int32_t kind = LuaGetInt(L, 6);
  CEntity* relative = nullptr;
  // Only objects and vehicles can be the reference. For any other kind it stays null, and the
  // command acts like ScriptCmd_CameraSetRotationLimit.
  if (kind == kScriptEntityObject || kind == kScriptEntityVehicle)
    relative = GetScriptEntity(LuaGetInt(L, 5), kind, true, false);
  SetRotationLimit(L, relative);
  return 0;
}

int ScriptCmd_CameraClearRotationLimit(lua_State*) {
  TheCamera.ClearRotationLimit();
  return 0;
}

int ScriptCmd_CameraSetSecondTarget(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  // -1 clears the second target. Any other handle that finds no ped leaves the present one in
  // place.
  if (handle == -1) {
    TheCamera.secondTarget.Set(nullptr);
    return 0;
  }
  if (CPed* ped = ScriptPed(handle, kScriptEntityPed)) TheCamera.secondTarget.Set(ped);
  return 0;
}

int ScriptCmd_CameraIsPointVisible(lua_State* L) {
  CVector point;
  // The point list is argument 1; argument 0 is not read. A list without a first point answers
  // false, and the view test is then skipped because the point was never set.
  bool visible = FirstPointOfList(LuaGetInt(L, 1), &point) && TheCamera.IsPointVisible(point, 2.0f);
  if (visible) {
    // Something on the line between the point and the camera hides it.
    CColContact contact;
    CEntity* hit = nullptr;
    // The line is tested only for a point that is already in view. Contact and hit are filled in
    // by the search and not used; what counts is whether it found anything.
    visible = !CWorld::FindFirstLineHit(point, *TheCamera.GetCameraPosition(), contact, hit, 1u,
                                        false, 0);
  }
  LuaPushBool(L, visible ? 1 : 0);
  return 1;
}
