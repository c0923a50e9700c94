#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // The action trees' melee collision track asks, of the world's queries:
  virtual bool IsEntityVisible(CEntity* /*entity*/) { return false; }
  virtual bool LineBlocked(const CVector& /*from*/, const CVector& /*to*/) { return false; }
  // The objects or props of the sector cells around the bone that are
  // visible, within reach, touched by the sphere, destructible, not
  // destroyed and not behind a wall.
  virtual int32_t TouchedObjects(const CVector& /*bone*/, const CVector& /*start*/,
                                 float /*radius*/, float /*reach*/, CEntity** /*out*/,
                                 int32_t /*max*/) {
    return 0;
  }
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
