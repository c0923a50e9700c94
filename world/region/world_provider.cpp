/*
 * Forwards questions asked through the WorldService interface to the code that holds the answers:
 * collision and entity queries, the model table, streaming, placement files, area transitions,
 * triggers and point lists, with paths, peds and weapons passed on to their own services. The
 * methods here keep nothing in the provider between calls. Names are usually turned into an index
 * by one call and the index used in a later one, as with FindPointList and FirstPointOfList, or
 * FindTrigger and InTrigger. Return values follow two conventions: some methods return the result
 * itself, while others return true for "answered" and put the result in an out parameter.
 */
#include "world/region/world_provider.h"

#include "app/core/matrix.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "services/prop_usage_facts.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/queries/col_store.h"
#include "world/entities/sphere_sweep.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_store.h"
#include "world/region/world_streaming.h"
#include "world/region/placement_hooks.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

// The sweep's options hold for its query alone. Marked objects are the
// projectiles, the only objects the world marks.
bool WorldProvider::SweptSphere(const SphereSweep& s, bool* hit) {
  // These are globals of CWorld that the query below reads, so they have to be set before it and
  // cleared after it. They are cleared to null and zero, not put back to earlier values, so
  // options a caller had set for a query of its own are gone after this call.
  CWorld::ms_ignoredEntity = s.ignored;
  CWorld::ms_includePeds1 = s.includeDeadPeds ? 1 : 0;
  CWorld::ms_skipProjectiles = s.skipMarkedObjects ? 1 : 0;
  CColContact contact;
  CEntity* found = nullptr;
  *hit = CWorld::TestSweptSphere(s.start, s.end, s.radius, contact, found, s.lists, 15, 1);
  CWorld::ms_ignoredEntity = nullptr;
  CWorld::ms_includePeds1 = 0;
  CWorld::ms_skipProjectiles = 0;
  // True says the question was answered. Whether anything was hit is in *hit, so a clear path
  // gives a true return with *hit false.
  return true;
}

// A null name, an unknown list and a list without points all give false, and out then keeps the
// caller's value.
bool WorldProvider::PointListPosition(const char* name, CVector& out) {
  PointList* list = name ? GetPointListByName(name) : nullptr;
  const Point* first = list ? list->GetFirstPoint() : nullptr;
  if (!first) return false;
  out = first->position;
  return true;
}

// The return value is not the hit, unlike in FirstLineHit below, which runs the same query with
// the same fixed options but returns its result directly.
bool WorldProvider::LineHit(const CVector& a, const CVector& b, uint32_t lists, bool* hit) {
  CColContact contact;
  CEntity* found = nullptr;
  *hit = CWorld::FindFirstLineHit(a, b, contact, found, lists, false, 0);
  return true;
}

bool WorldProvider::FirstLineHit(const CVector& from, const CVector& to, uint32_t flags,
                                 CVector* at, CEntity** entity) {
  CColContact contact;
  CEntity* found = nullptr;
  const bool hit = CWorld::FindFirstLineHit(from, to, contact, found, flags, false, 0);
  // On a miss the entity is set to null but the point is left as it was, so *at may be read only
  // after a true return. Either pointer may be null when the caller doesn't need it.
  if (entity) *entity = hit ? found : nullptr;
  if (hit && at) *at = contact.point;
  return hit;
}

bool WorldProvider::VerticalLine(const CVector& from, float bottomZ, uint32_t lists, bool* hit,
                                 float* hitZ) {
  CColContact contact;
  CEntity* found = nullptr;
  *hit = CWorld::TestVerticalLine(from, bottomZ, contact, found, lists, nullptr);
  // The height is written only on a hit. The return is true either way, so callers test *hit
  // before they read *hitZ.
  if (*hit) *hitZ = contact.point.z;
  return true;
}

// The height is written even when no ground is found, so only the returned flag tells whether it
// means anything.
bool WorldProvider::GroundHeightBelow(const CVector& at, uint32_t lists, float* height) {
  bool found = false;
  *height = CWorld::GetGroundHeightBelow(at.x, at.y, at.z, &found, lists);
  return found;
}

bool WorldProvider::Socket(CEntity* e, HashID key, CMatrix* out) {
  return e && e->GetSocketPosition(key, *out, false);
}

bool WorldProvider::MoveSpeed(CEntity* e, CVector* out) {
  // The type test guards the cast below: moveSpeed is read as a member of CPhysical, and an entity
  // outside these three kinds is refused without touching out.
  if (!e || !(e->IsPed() || e->IsVehicle() || e->IsObject())) return false;
  *out = static_cast<CPhysical*>(e)->moveSpeed;
  return true;
}

int32_t WorldProvider::WeaponModelIndex(const char* name) {
  return CModelInfo::GetWeaponModelIndex(name);
}

bool WorldProvider::ModelHasName(int32_t model, HashID key) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  return info && info->nameKey == key;
}

void WorldProvider::MakeRoomInMainHeap(uint32_t bytes) { CStreaming::MakeSpaceFor(bytes); }

bool WorldProvider::IsAreaTransitionRunning() {
  return AreaTransitionManager::IsTransitionInProgress();
}

// The collision model queries from here to GrowColStoreRect read through the model at once, so
// they need a non-null model, except IsSharedEmptyColModel, which only compares pointers.
bool WorldProvider::ColModelBoundsOf(const CColModel* model, ColModelBounds& out) {
  out.boxMin = model->boundingMin;
  out.boxMax = model->boundingMax;
  out.sphereCentre = model->boundingSphere.centre;
  out.sphereRadius = model->boundingSphere.radius;
  return true;
}

bool WorldProvider::ColModelCollides(const CColModel* model) { return model->hasParts != 0; }

// Compares identity, not content: a different model that happens to have no parts gives false
// here, though ColModelCollides is false for it too.
bool WorldProvider::IsSharedEmptyColModel(const CColModel* model) {
  return model == GetBuiltInColModel(kColModelEmpty);
}

bool WorldProvider::ColModelHasWalkable(const CColModel* model) {
  return model->data && model->data->walkable;
}

CEntity* WorldProvider::ColModelEntity(const CColModel* model) { return model->entity; }

// Through the model, so a walkable mesh registers when it gets its owner.
void WorldProvider::SetColModelEntity(CColModel* model, CEntity* entity) {
  model->SetEntity(entity);
}

// Placed entities widen the rectangle of the collision file that holds their model; "generic"
// (slot 0) is never streamed.
void WorldProvider::GrowColStoreRect(const CColModel* model, const CRect& rect) {
  if (model->colSlot > 0) CColStore::IncludeRect(model->colSlot, rect);
}

void WorldProvider::DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force) {
  CWorldStreaming::DeleteModelsFromSectors(bytes, id, force);
}
// The leading :: is needed. Without it the name would find this member first and the call would
// recurse without end.
void WorldProvider::UpdateWorldStreaming() { ::UpdateWorldStreaming(); }
void WorldProvider::MeasurePlacementFile(const char* name, const uint8_t* bytes, uint32_t size) {
  // Finds the slot by name or adds one, so measuring the same name again reuses its slot. If
  // adding fails too, the slot stays negative and the file is passed over silently.
  int32_t slot = CIplStoreI::FindIplSlot(name);
  if (slot < 0) slot = CIplStoreI::AddIplSlot(name);
  if (slot >= 0) CIplStoreI::MeasureIpl(slot, bytes, size);
}

// The rides and prop-anims ask of the area transitions: prop-anims draw only in their own area
// and the fun carts only in the fairground.
bool WorldProvider::TransitionArea(int32_t& area) {
  area = GetCurrentArea();
  return true;
}

// Prop-anims ask of placement and the area transitions:
int32_t WorldProvider::TriggerPropModel(const TriggerRecord* trigger) {
  // The :: picks the free function. An unqualified call would find this member, which also accepts
  // a Trigger pointer, and recurse.
  return ::TriggerPropModel(static_cast<const Trigger*>(trigger));
}

// The player's push hands the door's trigger over unless a transition runs.
bool WorldProvider::TakeDoor(CPropAnim* door) {
  if (!door || AreaTransitionManager::IsTransitionInProgress()) return false;
  AreaTransitionManager::SetTransitionDoor(door->trigger);
  return true;
}

bool WorldProvider::DoorLeadsOutside(const CPropAnim* door) {
  // False covers several cases: no door, no trigger on it, a transition under way, or an area of
  // 0xFF. A caller can't take it to mean that the door leads indoors.
  if (!door || !door->trigger || AreaTransitionManager::IsTransitionInProgress()) return false;
  const int32_t behind = AreaTransitionManager::GetDoorArea(door->trigger);
  if (behind == 0xFF) return false;
  return svc::World().IsExteriorArea(behind);
}

// The model records ask of the areas:
int32_t WorldProvider::CurrentArea() { return GetCurrentArea(); }
float WorldProvider::HorizonDistance() { return AreaTransitionManager::HorizonDistance(); }

int32_t WorldProvider::FindPointList(const char* name) { return FindPointListIndexByName(name); }
// The named paths belong to the AI's path manager.
int32_t WorldProvider::FindPath(const char* name) { return svc::AI().FindPathIndex(name); }
bool WorldProvider::FirstPointOfList(int32_t index, CVector* at) {
  // Gives the same answer as PointListPosition, but from an index, which spares callers that ask
  // often the search by name.
  PointList* list = GetPointListByIndex(index);
  Point* first = list ? list->GetFirstPoint() : nullptr;
  if (!first) return false;
  *at = first->position;
  return true;
}
int32_t WorldProvider::FindTrigger(const char* name) { return FindTriggerIndexByName(name); }
bool WorldProvider::InTrigger(int32_t index, const CVector& at) {
  const Trigger* t = GetTriggerByIndex(index);
  return t && t->IsPointInside(at);
}

void WorldProvider::AppendPoolUsage(std::string& out) { CPools::LogPoolUsage(out); }

// Trigger has two bases and TriggerRecord is the second, so the cast may have to shift the
// pointer. It must stay a static_cast, and the record must really be part of a Trigger. Null stays
// null.
int32_t WorldProvider::TriggerIndex(const TriggerRecord* trigger) {
  return GetTriggerIndex(static_cast<const Trigger*>(trigger));
}

TriggerRecord* WorldProvider::TriggerAt(int32_t slot) { return GetTriggerByIndex(slot); }

bool WorldProvider::PropUsage(CEntity* prop, ConditionPropUsage* out) {
  if (!prop || !out || !prop->IsPropAnim()) return false;
  // The word struct is required: inside this class the plain name PropUsage means the method,
  // which hides the type.
  const struct PropUsage& u = static_cast<const CPropAnim*>(prop)->usage;
  out->useState = u.state;
  out->user = u.user ? svc::Peds().PedOf(u.user) : nullptr;
  out->idle = u.active != 0;
  out->idleSeconds = u.timer;
  return true;
}

int32_t WorldProvider::PropTriggerIndex(const CEntity* prop) {
  // Only a CPropAnim has the trigger field, so the kind is tested before the cast. The result is
  // -1 both for an entity of another kind and for a prop without a trigger.
  if (!prop || !prop->IsPropAnim()) return -1;
  const TriggerRecord* trigger = static_cast<const CPropAnim*>(prop)->trigger;
  return trigger ? TriggerIndex(trigger) : -1;
}

// The reverse of PropTriggerIndex, going through the trigger's linkedEntity. That entity can be of
// another kind, so it is tested before the cast and anything else gives null.
CPropAnim* WorldProvider::PropForTrigger(int32_t index) {
  const TriggerRecord* trigger = index >= 0 ? GetTriggerByIndex(index) : nullptr;
  CEntity* e = trigger ? trigger->linkedEntity : nullptr;
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}

// The prop-anim models are not kept as one index range: the first of the key among all models.
int32_t WorldProvider::PropAnimModel(HashID key) {
  // The key test sits in the loop condition, so a zero key gives -1 without a search and can't
  // match a model whose nameKey is zero. With duplicates the lowest index wins.
  for (int32_t i = 0; key != 0 && i < kNumModelInfos; ++i) {
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(i);
    if (info && info->kind == kModelInfoPAnim && info->nameKey == key) return i;
  }
  return -1;
}

bool WorldProvider::PropCollisionHeight(CEntity* prop, float* height) {
  const CBaseModelInfo* info = prop ? CModelInfo::GetModelInfo(prop->modelIndex) : nullptr;
  const CColModel* col = info ? info->colModel : nullptr;
  if (!col || !height) return false;
  *height = col->boundingMax.z - col->boundingMin.z;
  return true;
}

bool WorldProvider::EntityPosition(const CEntity* entity, CVector& out) {
  if (!entity) return false;
  out = entity->GetPosition();
  return true;
}

void WorldProvider::ReleaseMissionModel(int32_t model) {
  CStreaming::SetModelNotNeededByMission(model);
}
bool WorldProvider::IsWeaponModel(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  return info && info->kind == kModelInfoWeapon;
}
// The weapons know the models a weapon may turn into.
void WorldProvider::ReleaseWeaponModel(int32_t model) {
  svc::Weapons().ReleaseWeaponModelsForScript(model);
}
bool WorldProvider::ObjectResolves(int32_t handle) {
  // Negative handles are turned away before the pool is asked, here and in DeleteScriptObject.
  return handle >= 0 && CPools::GetObjectByHandle(handle) != nullptr;
}
void WorldProvider::DeleteScriptObject(int32_t handle) {
  CObject* o = handle >= 0 ? CPools::GetObjectByHandle(handle) : nullptr;
  if (!o) return;
  // The model index is copied first because the object no longer exists after RemoveAndDelete. The
  // model is let go only afterwards, once its object is out of the world.
  const int32_t model = o->modelIndex;
  CWorld::RemoveAndDelete(o);
  if (CStreaming::GetInfo(model)) CStreaming::SetModelNotNeededByMission(model);
}
int32_t WorldProvider::FindAnimGroup(const char* name) {
  return CStreaming::FindAnimGroupByName(name);
}
AM_Hierarchy* WorldProvider::AnimGroupPackage(int32_t id, int32_t* localIndex) {
  return CStreaming::GetAnimGroupPackage(id, localIndex);
}
void WorldProvider::LoadImagePlacementDirectories() { CStreaming::LoadCdDirectoryIPBFiles(); }
void WorldProvider::RequestKeptActionTree(int32_t tree) {
  // Action trees share one id range with other streamed items, so tree 3 is requested as
  // kStreamFirstActionTree + 3. Callers pass the tree's own number, not the streaming id.
  CStreaming::RequestModel(kStreamFirstActionTree + tree, STREAMFLAGS_DONT_DELETE);
}
void WorldProvider::RequestStreamingItem(int32_t id, int32_t flags) {
  // Only the low eight bits of flags survive the cast: 0x101 would arrive as 0x01.
  CStreaming::RequestModel(id, static_cast<uint8_t>(flags));
}
void WorldProvider::RemoveStreamingItem(int32_t id) { CStreaming::RemoveModel(id); }
void WorldProvider::LoadAllRequestedModels(bool priorityOnly) {
  CStreaming::LoadAllRequestedModels(priorityOnly);
}
void* WorldProvider::ActionTreeBank(int32_t tree) { return CStreaming::GetActionTreeBank(tree); }
void WorldProvider::SetActionTreeBank(int32_t tree, void* bank) {
  CStreaming::SetActionTreeBank(tree, bank);
}
int32_t WorldProvider::FindExtraObjectEntry(HashID key) {
  return CStreaming::FindExtraObjectEntry(key);
}
void WorldProvider::SwapItemLocation(int32_t model, int32_t extraIndex) {
  CStreaming::SwapItemLocation(model, extraIndex);
}
int32_t WorldProvider::ActionTreeByName(const char* name) { return ActTreeRefPoolFind(name); }
void WorldProvider::AddActionTreeUse(int32_t tree) {
  // The pool offers a read and a write of the count, so one use is added as read, add one, write:
  // a tree with 2 uses ends with 3.
  ActTreeRefPoolSetUses(tree, ActTreeRefPoolUses(tree) + 1);
}
