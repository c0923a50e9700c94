#pragma once
// Conditions on the opponent's health, playing node, punishment points and
// attack rights, the ped's own playing node, attack, block and evade timers,
// statistics, fight class and size, attitude to the target's faction, the
// target's opinion of the player's clothes, and chances drawn per node or
// update.
// (Included by registered_kinds.h, which defines ConditionOf.)
#include "acttree/conditions/condition_kind.h"
#include "acttree/core/condition_images.h"

ACT_KIND_CONDITION(ConditionTargetHealth, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionTargetPlayTime, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionTargetPlaying, ConditionIsPlayingImage)
ACT_KIND_CONDITION(ConditionMePlaying, ConditionIsPlayingImage)
ACT_KIND_CONDITION(ConditionAIIsPlaying, ConditionIsPlayingImage)
ACT_KIND_CONDITION(ConditionMePlayingDefaultNeutralState, ConditionIntImage)
ACT_KIND_CONDITION(ConditionRandom, ConditionRandomImage)
ACT_KIND_CONDITION(ConditionAttackRole, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetsPunishmentPoints, ConditionFloatCompareImage)
ACT_KIND_CONDITION(ConditionIsTargetAttackRightsTaken, ConditionBaseImage)
ACT_KIND_CONDITION(ConditionAttackTimerPlayTime, ConditionTimerImage)
ACT_KIND_CONDITION(ConditionBlockTimerPlayTime, ConditionTimerImage)
ACT_KIND_CONDITION(ConditionEvadeTimerPlayTime, ConditionTimerImage)
ACT_KIND_CONDITION(ConditionStat, ConditionStatChanceImage)
ACT_KIND_CONDITION(ConditionFightClass, ConditionIntImage)
ACT_KIND_CONDITION(ConditionCharacterSize, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetRelativeCharacterSize, ConditionOpThenIntImage)
ACT_KIND_CONDITION(ConditionTargetFaction, ConditionIntImage)
ACT_KIND_CONDITION(ConditionTargetClothing, ConditionOpinionImage)

class CPed;
// Whether the player's clothes (and tattoos) draw the wanted opinion (0
// like, 1 neutral, 2 dislike) from the observer's faction: any one of them,
// or with `majority` the larger side of likes against dislikes. The speech
// selection asks the same.
bool ClothingOpinionTest(CPed* observer, int32_t wanted, bool majority);

// Chooses among siblings by their shared draw: each child's threshold is its
// share of the weights added to the shares before it.
class ConditionWeightedRandom : public ConditionOf<ConditionWeightedRandomImage> {
 public:
  ConditionWeightedRandom();
  explicit ConditionWeightedRandom(uint8_t* stored) : ConditionOf(stored) {}
  bool Evaluate(ActionContext* context) override;
  bool GetRandomWeight(float* weight) const override;
  float SetThreshold(float running, float total) override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();
};
