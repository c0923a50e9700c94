#pragma once
// Conditions on what the owning ped wants and what state it is in: its action
// requests, motion intention, flags, fighting system, health, special meter,
// sprint energy, the latest hit and wall hit, and its game controller. Each
// reads the context's ped; without one (or with an index out of range) a
// condition is false.
// (Included by registered_kinds.h, which defines ConditionOf.)

#define ACT_PED_CONDITION(cls, image)                      \
  class cls : public ConditionOf<image> {                  \
   public:                                                 \
    cls();                                                 \
    explicit cls(uint8_t* stored) : ConditionOf(stored) {} \
    bool Evaluate(ActionContext* context) override;        \
  };

ACT_PED_CONDITION(ConditionActionIntentionActionRequest, ConditionActionRequestImage)
ACT_PED_CONDITION(ConditionIntentionActionNodeRequest, ConditionBaseImage)
ACT_PED_CONDITION(ConditionActionRequestButton, ConditionActionRequestImage)
ACT_PED_CONDITION(ConditionController, ConditionControllerImage)
ACT_PED_CONDITION(ConditionMotionIntentionDirection, ConditionMotionIntentionImage)
ACT_PED_CONDITION(ConditionMotionIntentionSpeed, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionMotionCycle, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionPedFlags, ConditionIntImage)
ACT_PED_CONDITION(ConditionSetPedFlags, ConditionSetPedFlagsImage)
ACT_PED_CONDITION(ConditionIgnoreAttacks, ConditionBaseImage)
ACT_PED_CONDITION(ConditionPedFightingSystem, ConditionIntImage)
ACT_PED_CONDITION(ConditionHealth, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionPercentageHealth, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionDamage, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionSpecial, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionPercentageSpecial, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionSpecialPoints, ConditionIntCompareImage)
ACT_PED_CONDITION(ConditionSprint, ConditionFloatCompareImage)
ACT_PED_CONDITION(ConditionHitByPed, ConditionHitByPedImage)
ACT_PED_CONDITION(ConditionHitFlag, ConditionHitFlagImage)
ACT_PED_CONDITION(ConditionWallHitDirection, ConditionIntImage)
#undef ACT_PED_CONDITION
