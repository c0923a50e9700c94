#pragma once
// Conditions on things other than peds: resident animation groups (asked
// for when missing), speech, named nodes of the ped's trees, its model, the
// usage state of the prop it targets, a per-ped frame interval and the
// ped's action timer.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionAnimationGroupLoaded, ConditionAnimGroupLoadedImage)
ACT_KIND_CONDITION(ConditionIsSpeechBusy, ConditionByteImage)
ACT_KIND_CONDITION(ConditionIsSpeechPreloaded, ConditionSpeechPreloadedImage)
ACT_KIND_CONDITION(ConditionHasSpeechEvent, ConditionIntImage)
ACT_KIND_CONDITION(ConditionHasActionNode, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionOpeningBranchChildHasChild, ConditionTwoKeysImage)
ACT_KIND_CONDITION(ConditionPedModelID, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionCanPropSetUsageState, ConditionIntImage)
ACT_KIND_CONDITION(ConditionInterval, ConditionIntImage)
ACT_KIND_CONDITION(ConditionCheckActionTimer, ConditionBaseImage)
