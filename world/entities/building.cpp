/*
 * Gives static world geometry its storage from fixed pools and tells whether a pointer lies in one
 * of them. The class operators new and delete go through NewIn and DeleteIn, each class with its
 * own pool, and the base constructor sets the flags and type both classes share. The pools must
 * exist before the first allocation and outlast the objects.
 */
#include "world/entities/building.h"

#include "platform/log.h"
#include "world/entities/pools.h"

static_assert(sizeof(CBuilding) <= PoolSlotStride(PoolId::Building));
static_assert(sizeof(CTreadable) <= PoolSlotStride(PoolId::Treadable));

int32_t CBuilding::s_rwObjectCount = 0;

namespace {
void* NewIn(CPool* pool, size_t size, const char* what) {
  // The size test also stops a larger derived class from overrunning a slot. As the operators are
  // noexcept, a null result makes the new expression skip the constructor.
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) {
    plat::Log("%s: no pool for an object of %zu bytes", what, size);
    return nullptr;
  }
  return pool->New();
}
void DeleteIn(CPool* pool, void* p, const char* what) {
  if (!p) return;
  if (!pool) {
    plat::Log("%s: pool gone; slot not returned", what);
    return;
  }
  pool->Delete(p);
}
}  // namespace

CBuilding::CBuilding() {
  SetFlag(kEfCollidable, true);
  SetFlag(kEfStatic, true);
  SetFlag(kEfBuilding41, true);
  SetType(kEntityTypeBuilding);
}

void* CBuilding::operator new(size_t size) noexcept {
  return NewIn(CPools::GetBuildingPool(), size, "CBuilding");
}
void CBuilding::operator delete(void* p) { DeleteIn(CPools::GetBuildingPool(), p, "CBuilding"); }

void* CTreadable::operator new(size_t size) noexcept {
  return NewIn(CPools::GetTreadablePool(), size, "CTreadable");
}
void CTreadable::operator delete(void* p) { DeleteIn(CPools::GetTreadablePool(), p, "CTreadable"); }

bool IsValidBuildingPointer(const CEntity* entity) {
  if (!entity) return false;
  CPool* treadables = CPools::GetTreadablePool();
  CPool* buildings = CPools::GetBuildingPool();
  // Asked by address first: the pointer may not be a building at all.
  if (treadables && treadables->Contains(entity))
    return static_cast<const CBuilding*>(entity)->IsTreadable();
  return buildings && buildings->Contains(entity);
}
