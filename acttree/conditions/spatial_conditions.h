#pragma once
// Conditions on where things stand around the ped: sides and bearings,
// facing, a box in the ped's frame, ranges to the target and focus, named
// point lists and triggers, liquids and the ground, routes and combat zones.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionRelativePosition, ConditionRelativePositionImage)
ACT_KIND_CONDITION(ConditionTargetRelativePosition, ConditionTargetRelativePositionImage)
ACT_KIND_CONDITION(ConditionTargetRelativePedCollisionSpheres, ConditionThreeFloatsImage)
ACT_KIND_CONDITION(ConditionTargetRelativeOrientation, ConditionRelativeOrientationImage)
ACT_KIND_CONDITION(ConditionTargetRelativePositionInsideBox, ConditionInsideBoxImage)
ACT_KIND_CONDITION(ConditionRangeToTarget, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionRangeToFocus, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionInTriggerVolume, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionPlayerInTriggerVolume, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionInTriggerVolumeOfType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionLiquidLevel, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionLiquidType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionSurfaceHardness, ConditionIntImage)
ACT_KIND_CONDITION(CanPathToEntityCond, ConditionTwoBytesImage)
ACT_KIND_CONDITION(ConditionHavePath, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionJoinCombatZone, ConditionTwoIntsImage)
ACT_KIND_CONDITION(ConditionInCombatZone, ConditionIntFloatImage)

// Keeps the point list's index once found; a tree load forgets it.
class ConditionNearPoint : public ConditionOf<ConditionNearPointImage> {
 public:
  ConditionNearPoint();
  explicit ConditionNearPoint(uint8_t* stored);
  bool Evaluate(ActionContext* context) override;
};
