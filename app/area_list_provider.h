#pragma once
// The world's answers that need the game's area list, which the shell keeps
// beside its restart points: the world's own folders sit below it.
#include "world/region/world_provider.h"

class AreaListWorldProvider : public WorldProvider {
 public:
  int32_t AreaCodeFromName(const char* name) override;
  bool IsExteriorArea(int32_t area) override;
  bool CurrentAreaIsExterior() override;
  bool CurrentAreaIsExteriorForPeds() override;
  bool CurrentAreaKnown(int32_t* area) override;
};
