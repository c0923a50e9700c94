#pragma once
// A reusable one-sphere probe that the cameras test against the world: what
// a sphere at a position touches, gathered as contacts over the sectors
// around it. All probes share one collision model.
#include <cstdint>

#include "app/core/matrix.h"
#include "world/collision/col_model.h"

class CEntity;

void InitSphereProbe();
void ShutdownSphereProbe();
// ShutdownSphereProbe without its call record (state reset).
void ReleaseSphereProbeModel();
void ForgetSphereProbeModel();

class CSphereProbe {
 public:
  CVector centre;
  float radius = 0.0f;
  CMatrix matrix;
  uint32_t reserved = 0;
  uint8_t listFlags = 0;  // bits 0-4 the sector lists, bit 7 skips query-skippable entities
  CColContact* results = nullptr;
  int32_t resultCount = 0;
  int32_t capacity = 0;

  void Set(const CVector& centre, float radius, uint8_t listFlags, CColContact* results,
           int32_t capacity);
  int32_t Run();
  int32_t TestEntity(CEntity* entity);

 private:
  void Test(CEntity* entity);
};

// `index` when both models are the same, else index plus the other model's
// walkable key in the high half.
uint32_t ComposeWalkableKey(const CColModel* model, const CColModel* other, uint32_t index);
