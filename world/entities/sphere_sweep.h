#pragma once
// One swept-sphere query, with the world's query options it holds for its
// own duration alone.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

struct SphereSweep {
  CVector start;
  CVector end;
  float radius = 0.0f;
  uint32_t lists = 0;  // 1 buildings, 2 vehicles, 4 peds, 8 objects
  CEntity* ignored = nullptr;
  bool includeDeadPeds = false;
  bool skipMarkedObjects = false;
};
