#include "world/entities/object.h"

#include "platform/call_record.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"

static_assert(sizeof(CObject) <= PoolSlotStride(PoolId::Object));

CObject::CObject() {
  SetType(kEntityTypeObject);
  areaCode = 1;
}

void* CObject::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetObjectPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}

void CObject::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetObjectPool()) pool->Delete(p);
}

void CObject::ProcessAll() { plat::RecordCall("CObject::ProcessAll"); }

void CObject::DeleteTemporaryObjectsInRange(const CVector& centre, float radius) {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    auto* o = static_cast<CObject*>(pool->GetAt(i));
    if (o && o->creatorKind == 3 && (o->GetPosition() - centre).Magnitude() < radius)
      CWorld::RemoveAndDelete(o);
  }
}

bool CObject::IsInWorld(const CEntity* entity) {
  if (!entity) return false;
  CPool* objects = CPools::GetObjectPool();
  CPool* projectiles = CPools::GetProjectilePool();
  CPool* pool = objects && objects->Contains(entity)           ? objects
                : projectiles && projectiles->Contains(entity) ? projectiles
                                                               : nullptr;
  if (!pool || pool->IsFreeSlot(pool->GetIndex(entity))) return false;
  const auto* o = static_cast<const CObject*>(entity);
  return o->GetFlag(kEfBackground) || o->IsInSectors();
}
