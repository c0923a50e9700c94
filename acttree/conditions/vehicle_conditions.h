#pragma once
// Conditions that choose a vehicle for the ped (searching near it, keeping or
// dropping its target vehicle, claiming a bike, grappling its rider) and test
// the target vehicle or the one the ped is in.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionTargetVehicle, ConditionTargetVehicleImage)
ACT_KIND_CONDITION(ConditionTargetVehicleCar, ConditionTargetVehicleCarImage)
ACT_KIND_CONDITION(ConditionTargetVehicleBike, ConditionTargetVehicleImage)
ACT_KIND_CONDITION(ConditionAttemptAnchorToVehicle, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetVehicleIs, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetVehicleIsLastVehicleUsed, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetVehicleOwnerDifferentFaction, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetVehicleIsAlreadyOccupied, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetVehicleIsPlaying, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionTargetMyTargetsVehicle, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionRangeToObjectiveVehicle, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionVehicleWheelsOnGround, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPedIsDriver, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionInCar, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionOnBike, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionOnVehicleOfClass, ConditionIntImage)
ACT_KIND_CONDITION(ConditionInBikeRace, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTimeSincePedalling, ConditionIntCompareImage)
ACT_KIND_CONDITION(ConditionBikeSprintAmount, ConditionFloatCompareImage)

class CEntity;
// Upright: the matrix's up axis has z above 0.88; no matrix counts as upright.
bool IsUpright(const CEntity* e);
