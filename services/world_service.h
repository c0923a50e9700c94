#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // A ped's tether to a trigger area asks:
  // A trigger has the index.
  virtual bool TriggerExists(int32_t /*index*/) { return false; }
  // The trigger's area holds the point, widened by the margin.
  virtual bool TriggerContains(int32_t /*index*/, const CVector& /*point*/, float /*margin*/) {
    return true;
  }
  // Moves the point inside the trigger's area; false when it cannot.
  virtual bool ClampIntoTrigger(int32_t /*index*/, CVector& /*point*/, float /*margin*/) {
    return true;
  }
  // The point pulled `inset` inside the trigger's area; false leaves `out` alone.
  virtual bool PullInsideTrigger(int32_t /*index*/, const CVector& /*point*/, float /*inset*/,
                                 CVector& /*out*/) {
    return false;
  }

  // A ped's control step asks:
  // The current area is the exterior.
  virtual bool IsExteriorArea() { return false; }
  // A vertical test from z + 50 down to -50 finds the world shell.
  virtual bool ShellGroundBelow(float /*x*/, float /*y*/, float /*z*/) { return false; }
  // The triggers the ped stands in.
  virtual void ProcessPedTriggers(CPed* /*ped*/) {}
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
