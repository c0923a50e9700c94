#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // The world's entities ask of the collision models and the collision store:
  // A model's box and sphere; false: it has none (the entity is a point).
  virtual bool ColModelBoundsOf(const CColModel* /*model*/, ColModelBounds& /*out*/) {
    return false;
  }
  // Whether a model collides at all.
  virtual bool ColModelCollides(const CColModel* /*model*/) { return true; }
  // Whether a model is the shared empty one.
  virtual bool IsSharedEmptyColModel(const CColModel* /*model*/) { return false; }
  // Whether a model holds a walkable mesh.
  virtual bool ColModelHasWalkable(const CColModel* /*model*/) { return false; }
  // The entity a model belongs to, and setting it (a walkable mesh registers with its owner).
  virtual CEntity* ColModelEntity(const CColModel* /*model*/) { return nullptr; }
  virtual void SetColModelEntity(CColModel* /*model*/, CEntity* /*entity*/) {}
  // Grows the collision store area that holds a model to include `rect`.
  virtual void GrowColStoreRect(const CColModel* /*model*/, const CRect& /*rect*/) {}

  // The world's entities ask of the world's line tests:
  // A vertical line from `from` down to `toZ`: the hit point and surface normal; false: no hit.
  virtual bool TestVerticalLine(const CVector& /*from*/, float /*toZ*/, CVector& /*hitPoint*/,
                                CVector& /*hitNormal*/) {
    return false;
  }

  // The world's weather effect asks:
  // Whether the current area is one of the exterior areas.
  virtual bool IsExteriorArea() { return false; }
  // Whether a line hits a building, vehicle, ped or object, the player aside (a roof).
  virtual bool LineHitIgnoringPlayer(const CVector& /*from*/, const CVector& /*to*/) {
    return false;
  }
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
