/*
 * Carries out the scripts' vehicle commands. A typical handler reads its Lua arguments by index
 * from 0, turns a handle into a live vehicle, gives up quietly if there is none, and returns the
 * number of results it pushed. Creation runs through LuaCreateVehicle, which checks the place,
 * loads the model if needed and answers with a pool handle; the handler then lists that handle
 * with the current script. Deleting a vehicle or handing it to the ambient traffic takes it off
 * that list again. Script angles come in degrees and are turned into radians before they reach a
 * vehicle.
 */
#include "script/vehicle_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/objectives/movement_objectives.h"
#include "ai/paths/path_network.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/matrix.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/camera_service.h"
#include "services/shell_service.h"
#include "vehicles/ambient_vehicle_info.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_creator.h"
#include "vehicles/vehicle_generators.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {
constexpr float kPiF = 3.1415927f;
constexpr float kDegreesToRadians = kPiF / 180.0f;
// Minus a quarter turn, in radians. A list point with heading 0 gives the same value, since (0 -
// 90) degrees is -1.5708.
constexpr float kCreateHeading = -1.5707964f;
// The autopilot keeps its speed as a float and its cruise speed as a byte, so the same value
// stands here twice; change both together.
constexpr float kCruiseSpeed = 20.0f;
constexpr int8_t kCruiseSpeedByte = 20;
constexpr int8_t kFollowCruiseSpeed = 15;
// Size of CountNear's buffer and the limit given to the search. The caller only asks whether the
// count is above zero, so a capped count is enough.
constexpr int32_t kNearbyMax = 8;
constexpr float kSpawnSearchRadius = 65.0f;
constexpr float kSpawnSearchThreshold = 0.5f;
// Pushed for all three coordinates when no spawn place was found, so a script can tell that answer
// from a real position.
constexpr float kNoSpawn = 9999.0f;
constexpr float kBikeJumpScale = 0.21f;
constexpr int32_t kFullGeneratorAnswer = kVehicleGeneratorCapacity - 1;
// Bit of flags 1: the engine running.
constexpr uint8_t kVehFlags1Engine = 0x02;
constexpr uint8_t kModelRequestFlags =
    STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE;

CVehicle* AsVehicle(CEntity* e) {
  return e && e->IsVehicle() ? static_cast<CVehicle*>(e) : nullptr;
}

// Argument i as a vehicle handle; null unless it is a number naming a live vehicle.
CVehicle* VehicleArg(lua_State* L, int i) {
  if (i >= LuaGetArgCount(L) || !LuaIsNumber(L, i)) return nullptr;
  return CPools::GetVehicleByHandle(LuaGetInt(L, i));
}

CBike* BikeArg(lua_State* L, int i) {
  CVehicle* v = VehicleArg(L, i);
  return v && v->IsA(CBike::TypeId()) ? static_cast<CBike*>(v) : nullptr;
}

CAutomobile* CarArg(lua_State* L, int i) {
  CVehicle* v = VehicleArg(L, i);
  return v && v->IsA(CAutomobile::TypeId()) ? static_cast<CAutomobile*>(v) : nullptr;
}

// Three finite numbers from argument i on; false for any NaN, infinity or non-number.
bool ReadPoint(lua_State* L, int i, CVector* out) {
  return LuaGetFiniteFloat(L, i, &out->x) && LuaGetFiniteFloat(L, i + 1, &out->y) &&
         LuaGetFiniteFloat(L, i + 2, &out->z);
}

// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255. Callers with a signed field cast
// once more, which turns 255 back into -1.
uint8_t ByteArg(lua_State* L, int i) { return static_cast<uint8_t>(LuaGetInt(L, i) & 0xFF); }

void SetBit(uint8_t& byte, uint8_t bit, bool on) {
  byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

// Null when the model has no info or no collision; the callers then count its size as zero.
const CColModel* ModelCollision(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  return info ? info->colModel : nullptr;
}

float BoundingRadius(int32_t model) {
  const CColModel* col = ModelCollision(model);
  return col ? col->boundingSphere.radius : 0.0f;
}

int32_t CountNear(const CVector& at, float radius, uint32_t lists) {
  CEntity* found[kNearbyMax] = {};
  int32_t count = 0;
  CWorld::FindEntitiesInRange(at, radius, false, &count, kNearbyMax, found, lists);
  return count;
}

// Loads the model within this call instead of leaving it to later frames. The loading screen goes
// up before the load call, and the script has the model on its list by then. The caller must still
// test whether the model arrived.
void LoadNow(int32_t model, const char* title) {
  CStreaming::RequestModel(model, kModelRequestFlags);
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddModel(model);
  svc::Shell().ShowLoadingScreen(title, "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
}

void RegisterWithScript(int32_t handle) {
  // A negative handle means that creation failed, so handlers may call this without testing the
  // result first.
  if (handle < 0) return;
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddVehicle(handle);
}

void ForgetFromScript(int32_t handle) {
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->RemoveVehicle(handle);
}

// The vehicle's heading stored and its axes turned to it; the position stays.
void TurnTo(CVehicle* v, float radians) {
  CMatrix m = v->GetMatrix();
  m.SetAxesRotationZ(radians);
  v->SetMatrix(m, true);
  // The placement holds a heading of its own beside the matrix; it is written here so that the two
  // agree.
  v->placement.heading = radians;
}

// The autopilot's progress along the link between its two road nodes set to
// the vehicle's place on it, at the cruise speed.
void SetLinkProgress(CVehicle* v) {
  const CPathNode* a = CPathNetwork::Node(v->autopilot.currentNode);
  const CPathNode* b = CPathNetwork::Node(v->autopilot.nextNode);
  // With either node missing the autopilot stays as it was, its speed included.
  if (!a || !b) return;
  const CVector pa = a->GetPosition();
  const CVector ab = b->GetPosition() - pa;
  // Projects the vehicle onto the line from the first node to the second. With nodes 40 apart and
  // the vehicle 10 along, the dot product is 400 and the squared length 1600, so the fraction is
  // 0.25. Positions before the first node or past the second are clamped to 0 or 1, and two nodes
  // at one spot give 0 instead of a division by zero.
  const float lengthSq = DotProduct(ab, ab);
  float fraction = 0.0f;
  if (lengthSq > 0.0f)
    fraction = std::clamp(DotProduct(v->GetPosition() - pa, ab) / lengthSq, 0.0f, 1.0f);
  CRoadDriver& ap = v->autopilot;
  ap.frozenProgress = fraction;
  ap.curveStart = ap.curveDuration = kCurveFrozen;
  ap.SetSpeed(kCruiseSpeed);
}

// The larger lane count of the link between the two nodes, 0 when they are not linked.
int32_t LanesBetween(const CPathNode* a, const CPathNode* b) {
  if (!a || !b) return 0;
  for (int32_t i = 0; i < a->GetLinkCount(); ++i) {
    if (a->GetNeighbour(i) != b) continue;
    const CRoadLinkInfo* link = a->GetRoadLinkInfo(i);
    // The better direction counts: a one-way link with 0 lanes from one end and 2 from the other
    // gives 2, so FindSpawnPosition still accepts it.
    return link ? std::max(link->GetLanesFrom(a), link->GetLanesFrom(b)) : 0;
  }
  return 0;
}

// Picks a road point from the player's position and the camera's direction, then refuses it unless
// the link has lanes, there is ground below and no vehicle or ped is near. The output is written
// only on success, so the caller's own value survives a failure.
bool FindSpawnPosition(int32_t model, CVector* out) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  CVector ahead(0.0f, 1.0f, 0.0f);
  svc::Camera().CameraDirection(ahead);
  CVector point;
  CPathNode* a = nullptr;
  CPathNode* b = nullptr;
  float fraction = 0.0f;
  if (!CPathNetwork::FindRoadSpawnPoint(player->GetPosition(), ahead, kSpawnSearchRadius,
                                        kSpawnSearchThreshold, true, &point, &a, &b, &fraction,
                                        false, false))
    return false;
  if (LanesBetween(a, b) <= 0) return false;
  bool found = false;
  // The search starts 2 units above the road point, so ground that lies slightly higher than the
  // point is still found.
  const float ground = CWorld::GetGroundHeightBelow(point.x, point.y, point.z + 2.0f, &found,
                                                    kWorldListBuildings | kWorldListObjects);
  if (!found) return false;
  const CColModel* col = ModelCollision(model);
  // Lifts the model's origin by the depth of its box below it: ground at 5.0 with a lowest point
  // of -0.6 gives 5.6, which puts the underside on the ground. Without a collision model the
  // origin itself goes to ground height.
  point.z = ground - (col ? col->boundingMin.z : 0.0f);
  // Room for the vehicle's full width and 10 units more: a bounding radius of 2.5 asks for 15
  // units free of vehicles and peds.
  const float clearance = 2.0f * BoundingRadius(model) + 10.0f;
  if (CountNear(point, clearance, kWorldListVehicles | kWorldListPeds) > 0) return false;
  *out = point;
  return true;
}

int32_t CreateAtPointArg(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  // Only a call with exactly three arguments chooses a point; otherwise the first point of the
  // list is used.
  const int32_t n = LuaGetArgCount(L) == 3 ? LuaGetInt(L, 2) : 1;
  const Point* p = ScriptNthPoint(LuaGetInt(L, 1) & 0xFFFF, n);
  if (!p) return -1;
  // List headings lie a quarter turn ahead of vehicle headings: 90 in the list becomes 0 radians
  // and 180 becomes half of pi.
  return LuaCreateVehicle(model, p->position.x, p->position.y, p->position.z,
                          (p->heading - 90.0f) * kDegreesToRadians);
}
}  // namespace

// The place is tested before the model is loaded, so a refused place costs no blocking load. A
// model that is still absent after the load and a failed creation both give -1 as well. Listing
// the vehicle with the script is left to the caller.
int32_t LuaCreateVehicle(int32_t model, float x, float y, float z, float heading) {
  if (!CanCreateScriptVehicle(model, CVector(x, y, z))) return -1;
  if (!CStreaming::HasModelLoaded(model)) {
    LoadNow(model, "LuaCreateVehicle()- 2");
    if (!CStreaming::HasModelLoaded(model)) return -1;
  }
  CVehicle* v = CreateScriptVehicle(model, x, y, z, heading);
  return v ? CPools::GetVehicleHandle(v) : -1;
}

// --- Creation and removal ---------------------------------------------------

int ScriptCmd_VehicleCreateXYZ(lua_State* L) {
  CVector at;
  int32_t handle = -1;
  if (ReadPoint(L, 1, &at))
    handle = LuaCreateVehicle(LuaGetInt(L, 0), at.x, at.y, at.z, kCreateHeading);
  RegisterWithScript(handle);
  LuaPushInt(L, handle);
  return 1;
}

int ScriptCmd_VehicleCreatePoint(lua_State* L) {
  const int32_t handle = CreateAtPointArg(L);
  RegisterWithScript(handle);
  LuaPushInt(L, handle);
  return 1;
}

int ScriptCmd_VehicleDelete(lua_State* L) {
  // The number itself is kept because the script's list is cleared by handle, even when the handle
  // no longer names a live vehicle.
  const int32_t handle = LuaGetInt(L, 0);
  RemoveAndDeleteVehicle(VehicleArg(L, 0));
  ForgetFromScript(handle);
  return 0;
}

int ScriptCmd_VehicleDontCleanup(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  // The vehicle now counts as ambient and leaves the script's list. Unlike VehicleMakeAmbient,
  // this leaves the autopilot as it is.
  v->SetCreatedBy(kCreatedByAmbient);
  ForgetFromScript(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_VehicleMakeAmbient(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  v->SetCreatedBy(kCreatedByAmbient);
  // Unless the script passes false, the vehicle also starts cruising. It joins the road network
  // first, because SetLinkProgress works from the autopilot's two road nodes.
  if (LuaGetBoolOrDefault(L, 1, true)) {
    v->autopilot.JoinRoadNetwork(v, nullptr);
    v->autopilot.speed = kCruiseSpeed;
    v->autopilot.order = kOrderCruise;
    v->autopilot.cruiseSpeed = kCruiseSpeedByte;
    if (!v->IsA(CBike::TypeId())) SetLinkProgress(v);
  }
  ForgetFromScript(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_VehicleModelNotNeededAmbient(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) CStreaming::SetModelDeletable(v->modelIndex);
  return 0;
}

int ScriptCmd_VehicleRequestModel(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  bool loaded = false;
  if (CStreaming::GetInfo(model)) {
    // With true the model is requested with the don't-delete flag and stays off the script's list;
    // otherwise it gets the mission flag and the script takes it on. The answer tells whether it
    // is loaded now, so a script can ask again until it is true. A model without streaming info
    // answers false.
    if (LuaGetBoolOrDefault(L, 1, false)) {
      loaded = CStreaming::HasModelLoadedOrRequest(model, STREAMFLAGS_DONT_DELETE);
    } else {
      loaded = CStreaming::HasModelLoadedOrRequest(model, STREAMFLAGS_MISSION);
      if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->AddModel(model);
    }
  }
  LuaPushBool(L, loaded);
  return 1;
}

// --- Position and queries ---------------------------------------------------

int ScriptCmd_VehicleSetPosXYZ(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  CVector at, toward;
  if (!v || !ReadPoint(L, 1, &at) || !ReadPoint(L, 4, &toward)) return 0;
  CVector dir = toward - at;
  // The flag is the eighth argument; a shorter call uses only the heading towards the second
  // point.
  const bool headingOnly = LuaGetArgCount(L) >= 8 ? LuaGetBool(L, 7) : true;
  if (headingOnly) {
    v->PlaceAt(at.x, at.y, at.z, GetHeadingFromOrigin(dir));
    return 0;
  }
  // A direction of zero length cannot be normalised, so the vehicle is left untouched.
  if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return 0;
  dir.NormaliseQuick();
  CMatrix m = v->GetMatrix();
  m.forward = dir;
  // Forward crossed with the world's up gives the right side: (0, 1, 0) with (0, 0, 1) gives (1,
  // 0, 0).
  m.right = CrossProduct(dir, CVector(0.0f, 0.0f, 1.0f));
  m.up = CVector(0.0f, 0.0f, 1.0f);
  v->SetMatrix(m, true);
  return 0;
}

int ScriptCmd_VehicleSetPosPoint(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  const int args = LuaGetArgCount(L);
  const Point* p =
      v ? ScriptNthPoint(LuaGetInt(L, 1) & 0xFFFF, args >= 3 ? LuaGetInt(L, 2) : 1) : nullptr;
  if (!p) return 0;
  const float heading = (p->heading - 90.0f) * kDegreesToRadians;
  CMatrix m = v->GetMatrix();
  m.SetAxesRotationZ(heading);
  m.position = p->position;
  v->SetMatrix(m, true);
  v->placement.position = p->position;
  v->placement.heading = heading;
  // PlaceAt also runs when the fourth argument is left out; only an explicit false skips it. The
  // heading is read back from the matrix that was just set.
  if (args < 4 || LuaGetBool(L, 3))
    v->PlaceAt(p->position.x, p->position.y, p->position.z,
               HeadingOfForward(v->GetMatrix().forward));
  float tilt = 0.0f;
  // Only bikes lean, and only when a finite fifth argument is given, in degrees.
  if (args >= 5 && v->IsA(CBike::TypeId()) && LuaGetFiniteFloat(L, 4, &tilt)) {
    CMatrix r;
    r.SetRotationY(tilt * kDegreesToRadians);
    CMatrix turned = v->GetMatrix();
    // The matrix was read again after the placing above, so the lean is added to the final pose
    // and not to an earlier one.
    turned *= r;
    v->SetMatrix(turned, true);
  }
  return 0;
}

int ScriptCmd_VehicleFaceHeading(lua_State* L) {
  // Takes whole degrees and, unlike the point lists' headings, applies no quarter-turn shift: 90
  // becomes half of pi.
  if (CVehicle* v = VehicleArg(L, 0))
    TurnTo(v, static_cast<float>(LuaGetInt(L, 1)) * kDegreesToRadians);
  return 0;
}

int ScriptCmd_VehicleGetPosXYZ(lua_State* L) {
  const CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  const CVector& p = v->GetPosition();
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  return 3;
}

int ScriptCmd_VehicleIsInAreaXYZ(lua_State* L) {
  CVector centre;
  float radius = 0.0f;
  // A dead handle or a bad number gives the script no result at all rather than false.
  if (!VehicleArg(L, 0) || !ReadPoint(L, 1, &centre) || !LuaGetFiniteFloat(L, 4, &radius)) return 0;
  ScriptAreaMarker marker;
  marker.type = LuaGetInt(L, 5);
  if (LuaGetArgCount(L) > 6) marker.rotation.z = LuaGetFloat(L, 6) * kDegreesToRadians;
  const int32_t handle = LuaGetInt(L, 0) & 0xFFFF;
  LuaPushBool(L, TestScriptEntityInArea(true, handle, kScriptEntityVehicle, centre,
                                        CVector(radius, radius, radius), marker));
  return 1;
}

int ScriptCmd_VehicleIsInTrigger(lua_State* L) {
  const CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  const Trigger* t = GetTriggerByIndex(LuaGetInt(L, 1) & 0xFFFF);
  // An unknown trigger answers false, while an unknown vehicle above gives no result.
  LuaPushBool(L, t && t->IsPointInside(v->GetPosition()));
  return 1;
}

int ScriptCmd_VehicleFindInAreaXYZ(lua_State* L) {
  CVector centre;
  float radius = 0.0f;
  if (!ReadPoint(L, 0, &centre) || !LuaGetFiniteFloat(L, 3, &radius)) {
    LuaPushNil(L);
    return 1;
  }
  const bool bikesOnly = LuaGetBoolOrDefault(L, 4, false);
  CPool* pool = CPools::GetVehiclePool();
  int n = 0;
  // Runs from the top slot down, so vehicles in higher slots come first in the table. Without a
  // pool the loop starts at -1 and does nothing.
  for (int32_t slot = pool ? pool->GetSize() - 1 : -1; slot >= 0; --slot) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(slot));
    if (!v || (bikesOnly && !v->IsA(CBike::TypeId()))) continue;
    // A vehicle exactly at the radius is left out.
    if ((v->GetPosition() - centre).Magnitude() >= radius) continue;
    // The table is made at the first match, so a search that finds nothing answers nil and not an
    // empty table.
    if (n == 0) LuaNewTable(L);
    LuaPushInt(L, CPools::GetVehicleHandle(v));
    // The handle just pushed is on top, so the table lies at -2. The count is raised before it is
    // used, which makes the keys start at 1.
    LuaSetTableItem(L, -2, ++n);
  }
  if (n == 0) LuaPushNil(L);
  return 1;
}

int ScriptCmd_VehicleFindRandomSpawnPosition(lua_State* L) {
  CVector at(kNoSpawn, kNoSpawn, kNoSpawn);
  CVector found;
  if (FindSpawnPosition(LuaGetInt(L, 0), &found)) at = found;
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
  return 3;
}

int ScriptCmd_VehicleFromDriver(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0, true);
  CVehicle* v = ped ? AsVehicle(ped->vehicle) : nullptr;
  if (!v) return 0;
  LuaPushInt(L, CPools::GetVehicleHandle(v));
  return 1;
}

int ScriptCmd_VehicleIsValid(lua_State* L) {
  bool valid = false;
  if (LuaGetArgCount(L) > 0 && LuaIsNumber(L, 0)) {
    const int32_t handle = LuaGetInt(L, 0);
    const CPool* pool = CPools::GetVehiclePool();
    // A handle is the pool slot times 256 plus the slot's status byte: 0x0305 means slot 3 with
    // status 5. If the slot's status is no longer 5, the handle is out of date and the answer is
    // false. Negative handles are refused before the pool is asked.
    const int32_t slot = handle >> 8;
    valid = handle >= 0 && pool && slot < pool->GetSize() &&
            pool->GetStatus(slot) == static_cast<uint8_t>(handle & 0xFF);
  }
  LuaPushBool(L, valid);
  return 1;
}

int ScriptCmd_VehicleIsModel(lua_State* L) {
  const CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  LuaPushBool(L, v->modelIndex == LuaGetInt(L, 1));
  return 1;
}

int ScriptCmd_VehicleGetModelId(lua_State* L) {
  const CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  LuaPushInt(L, v->modelIndex);
  return 1;
}

int ScriptCmd_VehicleGetHealth(lua_State* L) {
  const CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  LuaPushFloat(L, v->health);
  return 1;
}

int ScriptCmd_CarGetDamageNumber(lua_State* L) {
  const CAutomobile* car = CarArg(L, 0);
  if (!car) return 0;
  LuaPushInt(L, car->GetDamageCount());
  return 1;
}

// --- Driving and the autopilot -----------------------------------------------

int ScriptCmd_VehicleMoveToXYZ(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  CVector at;
  if (!v || !ReadPoint(L, 1, &at)) return 0;
  // Everything but a bike is steered by its autopilot. A bike is moved by giving its rider an
  // objective, so a bike without a rider, or whose rider has no AI, ignores the command.
  if (!v->IsA(CBike::TypeId())) {
    v->autopilot.GoToCoords(v, at);
    return 0;
  }
  CPed* driver = v->GetDriver();
  PedAI* ai = driver ? GetPedAI(driver) : nullptr;
  if (!ai) return 0;
  auto* order = new MoveToPosObjective(driver, at, 0.3f, 0.3f, false, false);
  order->speed = LuaGetArgCount(L) == 5 ? LuaGetFloat(L, 4) : 0.5f;
  // The speed was read without the finite test that ReadPoint makes, so NaN and infinity are
  // replaced by the default here.
  if (!std::isfinite(order->speed)) order->speed = 0.5f;
  ai->queue.AddObjective(order);  // a full queue destroys the order it refuses
  return 0;
}

int ScriptCmd_VehicleFollowPath(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  if (!v) return 0;
  const bool given = LuaGetArgCount(L) > 2;
  // The third argument serves twice. A real boolean true sets both begin and loop; a value of
  // another type can at most set loop.
  const bool begin = given && LuaIsBoolean(L, 2) && LuaGetBool(L, 2);
  const bool loop = given && LuaGetBool(L, 2);
  v->FollowPath(LuaGetInt(L, 1), begin, loop);
  return 0;
}

int ScriptCmd_VehicleFollowEntity(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  float distance = 0.0f;
  if (!v || !LuaGetFiniteFloat(L, 3, &distance)) return 0;
  CEntity* target = GetScriptEntity(LuaGetInt(L, 1), LuaGetInt(L, 2), false, false);
  // A vehicle is never told to follow itself.
  if (!target || target == v) return 0;
  v->autopilot.FollowEntity(v, target, distance, kFollowCruiseSpeed);
  return 0;
}

int ScriptCmd_VehicleSetCruiseSpeed(lua_State* L) {
  // The byte is stored as signed, so 127 is the highest speed that stays positive; 200 would
  // become -56.
  if (CVehicle* v = VehicleArg(L, 0)) v->autopilot.cruiseSpeed = static_cast<int8_t>(ByteArg(L, 1));
  return 0;
}

int ScriptCmd_VehicleSetDrivingMode(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0))
    v->autopilot.drivingManner = static_cast<int8_t>(ByteArg(L, 1));
  return 0;
}

int ScriptCmd_VehicleSetMission(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) v->autopilot.order = ByteArg(L, 1);
  return 0;
}

int ScriptCmd_VehicleStop(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) {
    // Only the autopilot's orders change here. The vehicle's own speeds are not touched, unlike in
    // VehicleSetStatic, which zeroes them.
    v->autopilot.order = kOrderStopped;
    v->autopilot.manoeuvre = 0;
  }
  return 0;
}

int ScriptCmd_VehicleSetStatus(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) v->SetStatus(ByteArg(L, 1));
  return 0;
}

int ScriptCmd_VehicleSetAccelerationMult(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  float multiplier = 0.0f;
  if (v && LuaGetFiniteFloat(L, 1, &multiplier)) v->accelerationMultiplier = multiplier;
  return 0;
}

int ScriptCmd_VehicleEnableEngine(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0))
    SetBit(v->flags1, kVehFlags1Engine, LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

int ScriptCmd_VehicleSetOwner(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  CPed* ped = v ? ScriptPedArg(L, 1) : nullptr;
  if (ped) SetEntitySafeReference(&v->owner, ped);
  return 0;
}

// --- Ambient traffic and generators -------------------------------------------

int ScriptCmd_VehicleOverrideAmbient(lua_State* L) {
  CAmbientVehicles* traffic = CAmbientVehicles::Get();
  if (!traffic) return 0;
  // All four numbers are sent on each call, so one that the script leaves out goes in as 0 and
  // does not keep its earlier value.
  const int32_t values[4] = {LuaGetInt(L, 0), LuaGetIntOrDefault(L, 1, 0),
                             LuaGetIntOrDefault(L, 2, 0), LuaGetIntOrDefault(L, 3, 0)};
  traffic->SetOverrideNumbers(values);
  return 0;
}

int ScriptCmd_VehicleRevertToDefaultAmbient(lua_State*) {
  if (CAmbientVehicles* traffic = CAmbientVehicles::Get()) traffic->RevertToDefaultVehicles();
  return 0;
}

int ScriptCmd_VehicleOverrideAmbientCruiseSpeed(lua_State* L) {
  CAmbientVehicles* traffic = CAmbientVehicles::Get();
  float speed = 0.0f;
  if (traffic && LuaGetFiniteFloat(L, 0, &speed)) traffic->cruiseSpeedOverride = speed;
  return 0;
}

int ScriptCmd_CanCreateVehicleNearXYZ(lua_State* L) {
  CAmbientVehicles* traffic = CAmbientVehicles::Get();
  CVector at;
  // Without a traffic manager, or with a bad coordinate, the answer is false.
  LuaPushBool(L, traffic && ReadPoint(L, 0, &at) && traffic->WantsMoreVehiclesAt(at));
  return 1;
}

int ScriptCmd_GetCurrentNumOfAmbientBikes(lua_State* L) {
  const CAmbientVehicles* traffic = CAmbientVehicles::Get();
  // Index 1 is the set counted as bikes; without a traffic manager the count is 0.
  LuaPushInt(L, traffic ? traffic->sets[1].useTotal : 0);
  return 1;
}

// x, y, z, heading, model, primary, secondary, two flags without effect, the
// lock flag, the shortest and longest delay, bike upright = false.
int ScriptCmd_VehicleCreateCarGenerator(lua_State* L) {
  CVector at;
  float heading = 0.0f;
  int32_t index = -1;
  if (ReadPoint(L, 0, &at) && LuaGetFiniteFloat(L, 3, &heading)) {
    const auto delay = [L](int i) {
      // Clamped before narrowing, because a plain cast would wrap: 70000 becomes 65535 rather than
      // 4464, and -5 becomes 0.
      return static_cast<uint16_t>(std::clamp(LuaGetInt(L, i), 0, 65535));
    };
    // A full table is answered with its capacity minus one; -1 is kept for bad numbers and models
    // that are no vehicle's. This test comes before the model check, so with a full table the
    // model is not looked at.
    if (CVehicleGeneratorList::s_count >= kVehicleGeneratorCapacity) {
      LuaPushInt(L, kFullGeneratorAnswer);
      return 1;
    }
    // A generator builds its vehicle from the model later, as a car unless
    // it is a bike's: any other model is refused here.
    const int32_t model = LuaGetInt(L, 4);
    if (!VehicleModelOf(model)) {
      plat::Log("VehicleCreateCarGenerator: model %d is no vehicle's; no generator made", model);
      LuaPushInt(L, -1);
      return 1;
    }
    // Indexes count from 0, so 7 and 8 are the two flags passed over. A colour that is left out
    // goes in as -1.
    index = CVehicleGeneratorList::Create(
        at, heading, model, static_cast<int16_t>(LuaGetIntOrDefault(L, 5, -1)),
        static_cast<int16_t>(LuaGetIntOrDefault(L, 6, -1)), LuaGetBool(L, 9), delay(10), delay(11),
        LuaGetBoolOrDefault(L, 12, false));
  }
  LuaPushInt(L, index);
  return 1;
}

int ScriptCmd_VehicleBikeGeneratorToggle(lua_State* L) {
  CVehicleGeneratorList::SetBikesEnabled(LuaGetBool(L, 0));
  return 0;
}

// --- Vehicle and bike flags -----------------------------------------------------

int ScriptCmd_VehicleSetColours(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) {
    v->primaryColour = ByteArg(L, 1);
    v->secondaryColour = ByteArg(L, 2);
  }
  return 0;
}

int ScriptCmd_VehicleSetColor(lua_State* L) { return ScriptCmd_VehicleSetColours(L); }

int ScriptCmd_VehicleEnableSiren(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  // Vehicles without a siren ignore the command.
  if (v && v->HasSiren()) v->sirenOn = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_VehicleSirenAllwaysOn(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  if (v && v->HasSiren()) SetBit(v->flags3, kVehFlags3SirenAlwaysOn, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_VehicleSetNISSafe(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) SetBit(v->flags3, kVehFlags3NoNISHiding, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_VehicleSetStatic(lua_State* L) {
  if (CVehicle* v = VehicleArg(L, 0)) {
    v->SetIsStatic(LuaGetBool(L, 1));
    // The speeds are cleared whether the flag goes on or off, so a vehicle released again starts
    // from rest.
    v->moveSpeed = CVector();
    v->turnSpeed = CVector();
  }
  return 0;
}

// An index outside the entity's flag words changes nothing.
int ScriptCmd_VehicleSetEntityFlag(lua_State* L) {
  CVehicle* v = VehicleArg(L, 0);
  if (!v || !LuaIsNumber(L, 1)) return 0;
  const float index = LuaGetFloat(L, 1);
  // The range is tested on the float, so NaN and huge values are refused before the cast could go
  // wrong. Fractions are cut off: 1.9 sets flag 1.
  if (index >= 0.0f && index < static_cast<float>(kEntityFlagWords))
    v->SetFlag(static_cast<int32_t>(index), LuaGetBool(L, 2));
  return 0;
}

int ScriptCmd_BikeSetPadlock(lua_State* L) {
  if (CBike* bike = BikeArg(L, 0)) SetBit(bike->bikeFlags, kBikePadlocked, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_VehicleBikeForceBoundingSphereUpdate(lua_State* L) {
  if (CBike* bike = BikeArg(L, 0))
    SetBit(bike->renderFlags, kBikeRenderRefreshSpheres, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_BikeJump(lua_State* L) {
  CBike* bike = BikeArg(L, 0);
  float strength = 0.0f;
  // Scripts give strength on a larger scale than the bike uses: 10 becomes a hop strength of 2.1.
  if (bike && LuaGetFiniteFloat(L, 1, &strength)) bike->SetHopStrength(strength * kBikeJumpScale);
  return 0;
}

// Nothing lasting: the attachment object is made and given up at once, so
// the command only reads its arguments.
int ScriptCmd_BikeAddAttachment(lua_State* L) {
  (void)LuaGetInt(L, 1);
  return 0;
}
