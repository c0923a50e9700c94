#include "world/entities/entity.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/objects/rw_objects.h"
#include "world/entities/accessories.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/object.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
EntityColModelHooks g_colHooks;
EntityNavigationHooks g_navigationHooks;
EntityAnimationHooks g_animationHooks;
EntityCameraHooks g_cameraHooks;
EntityPedHooks g_pedHooks;
EntityVehicleHooks g_vehicleHooks;
EntityLightingHooks g_lightingHooks;
EntityAttributeHooks g_attributeHooks;
EntityConversationHooks g_conversationHooks;
EntityMinigameHooks g_minigameHooks;
EntityAudioHooks g_audioHooks;
EntityPickupHooks g_pickupHooks;
int32_t g_typeIdCounter = 0;
}  // namespace

int32_t CEntity::s_drawCount = 0;

void SetEntityColModelHooks(const EntityColModelHooks& hooks) { g_colHooks = hooks; }
const EntityColModelHooks& GetEntityColModelHooks() { return g_colHooks; }
void SetEntityNavigationHooks(const EntityNavigationHooks& hooks) { g_navigationHooks = hooks; }
const EntityNavigationHooks& GetEntityNavigationHooks() { return g_navigationHooks; }
void SetEntityAnimationHooks(const EntityAnimationHooks& hooks) { g_animationHooks = hooks; }
const EntityAnimationHooks& GetEntityAnimationHooks() { return g_animationHooks; }
void SetEntityCameraHooks(const EntityCameraHooks& hooks) { g_cameraHooks = hooks; }
const EntityCameraHooks& GetEntityCameraHooks() { return g_cameraHooks; }
void SetEntityPedHooks(const EntityPedHooks& hooks) { g_pedHooks = hooks; }
const EntityPedHooks& GetEntityPedHooks() { return g_pedHooks; }
void SetEntityVehicleHooks(const EntityVehicleHooks& hooks) { g_vehicleHooks = hooks; }
const EntityVehicleHooks& GetEntityVehicleHooks() { return g_vehicleHooks; }
void SetEntityLightingHooks(const EntityLightingHooks& hooks) { g_lightingHooks = hooks; }
const EntityLightingHooks& GetEntityLightingHooks() { return g_lightingHooks; }
void SetEntityAttributeHooks(const EntityAttributeHooks& hooks) { g_attributeHooks = hooks; }
const EntityAttributeHooks& GetEntityAttributeHooks() { return g_attributeHooks; }
void SetEntityConversationHooks(const EntityConversationHooks& hooks) {
  g_conversationHooks = hooks;
}
const EntityConversationHooks& GetEntityConversationHooks() { return g_conversationHooks; }
void SetEntityMinigameHooks(const EntityMinigameHooks& hooks) { g_minigameHooks = hooks; }
const EntityMinigameHooks& GetEntityMinigameHooks() { return g_minigameHooks; }
void SetEntityAudioHooks(const EntityAudioHooks& hooks) { g_audioHooks = hooks; }
const EntityAudioHooks& GetEntityAudioHooks() { return g_audioHooks; }
void SetEntityPickupHooks(const EntityPickupHooks& hooks) { g_pickupHooks = hooks; }
const EntityPickupHooks& GetEntityPickupHooks() { return g_pickupHooks; }

int32_t NextEntityTypeId() { return ++g_typeIdCounter; }
int32_t EntityTypeId() {
  static const int32_t id = NextEntityTypeId();
  return id;
}

namespace {
void EnterObstacleList(CEntity* e) {
  if (g_navigationHooks.enterObstacleList) g_navigationHooks.enterObstacleList(e);
}
void LeaveObstacleList(CEntity* e) {
  if (g_navigationHooks.leaveObstacleList) g_navigationHooks.leaveObstacleList(e);
}
}  // namespace

CEntity::CEntity() {
  SetFlag(kEfUsesCollision, true);
  SetFlag(kEfFlag11, true);
  SetFlag(kEfFlag55, true);
  salt = static_cast<uint16_t>(plat::CRand());
}

namespace {
void ClearColLink(CColModel* col, const CEntity* e) {
  if (col && g_colHooks.getEntity && g_colHooks.getEntity(col) == e && g_colHooks.setEntity)
    g_colHooks.setEntity(col, nullptr);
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
    default:
      return &sector.lists[kSectorListObjects];
  }
}
}  // namespace

PtrNode** CSector::ListForType(uint8_t type) { return SectorListFor(*this, type); }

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
  if (CColModel* col = GetColModel()) {
    if (g_colHooks.hasWalkable && g_colHooks.hasWalkable(col)) {
      if (g_navigationHooks.unregisterWalkable) g_navigationHooks.unregisterWalkable(col);
    }
    if (g_colHooks.setEntity) g_colHooks.setEntity(col, nullptr);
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
        break;
      }
    }
  }
}

// --- Bounds ------------------------------------------------------------------------------------

CBaseModelInfo* CEntity::GetModelInfo() const {
  return modelIndex < 0 ? nullptr : CModelInfo::GetModelInfo(modelIndex);
}

bool CEntity::IsCollidable() const {
  if (!GetFlag(kEfCollidable)) return false;
  if (!GetFlag(kEfUsesCollision) && !GetFlag(kEfCollidedWithAlt)) return false;
  if (GetFlag(kEfSharedEmptyCol)) return false;
  const CBaseModelInfo* info = GetModelInfo();
  if (!info) return false;
  const WorldStoryHooks& hooks = GetWorldStoryHooks();
  const int32_t chapter = hooks.currentChapter ? hooks.currentChapter() : 0;
  if (chapter < 0 || chapter > 7) return false;
  return (info->chapterMask >> chapter) & 1u;
}

CColModel* CEntity::GetColModel() const {
  CBaseModelInfo* info = GetModelInfo();
  if (!info) return nullptr;
  // An open door collides with its model's door shape. The cast fails while
  // a prop-anim is being torn down (only the entity part is left).
  if (IsPropAnim() && info->kind == kModelInfoPAnim) {
    const auto* prop = dynamic_cast<const CPropAnim*>(this);
    CColModel* door = static_cast<CPAnimModelInfo*>(info)->doorColModel;
    if (prop && door && prop->IsOpen()) return door;
  }
  return info->colModel;
}

bool CEntity::GetColBounds(ColModelBounds& out) const {
  out = ColModelBounds{};
  CColModel* col = GetColModel();
  return col && g_colHooks.getBounds && g_colHooks.getBounds(col, &out);
}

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
  if (matrix) {
    place.position = matrix->matrix.position;
    place.heading = HeadingOfForward(matrix->matrix.forward);
  }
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
  if (matrix)
    out = TransformPoint(matrix->matrix, bounds.sphereCentre);
  else
    CSimplePlacement::TransformPoint(out, placement, bounds.sphereCentre);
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

float CEntity::GetDepthBelowOrigin() const {
  ColModelBounds b;
  GetColBounds(b);
  return -b.boxMin.z;
}

bool CEntity::IsPointNearBounds(const CVector& point, float margin) const {
  if (GetFlag(kEfPhysical)) margin += PhysicalMoveSpeedSum(this);
  CVector c;
  ComputeBoundCentre(c);
  return (point - c).Magnitude() < GetBoundRadius() + margin;
}

bool CEntity::IsPointInBoundSphere(const CVector& point, float margin) const {
  CVector c;
  ComputeBoundCentre(c);
  const float r = GetBoundRadius() + margin;
  return (point - c).MagnitudeSqr() < r * r;
}

bool CEntity::GetDistanceIfInBoundSphere(const CVector& point, float margin,
                                         float& outDistance) const {
  CVector c;
  ComputeBoundCentre(c);
  const float r = GetBoundRadius() + margin;
  const float d2 = (point - c).MagnitudeSqr();
  if (d2 >= r * r) return false;
  outDistance = std::sqrt(d2);
  return true;
}

bool CEntity::IsNearBoundCentre(const CVector& point, float margin) const {
  return IsPointInBoundSphere(point, margin);
}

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
  if (!info || (info->kind != kModelInfoSimple && info->kind != kModelInfoTime)) return false;
  return (static_cast<CSimpleModelInfo*>(info)->flags & kModelFlagPathObstacle) != 0;
}

void CEntity::SetupCollision() {
  CColModel* col = GetColModel();
  if (!col) {
    SetFlag(kEfCollidable, false);
    return;
  }
  if (g_colHooks.isSharedEmpty && g_colHooks.isSharedEmpty(col)) SetFlag(kEfSharedEmptyCol, true);
  if (g_colHooks.collides && !g_colHooks.collides(col)) SetFlag(kEfCollidable, false);
  if (g_colHooks.growStoreRect) {
    CRect rect;
    GetBoundRect(rect);
    g_colHooks.growStoreRect(col, rect);
  }
  if (g_colHooks.setEntity) g_colHooks.setEntity(col, this);
}

bool CEntity::IsFrameSliceDue(uint32_t interval) const {
  if (interval <= 1) return true;
  const uint32_t v = (salt + CFrameTimer::m_frameCounter) % 65535u + 1u;
  return (v & (~v + 1u)) >= interval;  // lowest set bit
}

bool CEntity::IsLitModel() const {
  if (GetFlag(kEfProjectile)) return true;
  return g_lightingHooks.isLitModel && g_lightingHooks.isLitModel(this);
}

void CEntity::SetupAsBackground() {
  SetFlag(kEfBackground, true);
  SetFlag(kEfBackground22, true);
  SetFlag(kEfCollidable, false);
  CBaseModelInfo* info = GetModelInfo();
  if (info && (info->kind == kModelInfoSimple || info->kind == kModelInfoTime) &&
      static_cast<CSimpleModelInfo*>(info)->lodDistance <= 2000.0f)
    SetFlag(kEfBackground16, true);
}

// --- Model and render object
// ----------------------------------------------------------------------

void CEntity::SetModelIndex(int32_t index, bool create) {
  if (modelIndex != -1) DeleteRwObject();
  modelIndex = static_cast<int16_t>(index);
  if (index == -1) {
    SetFlag(kEfLit, false);
    return;
  }
  SetFlag(kEfLit, IsLitModel());
  CreateRwObject(create ? 1 : 0);
}

void CEntity::SetModelIndexNoCreate(int32_t index) {
  modelIndex = static_cast<int16_t>(index);
  SetFlag(kEfLit, index != -1 && IsLitModel());
}

void CEntity::CreateRwObject(int32_t flag) {
  CBaseModelInfo* info = GetModelInfo();
  if (!info) return;
  if (animModel && g_animationHooks.createAnimatedRwObject &&
      g_animationHooks.createAnimatedRwObject(this, flag))
    return;
  RwBaseObject* object;
  {
    ScopedMemoryTag tag(MemoryTagName::kRenderObject);
    object = info->CreateInstance();
  }
  rwObject = object;
  if (!object) return;
  if (IsBuilding()) ++CBuilding::s_rwObjectCount;
  UpdateRwFrame();
  info->AddRef();
  if (flag && GetFlag(kEfCollidable) && IsPathObstacle()) EnterObstacleList(this);
}

void CEntity::DeleteRwObject() {
  if (rwObject) {
    CBaseModelInfo* info = GetModelInfo();
    RwBaseObject* object = rwObject;
    rwObject = nullptr;
    if (object->type == RwObjectType::Atomic) {
      const bool shared = info &&
                          (info->kind == kModelInfoSimple || info->kind == kModelInfoTime) &&
                          (static_cast<CSimpleModelInfo*>(info)->flags & kModelFlagSharedInstance);
      if (!shared) RwAtomic::Destroy(static_cast<RwAtomic*>(object));
    } else {
      bool handed = false;
      if (animModel && g_animationHooks.releaseAnimatedRwObject)
        handed = g_animationHooks.releaseAnimatedRwObject(this);
      if (!handed) RwClumpModel::Destroy(static_cast<RwClumpModel*>(object));
    }
    if (info) info->RemoveRef();
    if (IsBuilding() && CBuilding::s_rwObjectCount > 0) --CBuilding::s_rwObjectCount;
    if (IsPathObstacle()) LeaveObstacleList(this);
  }
  if (auto* prop = modelIndex != -1 && IsPropAnim() ? dynamic_cast<CPropAnim*>(this) : nullptr)
    prop->ReleaseActionTree();
}

void CEntity::AttachRwObject(RwBaseObject* object) {
  rwObject = object;
  if (!object) return;
  UpdateFromRwFrame();
  if (CBaseModelInfo* info = GetModelInfo()) info->AddRef();
  if (GetFlag(kEfCollidable) && IsPathObstacle()) EnterObstacleList(this);
}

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
  if (CWorld::FindPlayerPed() == entity) return true;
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
      return g_pedHooks.isValidPed && g_pedHooks.isValidPed(entity);
    case kEntityTypeVehicle:
      return g_vehicleHooks.isValidVehicle && g_vehicleHooks.isValidVehicle(entity);
    case kEntityTypePropAnim:
      return CPropAnim::IsValidPointer(entity);
    case kEntityTypeAccessory:
      return CAccessoryManager::IsLive(entity);
    default:
      return false;
  }
}

CEntity* EntityAsPed(CEntity* entity) { return entity && entity->IsPed() ? entity : nullptr; }
