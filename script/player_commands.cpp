// The player commands: making the player, moving and turning it, taking
// control away and giving it back, where it is, and its vehicles, model and
// weapon. The player is the player slot's ped; with none, questions answer
// none and actions do nothing.
#include "script/player_commands.h"

#include <cstdint>

#include "acttree/controller/action_controller.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "app/core/general_maths.h"
#include "app/core/loading_progress.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "services/action_tree_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_block.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"

namespace {

// The table is indexed by button number and counts only while on is nonzero. A fresh value means
// no lock and an empty allowed table, which is what ResetPlayerCommandState puts back.
struct ButtonLock {
  uint8_t on = 0;
  uint8_t allowed[kLockableButtons] = {};
};
ButtonLock g_lock;

// Scripts give angles in degrees while headings here are radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// A height at or below this means "on the ground".
constexpr float kGroundSentinel = -20.0f;
// The request a dismount files, and the buttons a lock always lets through.
constexpr int32_t kDismountRequest = 3;
// These index the allowed table directly, with no range check, so each must stay between 0 and
// kLockableButtons - 1.
constexpr int32_t kAlwaysAllowed[] = {4, 5};
// The flag the first-person-passenger tracks also clear.
constexpr int32_t kPedFlagPassengerLocomotion = 1;
constexpr int32_t kPedFlagCombatSphere = 130;
// The streaming flags of the player's model: kept and forced.
constexpr uint8_t kPlayerModelFlags = 5;

// Null while the slot holds no ped, so callers test the result before they use it.
CPlayerPed* Player() { return CPlayerSlot::Get().ped; }

// Prefers the ped's separate controller set and falls back to its action tree seen as the base
// type. The result is a reference into the ped, so stopping a controller through it acts on the
// ped itself.
PedActionControllers& Controllers(CPed* ped) {
  return ped->trees ? *ped->trees : static_cast<PedActionControllers&>(ped->actionTree);
}
// The controllers by role: primary (the main tree), task (the AI tree) and
// the third (facial) one.
enum ControllerRole : int { kPrimary = 0, kTask = 1, kThird = 2 };

// While the player is in a vehicle the vehicle's position stands for the player's.
CVector PlayerOrVehiclePosition(const CPed* player) {
  return player->vehicle ? player->vehicle->GetPosition() : player->GetPosition();
}

// The matrix wins where there is one; the stored placement heading serves only a player without a
// matrix.
float PlayerHeading(const CPed* player) {
  if (player->HasMatrix()) return HeadingOfForward(player->GetMatrix().forward);
  return player->placement.heading;
}

// Asks the area transitions to move the player (ignored while one runs).
void RequestPlayerMove(const CVector& at, float heading, int32_t area) {
  AreaTransitionManager::RequestTransition(at, heading, area, nullptr);
}

// Point n (1-based) of a point list; past the end the last point.
const Point* ListPoint(const PointList* list, int32_t n) {
  // The first/next calls are not const and keep their place inside the list, hence the cast;
  // another walk of the same list must not be under way. An empty list gives null, and n of 1 or
  // less gives the first point. With n = 5 on three points, the step after the third finds nothing
  // and the third is returned.
  auto* l = const_cast<PointList*>(list);
  const Point* p = l->GetFirstPoint();
  for (int32_t i = 1; p && i < n; ++i) {
    const Point* next = l->GetNextPoint();
    if (!next) break;
    p = next;
  }
  return p;
}

// Moves the player to point n of a list into the given area, or without one
// into the list's area (the current one when the list names none).
constexpr uint8_t kNoAreaCode = 0xFF;
void SetPosPoint(int32_t listIndex, int32_t n, const int32_t* givenArea) {
  // Only the low 16 bits pick the list, so 0x10002 and 2 name the same one.
  const PointList* list = GetPointListByIndex(listIndex & 0xFFFF);
  if (!list || !Player()) return;
  const Point* p = ListPoint(list, n);
  if (!p) return;
  // The order of choice is the caller's area, then the list's own, then the current one. A list
  // with code 0xFF and no given area therefore keeps the player in the current area.
  int32_t area = list->areaCode == kNoAreaCode ? GetCurrentArea() : list->areaCode;
  if (givenArea) area = *givenArea;
  RequestPlayerMove(p->position, AngleToHeading(p->heading * kDegreesToRadians), area);
}

// Turns the ped at once. The requested face direction is rewritten to match, so that it does not
// still name the old heading, and the render frame is brought up to date after the change. Takes
// radians.
void SetHeadingNow(CPed* ped, float radians) {
  ped->SetHeading(radians);
  const CVector forward = HeadingToForward(radians);
  float* face = ped->Requests()->FaceDirection;
  face[0] = forward.x, face[1] = forward.y, face[2] = forward.z;
  ped->UpdateRwFrame();
  ped->MarkRwFrameDirty();
}

// Takes degrees, unlike SetHeadingNow. It sets the wanted direction now and leaves the turn itself
// to an objective in the player's AI queue; a player without an AI gets only the direction.
void QueuePlayerFaceHeading(CPed* player, float degrees) {
  const float radians = degrees * kDegreesToRadians;
  const CVector forward = HeadingToForward(radians);
  float* face = player->Requests()->FaceDirection;
  face[0] = forward.x, face[1] = forward.y, face[2] = forward.z;
  if (PedAI* ai = GetPedAI(player))
    ai->queue.AddObjective(new FaceHeadingObjective(player, radians));
}

// Returns the number of Lua results, so a command can end with "return Push(...)".
int Push(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}

// Scripts see -1 where there is no vehicle.
int32_t VehicleHandle(const CEntity* vehicle) {
  return vehicle ? svc::Vehicles().VehicleHandle(vehicle) : -1;
}

}  // namespace

bool IsPlayerButtonLockOn() { return g_lock.on != 0; }
// Answers from the table alone, whether or not the lock is on. The range test comes first and
// keeps a bad number from reading outside the table.
bool IsPlayerButtonAllowed(int32_t button) {
  return button >= 0 && button < kLockableButtons && g_lock.allowed[button] != 0;
}
// With the lock on, a number outside 0-24 counts as locked, since it can never be allowed; with
// the lock off nothing is locked.
bool IsPlayerButtonLocked(int32_t button) {
  return IsPlayerButtonLockOn() && !IsPlayerButtonAllowed(button);
}
void ResetPlayerCommandState() { g_lock = ButtonLock{}; }

// Each byte is XORed in before the multiply, as FNV-1a requires. The on byte goes first and the
// allowed bytes follow by rising index; changing that order changes the hash of the same state.
uint64_t HashPlayerCommandState(uint64_t h) {
  auto mix = [&h](uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ull;
  };
  mix(g_lock.on);
  for (const uint8_t a : g_lock.allowed) mix(a);
  return h;
}

// --- Creation and position --------------------------------------------------

namespace {
// Makes the player ped at (x, y, z) (z at or below -20: on the ground). An
// existing player is neither removed nor freed: the slot takes the new one.
int32_t LuaCreatePlayer(float x, float y, float z) {
  // Model 0 has to be loaded before the ped is created, so a missing one is requested and loaded
  // here, with the progress display told first.
  if (!CStreaming::HasModelLoaded(0)) {
    CStreaming::RequestModel(0, kPlayerModelFlags);
    ShowLoadingProgress("LuaCreatePlayer()", "CStreaming::LoadAllRequestedModels()");
    CStreaming::LoadAllRequestedModels(false);
  }
  CPlayerPed* player = CPlayerPed::Create();
  if (!player) {
    plat::Log("LuaCreatePlayer: the ped pool is full; no player made");
    return 0;
  }
  player->SetOrientation(0.0f, 0.0f, 0.0f);
  CWorld::Add(player);
  CMissionMgr::SetPlayer(player);
  player->createdBy = kPedCreatedMission;
  // The ped leaves the world while its position changes and is added again afterwards, so that the
  // world takes it in at its final place.
  CWorld::Remove(player);
  // The z given is where the feet go, not the origin. With z = -20, ground at 5.0 and a depth of
  // 1.0 below the origin, the ped is placed at 6.0.
  if (z <= kGroundSentinel) z = CWorld::GetGroundHeight(x, y, 0);
  player->SetPositionXYZ(x, y, z + player->GetDepthBelowOrigin());
  CWorld::Add(player);
  // Comes last, when the new player already stands at its final position.
  TheCamera.Reset();
  return 0;
}
}  // namespace

// The script gets one result, 0, both when a player was made and when the pool was full; only the
// log tells the two apart.
int ScriptCmd_PlayerCreateXYZ(lua_State* L) {
  CVector at;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  LuaPushInt(L, LuaCreatePlayer(at.x, at.y, at.z));
  return 1;
}

// Does not move the ped itself but files a transition within the current area, keeping the present
// heading. Code after this call must not count on the new position yet.
int ScriptCmd_PlayerSetPosXYZ(lua_State* L) {
  CVector at;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  if (const CPed* player = Player()) RequestPlayerMove(at, PlayerHeading(player), GetCurrentArea());
  return 0;
}

int ScriptCmd_PlayerSetPosXYZArea(lua_State* L) {
  CVector at;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  const int32_t area = LuaGetInt(L, 3);
  if (const CPed* player = Player()) RequestPlayerMove(at, PlayerHeading(player), area);
  return 0;
}

int ScriptCmd_PlayerSetPosPoint(lua_State* L) {
  // The point number is read only with exactly two arguments; any other count means point 1.
  const int32_t n = LuaGetArgCount(L) == 2 ? LuaGetInt(L, 1) : 1;
  SetPosPoint(LuaGetInt(L, 0), n, nullptr);
  return 0;
}

// The argument order differs from ScriptCmd_PlayerSetPosPoint: the area comes first, then the
// list, then the optional point. The area given here overrides the list's own.
int ScriptCmd_PlayerSetPosPointArea(lua_State* L) {
  const int32_t area = LuaGetInt(L, 0);
  const int32_t n = LuaGetArgCount(L) == 3 ? LuaGetInt(L, 2) : 1;
  SetPosPoint(LuaGetInt(L, 1), n, &area);
  return 0;
}

// Moves the ped directly, with no area transition and no change of area or heading. The ped is
// removed before its position changes, and its render frame is updated before it is added back.
int ScriptCmd_PlayerSetPosSimple(lua_State* L) {
  CVector at;
  LuaGetVector(L, 0, &at.x, &at.y, &at.z);
  CPlayerPed* player = Player();
  if (!player) return 0;
  player->Remove();
  player->SetPositionXYZ(at.x, at.y, at.z);
  player->UpdateRwFrame();
  player->MarkRwFrameDirty();
  player->Add();
  return 0;
}

int ScriptCmd_PlayerGetPosXYZ(lua_State* L) {
  const CPed* player = Player();
  const CVector at = player ? PlayerOrVehiclePosition(player) : CVector();
  LuaPushVector(L, at.x, at.y, at.z);
  return 3;
}

// Mode 0 turns the player at once; any other mode queues the turn. The degrees are converted here
// for the first path and inside QueuePlayerFaceHeading for the second, so converting before the
// branch would scale the queued heading twice.
int ScriptCmd_PlayerFaceHeading(lua_State* L) {
  const float degrees = LuaGetFloat(L, 0);
  const int32_t mode = LuaGetInt(L, 1);
  CPlayerPed* player = Player();
  if (!player) return 0;
  if (mode == 0)
    SetHeadingNow(player, degrees * kDegreesToRadians);
  else
    QueuePlayerFaceHeading(player, degrees);
  return 0;
}

// --- Control and input ------------------------------------------------------

int ScriptCmd_PlayerSetControl(lua_State* L) {
  // Mode 0 takes control away and mode 1 gives it back; other values change nothing. The two flags
  // run opposite ways: the slot's is true while the user input's is false. Both are set even
  // without a player ped.
  const int32_t mode = LuaGetInt(L, 0);
  CPlayerPed* player = Player();
  if (mode == 0) {
    CPlayerSlot::SetPlayerControl(true);
    UserInputManager::SetPlayerControl(false);
    if (player) {
      PedActionRequests* requests = player->Requests();
      // Requests already filed would otherwise outlive the loss of input, and the player could go
      // on walking or finish a pressed action.
      requests->ClearActionRequests();
      // The motion intention rests: no speed, no direction.
      requests->IntentionSpeed = 0.0f;
      for (float& d : requests->IntentionDirection) d = 0.0f;
    }
  } else if (mode == 1) {
    // Giving control back also ends the player's ignoring of stimuli; taking it away does not
    // touch that flag.
    if (player) player->SetPedFlag(kPedFlagIgnoresStimuli, 0);
    CPlayerSlot::SetPlayerControl(false);
    UserInputManager::SetPlayerControl(true);
    UserInputManager::SetGameFlowControl(true);
  }
  return 0;
}

int ScriptCmd_PlayerStopAllActionControllers(lua_State*) {
  CPlayerPed* player = Player();
  if (!player) return 0;
  PedActionControllers& c = Controllers(player);
  // This list sets the order of stopping, the AI tree before the main tree, and not the numbering
  // of the roles.
  for (const int role : {kTask, kPrimary, kThird}) c.controllers[role].Stop();
  return 0;
}

// The first argument switches the lock and the rest name the allowed buttons. Called with (true,
// 7, 30), it allows 7, logs and skips 30, then adds 4 and 5.
int ScriptCmd_PlayerLockButtonInputsExcept(lua_State* L) {
  g_lock.on = LuaGetBool(L, 0) ? 1 : 0;
  // Switching off leaves the old table in place; it has no effect while on is 0 and is cleared at
  // the next switching on.
  if (!g_lock.on) return 0;
  // Each new lock replaces the earlier list instead of adding to it.
  for (uint8_t& a : g_lock.allowed) a = 0;
  const int32_t n = LuaGetArgCount(L);
  for (int i = 1; i < n; ++i) {
    const int32_t button = LuaGetInt(L, i);
    if (button < 0 || button >= kLockableButtons) {
      plat::Log("PlayerLockButtonInputsExcept: button %d is not one of 0-24; ignored", button);
      continue;
    }
    g_lock.allowed[button] = 1;
  }
  for (const int32_t b : kAlwaysAllowed) g_lock.allowed[b] = 1;
  return 0;
}

int ScriptCmd_PlayerIgnoreTargeting(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  svc::Hud().SetIgnoreTargeting(on);
  return 0;
}

int ScriptCmd_PlayerWeaponHudLock(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  if (HUDComponent* weapons = HUDManager::GetComponent(kHudWeapons)) weapons->locked = on;
  return 0;
}

int ScriptCmd_PlayerSetEnableFirstPerson(lua_State* L) {
  (void)LuaGetBool(L, 0);
  return 0;
}

// A constant 0 that needs no player; ScriptCmd_GetRequestedSubMPGame gives the same answer through
// this command.
int ScriptCmd_PlayerGetPedIndex(lua_State* L) {
  LuaPushInt(L, 0);
  return 1;
}
int ScriptCmd_GetRequestedSubMPGame(lua_State* L) { return ScriptCmd_PlayerGetPedIndex(L); }

// --- Where a loaded game puts the player ------------------------------------

int ScriptCmd_SystemShouldMovePlayer(lua_State* L) {
  const SavedPositionInfo& info = GetSavedPositionInfo();
  LuaPushBool(L, info.shouldMovePlayer);
  LuaPushInt(L, info.moveReason);
  return 2;
}

int ScriptCmd_SystemResetShouldMovePlayer(lua_State*) {
  ResetShouldMovePlayer();
  return 0;
}

// The last flag is the restart manager's respawn argument; it keeps none yet.
int ScriptCmd_SystemGetSavedPositionInformation(lua_State* L) {
  const SavedPositionInfo& info = GetSavedPositionInfo();
  LuaPushFloat(L, info.position.x);
  LuaPushFloat(L, info.position.y);
  LuaPushFloat(L, info.position.z);
  // Kept in radians, handed to scripts in degrees: 1.5708 is pushed as about 90.
  LuaPushFloat(L, info.heading * 180.0f / 3.1415927f);
  LuaPushInt(L, info.areaCode);
  LuaPushBool(L, info.savedFlag != 0);
  return 6;
}

// --- Areas and triggers -----------------------------------------------------

int ScriptCmd_PlayerIsInAreaXYZ(lua_State* L) {
  // Arguments 0-2 are the centre, 3 the radius, 4 the marker type, and an optional 5 the marker's
  // turn in degrees. The one radius is used for all three axes.
  CVector centre;
  LuaGetVector(L, 0, &centre.x, &centre.y, &centre.z);
  const float radius = LuaGetFloat(L, 3);
  ScriptAreaMarker marker;
  marker.type = LuaGetInt(L, 4);
  if (LuaGetArgCount(L) > 5) marker.rotation.z = LuaGetFloat(L, 5) * kDegreesToRadians;
  return Push(L, TestScriptEntityInArea(true, 0, kScriptEntityPlayer, centre,
                                        CVector(radius, radius, radius), marker));
}

int ScriptCmd_PlayerIsInAreaObject(lua_State* L) {
  const int32_t handle = LuaGetInt(L, 0);
  const int32_t kind = LuaGetInt(L, 1);
  CVector centre;
  // An entity without a position ends the command with false before the marker is set up, so no
  // area test is made for it.
  if (!GetScriptEntityPosition(handle, kind, &centre)) return Push(L, false);
  const int32_t n = LuaGetArgCount(L);
  const float radius = LuaGetFloat(L, 2);
  ScriptAreaMarker marker;
  marker.type = LuaGetInt(L, 3);
  // The optional arguments build on each other by count: five give the colour, six add the style,
  // seven the rotation. Those left out keep the marker's defaults.
  if (n >= 5) marker.colour = LuaGetInt(L, 4);
  if (n > 5) marker.style = LuaGetBool(L, 5) ? 1 : 0;
  if (n > 6) marker.rotation.z = LuaGetFloat(L, 6) * kDegreesToRadians;
  return Push(L, TestScriptEntityInArea(true, 0, kScriptEntityPlayer, centre,
                                        CVector(radius, radius, radius), marker));
}

// Tests the player's own position, not the vehicle's as ScriptCmd_PlayerGetPosXYZ would. The early
// return of 0 pushes nothing, so a script assigning the result gets nil, where the other paths
// give true or false.
int ScriptCmd_PlayerIsInTrigger(lua_State* L) {
  const int32_t index = LuaGetInt(L, 0);
  const CPlayerPed* player = Player();
  // A dead or grappling player gives no answer at all to the two-argument
  // form.
  if (LuaGetArgCount(L) == 2 && LuaIsBoolean(L, 1) && player &&
      (player->isDead || player->grapplePartner))
    return 0;
  if (index < 0 || !player) return Push(L, false);
  const Trigger* trigger = GetTriggerByIndex(index);
  return Push(L, trigger && trigger->IsPointInside(player->GetPosition()));
}

// --- Vehicles, bikes, model and weapon --------------------------------------

int ScriptCmd_PlayerIsInVehicle(lua_State* L) {
  const CPed* player = Player();
  const CEntity* vehicle = ScriptVehicle(LuaGetInt(L, 0));
  // The vehicle has to be tested for null as well: a player on foot has a null vehicle, which
  // would equal a failed look-up and answer true.
  return Push(L, player && vehicle && player->vehicle == vehicle);
}

int ScriptCmd_PlayerIsInAnyVehicle(lua_State* L) {
  const CPed* player = Player();
  return Push(L, player && player->vehicle);
}

int ScriptCmd_PlayerDetachFromVehicle(lua_State*) {
  CPlayerPed* player = Player();
  if (!player || !player->vehicle) return 0;
  // The main and AI trees stop before the driver is removed, so neither goes on running a riding
  // action without the vehicle. The third controller is left running.
  PedActionControllers& c = Controllers(player);
  c.controllers[kPrimary].Stop();
  c.controllers[kTask].Stop();
  svc::Vehicles().RemoveDriver(player->vehicle, player);
  svc::Story().LeaveConversation(player);
  return 0;
}

int ScriptCmd_PlayerDismountBike(lua_State*) {
  CPlayerPed* player = Player();
  // Only files the request; the player is still on the bike when the command returns.
  if (player && player->vehicle) player->Requests()->SetActionRequest(kDismountRequest, 1, 0.0f);
  return 0;
}

int ScriptCmd_PlayerPutOnBike(lua_State* L) {
  CEntity* bike = ScriptVehicle(LuaGetInt(L, 0));
  CPlayerPed* player = Player();
  // A handle naming a vehicle that is not a bike is ignored.
  if (!player || !bike || !bike->IsBike()) return 0;
  svc::Vehicles().PutOnBike(player, bike);
  return 0;
}

int ScriptCmd_PlayerGetBikeId(lua_State* L) {
  const CPed* player = Player();
  // Gives the handle of whatever vehicle the player is in, bike or not, and -1 on foot.
  LuaPushInt(L, player ? VehicleHandle(player->vehicle) : -1);
  return 1;
}

int ScriptCmd_PlayerGetLastBikeId(lua_State* L) {
  const CPed* player = Player();
  const CEntity* last = player ? svc::Vehicles().LastVehicle(player) : nullptr;
  LuaPushInt(L, VehicleHandle(last));
  return 1;
}

int ScriptCmd_PlayerClearLastVehicle(lua_State*) {
  if (CPlayerPed* player = Player()) svc::Vehicles().ClearLastVehicle(player);
  return 0;
}

// Attaching needs a valid vehicle; releasing does not, so a script can release the player after
// the vehicle is gone. A ped in the slot whose faction is not kPedTypePlayer1 is left alone.
int ScriptCmd_PlayerFixToBackOfVehicle(lua_State* L) {
  CEntity* vehicle = ScriptVehicle(LuaGetInt(L, 0));
  const bool attach = LuaGetBool(L, 1);
  CPlayerPed* player = Player();
  if (!player || player->facts.Faction != kPedTypePlayer1) return 0;
  if (attach) {
    if (!vehicle) return 0;
    // The passenger objective goes ahead of those already queued. A player without an AI is still
    // moved to the vehicle.
    if (PedAI* ai = GetPedAI(player))
      ai->queue.AddObjectiveAtFront(new FPPassengerObjective(player, vehicle));
    const CVector at = vehicle->GetPosition();
    player->Teleport(at.x, at.y, at.z);
    return 0;
  }
  // Release undoes the attached state piece by piece: the vehicle reference, collision, alpha,
  // camera and locomotion flag. The queue is emptied completely, so unrelated objectives waiting
  // in it go too.
  SetEntitySafeReference(&player->firstPersonMode, nullptr);
  if (PedAI* ai = GetPedAI(player)) ai->queue.Clear();
  player->SetFlag(kEfUsesCollision, true);
  // The body takes the alpha too; whoever locked it keeps the lock.
  player->SetAlpha(255, player->alphaFadeOff != 0);
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
  player->SetPedFlag(kPedFlagPassengerLocomotion, 0);
  return 0;
}

int ScriptCmd_PlayerSetTakeDamageWhenAttachedToVehicle(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  if (CPlayerPed* player = Player()) player->SetPedFlag(kPedFlagTakeDamageWhenAttached, on ? 1 : 0);
  return 0;
}

int ScriptCmd_PlayerActivateCombatSphere(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  if (CPlayerPed* player = Player()) player->SetPedFlag(kPedFlagCombatSphere, on ? 1 : 0);
  return 0;
}

int ScriptCmd_PlayerSwapModel(lua_State* L) {
  // A longer name is cut to the buffer, as the look-up always took it.
  char name[256] = {};
  LuaCopyString(L, 0, name, sizeof name);
  if (name[0] == '\0') return 0;
  CPlayerPed* player = Player();
  if (!player) return 0;
  int32_t index = -1;
  // The index starts at -1 and must come back non-negative, so an unknown name leaves the present
  // model alone.
  if (!CModelInfo::GetModelInfoByName(name, &index) || index < 0) return 0;
  player->SetModelIndex(index, true);
  return 0;
}

int ScriptCmd_PlayerSetWeapon(lua_State* L) {
  const int32_t weapon = LuaGetInt(L, 0);
  const int32_t amount = LuaGetInt(L, 1);
  const bool select = LuaGetArgCount(L) >= 3 ? LuaGetBool(L, 2) : true;
  CPlayerPed* player = Player();
  if (!player) return 0;
  // For a weapon already held the amount is the new count; otherwise it is added. Asked for 5 with
  // 10 in hand, it sets 5 and not 15.
  if (svc::Weapons().HoldsWeapon(player, weapon))
    svc::Weapons().SetAmmo(player, weapon, amount, select);
  else
    svc::Weapons().AddAmmo(player, weapon, amount, select);
  // The request and the HUD selection follow the weapon whatever the select argument says; that
  // argument reaches only the inventory calls.
  player->actionTree.weaponRequest = weapon;
  svc::Hud().SelectHudWeapon(weapon);
  return 0;
}

int ScriptCmd_PlayerHasWeapon(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const CPed* player = Player();
  // A negative heldWeapon means an empty hand, so asking for model -1 does not match it.
  return Push(L, player && player->heldWeapon >= 0 && player->heldWeapon == model);
}

int ScriptCmd_PlayerGetNumberOfItemsAllowed(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const CPed* player = Player();
  // Two results: the limit, and whether the player has reached it. With a limit of 3, holding 2
  // gives false and holding 3 gives true. A model that is neither weapon nor item counts as 0
  // held.
  const int32_t allowed = svc::ActionTrees().MaxCarried(model);
  int32_t held = 0;
  if (player && svc::World().IsWeaponModel(model))
    held = svc::Weapons().AmmoCount(player, model);
  else if (svc::Gameplay().IsItemModel(model))
    held = svc::Gameplay().ItemCount(model);
  LuaPushInt(L, allowed);
  LuaPushBool(L, held >= allowed ? 1 : 0);
  return 2;
}
