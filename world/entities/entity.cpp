/*
 * Implements what world entities share: sector membership, bounds, collision setup, and the life
 * of the render object. Bounds come from the collision model chosen by ColModelOf, and
 * GetBoundRect turns them into the rectangle that Add and Remove use to pick sectors. The model
 * index leads to the model info, whose reference count follows the render object as it is created,
 * attached, detached or deleted. Changing the index, the placement or a door's state therefore
 * affects several of these paths at once. IsEntityPointerValid finally sends a pointer to the
 * check for its type.
 */
#include "world/entities/entity.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/accessories.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/entity_col_model.h"
#include "world/entities/object.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/models/model_info.h"
#include "world/models/model_table.h"
#include "world/models/panim_model_info.h"
#include "world/models/ped_model_info.h"

namespace {
int32_t g_typeIdCounter = 0;
}  // namespace

int32_t CEntity::s_drawCount = 0;

int32_t NextEntityTypeId() { return ++g_typeIdCounter; }
// The id is drawn on the first call and kept in the static, so its value depends on the order of
// first use and must not be stored across runs.
int32_t EntityTypeId() {
  static const int32_t id = NextEntityTypeId();
  return id;
}

namespace {
void EnterObstacleList(CEntity* e) { svc::AI().EnterObstacleList(e); }
void LeaveObstacleList(CEntity* e) { svc::AI().LeaveObstacleList(e); }
}  // namespace

CEntity::CEntity() {
  SetFlag(kEfUsesCollision, true);
  SetFlag(kEfFlag11, true);
  SetFlag(kEfFlag55, true);
  // IsFrameSliceDue adds this salt to the frame counter, so entities spread their periodic work
  // over different frames.
  salt = static_cast<uint16_t>(plat::CRand());
}

namespace {
// A collision model belongs to the model info and can serve several entities, so the link is
// cleared only while it still names this one.
void ClearColLink(CColModel* col, const CEntity* e) {
  if (col && svc::World().ColModelEntity(col) == e) svc::World().SetColModelEntity(col, nullptr);
}

// A prop may have linked its model's door shape while it stood open: both
// shapes are checked, whatever state it is in now.
void ClearColLinks(const CEntity* e) {
  CBaseModelInfo* info = e->GetModelInfo();
  if (!info) return;
  ClearColLink(info->colModel, e);
  if (info->kind == kModelInfoPAnim)
    ClearColLink(static_cast<CPAnimModelInfo*>(info)->doorColModel, e);
}
}  // namespace

// The derived part is already gone here, so the prop-anim cast in DeleteRwObject gives null and
// ReleaseActionTree is not reached from this call. The links are cleared while modelIndex still
// leads to the model's shapes.
CEntity::~CEntity() {
  if (modelIndex != -1) ClearColLinks(this);
  DeleteRwObject();
  ClearSafeReferences();
}

bool CEntity::IsA(int32_t typeId) const { return typeId == EntityTypeId(); }

// --- Sectors ---------------------------------------------------------------------------------

namespace {
PtrNode** SectorListFor(CSector& sector, uint8_t type) {
  switch (type) {
    case kEntityTypeBuilding:
      return &sector.lists[kSectorListBuildings];
    case kEntityTypeVehicle:
      return &sector.lists[kSectorListVehicles];
    case kEntityTypePed:
      return &sector.lists[kSectorListPeds];
    case kEntityTypeDummy:
      return &sector.lists[kSectorListDummies];
    // Objects, prop-anims and accessories share the objects list, so a walk over it must expect
    // mixed types.
    default:
      return &sector.lists[kSectorListObjects];
  }
}
}  // namespace

PtrNode** CSector::ListForType(uint8_t type) { return SectorListFor(*this, type); }

// The sectors are worked out from the bounds at this moment and not remembered. An entity must
// leave with Remove before it is moved, or Remove will search the wrong sectors and leave nodes
// behind.
void CEntity::Add() {
  CRect rect;
  GetBoundRect(rect);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  uint32_t ref;
  if (!GetEntityRef(this, ref)) return;
  for (int32_t y = range.y0; y <= range.y1; ++y) {
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      PtrNode* node = NewPtrNode();
      if (!node) continue;  // full pool: logged; the entity stays out of this sector
      node->word = ref | (PtrNode::kEndIndex << PtrNode::kNextShift);
      PushPtrNode(node, *SectorListFor(*GetSector(x, y), GetType()));
    }
  }
}

void CEntity::Remove() {
  // The cast fails while a prop-anim is being torn down.
  if (auto* prop = IsPropAnim() ? dynamic_cast<CPropAnim*>(this) : nullptr) prop->SetOpen(false);
  // Read after the door is shut, because ColModelOf answers with the door shape for an open prop.
  if (CColModel* col = GetColModel()) {
    if (svc::World().ColModelHasWalkable(col)) {
      svc::AI().UnregisterWalkable(col);
    }
    svc::World().SetColModelEntity(col, nullptr);
  }
  ClearColLinks(this);
  CRect rect;
  GetBoundRect(rect);
  SectorRange range;
  if (!GetSectorRange(rect, range)) return;
  uint32_t ref;
  if (!GetEntityRef(this, ref)) return;
  for (int32_t y = range.y0; y <= range.y1; ++y) {
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      PtrNode*& head = *SectorListFor(*GetSector(x, y), GetType());
      for (PtrNode* n = head; n; n = GetNextPtrNode(n)) {
        if (n->EntityRef() != ref) continue;
        RemovePtrNode(n, head);
        DeletePtrNode(n);
        // Add puts one node in each sector list, so the search can end here; going on would also
        // read the next link of a deleted node.
        break;
      }
    }
  }
}

// --- Bounds ------------------------------------------------------------------------------------

namespace {

// The model and collision-model reads behind every bounds test, inline:
// each sector-list walk makes one per entity it passes.
inline CBaseModelInfo* ModelInfoOf(const CEntity& e) {
  return e.modelIndex < 0 ? nullptr : ModelInfoAt(e.modelIndex);
}

inline CColModel* ColModelOf(const CEntity& e) {
  CBaseModelInfo* info = ModelInfoOf(e);
  if (!info) return nullptr;
  // An open door collides with its model's door shape. The cast fails while
  // a prop-anim is being torn down (only the entity part is left); it is
  // made only for a model that has a door shape.
  if (e.IsPropAnim() && info->kind == kModelInfoPAnim) {
    CColModel* door = static_cast<CPAnimModelInfo*>(info)->doorColModel;
    if (door) {
      const auto* prop = dynamic_cast<const CPropAnim*>(&e);
      if (prop && prop->IsOpen()) return door;
    }
  }
  // A ped model has no collision file: its body's spheres serve.
  if (!info->colModel && info->kind == kModelInfoPed)
    return static_cast<CPedModelInfo*>(info)->pedColModel;
  return info->colModel;
}

// Reads the fields straight from the collision model when the world service says they are the real
// bounds, and otherwise asks the service. With no collision model it returns false and leaves
// default bounds, which callers such as GetBoundRadius use without testing the result.
inline bool ColBoundsOf(const CEntity& e, ColModelBounds& out) {
  CColModel* col = ColModelOf(e);
  WorldService& world = svc::World();
  if (col && world.ColModelBoundsAreModels()) {
    out.boxMin = col->boundingMin;
    out.boxMax = col->boundingMax;
    out.sphereCentre = col->boundingSphere.centre;
    out.sphereRadius = col->boundingSphere.radius;
    return true;
  }
  out = ColModelBounds{};
  return col && world.ColModelBoundsOf(col, out);
}

// A matrix, when present, overrides the placement.
inline void BoundCentreOf(const CEntity& e, CVector& out, const CVector& sphereCentre) {
  if (e.matrix)
    out = TransformPoint(e.matrix->matrix, sphereCentre);
  else if (e.placement.heading == 0.0f)  // most placed models: no turn, only the offset
    out = sphereCentre + e.placement.position;
  else
    CSimplePlacement::TransformPoint(out, e.placement, sphereCentre);
}

inline void BoundCentreOf(const CEntity& e, CVector& out, const ColModelBounds& bounds) {
  BoundCentreOf(e, out, bounds.sphereCentre);
}

}  // namespace

CBaseModelInfo* CEntity::GetModelInfo() const { return ModelInfoOf(*this); }

bool CEntity::IsCollidable() const {
  if (!GetFlag(kEfCollidable)) return false;
  // Either flag is enough, but kEfCollidable is needed in both cases.
  if (!GetFlag(kEfUsesCollision) && !GetFlag(kEfCollidedWithAlt)) return false;
  if (GetFlag(kEfSharedEmptyCol)) return false;
  const CBaseModelInfo* info = ModelInfoOf(*this);
  if (!info) return false;
  const int32_t chapter = svc::Gameplay().CurrentChapter();
  // Keeps the shift below within bits 0 to 7.
  if (chapter < 0 || chapter > 7) return false;
  // Bit n of the mask stands for chapter n: a mask of 5 gives 1 in chapter 2 (5 >> 2 is 1) and 0
  // in chapter 1 (5 >> 1 is 2, whose low bit is clear).
  return (info->chapterMask >> chapter) & 1u;
}

CColModel* CEntity::GetColModel() const { return ColModelOf(*this); }

bool CEntity::GetColBounds(ColModelBounds& out) const { return ColBoundsOf(*this, out); }

float CEntity::GetBoundRadius() const {
  ColModelBounds b;
  GetColBounds(b);
  return b.sphereRadius;
}

void CEntity::GetBoundRect(CRect& out) const {
  out = CRect();
  ColModelBounds b;
  GetColBounds(b);
  CSimplePlacement place = placement;
  // Only the heading is taken from the matrix, so a tilted entity gets the rectangle of its
  // upright box. The change is made on a copy and leaves the entity's placement alone.
  if (matrix) {
    place.position = matrix->matrix.position;
    place.heading = HeadingOfForward(matrix->matrix.forward);
  }
  // Four corners are needed because a turn can make any of them the extreme one. A box of x -2..2
  // and y -1..1, turned a quarter at (10, 10), covers x 9..11 and y 8..12.
  const CVector corners[4] = {
      {b.boxMin.x, b.boxMin.y, 0.0f},
      {b.boxMax.x, b.boxMax.y, 0.0f},
      {b.boxMax.x, b.boxMin.y, 0.0f},
      {b.boxMin.x, b.boxMax.y, 0.0f},
  };
  for (const CVector& c : corners) {
    CVector p;
    CSimplePlacement::TransformPoint(p, place, c);
    out.ExpandToIncludePoint(p.x, p.y);
  }
}

void CEntity::TransformBoundCentre(CVector& out, const ColModelBounds& bounds) const {
  BoundCentreOf(*this, out, bounds);
}

void CEntity::ComputeBoundCentre(CVector& out) const {
  ColModelBounds b;
  GetColBounds(b);
  TransformBoundCentre(out, b);
}

void CEntity::GetBoundCentre(CVector& out) const {
  out = CVector();
  ComputeBoundCentre(out);
}

// The box is in model space, so a lowest point of z -1 gives 1, the height the origin needs above
// flat ground for an upright entity to rest on it.
float CEntity::GetDepthBelowOrigin() const {
  ColModelBounds b;
  GetColBounds(b);
  return -b.boxMin.z;
}

// The bound-sphere tests read the bounds once for both centre and radius.
bool CEntity::IsPointNearBounds(const CVector& point, float margin) const {
  return EntityNearBounds(*this, point, margin);
}

// Compares squares to avoid a root, and a point exactly on the limit is outside. With radius 4 and
// margin 1 the limit is 25, so an offset of (3, 4, 0) gives 25 and fails.
bool CEntity::IsPointInBoundSphere(const CVector& point, float margin) const {
  ColModelBounds b;
  GetColBounds(b);
  CVector c;
  TransformBoundCentre(c, b);
  const float r = b.sphereRadius + margin;
  return (point - c).MagnitudeSqr() < r * r;
}

bool CEntity::GetDistanceIfInBoundSphere(const CVector& point, float margin,
                                         float& outDistance) const {
  ColModelBounds b;
  GetColBounds(b);
  CVector c;
  TransformBoundCentre(c, b);
  const float r = b.sphereRadius + margin;
  const float d2 = (point - c).MagnitudeSqr();
  // outDistance is left untouched on this path, so callers may read it only after true.
  if (d2 >= r * r) return false;
  outDistance = std::sqrt(d2);
  return true;
}

bool CEntity::IsNearBoundCentre(const CVector& point, float margin) const {
  return IsPointInBoundSphere(point, margin);
}

// Moves the point into model space, clamps it to the box on each axis and moves it back, so the
// box turns with the entity. A local x of 3 against a box of -1..1 becomes 1. A point inside the
// box comes back as itself, which makes GetDistanceFromPoint give about 0.
void CEntity::GetNearestBoundPoint(CVector& out, const CVector& point) const {
  ColModelBounds b;
  if (!GetColBounds(b)) {
    out = GetPosition();
    return;
  }
  const CMatrix m = GetMatrix();
  CVector local = InverseTransformPoint(m, point);
  local.x = std::fmin(std::fmax(local.x, b.boxMin.x), b.boxMax.x);
  local.y = std::fmin(std::fmax(local.y, b.boxMin.y), b.boxMax.y);
  local.z = std::fmin(std::fmax(local.z, b.boxMin.z), b.boxMax.z);
  out = TransformPoint(m, local);
}

float CEntity::GetDistanceFromPoint(const CVector& point) const {
  CVector nearest;
  GetNearestBoundPoint(nearest, point);
  return (point - nearest).Magnitude();
}

bool CEntity::IsPathObstacle() const {
  if (IsDummy()) return false;
  CBaseModelInfo* info = GetModelInfo();
  // These two kinds are the ones cast to CSimpleModelInfo here; the test must stay ahead of the
  // flags read.
  if (!info || (info->kind != kModelInfoSimple && info->kind != kModelInfoTime)) return false;
  return (static_cast<CSimpleModelInfo*>(info)->flags & kModelFlagPathObstacle) != 0;
}

// Flags change one way here: kEfCollidable is cleared but never set, and kEfSharedEmptyCol is set
// but never cleared. The last step links the shape to this entity, which ClearColLinks later
// undoes.
void CEntity::SetupCollision() {
  CColModel* col = GetColModel();
  if (!col) {
    SetFlag(kEfCollidable, false);
    return;
  }
  if (svc::World().IsSharedEmptyColModel(col)) SetFlag(kEfSharedEmptyCol, true);
  if (!svc::World().ColModelCollides(col)) SetFlag(kEfCollidable, false);
  CRect rect;
  GetBoundRect(rect);
  svc::World().GrowColStoreRect(col, rect);
  svc::World().SetColModelEntity(col, this);
}

// Due when the lowest set bit of the salted count reaches the interval. For interval 8, a count of
// 24 has lowest bit 8 and is due, while 12 has 4 and is not. An interval that is not a power of
// two acts as the next one up, so 5 behaves like 8.
bool CEntity::IsFrameSliceDue(uint32_t interval) const {
  if (interval <= 1) return true;
  // The result lies in 1..65535; a zero would have no set bit and could never be due.
  const uint32_t v = (salt + CFrameTimer::m_frameCounter) % 65535u + 1u;
  return (v & (~v + 1u)) >= interval;  // lowest set bit
}

bool CEntity::IsLitModel() const {
  if (GetFlag(kEfProjectile)) return true;
  return svc::Render().IsLitModel(this);
}

void CEntity::SetupAsBackground() {
  SetFlag(kEfBackground, true);
  SetFlag(kEfBackground22, true);
  // With this flag off, CreateRwObject and AttachRwObject also keep the entity out of the obstacle
  // list.
  SetFlag(kEfCollidable, false);
  CBaseModelInfo* info = GetModelInfo();
  if (info && (info->kind == kModelInfoSimple || info->kind == kModelInfoTime) &&
      static_cast<CSimpleModelInfo*>(info)->lodDistance <= 2000.0f)
    SetFlag(kEfBackground16, true);
}

// --- Model and render object
// ----------------------------------------------------------------------

void CEntity::SetModelIndex(int32_t index, bool create) {
  // Must run under the old index, since DeleteRwObject finds the model whose reference it returns
  // through modelIndex.
  if (modelIndex != -1) DeleteRwObject();
  modelIndex = static_cast<int16_t>(index);
  if (index == -1) {
    SetFlag(kEfLit, false);
    return;
  }
  SetFlag(kEfLit, IsLitModel());
  // The render object is made in either case; in CreateRwObject the value is passed to the
  // animation service and decides on entry to the obstacle list.
  CreateRwObject(create ? 1 : 0);
}

// Does not touch an existing render object. Call it while there is none, or the old object's
// reference would later be taken from the new model.
void CEntity::SetModelIndexNoCreate(int32_t index) {
  modelIndex = static_cast<int16_t>(index);
  SetFlag(kEfLit, index != -1 && IsLitModel());
}

void CEntity::CreateRwObject(int32_t flag) {
  CBaseModelInfo* info = GetModelInfo();
  if (!info) return;
  // When the animation service makes the object, the building count, model reference and obstacle
  // steps below are skipped.
  if (animModel && svc::Animation().CreateAnimatedRwObject(this, flag)) return;
  RwBaseObject* object;
  {
    ScopedMemoryTag tag(MemoryTagName::kRenderObject);
    object = info->CreateInstance();
  }
  rwObject = object;
  if (!object) return;
  if (IsBuilding()) ++CBuilding::s_rwObjectCount;
  UpdateRwFrame();
  // Balanced by the RemoveRef in DeleteRwObject or DetachRwObject, so it must come after the null
  // test.
  info->AddRef();
  if (flag && GetFlag(kEfCollidable) && IsPathObstacle()) EnterObstacleList(this);
}

void CEntity::DeleteRwObject() {
  if (rwObject) {
    CBaseModelInfo* info = GetModelInfo();
    RwBaseObject* object = rwObject;
    // Cleared before the destruction so that nothing called from here finds the dying object
    // through the entity.
    rwObject = nullptr;
    if (object->type == RwObjectType::Atomic) {
      const bool shared = info &&
                          (info->kind == kModelInfoSimple || info->kind == kModelInfoTime) &&
                          (static_cast<CSimpleModelInfo*>(info)->flags & kModelFlagSharedInstance);
      // A shared instance is used by other entities of the model too, so one of them going away
      // must not destroy it.
      if (!shared) RwMeshInstance::Destroy(static_cast<RwMeshInstance*>(object));
    } else {
      bool handed = false;
      // True means the animation service took the object back; destroying it here as well would
      // release it twice.
      if (animModel) handed = svc::Animation().ReleaseAnimatedRwObject(this);
      if (!handed) RwClumpModel::Destroy(static_cast<RwClumpModel*>(object));
    }
    if (info) info->RemoveRef();
    // Objects that came through AttachRwObject were never counted, so the test keeps the count
    // from going below zero.
    if (IsBuilding() && CBuilding::s_rwObjectCount > 0) --CBuilding::s_rwObjectCount;
    if (IsPathObstacle()) LeaveObstacleList(this);
  }
  // Outside the test above, so a prop without a render object still releases its action tree.
  if (auto* prop = modelIndex != -1 && IsPropAnim() ? dynamic_cast<CPropAnim*>(this) : nullptr)
    prop->ReleaseActionTree();
}

// Takes over an existing object and lets its frame place the entity, where CreateRwObject updates
// the frame instead. The model index must already be set, and an object held before is overwritten
// without being released.
void CEntity::AttachRwObject(RwBaseObject* object) {
  rwObject = object;
  if (!object) return;
  UpdateFromRwFrame();
  if (CBaseModelInfo* info = GetModelInfo()) info->AddRef();
  if (GetFlag(kEfCollidable) && IsPathObstacle()) EnterObstacleList(this);
}

// Gives up the object without destroying it; the caller must save the pointer first, as
// CDummyObject does, and becomes responsible for it.
void CEntity::DetachRwObject() {
  if (rwObject) {
    if (CBaseModelInfo* info = GetModelInfo()) info->RemoveRef();
  }
  rwObject = nullptr;
  if (matrix) matrix->matrix.attached = nullptr;
  if (IsPathObstacle()) LeaveObstacleList(this);
}

// --- Pointer checks
// ------------------------------------------------------------------------------------

bool IsEntityPointerValid(const CEntity* entity) {
  if (!entity) return false;
  // The player is accepted by address alone, before the type is read and without asking the ped
  // service.
  if (CWorld::FindPlayerPed() == entity) return true;
  // Read through the pointer itself, so it must still point at readable memory; the type then
  // picks the check that knows whether the entity is live.
  const uint8_t type = entity->GetType();
  switch (type) {
    case kEntityTypeBuilding:
      return IsValidBuildingPointer(entity);
    case kEntityTypeDummy:
      return CDummy::IsValidPointer(entity);
    case kEntityTypeObject:
      return CObject::IsInWorld(entity);
    case kEntityTypeNone:
      return false;
    case kEntityTypePed:
      return svc::Peds().IsValidPed(entity);
    case kEntityTypeVehicle:
      return svc::Vehicles().IsValidVehicle(entity);
    case kEntityTypePropAnim:
      return CPropAnim::IsValidPointer(entity);
    case kEntityTypeAccessory:
      return CAccessoryManager::IsLive(entity);
    default:
      return false;
  }
}

// Returns the same pointer as a filter, so null and other types both come back as null.
CEntity* EntityAsPed(CEntity* entity) { return entity && entity->IsPed() ? entity : nullptr; }
