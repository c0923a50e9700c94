#pragma once
// Conditions on the ground under the ped, its height and motion, snow and
// surfaces near it, the vehicle it steers and the player's balance.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionLastSurfaceOn, ConditionIntImage)
ACT_KIND_CONDITION(ConditionSurfaceGrade, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionDistToGround, ConditionFloatCompareImage)
ACT_KIND_CONDITION(PedGroundDistCond, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionHasSweptSphereCollision, ConditionSweptSphereImage)
ACT_KIND_CONDITION(ConditionIsOnSnow, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionFindSnow, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionFindSurface, ConditionFindSurfaceImage)
ACT_KIND_CONDITION(PedVelocityCond, ConditionPedVelocityImage)
ACT_KIND_CONDITION(ConditionDriveForce, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionSteering, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionSteeringFraction, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionIsPowerSliding, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionBikeIsLocked, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionBikeIsUpright, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionBalanceMeterPosition, ConditionFloatCompareImage)
