/*
 * Tests the acting ped against its opponent: health, nodes being played, action timers, size,
 * faction and clothing, along with random choices. Evaluate methods mostly take the ped from the
 * context, find the other ped or a controller through the ped service, and compare the result with
 * stored parameters. The random tests share the context's Random array: slot 0 serves
 * ConditionWeightedRandom, while slots 1 to 3 serve ConditionRandom and ConditionStat. A weighted
 * condition needs SetThreshold to place it among its alternatives before Evaluate can choose by
 * weight. Some tests also write: random draws replace slots, and a passing timer may restart
 * itself.
 */
#include <cstddef>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/target_state_conditions.h"
#include "app/core/random_generator.h"
#include "services/ped_service.h"
#include "app/core/frame_timer.h"

namespace {
TypeIdSlot g_weightedRandomType;

constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
// An index into PedFlags, not a bit mask.
constexpr int32_t kAimModeFlag = 70;

// The two well-known node names these tests look for, keyed once.
HashID ControllerNodeKey() {
  static const HashID key = ComputeNameHash("Controller");
  return key;
}
HashID DefaultNodeKey() {
  static const HashID key = ComputeNameHash("Default_KEY");
  return key;
}

// Index 0 is the controller read by the target and "me" tests, and index 1 is the AI controller. A
// null ped gives a null controller, which lets callers pass OpponentOf's result straight in.
ActionController* ControllerOf(CPed* ped, int32_t which) {
  return ped ? svc::Peds().PedController(ped, which) : nullptr;
}
// The ped's target when it is a ped, else its best target when that is one.
CPed* OpponentOf(CPed* ped) {
  if (!ped) return nullptr;
  CPed* t = svc::Peds().CurrentTargetPed(ped);
  if (!t) t = svc::Peds().BestTargetPed(ped);
  return t;
}
// Whether the ped's AI controller plays "Controller" or a node below it.
bool UnderController(CPed* ped) {
  ActionController* ai = ControllerOf(ped, 1);
  return ai && ai->IsPlaying(ControllerNodeKey(), true, true);
}
bool Playing(ActionController* k, uint32_t key, bool ancestors) {
  return k && k->IsPlaying(key, ancestors, true);
}
// A draw in [0, 1] with both ends possible.
float Draw() { return RandomFloatInRange(0.0f, 1.0f); }
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionTargetHealth) { SetParam<int32_t>(kB, 4); }
// A grapple target takes precedence over the best target. If its facts cannot be read, the best
// target is not tried instead. Having no readable target counts as health 0 and is still compared,
// so a test for health below 50 passes with nobody targeted.
bool ConditionTargetHealth::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const PedConditionFacts* mine = svc::Peds().ConditionFacts(c->Ped);
  const PedConditionFacts* other = nullptr;
  if (mine && mine->GrappleTarget) {
    other = svc::Peds().EntityConditionFacts(mine->GrappleTarget);
  } else if (CPed* best = svc::Peds().BestTargetPed(c->Ped)) {
    other = svc::Peds().ConditionFacts(best);
  }
  const float health = other ? other->CurrentHealth : 0.0f;
  return CompareFloatsByOperator(health, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionTargetPlayTime) { SetParam<int32_t>(kB, 5); }
// Without an opponent or its controller the time counts as 0 and the comparison still runs, so the
// operator decides the outcome.
bool ConditionTargetPlayTime::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const ActionController* k = ControllerOf(OpponentOf(c->Ped), 0);
  const float v = k ? k->Elapsed : 0.0f;
  return CompareFloatsByOperator(v, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionTargetPlaying) { SetParam<uint8_t>(kB, 1); }
// The flag at kB, on by default, widens the match from the node itself to nodes below it. A
// missing opponent or controller fails.
bool ConditionTargetPlaying::Evaluate(ActionContext* c) {
  return c &&
         Playing(ControllerOf(OpponentOf(c->Ped), 0), Param<uint32_t>(kA), Param<uint8_t>(kB) != 0);
}

ACT_DEFAULTS(ConditionMePlaying) { SetParam<uint8_t>(kB, 1); }
bool ConditionMePlaying::Evaluate(ActionContext* c) {
  return c && Playing(ControllerOf(c->Ped, 0), Param<uint32_t>(kA), Param<uint8_t>(kB) != 0);
}

ACT_DEFAULTS(ConditionAIIsPlaying) { SetParam<uint8_t>(kB, 1); }
bool ConditionAIIsPlaying::Evaluate(ActionContext* c) {
  return c && Playing(ControllerOf(c->Ped, 1), Param<uint32_t>(kA), Param<uint8_t>(kB) != 0);
}

ACT_DEFAULTS(ConditionMePlayingDefaultNeutralState) {}
// Playing under the default node is not enough: the aim mode flag must also be clear, and a ped
// without readable facts fails.
bool ConditionMePlayingDefaultNeutralState::Evaluate(ActionContext* c) {
  if (!c || !Playing(ControllerOf(c->Ped, 0), DefaultNodeKey(), true)) return false;
  const PedConditionFacts* f = svc::Peds().ConditionFacts(c->Ped);
  return f && f->PedFlags[kAimModeFlag] == 0;
}

ACT_DEFAULTS(ConditionRandom) { SetParam<int32_t>(kB, 4); }
// Compares a random number with the threshold, taken either from a context slot or from the ped's
// frame random. The controller check comes first, so a rejected ped leaves the slots unchanged.
bool ConditionRandom::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  if (Param<uint8_t>(offsetof(ConditionRandomImage, notUnderController)) && UnderController(c->Ped))
    return false;
  // Indices 0 to 2 map to slots 1 to 3. The offset keeps slot 0 for ConditionWeightedRandom, so an
  // index of -1 is refused as well as 3 and above.
  const int32_t slot = 1 + Param<int32_t>(offsetof(ConditionRandomImage, randomIndex));
  const bool slotOk = slot >= 1 && slot < 4;
  // Must run before the slot is read, so that this test sees the new number. The draw is stored
  // even when useContextRandom is off, which changes what later conditions find in that slot.
  if (Param<uint8_t>(offsetof(ConditionRandomImage, redraw)) && slotOk) c->Random[slot] = Draw();
  float value = 0.0f;
  if (Param<uint8_t>(offsetof(ConditionRandomImage, useContextRandom))) {
    if (!slotOk) return false;
    value = c->Random[slot];
  } else if (!svc::Peds().FrameRandom(c->Ped, &value)) {
    return false;
  }
  return CompareFloatsByOperator(value, Param<float>(kA), Param<int32_t>(kB));
}

// Carries a role for the data; it never lets a node play.
ACT_DEFAULTS(ConditionAttackRole) {}
bool ConditionAttackRole::Evaluate(ActionContext*) { return false; }

ACT_DEFAULTS(ConditionWeightedRandom) {}
bool ConditionWeightedRandom::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  constexpr uint32_t kNotUnder = offsetof(ConditionWeightedRandomImage, notUnderController);
  constexpr uint32_t kRights = offsetof(ConditionWeightedRandomImage, needsAttackRights);
  if (Param<uint8_t>(kNotUnder) && UnderController(c->Ped)) return false;
  if (Param<uint8_t>(kRights)) {
    CPed* t = svc::Peds().CurrentTargetPed(c->Ped);
    // Attack rights matter only when there is a current target; with none, the check is skipped.
    if (t && !svc::Peds().HoldsAttackRights(t, c->Ped)) return false;
  }
  if (Param<float>(kB) < c->Random[0]) return false;
  // A new number is drawn only on a pass. Failing leaves slot 0 alone, so the next alternative is
  // measured against the same draw; redrawing on failure would distort the weights.
  c->Random[0] = Draw();
  return true;
}
// The weight at kA is separate from the threshold at kB, so SetThreshold can be run again without
// losing it. A null pointer is accepted.
bool ConditionWeightedRandom::GetRandomWeight(float* weight) const {
  if (weight) *weight = Param<float>(kA);
  return true;
}
// Turns a weight into the upper end of its share of 0 to 1. Feeding each result in as the next
// running value stacks the shares: weights 1 and 3 with total 4 give 0.25, then 1.0. A zero total
// adds no share and avoids the division.
float ConditionWeightedRandom::SetThreshold(float running, float total) {
  const float threshold = (total != 0.0f ? Param<float>(kA) / total : 0.0f) + running;
  SetParam<float>(kB, threshold);
  return threshold;
}
TypeId ConditionWeightedRandom::GetTypeId() { return g_weightedRandomType.Get(); }
// Accepts this class's id as well as those the base accepts, so code holding a Condition can
// recognise a weighted one.
bool ConditionWeightedRandom::IsA(TypeId t) const { return t == GetTypeId() || Condition::IsA(t); }
ACT_DEFAULTS(ConditionTargetsPunishmentPoints) { SetParam<int32_t>(kB, 5); }
// Unlike the health test, a missing target or unreadable points fails outright instead of counting
// as 0.
bool ConditionTargetsPunishmentPoints::Evaluate(ActionContext* c) {
  CPed* t = c && c->Ped ? svc::Peds().CurrentTargetPed(c->Ped) : nullptr;
  int32_t points = 0;
  return t && svc::Peds().PunishmentPoints(t, &points) &&
         CompareFloatsByOperator(static_cast<float>(points), Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionIsTargetAttackRightsTaken) {}
bool ConditionIsTargetAttackRightsTaken::Evaluate(ActionContext* c) {
  CPed* t = c && c->Ped ? svc::Peds().CurrentTargetPed(c->Ped) : nullptr;
  return t && svc::Peds().AttackRightsTaken(t);
}

namespace {
// The three timers: now against the last time + the seconds; a pass with the
// reset flag starts the timer again. A ped that never attacked waits out the
// first two seconds of the game.
bool TimerTest(ActionContext* c, const ObjectImage& image, int32_t which) {
  if (!c || !c->Ped) return false;
  uint32_t last = 0;
  // The index selects the timer: 0 for attack, 1 for block and 2 for evade, as passed by the three
  // Evaluate methods below.
  if (!svc::Peds().LastActionTime(c->Ped, which, &last)) return false;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Applies to the attack timer alone; a block or evade timer at 0 is compared at once.
  if (which == 0 && last == 0 && now <= 2000) return false;
  const float due =
      image.Get<float>(offsetof(ConditionTimerImage, seconds)) * 1000.0f + static_cast<float>(last);
  // Times are in milliseconds and the parameter is in seconds: a last time of 10000 and 1.5
  // seconds give a due time of 11500, which is the right operand against now.
  const bool r = CompareFloatsByOperator(
      static_cast<float>(now), due, image.Get<int32_t>(offsetof(ConditionTimerImage, compareOp)));
  if (r && image.Get<uint8_t>(offsetof(ConditionTimerImage, reset)))
    svc::Peds().MarkActionTime(c->Ped, which, now);
  return r;
}
}  // namespace

ACT_DEFAULTS(ConditionAttackTimerPlayTime) {
  SetParam<int32_t>(offsetof(ConditionTimerImage, compareOp), 5);
}
bool ConditionAttackTimerPlayTime::Evaluate(ActionContext* c) { return TimerTest(c, Image(), 0); }
ACT_DEFAULTS(ConditionBlockTimerPlayTime) {
  SetParam<int32_t>(offsetof(ConditionTimerImage, compareOp), 5);
}
bool ConditionBlockTimerPlayTime::Evaluate(ActionContext* c) { return TimerTest(c, Image(), 1); }
ACT_DEFAULTS(ConditionEvadeTimerPlayTime) {
  SetParam<int32_t>(offsetof(ConditionTimerImage, compareOp), 5);
}
bool ConditionEvadeTimerPlayTime::Evaluate(ActionContext* c) { return TimerTest(c, Image(), 2); }

// Plain: the statistic reaches the threshold. Chance mode: the statistic,
// read as a percentage, beats a draw in [0, 100].
ACT_DEFAULTS(ConditionStat) {}
// The two modes treat equality differently. Plain mode accepts a statistic equal to the threshold,
// while chance mode needs a strictly greater one: a statistic of 50 loses to a draw of 0.5, which
// scales to 50, and a statistic of 0 never wins.
bool ConditionStat::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  if (Param<uint8_t>(offsetof(ConditionStatChanceImage, notUnderController)) &&
      UnderController(c->Ped))
    return false;
  float v = 0.0f;
  if (!svc::Peds().StatValue(c->Ped, Param<int32_t>(offsetof(ConditionStatChanceImage, statIndex)),
                             &v))
    return false;
  if (!Param<uint8_t>(offsetof(ConditionStatChanceImage, chanceMode))) return v >= Param<float>(kA);
  float r = 0.0f;
  if (Param<uint8_t>(offsetof(ConditionStatChanceImage, useContextRandom))) {
    // Uses the same index mapping as ConditionRandom but never redraws, so conditions sharing a
    // slot are judged on the same number.
    const int32_t slot = 1 + Param<int32_t>(offsetof(ConditionStatChanceImage, randomIndex));
    if (slot < 1 || slot >= 4) return false;
    r = c->Random[slot] * 100.0f;
  } else {
    r = Draw() * 100.0f;
  }
  return v > r;
}

ACT_DEFAULTS(ConditionFightClass) {}
bool ConditionFightClass::Evaluate(ActionContext* c) {
  int32_t v = 0;
  return c && c->Ped && svc::Peds().FightClass(c->Ped, &v) && v == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionCharacterSize) { SetParam<int32_t>(kA, 1); }
bool ConditionCharacterSize::Evaluate(ActionContext* c) {
  int32_t v = 0;
  return c && c->Ped && svc::Peds().CharacterSize(c->Ped, &v) && v == Param<int32_t>(kA);
}
ACT_DEFAULTS(ConditionTargetRelativeCharacterSize) { SetParam<int32_t>(kA, 4); }
// The operator comes first and the kind second. The acting ped's size is the left operand, so a
// greater-than operator asks whether it is larger than the other ped.
bool ConditionTargetRelativeCharacterSize::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const int32_t kind = Param<int32_t>(kB);
  // Other kinds fail here, before the service is asked for a ped.
  if (!(kind == 0 || kind == 1 || kind == 2 || kind == 8 || kind == 9 || kind == 10)) return false;
  CPed* t = svc::Peds().PedOfKind(c->Ped, kind);
  int32_t mine = 0, theirs = 0;
  return t && svc::Peds().CharacterSize(c->Ped, &mine) && svc::Peds().CharacterSize(t, &theirs) &&
         CompareIntsByOperator(mine, theirs, Param<int32_t>(kA));
}

ACT_DEFAULTS(ConditionTargetFaction) { SetParam<int32_t>(kA, 2); }
// Compares the acting ped's attitude towards the other ped's faction, not the reverse. A sensed
// entity replaces the current target completely: if it is not a ped the test fails, even when a
// current target exists.
bool ConditionTargetFaction::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // A sensed entity that is not a ped has no faction to ask about.
  CPed* e = nullptr;
  if (svc::Peds().HasSensedEntity(c->Ped))
    e = svc::Peds().SensedPed(c->Ped);
  else
    e = svc::Peds().CurrentTargetPed(c->Ped);
  int32_t faction = 0, attitude = 0;
  return e && svc::Peds().PedFaction(e, &faction) &&
         svc::Peds().AttitudeToFaction(c->Ped, faction, &attitude) &&
         attitude == Param<int32_t>(kA);
}

namespace {
constexpr int32_t kPlayerFaction = 13;
// Opinions are 0 for a like, 1 for neutral and 2 for a dislike, as the tallies in
// ClothingOpinionTest count them.
constexpr int32_t kNeutral = 1;
constexpr int32_t kTattooType = 10;

// Falls back to neutral when nothing is worn, the faction is unknown or the lookup fails, so such
// a slot adds to neither tally.
int32_t OpinionOf(int32_t faction, bool worn, int32_t type) {
  int32_t o = kNeutral;
  if (!worn || faction == -1 || !svc::Peds().ClothingOpinion(faction, type, &o)) return kNeutral;
  return o;
}
}  // namespace

// Without majority, one slot holding the wanted opinion is enough; an empty slot counts as neutral
// and so satisfies a wanted 1. With majority, all seven slots are tallied and ties pass: two likes
// and two dislikes satisfy both wanted 0 and wanted 2, while wanted 1 fails.
bool ClothingOpinionTest(CPed* observer, int32_t wanted, bool majority) {
  if (!observer || !svc::Peds().CurrentTargetPed(observer)) return false;
  int32_t faction = -1;
  if (!svc::Peds().PedFaction(observer, &faction)) faction = -1;
  int32_t likes = 0, dislikes = 0;
  for (int32_t slot = 0; slot <= 6; ++slot) {
    // Reset on each pass because slot 6, the tattoo, writes no type and relies on this starting
    // value.
    int32_t type = kTattooType;
    bool worn = false;
    if (slot < 6)
      worn = svc::Peds().WornClothingType(slot, &type);
    else
      worn = svc::Peds().HasTattoo();
    const int32_t o = OpinionOf(faction, worn, type);
    if (!majority && o == wanted) return true;
    likes += o == 0;
    dislikes += o == 2;
  }
  if (!majority) return false;
  if (wanted == 0) return likes >= dislikes;
  if (wanted == 2) return dislikes >= likes;
  return false;
}

ACT_DEFAULTS(ConditionTargetClothing) {}
// The worn clothing and tattoo queries take no ped, so the target must belong to the player
// faction before those answers are applied to it.
bool ConditionTargetClothing::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* t = svc::Peds().CurrentTargetPed(c->Ped);
  int32_t faction = -1;
  if (!t || !svc::Peds().PedFaction(t, &faction) || faction != kPlayerFaction) return false;
  return ClothingOpinionTest(c->Ped, Param<int32_t>(kA), Param<uint8_t>(kB) != 0);
}
#undef ACT_DEFAULTS
