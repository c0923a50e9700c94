#pragma once
// Conditions about the people around the ped and the player: faction
// fellows and stealth-mission peds near it, sight of and distance to the
// player, guarding and tethers, allies, gifts, conversations, the urgency of
// its stimulus and whether its movement has stalled.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionFactionNear, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionIsStealthMissionChar, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionWantToBeStealthy, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionStealthBehavior, ConditionIntImage)
ACT_KIND_CONDITION(ConditionHasLineOfSightToPlayer, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsPlayerNearby, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionIsGuarding, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionInGuardRadius, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionIsTethered, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsInsideTether, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsAllyLeader, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsAllyFollower, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanAcquireAlly, ConditionByteImage)
ACT_KIND_CONDITION(ConditionWillAcceptGift, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPlayerHasRequiredGift, ConditionIntByteImage)
ACT_KIND_CONDITION(ConditionTestRequiredGiftType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTestFutureGiftType, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPedInConversation, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPedConversationStatus, ConditionIntImage)
ACT_KIND_CONDITION(ConditionPedConversationMood, ConditionIntImage)
ACT_KIND_CONDITION(ConditionIsStimulusPriority, ConditionIntCompareImage)
ACT_KIND_CONDITION(ConditionIsStationary, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsHungUp, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionPedIsTrigger, ConditionBaseImage)
