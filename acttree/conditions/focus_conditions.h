#pragma once
// Conditions that choose whom the ped deals with and, by passing, make that
// one its target, locked target, focus or sensed entity: the most punishable
// or threatening ped near it, a fellow group member, an authority figure or a
// faction fellow among its neighbours, the player's companion, its ally, a
// ped of a model, the nearest vehicle, its attacker, an entity of a kind, or
// the player heard walking.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionAcquireFocus, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquireTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquirePunishableTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquireRandomTargetInGroup, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquireAuthorityFocus, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAcquireFactionFocus, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetPlayersGF, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetAttacker, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetAlly, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetByType, ConditionTargetByTypeImage)
ACT_KIND_CONDITION(ConditionTargetPed, ConditionTargetPedImage)
ACT_KIND_CONDITION(ConditionIsVehicleInRange, ConditionVehicleInRangeImage)
ACT_KIND_CONDITION(ConditionHearPlayerFootsteps, ConditionIntImage)
