#pragma once
// Conditions on how the ped was last hit, on projectiles and fires near it,
// and on the entity its node evaluates.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"
#include "app/core/vector.h"

class CPed;

ACT_KIND_CONDITION(ConditionCollisionWeaponType, ConditionCollisionWeaponImage)
ACT_KIND_CONDITION(ConditionAltWeaponCollisionType, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionDamageFromExplosion, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionDamageFromBurningFire, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionFireInRange, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionTargetProjectile, ConditionTargetProjectileImage)
ACT_KIND_CONDITION(CatchProjectileCond, ConditionCatchProjectileImage)
ACT_KIND_CONDITION(ConditionGetProjectileOwner, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionEvaluatedEntityType, ConditionNameCacheImage)
ACT_KIND_CONDITION(ConditionEntityIsModel, ConditionNameCacheImage)
ACT_KIND_CONDITION(ConditionEntitySpeed, ConditionFloatCompareImage)

// The catch volume: a sphere cut to a cone of two half-angles about a
// direction.
struct CatchVolume {
  CVector centre;
  CVector direction;  // unit
  float radius = 0.0f;
  float horizontal = 0.0f;  // half-angles, radians
  float vertical = 0.0f;
  bool Contains(const CVector& y) const;
  // Samples the object's path over one time step, inside the sphere only and
  // at most kMaxCatchSamples points; `tested` (when given) counts them.
  static constexpr int32_t kMaxCatchSamples = 256;
  bool SweptHit(const CVector& x, const CVector& u, float q, float maxSpeed, bool approaching,
                float timeStep, int32_t* tested = nullptr) const;
  // The ped's reach: from the hand joint (1 above the ped, everything 1.2
  // times larger, when it has no pose) moved by the offset (sideways 0) in
  // the ped's axes, along its horizontal facing tilted up. Angles in
  // radians; `hand` (when given) is the joint's place, or the ped's without
  // a pose.
  static CatchVolume Reach(CPed* ped, int32_t joint, float offsetY, float offsetZ, float tilt,
                           float radius, float horizontal, float vertical, CVector* hand = nullptr);
};
