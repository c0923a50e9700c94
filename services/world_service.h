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
  // Region streaming asks of the areas' unbuilt parts:
  // Whether an area lies outdoors; only the main map does while the area list is unbuilt.
  virtual bool IsExteriorArea(int32_t area) { return area == 0; }
  // The second area shown beside the current one; -1 none.
  virtual int32_t SecondArea() { return -1; }

  // The liquids ask of the areas' unbuilt parts:
  // Whether the current area lies outdoors, where the sea is; outdoors while the area list is
  // unbuilt.
  virtual bool CurrentAreaIsExterior() { return true; }

  // The collision store asks of the areas' unbuilt parts:
  // An area's code by its name; -1 when unknown.
  virtual int32_t AreaCodeFromName(const char* /*name*/) { return -1; }
  // The area the player is in.
  virtual int32_t CurrentArea() { return 0; }
  // The active extra scene's area and position; false when none is active.
  virtual bool ExtraScene(int32_t& /*area*/, CVector& /*position*/) { return false; }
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
