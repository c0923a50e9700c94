/*
 * Lets scripts change, query, create and delete world geometry, and test thrown objects against a
 * socket on a prop. Arguments pass through ModelArg and PointArg, which refuse bad models and
 * places before the world is touched. Fading and flag reading work on the building NearestBuilding
 * finds, while GeometryInstance hands its model and point straight to the world. Creation and
 * deletion share the g_made table: an entity must be recorded there by CreatePersistentEntity
 * before DeletePersistentEntity will accept its handle and kind.
 */
#include "script/geometry_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "world/entities/building.h"
#include "world/entities/prop_anim.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/model_kind.h"
#include "world/region/triggers.h"

namespace {
constexpr float kGeometryRadius = 10.0f;
// Bounds each coordinate a script passes, and also the heading in degrees.
constexpr float kWorldLimit = 100000.0f;
// Flag numbers a script may ask for run from 0 to 63.
constexpr int32_t kFlagWords = 64;
constexpr int32_t kPersistentBuilding = 4, kPersistentProp = 5;

// Argument i as a model: a name, or an index; -1 for none or one without model information.
int32_t ModelArg(lua_State* L, int i) {
  int32_t model = -1;
  // Lua counts numbers as strings too, so the name route is taken only for a string that does not
  // read as a number.
  if (LuaIsString(L, i) && !LuaIsNumber(L, i)) {
    const char* name = LuaGetString(L, i);
    model = name ? CModelInfo::GetModelIndexByName(name) : -1;
  } else if (LuaIsNumber(L, i)) {
    model = LuaGetInt(L, i);
  }
  // Both routes end in this check. The range is tested before the lookup, so GetModelInfo is not
  // asked for an index outside its table.
  return model >= 0 && model < kNumModelInfos && CModelInfo::GetModelInfo(model) ? model : -1;
}

bool PointArg(lua_State* L, int first, CVector* out) {
  // Reads three arguments from first on, so 2 means arguments 2, 3 and 4. They are gathered here
  // so that a bad one leaves the caller's point untouched.
  float v[3];
  for (int i = 0; i < 3; ++i)
    if (!LuaGetFiniteFloat(L, first + i, &v[i]) || std::fabs(v[i]) > kWorldLimit) return false;
  *out = CVector(v[0], v[1], v[2]);
  return true;
}

int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}

// The nearest building of the model, when it stands within the radius of the point.
CEntity* NearestBuilding(int32_t model, const CVector& at) {
  CEntity* e = CWorld::FindNearestEntityOfModel(model, at, kGeometryRadius, kWorldListBuildings);
  // The distance is measured again on the entity's own position: one exactly 10 units away counts,
  // one beyond is dropped.
  return e && (e->GetPosition() - at).Magnitude() <= kGeometryRadius ? e : nullptr;
}

// The entities these commands made: only they may be deleted by (handle, kind), since the
// level's own stay referenced by their placement files.
constexpr int32_t kMadeCapacity = 64;
// A negative handle marks a free slot.
struct MadeEntity {
  int32_t handle = -1, kind = -1;
};
MadeEntity g_made[kMadeCapacity];

// Takes the first free slot. False means all 64 are in use; the entity then still exists, but
// DeletePersistentEntity will not find it.
bool Remember(int32_t handle, int32_t kind) {
  for (MadeEntity& m : g_made)
    if (m.handle < 0) {
      m = {handle, kind};
      return true;
    }
  return false;
}

MadeEntity* FindMade(int32_t handle, int32_t kind) {
  // The test for a handle of 0 or more matters because free slots hold (-1, -1), the same pair a
  // failed creation returns; deleting with that pair must match nothing.
  for (MadeEntity& m : g_made)
    if (m.handle >= 0 && m.handle == handle && m.kind == kind) return &m;
  return nullptr;
}

int PushPair(lua_State* L, int32_t handle, int32_t kind) {
  LuaPushInt(L, handle);
  LuaPushInt(L, kind);
  return 2;
}

CVector NearestOnSegment(const CVector& from, const CVector& to, const CVector& point) {
  const CVector d = to - from;
  const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
  // A path shorter than 0.01 units counts as a point, which also avoids dividing by zero for an
  // object at rest.
  if (length2 < 0.0001f) return from;
  const CVector r = point - from;
  // The share of the way along the segment, held to its ends. From (0, 0, 0) to (10, 0, 0), the
  // point (4, 3, 0) gives 40 / 100 = 0.4 and so (4, 0, 0); a point at x = 15 gives 1.5, held at 1.
  const float t = std::clamp((r.x * d.x + r.y * d.y + r.z * d.z) / length2, 0.0f, 1.0f);
  return from + t * d;
}
}  // namespace

void ResetGeometryCommandState() {
  // Only the records are emptied; no entity is deleted here.
  for (MadeEntity& m : g_made) m = MadeEntity{};
}

// A prop model makes a prop (kind 5), a model without collision group a building (kind 4).
// Objects (kind 0) are not made here: the placed-object route has no dummy to make them from.
int ScriptCmd_CreatePersistentEntity(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  float heading = 0.0f;
  CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  if (!info || !PointArg(L, 1, &at) || !LuaGetFiniteFloat(L, 4, &heading) ||
      std::fabs(heading) > kWorldLimit || !LuaIsNumber(L, 5)) {
    plat::Log("CreatePersistentEntity: no model, place or heading; nothing made");
    return PushPair(L, -1, -1);
  }
  const int32_t area = LuaGetInt(L, 5);
  // The area is stored in 8 bits, so a larger number is refused rather than wrapped.
  if (area < 0 || area > 255) return PushPair(L, -1, -1);
  const float radians = heading * 3.1415927f / 180.0f;
  int32_t handle = -1, kind = -1;
  if (info->kind == kModelInfoPAnim) {
    CMatrix m;
    m.SetRotationZ(radians);
    m.SetTranslation(at);
    CEntity* e = CreatePropAnim(model, static_cast<uint8_t>(area), m, 0, nullptr, 0, nullptr);
    if (!e) return PushPair(L, -1, -1);
    static_cast<CPropAnim*>(e)->SetHeading(radians);
    handle = CPools::GetPropAnimHandle(static_cast<CPropAnim*>(e));
    kind = kPersistentProp;
    // With the table full the prop is still made and its handle returned; only its deletion by
    // script is lost.
    if (!Remember(handle, kind)) plat::Log("CreatePersistentEntity: made props not kept past 64");
    return PushPair(L, handle, kind);
  }
  if (info->objectDataIndex != -1) {
    plat::Log("CreatePersistentEntity: model %d is an object's; nothing made", model);
    return PushPair(L, -1, -1);
  }
  auto* b = new CBuilding;
  if (!b) return PushPair(L, -1, -1);
  // Model, heading, place and area are all set before collision is set up and the building joins
  // the world.
  b->SetModelIndexNoCreate(model);
  b->SetHeading(radians);
  b->SetPositionXYZ(at.x, at.y, at.z);
  b->areaCode = static_cast<uint8_t>(area);
  b->SetupCollision();
  CWorld::Add(b);
  handle = CPools::GetBuildingPool()->GetHandle(b);
  kind = kPersistentBuilding;
  if (!Remember(handle, kind)) plat::Log("CreatePersistentEntity: made buildings not kept past 64");
  return PushPair(L, handle, kind);
}

int ScriptCmd_DeletePersistentEntity(lua_State* L) {
  if (!LuaIsNumber(L, 0) || !LuaIsNumber(L, 1)) return 0;
  MadeEntity* made = FindMade(LuaGetInt(L, 0), LuaGetInt(L, 1));
  CEntity* e = made ? GetPersistentEntity(made->handle, made->kind) : nullptr;
  // The record is freed even when the entity is already gone, so its slot can be used again and a
  // second delete with the same pair does nothing.
  if (made) *made = MadeEntity{};
  if (!e) return 0;
  // This must come before RemoveAndDelete, after which e may no longer be used.
  CWorld::RemoveFromCollisionLists(e);
  CWorld::RemoveAndDelete(e);
  return 0;
}

int ScriptCmd_GeometryInstance(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  if (model < 0 || !PointArg(L, 2, &at)) return 0;
  CWorld::SetGeometryInstanceState(model, at, LuaGetBool(L, 1), LuaGetBoolOrDefault(L, 5, false));
  return 0;
}

int ScriptCmd_GeometryAlpha(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  if (model < 0 || !LuaIsNumber(L, 1) || !PointArg(L, 2, &at)) return 0;
  // Held to the range before narrowing: 300 becomes 255, where a bare cast would give 44.
  const int32_t alpha = std::clamp(LuaGetInt(L, 1), 0, 255);
  if (CEntity* e = NearestBuilding(model, at)) e->SetAlpha(static_cast<uint8_t>(alpha));
  return 0;
}

int ScriptCmd_GetGeometryFlagState(lua_State* L) {
  const int32_t model = ModelArg(L, 0);
  CVector at;
  if (model < 0 || !LuaIsNumber(L, 1) || !PointArg(L, 2, &at)) return PushBool(L, false);
  const int32_t word = LuaGetInt(L, 1);
  if (word < 0 || word >= kFlagWords) return PushBool(L, false);
  const CEntity* e = NearestBuilding(model, at);
  return PushBool(L, e && e->IsBuilding() && e->GetFlag(word));
}

// Each thrown object's path over the coming frame, gravity bending its fall, against the socket
// grown by the object's own radius.
int ScriptCmd_HasBallTouchedSocketRadius(lua_State* L) {
  CEntity* prop = LuaIsNumber(L, 0) ? GetTriggerEntity(LuaGetInt(L, 0)) : nullptr;
  float radius = 0.0f;
  // The socket must be given by name, so a number is turned away although Lua would accept it as a
  // string.
  if (!prop || !LuaIsString(L, 1) || LuaIsNumber(L, 1) || !LuaGetFiniteFloat(L, 2, &radius))
    return PushBool(L, false);
  const char* name = LuaGetString(L, 1);
  CMatrix socket;
  if (!name || !prop->GetSocketPosition(ComputeNameHash(name), socket, false))
    return PushBool(L, false);
  const CVector centre = socket.position;
  const float s = CFrameTimer::m_timeStep;
  for (CPool* pool : {CPools::GetProjectilePool(), CPools::GetCutSceneObjectPool()}) {
    for (int32_t i = 0; pool && i < pool->GetSize(); ++i) {
      const auto* e = static_cast<const CEntity*>(pool->GetAt(i));
      // The pools hand out plain entities; this flag is what allows the cast to CPhysical below.
      if (!e || !e->GetFlag(kEfPhysical)) continue;
      const auto* o = static_cast<const CPhysical*>(e);
      const CVector p = o->GetPosition(), v = o->moveSpeed;
      const CVector q(p.x + v.x, p.y + v.y, p.z + v.z * s - s * s * o->GetGravity() * 0.5f);
      const CColModel* col = o->GetColModel();
      const float reach = (col ? col->boundingSphere.radius : 0.0f) + radius;
      // A negative radius from the script can make the reach negative. Squaring would hide the
      // sign, -1.5 becoming 2.25, and report false touches.
      if (reach < 0.0f) continue;
      const CVector d = NearestOnSegment(p, q, centre) - centre;
      // Squared lengths are compared, which saves a square root. The first object close enough
      // ends the search.
      if (d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach) return PushBool(L, true);
    }
  }
  return PushBool(L, false);
}
