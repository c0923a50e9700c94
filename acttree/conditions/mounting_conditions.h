#pragma once
// Conditions on room to get on and off vehicles, where the last hit came
// from while riding, the player's place on a balance beam, a ledge ahead
// and the player before a mirror.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionCanGetOffVehicleHere, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanGetOffVehicleHereLeft, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanGetOnVehicleHere, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanGetOnVehicleLeftSide, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanGetOnVehicleRightSide, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionVehicleHitOrientation, ConditionHitOrientationImage)
ACT_KIND_CONDITION(ConditionBeamLateralDeviation, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionBeamLateralPosition, ConditionIntImage)
ACT_KIND_CONDITION(ConditionGrapplingHookAnchord, ConditionLedgeImage)
ACT_KIND_CONDITION(ConditionIsPlayerFacingMirror, ConditionFloatImage)
