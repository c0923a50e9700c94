#pragma once
// Conditions about the ped the owner deals with: groups that evaluate a
// nested list on another entity's context (its target, focus, attacker, ally
// leader or follower, its own main or AI tree), and single tests of the
// target: who targets whom, whether it rides, crouches, is a prop or an ally,
// how its body lies against the owner's and how far away it stands.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

#define ACT_KIND_GROUP(cls, image)                              \
  class cls : public ConditionGroupOf<image> {                  \
   public:                                                      \
    cls();                                                      \
    explicit cls(uint8_t* stored) : ConditionGroupOf(stored) {} \
    bool Evaluate(ActionContext* context) override;             \
  };

ACT_KIND_GROUP(ConditionTargetConditionGroup, ConditionTargetGroupImage)
ACT_KIND_GROUP(ConditionFocusConditionGroup, ConditionGroupImage)
ACT_KIND_GROUP(ConditionPedConditionGroup, ConditionGroupImage)
ACT_KIND_GROUP(ConditionAIConditionGroup, ConditionGroupImage)
ACT_KIND_GROUP(ConditionAttackerConditionGroup, ConditionGroupImage)
ACT_KIND_GROUP(ConditionAllyLeaderConditionGroup, ConditionGroupImage)
ACT_KIND_GROUP(ConditionAllyFollowerConditionGroup, ConditionGroupImage)
#undef ACT_KIND_GROUP

ACT_KIND_CONDITION(ConditionTargetedByTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetedByPlayer, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTargetOnBike, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsFocusOnBike, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTargetCrouching, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTargetProp, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTargetAlly, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCanRecruitTarget, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetColliding, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsObjectiveVehicleOwner, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionTargetRelativeHeight, ConditionTargetRelativeHeightImage)
ACT_KIND_CONDITION(ConditionIsTargetInRange, ConditionTwoIntsImage)
ACT_KIND_CONDITION(ConditionInWeaponRange, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionEngageDistance, ConditionTwoBytesImage)
ACT_KIND_CONDITION(ConditionDistToTarget, ConditionFloatImage)
ACT_KIND_CONDITION(ConditionIsTargetOutOfReach, ConditionTwoFloatsImage)
ACT_KIND_CONDITION(ConditionRunningAttack, ConditionTwoFloatsImage)
