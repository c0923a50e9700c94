#pragma once
// Stands in for the object layer (props, pickups' models, script objects):
// a physical in the object pool with its creator kind and collectible id;
// ProcessAll and the clean-up sweeps record themselves.
#include <cstddef>
#include <cstdint>

#include "world/entities/physical.h"

class CObject : public CPhysical {
 public:
  uint8_t creatorKind = 0;  // 1 world, 2 mission, 3 temporary, 4 cutscene
  int32_t collectibleId = 0;

  CObject();

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  static void ProcessAll();
  // Temporary objects (creator kind 3) within the 3D radius leave the world
  // and are deleted.
  static void DeleteTemporaryObjectsInRange(const CVector& centre, float radius);
  // A valid object or projectile that is in the world.
  static bool IsInWorld(const CEntity* entity);
};
