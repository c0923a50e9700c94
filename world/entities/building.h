#pragma once
// Static geometry placed by the item-placement files; the treadable variant
// has a pool of its own (one slot).
#include <cstddef>
#include <cstdint>

#include "world/entities/entity.h"

class CBuilding : public CEntity {
 public:
  CBuilding();

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  virtual bool IsTreadable() const { return false; }
  void SetupLighting() override {}

  // Render objects that buildings hold now.
  static int32_t s_rwObjectCount;
};

class CTreadable : public CBuilding {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  bool IsTreadable() const override { return true; }
};

bool IsValidBuildingPointer(const CEntity* entity);
