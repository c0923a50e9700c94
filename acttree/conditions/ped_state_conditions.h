#pragma once
// Conditions on what the ped knows and how it stands with others: hits,
// textures, its point of interest, allies and tandem helpers, node
// cooldowns, nodes its faction fellows play, pursuers and attackers, its
// objective and stimulus, who spots it, money and attack power. Several
// store what they find as the ped's evaluated or sensed entity.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionPedSphereHit, ConditionIntImage)
ACT_KIND_CONDITION(ConditionHasTXDLoaded, ConditionKeyByteImage)
ACT_KIND_CONDITION(ConditionPOIClearOfPeds, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionAllyIsInCombat, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAllyState, ConditionIntImage)
ACT_KIND_CONDITION(ConditionAllyMorale, ConditionIntImage)
ACT_KIND_CONDITION(ConditionHasGrappleTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHasNodeCooldown, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionThisNodeIsPlaying, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionThisNodeIsNotPlaying, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionPlayerHasTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionNumAuthorityInPursuit, ConditionIntCompareImage)
ACT_KIND_CONDITION(ConditionIsElderly, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsRegisteredAsGirlfriend, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsInFight, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsAvoiding, ConditionAvoidingImage)
ACT_KIND_CONDITION(ConditionPedHasNumAttackers, ConditionIntCompareImage)
ACT_KIND_CONDITION(ConditionIsUsingDoor, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAttacked, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionObjective, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetStimulusEntitySubject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetStimulusEntityObject, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionFindTandemHelper, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTandemHelper, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionSpotted, ConditionIntImage)
ACT_KIND_CONDITION(ConditionGetPassingPed, ConditionByteImage)
ACT_KIND_CONDITION(AttackPowerCond, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionHasCash, ConditionFloatImage)
