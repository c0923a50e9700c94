#pragma once
// The world's answers that need what the layers above the world keep: the
// game's area list, which the shell keeps beside its restart points, and the
// points of interest and surface hardness of the gameplay managers, the
// object attribute sets of the action trees, the AI's clear-area test and
// the scripts' trigger events.
#include "world/region/world_provider.h"

class GameWorldProvider : public WorldProvider {
 public:
  int32_t AreaCodeFromName(const char* name) override;
  bool IsExteriorArea(int32_t area) override;
  bool CurrentAreaIsExterior() override;
  bool CurrentAreaIsExteriorForPeds() override;
  bool CurrentAreaKnown(int32_t* area) override;
  int32_t FindPoi(const char* name) override;
  bool ObjectCountLimit(int32_t modelIndex, int32_t* count) override;
  bool SurfaceHardness(int32_t surface, int32_t* hardness) override;
  bool IsAreaClear(const CVector& at, float radius, int32_t kinds, CEntity** found) override;
  // The triggers the scripts hold enter and exit handlers for, and who stands in them.
  void ProcessPedTriggers(CPed* ped) override;
  void RemovePedFromTriggers(CPed* ped) override;
  void ProcessProjectileTriggers(int32_t slot, CEntity* projectile) override;
  void RemoveProjectileFromTriggers(int32_t slot) override;
};
