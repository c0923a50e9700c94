#pragma once
// What the rest of the game asks of the world's upper folders: areas, region streaming, placement,
// the world's queries (`world/region`, `world/queries`). Its provider: world/region/world_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class WorldService {
 public:
  virtual ~WorldService() = default;

  // The action-tree conditions ask, of the props:
  // The usage record of an animated prop; false when it keeps none.
  virtual bool PropUsage(CEntity*, ConditionPropUsage*) { return false; }

  // The ped-state conditions ask, of the world's queries:
  // Whether the area is clear of the kinds, and what stands there if not.
  virtual bool IsAreaClear(const CVector& /*at*/, float /*radius*/, int32_t /*kinds*/,
                           CEntity** /*found*/) {
    return false;
  }
  // The first ped a line meets; null when none.
  virtual CEntity* FirstPedOnLine(const CVector& /*a*/, const CVector& /*b*/) { return nullptr; }

  // The ground, mounting, prop and hit conditions ask, of the world's queries. A query that
  // returns whether it was answered leaves its caller to choose without one.
  // A swept sphere with the sweep's options for its duration alone.
  virtual bool SweptSphere(const SphereSweep&, bool* /*hit*/) { return false; }
  virtual bool LineHit(const CVector& /*a*/, const CVector& /*b*/, uint32_t /*lists*/,
                       bool* /*hit*/) {
    return false;
  }
  // A vertical line down to bottomZ: whether it hit, and the contact height.
  virtual bool VerticalLine(const CVector& /*from*/, float /*bottomZ*/, uint32_t /*lists*/,
                            bool* /*hit*/, float* /*hitZ*/) {
    return false;
  }
  // The ground height below a point; false for none.
  virtual bool GroundHeightBelow(const CVector& /*at*/, uint32_t /*lists*/, float* /*height*/) {
    return false;
  }
  // The world transform of a named socket of the entity.
  virtual bool Socket(CEntity*, HashID /*key*/, CMatrix* /*out*/) { return false; }
  // The move speed of a physical entity (units per time step).
  virtual bool MoveSpeed(CEntity*, CVector* /*out*/) { return false; }
  // The snow and surface finders near a ped.
  virtual bool FindSnowNear(CPed*, float /*radius*/, CVector* /*point*/) { return false; }
  virtual bool FindSurfaceNear(CPed*, int32_t /*surface*/, float /*radius*/, CVector* /*point*/,
                               bool /*requireRoute*/) {
    return false;
  }

  // The weapon and hit conditions ask, of the model table:
  // The weapon model a name names; -1 for none, or "unarmed".
  virtual int32_t WeaponModelIndex(const char* /*name*/) { return -1; }
  virtual bool ModelHasName(int32_t /*model*/, HashID /*key*/) { return false; }
};

namespace svc {
inline WorldService& World() { return ServiceSlot<WorldService>::Get(); }
}  // namespace svc
