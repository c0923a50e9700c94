#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // Objects ask:
  // Whether a linked model is loaded or on its way; unanswered, it counts as
  // such, so nothing is requested.
  virtual bool IsModelLoadedOrRequested(int32_t /*model*/) { return true; }
  virtual void RequestModel(int32_t /*model*/) {}
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
