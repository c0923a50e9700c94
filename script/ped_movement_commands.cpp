/*
 * Script commands that turn, move, place and tether peds, answer where they are, and set them on
 * paths or after pickups. A handler reads its arguments by position, usually starting with the
 * ped, and then either changes the ped at once (heading, position, tether) or builds an Objective
 * and hands it to the queue in the ped's AI. The queue takes the order over and destroys one it
 * refuses, so fields and callbacks that are set on an order after it is queued are written only
 * once it has been accepted. Degrees from scripts become radians before they reach the turning
 * helpers. The one piece of state kept between calls is the rectangle last tested by
 * PedInRectangle, which other code can read or reset.
 */
#include "script/ped_movement_commands.h"

#include <algorithm>
#include <cmath>

#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/jump_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/path_manager.h"
#include "ai/perception/ped_ai.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "script/script_binding.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/vehicle_service.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr uint32_t kGroundLists = kWorldListBuildings;
// Farther than any path's points lie apart.
constexpr float kMaxPathNodeReachedDistance = 1000.0f;

// Corners of the rectangle last given to PedInRectangle, sorted so that min is never above max,
// with z left at 0. The flag below stays false until the first such test and after a reset.
CVector g_rectangleMin, g_rectangleMax;
bool g_rectangleSet = false;

// Uses the ped's `trees` set when it has one, otherwise the set built into the ped. The ped must
// not be null.
ActionController& TaskController(CPed* ped) {
  PedActionControllers* trees = ped->trees ? ped->trees : &ped->actionTree;
  return trees->controllers[1];
}

// Takes ownership of `order` whatever happens. On false the order is gone, deleted here for want
// of an AI or destroyed by the queue, so a caller may touch its pointer again only after true.
bool AddOrder(CPed* ped, Objective* order) {
  PedAI* ai = GetPedAI(ped);
  if (!ai) {
    delete order;
    return false;
  }
  return ai->queue.AddObjective(order);
}

// Takes ownership as AddOrder does but reports nothing, so a caller must not use the order
// afterwards.
void SetDefaultOrder(CPed* ped, Objective* order) {
  PedAI* ai = GetPedAI(ped);
  if (!ai) {
    delete order;
    return;
  }
  ai->queue.SetDefaultObjective(order);
}

// A live trigger slot's index, or -1.
int32_t LiveTrigger(int32_t index) { return index >= 0 && GetTriggerByIndex(index) ? index : -1; }

// The 3D box test of the area commands, with the marker they may ask for.
bool InAreaBox(const CEntity* e, const CVector& c, float r, int32_t marker, int32_t colour,
               float rotationDegrees) {
  // Asked for before the entity is looked at, so the marker shows whether or not the test
  // succeeds. Marker 0 together with colour -1 means no marker.
  if (marker != 0 || colour != -1)
    svc::Hud().RequestWorldMarker(static_cast<uint8_t>(marker), c, 2.0f,
                                  rotationDegrees * kDegreesToRadians);
  if (!e) return false;
  const CVector& p = e->GetPosition();
  // A cube with its faces included, not a sphere: with r = 2, a ped 2 units off on all three axes
  // is inside though it is about 3.5 units away.
  return p.x >= c.x - r && p.x <= c.x + r && p.y >= c.y - r && p.y <= c.y + r && p.z >= c.z - r &&
         p.z <= c.z + r;
}

}  // namespace

// Puts the script callback at argument `i` into `slot`, which then holds the new reference. When
// the argument is missing or yields no callback, the slot is left as it was. An old callback in
// the slot is overwritten without being released, so the slot must be empty on entry; StoreOrClear
// releases it first.
void StoreObjectiveCallback(lua_State* L, int i, ObjectiveCallbackSlot& slot) {
  if (i >= LuaGetArgCount(L)) return;
  auto* ref = new CScriptCallbackRef;
  LuaStoreCallbackIfPresent(L, i, ref);
  if (!ref->IsSet()) {
    delete ref;
    return;
  }
  slot.callback = ref;
}

// Turns a script's speed code into a speed. A missing argument reads as -1 and so, like any code
// outside 0 to 4, gives `fallback`: PedMoveToPoint without a code uses 0.7, with code 3 it uses
// 1.5. Code 4 gives -1.0, which is a value of its own and not the fallback.
float ReadSpeedCode(lua_State* L, int i, float fallback) {
  switch (LuaGetIntOrDefault(L, i, -1)) {
    case 0:
      return 0.3f;
    case 1:
      return 0.7f;
    case 2:
      return 1.1f;
    case 3:
      return 1.5f;
    case 4:
      return -1.0f;
    default:
      return fallback;
  }
}

float ReadTetherSpeedCode(lua_State* L, int i) { return ReadSpeedCode(L, i, 0.3f); }

// Places a ped at a ground position. A z of -20 or lower asks for the ground height at x, y
// instead. The player goes through a teleport request, other peds are moved on the spot.
void SetPedPosition(CPed* ped, CVector at) {
  if (!ped) return;
  if (at.z <= -20.0f) at.z = CWorld::GetGroundHeight(at.x, at.y, kGroundLists);
  if (ped->IsPlayerType()) {
    float heading = ped->GetHeading();
    // The matrix, when there is one, gives the heading in place of the stored value. A forward of
    // (0, 1) yields 0 and (-1, 0) yields a quarter turn, about 1.57.
    if (ped->HasMatrix()) {
      const CMatrix& m = ped->GetMatrix();
      heading = std::atan2(-m.forward.x, m.forward.y);
    }
    // The request carries the current area, and the function returns without calling Teleport on
    // the player itself.
    AreaTransitionManager::RequestTeleport(at, heading, GetCurrentArea(), true);
    return;
  }
  // The depth is taken from the entity that is moved, which need not be the ped, so that `at.z`
  // names the ground beneath it: z = 10 with a depth of 1 puts the origin at 11.
  CEntity* mover = ScriptPedOrSeat(ped);
  mover->Teleport(at.x, at.y, at.z + mover->GetDepthBelowOrigin());
}

// `angleDegrees` is the full width of the cone, so 90 accepts points less than 45 degrees to
// either side (a dot product above about 0.707). Height is dropped from both directions before
// they are normalised, so a point far above or below is judged by its bearing alone.
bool IsPedFacingPoint(const CPed* ped, float angleDegrees, const CVector& point) {
  if (!ped) return false;
  CVector f;
  ped->GetForward(f);
  f.z = 0.0f;
  f.NormaliseQuick();
  CVector d = point - ped->GetPosition();
  d.z = 0.0f;
  d.NormaliseQuick();
  // Rounding may put two equal directions a hair past 1: an angle of 0 must
  // still take nothing.
  const float dot = std::min(f.Dot(d), 1.0f);
  return dot > std::cos(angleDegrees * 0.5f * kDegreesToRadians);
}

// Turns the ped at once; `heading` is in radians. The facts, the entity and both requested
// directions are written together, so no older request is left pointing elsewhere. The frame is
// updated last, once the new heading is in place.
void TurnPedNow(CPed* ped, float heading) {
  if (!ped) return;
  ped->facts.Heading = heading;
  ped->SetHeading(heading);
  const CVector f = HeadingToForward(heading);
  PedActionRequests* r = ped->Requests();
  r->IntentionDirection[0] = r->FaceDirection[0] = f.x;
  r->IntentionDirection[1] = r->FaceDirection[1] = f.y;
  r->IntentionDirection[2] = r->FaceDirection[2] = f.z;
  ped->UpdateRwFrame();
  ped->MarkRwFrameDirty();
}

// Mode 0 turns the ped immediately, any other mode queues an order to face the heading. `heading`
// is in radians.
void FacePedToHeading(CPed* ped, int32_t mode, float heading) {
  if (!ped) return;
  if (mode == 0)
    TurnPedNow(ped, heading);
  else
    AddOrder(ped, new FaceHeadingObjective(ped, heading));
}

// Either pointer may be null. The result tells whether a rectangle has been set; on false the
// corners carry no meaning.
bool GetScriptRectangle(CVector* min, CVector* max) {
  if (min) *min = g_rectangleMin;
  if (max) *max = g_rectangleMax;
  return g_rectangleSet;
}

void ResetPedMovementCommandState() {
  g_rectangleMin = CVector();
  g_rectangleMax = CVector();
  g_rectangleSet = false;
}

// ped, speed code = 0.7, pointList, n = 1, callback, radius = 0.3,
// finishWhenAmbient = false, extraMove = false.
int ScriptCmd_PedMoveToPoint(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const float speed = ReadSpeedCode(L, 1, 0.7f);
  CVector at;
  float heading = 0.0f;
  if (!ReadPointListPoint(L, 2, LuaGetIntOrDefault(L, 3, 1), &at, &heading)) return 0;
  bool found = false;
  // The point is lowered onto the building ground beneath it. Where none is found, the point keeps
  // the height from its list.
  const float ground = CWorld::GetGroundHeightBelow(at.x, at.y, at.z, &found, kWorldListBuildings);
  if (found) at.z = ground;
  const float radius = LuaGetFloatOrDefault(L, 5, 0.3f);
  const bool finishWhenAmbient = LuaGetBoolOrDefault(L, 6, false);
  const bool extraMove = LuaGetBoolOrDefault(L, 7, false);
  PedAI* ai = GetPedAI(ped);
  // Checked before the order is built, so there is nothing to delete on this way out.
  if (!ai) return 0;
  auto* order = new MoveToPosObjective(ped, at, speed, radius, finishWhenAmbient, extraMove);
  // A full queue destroys the order it refuses.
  if (!ai->queue.AddObjective(order)) return 0;
  // Stored only now because a refused order, and the slot inside it, no longer exists.
  StoreObjectiveCallback(L, 4, order->arrivalCallback);
  return 0;
}

// ped, pointList, speed = 1.5, n = 1: a jump from the list's nth point.
int ScriptCmd_PedJump(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  float heading = 0.0f;
  if (!ReadPointListPoint(L, 1, LuaGetIntOrDefault(L, 3, 1), &at, &heading)) return 0;
  // Argument 2 is a plain speed, not a speed code as in PedMoveToPoint. The point's heading goes
  // into the order with its position.
  AddOrder(ped, new JumpObjective(ped, at, heading, LuaGetFloatOrDefault(L, 2, 1.5f)));
  return 0;
}

// ped, pointList, n = 1: a jump at the climbing speed.
int ScriptCmd_PedClimbWall(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  float heading = 0.0f;
  if (!ReadPointListPoint(L, 1, LuaGetIntOrDefault(L, 2, 1), &at, &heading)) return 0;
  // The same order as PedJump with its speed fixed, which is why the point number sits at argument
  // 2 here and at 3 there.
  AddOrder(ped, new JumpObjective(ped, at, heading, 1.5f));
  return 0;
}

// ped, pointList: up the ladder whose foot is the list's first point.
int ScriptCmd_PedClimbLadder(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  float heading = 0.0f;
  if (!ReadPointListPoint(L, 1, 1, &at, &heading)) return 0;
  AddOrder(ped, new ClimbLadderObjective(ped, at, heading));
  return 0;
}

// --- Facing and stopping ---------------------------------------------------

int ScriptCmd_PlayerFaceHeadingNow(lua_State* L) {
  // With no player ped this does nothing, since TurnPedNow ignores null.
  TurnPedNow(FindPlayerPed(), LuaGetFloat(L, 0) * kDegreesToRadians);
  return 0;
}

// Halts the ped and leaves it idling. The controller is stopped first, which also works for a ped
// without an AI. Clearing the queue drops the waiting orders, and the default order is replaced as
// well so that an earlier PedWander or PedFollowFocus does not take over again.
int ScriptCmd_PedStop(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  TaskController(ped).Stop();
  PedAI* ai = GetPedAI(ped);
  if (!ai) return 0;
  ai->queue.Clear();
  ai->queue.SetDefaultObjective(new IdleObjective(ped));
  return 0;
}

// ped, heading in degrees, mode (0 = at once, otherwise as an order).
int ScriptCmd_PedFaceHeading(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) FacePedToHeading(ped, LuaGetInt(L, 2), LuaGetFloat(L, 1) * kDegreesToRadians);
  return 0;
}

// ped, x, y, z, mode. Mode 0 works out the heading from where the ped stands now and turns it; any
// other mode queues an order that holds the point itself.
int ScriptCmd_PedFaceXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  LuaGetVector(L, 1, &at.x, &at.y, &at.z);
  if (LuaGetInt(L, 4) == 0)
    TurnPedNow(ped, HeadingToward(ped->GetPosition(), at));
  else
    AddOrder(ped, new FacePositionObjective(ped, at));
  return 0;
}

// ped, two arguments naming the entity, mode, doneWhenFacing = true. Mode 0 turns the ped now, any
// other queues an order that holds the entity rather than a heading worked out once.
int ScriptCmd_PedFaceObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CEntity* e = ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2));
  if (!e) return 0;
  if (LuaGetInt(L, 3) != 0) {
    const bool doneWhenFacing = LuaGetArgCount(L) > 4 ? LuaGetBool(L, 4) : true;
    AddOrder(ped, new FaceEntityObjective(ped, e, doneWhenFacing));
  } else {
    TurnPedNow(ped, HeadingToward(ped->GetPosition(), e->GetPosition()));
  }
  return 0;
}

int ScriptCmd_PedFaceObjectNow(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // Built only for its heading; never queued.
  const FaceEntityObjective order(ped, ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2)),
                                  false);
  TurnPedNow(ped, order.GetTargetHeading());
  return 0;
}

// ped, x, y, z, angle. The angle is the full cone in degrees; a ped that does not resolve answers
// false.
int ScriptCmd_PedIsFacingXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CVector at;
  LuaGetVector(L, 1, &at.x, &at.y, &at.z);
  LuaPushBool(L, ped && IsPedFacingPoint(ped, LuaGetFloat(L, 4), at));
  return 1;
}

int ScriptCmd_PedIsFacingObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // The entity is looked up only for a resolved ped, so a non-null `e` below vouches for both.
  CEntity* e = ped ? ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2)) : nullptr;
  LuaPushBool(L, e && IsPedFacingPoint(ped, LuaGetFloat(L, 3), e->GetPosition()));
  return 1;
}

// --- Movement orders --------------------------------------------------------

int ScriptCmd_PedSetStationary(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->stationary = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

// Wandering becomes the ped's default order and is not queued. It lasts as a default until another
// one is set, as PedFollowFocus and PedStop do.
int ScriptCmd_PedWander(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) SetDefaultOrder(ped, new WanderObjective(ped, ReadSpeedCode(L, 1, 0.3f)));
  return 0;
}

int ScriptCmd_PedFollowFocus(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* focus = ScriptPedArg(L, 1);
  if (!ped || !focus) return 0;
  PedAI* ai = GetPedAI(ped);
  if (!ai) return 0;
  // The focus is kept in the AI state besides the order, because the flee commands read it from
  // there to learn whom to flee.
  ai->state.SetFocus(focus);
  ai->queue.SetDefaultObjective(new FollowFocusObjective(ped, focus));
  return 0;
}

// ped, path, mode, start node = 0. The existing orders are cleared first and the ped flees from
// its current focus.
int ScriptCmd_PedFleeOnPathOnBike(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai) return 0;
  ai->queue.Clear();
  auto* order = new FleeOnPathOnBikeObjective(ped);
  order->fleeFrom.Set(ai->state.GetFocus());
  if (!ai->queue.AddObjective(order)) return 0;
  // The path fields are filled in only after the queue has accepted the order, since a refused one
  // is already destroyed.
  const int32_t path = LuaGetInt(L, 1);
  order->pathIndex = path;
  order->nodeIndex = LuaGetIntOrDefault(L, 3, 0);
  // The path and node are stored regardless, but for a path that does not exist the mode stays as
  // the order was constructed.
  if (svc::AI().PathExists(path)) order->mode = LuaGetInt(L, 2);
  return 0;
}

// Pushes the node index held by the current order. When the ped is not at that moment on a
// flee-on-path order, no value is returned at all, so the script gets nil, not a number. The kind
// must be checked before the cast.
int ScriptCmd_PedFleeOnBikeGetNextNode(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? FindPedAI(ped) : nullptr;
  Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!current || current->kind != kObjectiveFleeOnPathOnBike) return 0;
  LuaPushInt(L, static_cast<FleeOnPathOnBikeObjective*>(current)->nodeIndex);
  return 1;
}

int ScriptCmd_PedFleeOnRoadOnBike(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai) return 0;
  const int32_t fromHandle = LuaGetIntOrDefault(L, 1, -1);
  CEntity* from = fromHandle == -1 ? nullptr : ScriptPedFromHandle(fromHandle, 2);
  // A handle that is missing, -1 or no longer resolves falls back to the ped's focus.
  if (!from) from = ai->state.GetFocus();
  ai->queue.Clear();
  auto* order = new FleeOnRoadOnBikeObjective(ped);
  order->fleeFrom.Set(from);
  ai->queue.AddObjective(order);
  return 0;
}

// ped, speed code = 0.7, x, y, z, radius = 0.3, finishWhenAmbient = false, extraMove = false.
int ScriptCmd_PedMoveToXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const float speed = ReadSpeedCode(L, 1, 0.7f);
  CVector at(LuaGetFloat(L, 2), LuaGetFloat(L, 3), 0.0f);
  // The height is used only when it is a number. A script can pass nil there to get the ground
  // height at x, y and still give a radius after it.
  if (LuaGetArgCount(L) > 4 && LuaIsNumber(L, 4))
    at.z = LuaGetFloat(L, 4);
  else
    at.z = CWorld::GetGroundHeight(at.x, at.y, kGroundLists);
  AddOrder(ped, new MoveToPosObjective(ped, at, speed, LuaGetFloatOrDefault(L, 5, 0.3f),
                                       LuaGetBoolOrDefault(L, 6, false),
                                       LuaGetBoolOrDefault(L, 7, false)));
  return 0;
}

int ScriptCmd_PedMoveToObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // An entity that does not resolve still gets its order, with no target.
  CEntity* e = ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2));
  auto* order =
      new MoveToEntityObjective(ped, e, ReadSpeedCode(L, 3, 0.7f), LuaGetFloatOrDefault(L, 5, 0.3f),
                                LuaGetBoolOrDefault(L, 6, false), LuaGetBoolOrDefault(L, 7, false));
  // On false the order has been deleted, so its callback slot must not be touched.
  if (!AddOrder(ped, order)) return 0;
  StoreObjectiveCallback(L, 4, order->arrivalCallback);
  return 0;
}

int ScriptCmd_PedFollowObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CEntity* e = ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2));
  AddOrder(ped, new FollowEntityObjective(ped, e, LuaGetFloat(L, 3)));
  return 0;
}

// Without a handle, or with -1, the nearest vehicle with a free seat is sought within 15 units. A
// handle that is given but does not resolve ends the command; it does not fall back to the nearest
// one.
int ScriptCmd_PedEnterVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t handle = LuaGetIntOrDefault(L, 1, -1);
  CEntity* vehicle = nullptr;
  if (handle == -1)
    vehicle = svc::Vehicles().NearestVehicleWithFreeSeat(ped, 15.0f);
  else
    vehicle = ScriptEntityFromHandle(handle, 1);
  if (!vehicle) return 0;
  AddOrder(ped, new EnterVehicleObjective(ped, vehicle));
  return 0;
}

// The order goes in at the front, ahead of whatever is already waiting, and the queue is not
// cleared.
int ScriptCmd_PedExitVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (ai) ai->queue.AddObjectiveAtFront(new ExitVehicleObjective(ped));
  return 0;
}

// --- Position and area ------------------------------------------------------

int ScriptCmd_PedSetWorldAnchor(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  LuaGetVector(L, 1, &at.x, &at.y, &at.z);
  CMatrix anchor;
  anchor.SetIdentity();
  anchor.SetTranslation(at);
  anchor.SetAxesRotationZ(LuaGetFloat(L, 4));
  svc::Peds().SetWorldAnchor(ped, anchor);
  return 0;
}

// The rules of SetPedPosition apply: a z of -20 or lower means the ground, and the player is moved
// by a teleport request.
int ScriptCmd_PedSetPosXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  CVector at;
  LuaGetVector(L, 1, &at.x, &at.y, &at.z);
  SetPedPosition(ped, at);
  return 0;
}

int ScriptCmd_PedSetPosPoint(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // The point number counts only when exactly three arguments are given; otherwise the first point
  // is used.
  const int32_t n = LuaGetArgCount(L) == 3 ? LuaGetInt(L, 2) : 1;
  const Point* p = ScriptNthPoint(LuaGetInt(L, 1) & 0xFFFF, n);
  if (!p) return 0;
  SetPedPosition(ped, p->position);
  // Point headings are 90 degrees ahead of ped headings: a point at 180 turns the ped to 90
  // degrees, about 1.57 radians.
  TurnPedNow(ped, (p->heading - 90.0f) * kDegreesToRadians);
  return 0;
}

// Pushes three numbers in every case, those of a default vector when the ped does not resolve.
int ScriptCmd_PedGetPosXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const CVector at = ped ? ScriptPedOrSeat(ped)->GetPosition() : CVector();
  LuaPushVector(L, at.x, at.y, at.z);
  return 3;
}

int ScriptCmd_PedIsInAreaXYZ(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CVector c;
  LuaGetVector(L, 1, &c.x, &c.y, &c.z);
  // For an unresolved ped the box test is never entered, so no marker is asked for either. The
  // colour is fixed at -1, which leaves the marker argument alone to decide.
  const bool in = ped && InAreaBox(ScriptPedOrSeat(ped), c, LuaGetFloat(L, 4), LuaGetInt(L, 5), -1,
                                   LuaGetFloatOrDefault(L, 6, 0.0f));
  LuaPushBool(L, in);
  return 1;
}

int ScriptCmd_PedIsInAreaObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CEntity* e = ped ? ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2)) : nullptr;
  if (!e) {
    LuaPushBool(L, false);
    return 1;
  }
  const int args = LuaGetArgCount(L);
  // The colour is read when there are at least six arguments, the rotation when there are at least
  // eight. Any colour but -1 brings up a marker, even marker 0.
  const int32_t colour = args >= 6 ? LuaGetInt(L, 5) : -1;
  const float rotation = args > 7 ? LuaGetFloat(L, 7) : 0.0f;
  LuaPushBool(L, InAreaBox(ScriptPedOrSeat(ped), e->GetPosition(), LuaGetFloat(L, 3),
                           LuaGetInt(L, 4), colour, rotation));
  return 1;
}

// The corners may come in any order: (10, 2) and (4, 8) are stored as min (4, 2) and max (10, 8).
// The rectangle is recorded even when the ped does not resolve. Height plays no part and the edges
// count as inside.
int ScriptCmd_PedInRectangle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const float x1 = LuaGetFloat(L, 1), y1 = LuaGetFloat(L, 2);
  const float x2 = LuaGetFloat(L, 3), y2 = LuaGetFloat(L, 4);
  g_rectangleMin = CVector(std::min(x1, x2), std::min(y1, y2), 0.0f);
  g_rectangleMax = CVector(std::max(x1, x2), std::max(y1, y2), 0.0f);
  g_rectangleSet = true;
  bool in = false;
  if (ped) {
    const CVector& p = ped->GetPosition();
    in = p.x >= g_rectangleMin.x && p.x <= g_rectangleMax.x && p.y >= g_rectangleMin.y &&
         p.y <= g_rectangleMax.y;
  }
  LuaPushBool(L, in);
  return 1;
}

int ScriptCmd_PedIsOnScreen(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->IsVisibleInCamera());
  return 1;
}

// Returns no value when there is no ped or AI, but false when only the entity fails to resolve.
int ScriptCmd_PedCanSeeObject(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai) return 0;
  CEntity* e = ScriptEntityFromHandle(LuaGetInt(L, 1), LuaGetInt(L, 2));
  LuaPushBool(L, e && ai->vision.CanSee(e));
  return 1;
}

int ScriptCmd_PedIsInVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // The handle is resolved only for a ped that is in a vehicle, and the null check below keeps an
  // unresolved handle from counting as a match.
  CEntity* vehicle = ped && ped->vehicle ? ScriptEntityFromHandle(LuaGetInt(L, 1), 1) : nullptr;
  LuaPushBool(L, vehicle && vehicle == ped->vehicle);
  return 1;
}

int ScriptCmd_PedIsInAnyVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->vehicle);
  return 1;
}

// Tests the same field as PedIsInAnyVehicle, but returns no value for a ped that does not resolve,
// where that command answers false.
int ScriptCmd_PedIsOnVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  LuaPushBool(L, ped->vehicle != nullptr);
  return 1;
}

// --- Triggers and tethers ---------------------------------------------------

int ScriptCmd_PedIsInTrigger(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const Trigger* t = ped ? GetTriggerByIndex(LuaGetInt(L, 1)) : nullptr;
  LuaPushBool(L, t && t->IsPointInside(ped->GetPosition()));
  return 1;
}

// The tether code must only be handed live triggers: an index that names
// none is refused here as PedSetTetherToTrigger refuses it.
int ScriptCmd_PedRestrictToTrigger(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // Only the low 16 bits name the trigger, so 0x10005 means trigger 5 here. PedSetTetherToTrigger
  // uses the whole number.
  const int32_t index = LiveTrigger(LuaGetInt(L, 1) & 0xFFFF);
  if (ped && index >= 0) ped->tether.SetToTrigger(index);
  return 0;
}

int ScriptCmd_PedSetTetherToTrigger(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = LiveTrigger(LuaGetInt(L, 1));
  if (ped && index >= 0) ped->tether.SetToTrigger(index);
  return 0;
}

// Clears the tether only; an anti-tether has its own command, PedClearAntiTether.
int ScriptCmd_PedFreeFromTrigger(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->tether.Clear();
  return 0;
}

int ScriptCmd_PedClearTether(lua_State* L) { return ScriptCmd_PedFreeFromTrigger(L); }

namespace {
// ped, x, y, z, radius.
void TetherToXYZ(lua_State* L, bool anti) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return;
  CVector at;
  LuaGetVector(L, 1, &at.x, &at.y, &at.z);
  const float radius = LuaGetFloat(L, 4);
  if (anti)
    ped->tether.SetAntiToPoint(at, radius);
  else
    ped->tether.SetToPoint(at, radius);
}

// ped, pointList, n, radius; without n the first point and the radius next.
void TetherToPoint(lua_State* L, bool anti) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return;
  // The argument count decides the layout: (ped, list, 5) takes the first point with radius 5,
  // (ped, list, 2, 5) the second point with the same radius.
  const bool withN = LuaGetArgCount(L) == 4;
  const Point* p = ScriptNthPoint(LuaGetInt(L, 1) & 0xFFFF, withN ? LuaGetInt(L, 2) : 1);
  if (!p) return;
  const float radius = LuaGetFloat(L, withN ? 3 : 2);
  if (anti)
    ped->tether.SetAntiToPoint(p->position, radius);
  else
    ped->tether.SetToPoint(p->position, radius);
}

// ped, entity, radius.
void TetherToEntity(lua_State* L, CEntity* e, bool anti) {
  // The caller resolves the entity, since peds and props are looked up in different ways. A null
  // entity leaves the present tether untouched.
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped || !e) return;
  const float radius = LuaGetFloat(L, 2);
  if (anti)
    ped->tether.SetAntiToEntity(e, radius, CVector());
  else
    ped->tether.SetToEntity(e, radius, CVector());
}
}  // namespace

int ScriptCmd_PedSetTetherToXYZ(lua_State* L) {
  TetherToXYZ(L, false);
  return 0;
}

int ScriptCmd_PedSetTetherToPoint(lua_State* L) {
  TetherToPoint(L, false);
  return 0;
}

int ScriptCmd_PedSetTetherToPed(lua_State* L) {
  TetherToEntity(L, ScriptPedArg(L, 1), false);
  return 0;
}

int ScriptCmd_PedSetTetherToProp(lua_State* L) {
  TetherToEntity(L, ScriptObjectFromHandle(LuaGetInt(L, 1)), false);
  return 0;
}

int ScriptCmd_PedSetTetherMoveToTarget(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->tether.moveToTarget = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetTetherMoveToCenter(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->tether.moveToCentre = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

// Takes a speed code, not a plain speed; a missing or unknown code gives 0.3.
int ScriptCmd_PedSetTetherSpeed(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->tether.speed = ReadTetherSpeedCode(L, 1);
  return 0;
}

int ScriptCmd_PedPathNodeReachedDistance(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const float distance = LuaGetFloat(L, 1);
  if (!ped) return 0;
  // No nearer than 0 could ever count as there (a ped would walk its last point for good),
  // and a point reached from anywhere is no distance either.
  if (!std::isfinite(distance) || distance <= 0.0f || distance > kMaxPathNodeReachedDistance) {
    plat::Log("PedPathNodeReachedDistance: distance %g refused", static_cast<double>(distance));
    return 0;
  }
  // Value and flag are written together. A refused distance returns before this point, so an
  // earlier accepted one stays in force.
  ped->pathNodeReachedDistance = distance;
  ped->hasPathNodeReachedDistance = 1;
  return 0;
}

int ScriptCmd_PedClearAntiTether(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped) ped->tether.ClearAnti();
  return 0;
}

int ScriptCmd_PedSetAntiTetherToXYZ(lua_State* L) {
  TetherToXYZ(L, true);
  return 0;
}

int ScriptCmd_PedSetAntiTetherToPoint(lua_State* L) {
  TetherToPoint(L, true);
  return 0;
}

int ScriptCmd_PedSetAntiTetherToPed(lua_State* L) {
  TetherToEntity(L, ScriptPedArg(L, 1), true);
  return 0;
}

int ScriptCmd_PedSetAntiTetherToProp(lua_State* L) {
  TetherToEntity(L, ScriptObjectFromHandle(LuaGetInt(L, 1)), true);
  return 0;
}

int ScriptCmd_PedSetAntiTetherToTrigger(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = LiveTrigger(LuaGetInt(L, 1));
  if (ped && index >= 0) ped->tether.SetAntiToTrigger(index);
  return 0;
}

// --- Paths and pickups -------------------------------------------------------

namespace {
constexpr int32_t kOnePointMode = 3;
// Up to this many arguments (ped, path, mode, speed code, callback) a call may update the order
// already following the same path. Any further argument makes PedFollowPath start a fresh one.
constexpr int kFollowPathFullArgs = 5;

// Like StoreObjectiveCallback, but for a slot that may be in use. A missing argument keeps the old
// callback; one that is present but holds no callback releases the old one and stores nothing.
void StoreOrClear(lua_State* L, int i, ObjectiveCallbackSlot& slot) {
  if (i >= LuaGetArgCount(L)) return;
  if (slot.callback) svc::Script().ReleaseObjectiveCallback(slot);
  StoreObjectiveCallback(L, i, slot);
}
}  // namespace

// A path of no points, or of one point for any mode but 3, is no path to follow.
int ScriptCmd_PedFollowPath(lua_State* L) {
  // ped, path, mode, speed code = 0.3, callback, start node = 0, second callback, third callback.
  CPed* ped = ScriptPedArg(L, 0);
  PathManager* paths = ped && LuaIsNumber(L, 1) ? PathManager::Get() : nullptr;
  const int32_t index = LuaGetInt(L, 1);
  const Path* path =
      paths && index >= 0 && index < paths->GetPoolSize() ? paths->GetPath(index) : nullptr;
  const int32_t mode = LuaGetInt(L, 2);
  // A missing ped, a path argument that is no number and an index out of range all end up as 0
  // points, so the exit below also guarantees a non-null ped for the rest.
  const int32_t points = path ? path->GetNumPoints() : 0;
  if (points == 0 || (points == 1 && mode != kOnePointMode)) return 0;
  PedAI* ai = GetPedAI(ped);
  if (!ai) return 0;
  const int argc = LuaGetArgCount(L);
  auto* order = argc <= kFollowPathFullArgs
                    ? static_cast<FollowPathObjective*>(ai->queue.FindFollowPathObjective())
                    : nullptr;
  // An order for the same path is kept along with its current node, so the ped carries on from
  // there with a new mode and speed. One for another path is not reused.
  if (order && order->pathIndex != index) order = nullptr;
  if (!order) {
    // A fresh order replaces everything: the controller is stopped and all waiting orders are
    // dropped first.
    TaskController(ped).Stop();
    ai->queue.Clear();
    order = new FollowPathObjective(ped);
    order->pathIndex = index;
    order->nodeIndex = 0;
    if (argc > kFollowPathFullArgs && LuaIsNumber(L, 5)) {
      const int32_t start = LuaGetInt(L, 5);
      // A start node outside the path becomes 0: with 6 points, 5 is accepted while 6 and -1 are
      // not.
      order->nodeIndex = start >= 0 && start < points ? start : 0;
    }
    if (!ai->queue.AddObjective(order)) return 0;
  }
  // Needed for a reused order, which may be waiting behind others.
  ai->queue.MoveToFront(order);
  order->mode = mode;
  order->speed = ReadSpeedCode(L, 3, 0.3f);
  // A reused order may already hold callbacks, so they are released before being replaced. Reuse
  // implies at most five arguments, so the second and third slots then keep what they had.
  StoreOrClear(L, 4, order->callbacks[0]);
  StoreOrClear(L, 6, order->callbacks[1]);
  StoreOrClear(L, 7, order->callbacks[2]);
  return 0;
}

// Brings an existing follow-path order back to the front with its node, mode and speed unchanged.
// It never creates one, and does nothing when the ped argument is missing or not a number.
int ScriptCmd_PedResumePath(lua_State* L) {
  CPed* ped = LuaGetArgCount(L) > 0 && LuaIsNumber(L, 0) ? ScriptPedArg(L, 0) : nullptr;
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (Objective* order = ai ? ai->queue.FindFollowPathObjective() : nullptr)
    ai->queue.MoveToFront(order);
  return 0;
}

// The pickup is kept by its handle, unresolved: it may not exist yet.
int ScriptCmd_PedPickup(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (ped && LuaIsNumber(L, 1)) AddOrder(ped, new PickupObjective(ped, LuaGetInt(L, 1)));
  return 0;
}
