#pragma once
// Conditions on who the ped is (faction, player, authority, female, mission,
// patrol or scenario ped), the point of interest or group it uses, its
// objectives, a pending dive and the dock locations it may leave by.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionPedType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionIsPlayer, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsAuthority, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsFemale, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsMissionSpecific, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsPatrolPed, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsScenarioPed, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHasCompletedScenarioObj, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsHangingOut, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsSpectator, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsScriptedAmbient, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHavePOI, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHavePOIOfType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionHaveDynamicPOI, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquirePOI, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionSizeOfGroup, ConditionIntCompareImage)
ACT_KIND_CONDITION(ConditionObjectiveOfType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionNeedsToDive, ConditionByteImage)
ACT_KIND_CONDITION(ConditionNearbyDockLocation, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionNearbyFleeDockLocation, ConditionFloatImage)
