#pragma once
// Conditions on the camera manager, the camera buttons and the HUD's
// components, and the records of the mission, errand, schedule, clock,
// conversation and script conditions. None reads the evaluating entity.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include <cstdint>

#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"
#include "acttree/core/type_id.h"
#include "app/core/name_hash.h"

ACT_KIND_CONDITION(ConditionButtonState, ConditionRecordImage<12>)
ACT_KIND_CONDITION(ConditionCameraDesired, ConditionRecordImage<8>)
ACT_KIND_CONDITION(ConditionCameraActive, ConditionRecordImage<8>)
ACT_KIND_CONDITION(ConditionCameraDesiredReset, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCameraLocked, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCameraAllowScriptedChange, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCameraBlending, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCameraFading, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionCameraInWidescreen, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionHudComponentVisible, ConditionRecordImage<8>)
ACT_KIND_CONDITION(ConditionWeaponHudLocked, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionWeaponHudActive, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionWeaponWheelOn, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionIsTakingPictureFreeze, ConditionBaseImage)

ACT_KIND_CONDITION(CErrandCond, ConditionRecordImage<8>)
ACT_KIND_CONDITION(ConditionLastMission, ConditionRecordImage<16>)
ACT_KIND_CONDITION(CMissionUnlockedCond, ConditionRecordImage<12>)
ACT_KIND_CONDITION(CClassSkippedCond, ConditionRecordImage<12>)
ACT_KIND_CONDITION(CPeriodCond, ConditionRecordImage<20>)
ACT_KIND_CONDITION(CDayCond, ConditionRecordImage<12>)

// The records below name themselves, and two have a class number of their
// own, as the mission code tells them apart.
#define ACT_NAMED_CONDITION(cls, image, own_type)                   \
  class cls : public ConditionOf<image> {                           \
   public:                                                          \
    cls();                                                          \
    explicit cls(uint8_t* stored) : ConditionOf(stored) {}          \
    bool Evaluate(ActionContext* context) override;                 \
    const char* Name() const;                                       \
    static TypeId GetTypeId();                                      \
    bool IsA(TypeId t) const override {                             \
      return (own_type && t == GetTypeId()) || ConditionOf::IsA(t); \
    }                                                               \
  };
ACT_NAMED_CONDITION(CConversationActiveCond, ConditionRecordImage<8>, false)
ACT_NAMED_CONDITION(CTimeCond, ConditionRecordImage<20>, true)
ACT_NAMED_CONDITION(CLuaCond, ConditionRecordImage<20>, false)
ACT_NAMED_CONDITION(CMissionCond, ConditionRecordImage<12>, true)
#undef ACT_NAMED_CONDITION
