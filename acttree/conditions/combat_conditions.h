#pragma once
// Conditions that steer the melee and reaction trees: the target's attack
// cone, a clear line of fire, fight tokens and the target's attack
// semaphore, the phase of the ped's own attack, collision and hit marks, the
// weapon that last hit it, its humiliation level, and thrown objects or
// grenades coming at it.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionInAttackCone, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionLineOfFireClear, ConditionByteImage)
ACT_KIND_CONDITION(ConditionFightToken, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCheckTargetSemaphore, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAttackPhase, ConditionAttackPhaseImage)
ACT_KIND_CONDITION(ConditionHaveIAttacked, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCollisionStart, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHitReactionEnd, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionWeaponLastHitBy, ConditionKeyImage)
ACT_KIND_CONDITION(ConditionIsHealthAtHumiliationLevel, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionProjectile, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionDetectGrenade, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionDetectProjectile, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsStrafing, ConditionBaseImage)
