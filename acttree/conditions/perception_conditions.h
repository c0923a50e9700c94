#pragma once
// Conditions on what the ped perceives: the player in sight, the ped that hit
// it, its target or focus, the broadcast stimulus it reacts to, and a scan of
// the ped pool for a faction it feels a given way about. Passing ones make
// the found ped the sensed entity, and several the target.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionSensePlayer, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionSensePlayerDuration, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionSenseAttacker, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionSenseTargetNow, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionFocusAttacked, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionTargetIsVisible, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionStimulus, ConditionStimulusImage)
ACT_KIND_CONDITION(ConditionHasNewAudibleStimulus, ConditionIntImage)
ACT_KIND_CONDITION(ConditionStimulusRepeated, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetStimulusSubject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetStimulusObject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsStimulusObject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsInFactionWithStimulusObject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetMastersAttacker, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetFriendsAttacker, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionFactionScan, ConditionFactionScanImage)
