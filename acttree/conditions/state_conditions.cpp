/*
 * Answers yes-or-no questions about the acting ped's own action state, the player, the camera,
 * game statistics and saved script data. Constructors store default parameters, and an Evaluate
 * fetches a live value from the action context or a service and tests it, often against parameters
 * read by byte offset. Where an operator is stored, the live value is the left operand, except in
 * the script data test. ConditionHitFlagClear stands apart because it changes the PedActionState
 * that the collision test reads, so its place in the order of evaluation matters.
 */
#include <cstddef>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/state_conditions.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "services/weapon_service.h"
#include "services/script_service.h"

namespace {

// Byte offsets into the stored image, four bytes apart. The role of an offset changes by class:
// the operator sits at kB in the time tests but at kC in the stat tests, so check the matching
// Evaluate before changing a default.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
constexpr uint32_t kC = 12;
// Model indices searched for item names.
constexpr int32_t kLastItemModel = 12199;

// Leaves *t untouched when it returns false. Callers place it ahead of the comparison in an &&
// chain, so the time is used only after a successful read.
bool Elapsed(const ActionContext* c, float* t) {
  if (!c || !c->Controller) return false;
  *t = c->Controller->Elapsed;
  return true;
}
// Null covers both a missing context and a context without action state, so a non-null result also
// proves that c itself can be dereferenced.
PedActionState* StateOf(ActionContext* c) { return c ? c->ActionState : nullptr; }

// Parameters hold item names as hashes, while the services take model indices. The search runs
// again on each evaluation, as no index is kept here.
int32_t ItemModel(HashID key) { return svc::World().FindModelInRange(key, 0, kLastItemModel); }
}  // namespace

void SetParametricStatic(bool value) { ParametricTrackerTrack::PublishStatic(value); }
bool IsParametricStatic() { return ParametricTrackerTrack::LastRoundStatic(); }

// Expands to the head of a default constructor, so the braces after each use are the constructor
// body. An empty body adds no defaults of its own.
#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionActionNodePlayTime) { SetParam<int32_t>(kB, 5); }
bool ConditionActionNodePlayTime::Evaluate(ActionContext* c) {
  float t = 0.0f;
  return Elapsed(c, &t) && CompareFloatsByOperator(t, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionActionNodePlayTimePast) {}
// The mark comes from the action state and the time from the controller, so both must be present.
// Reaching the mark is enough: a mark of 1.5 passes at an elapsed time of 1.5 and fails at 1.4.
bool ConditionActionNodePlayTimePast::Evaluate(ActionContext* c) {
  float t = 0.0f;
  const PedActionState* s = StateOf(c);
  return s && Elapsed(c, &t) && s->playTimeMark <= t;
}

ACT_DEFAULTS(ConditionParametricTime) {}
bool ConditionParametricTime::Evaluate(ActionContext* c) {
  return c && c->Parametric &&
         CompareFloatsByOperator(*c->Parametric, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionAnimationParametric) { SetParam<int32_t>(kB, 5); }
// Runs the same test as ConditionParametricTime; only the constructor differs, by storing an
// operator. Parametric is a pointer, and null fails whatever the operator is.
bool ConditionAnimationParametric::Evaluate(ActionContext* c) {
  return c && c->Parametric &&
         CompareFloatsByOperator(*c->Parametric, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionIsParametricStatic) {}
bool ConditionIsParametricStatic::Evaluate(ActionContext*) {
  return ParametricTrackerTrack::LastRoundStatic();
}

ACT_DEFAULTS(ConditionDamagePending) { SetParam<int32_t>(kB, 4); }
bool ConditionDamagePending::Evaluate(ActionContext* c) {
  const PedActionState* s = StateOf(c);
  return s && CompareFloatsByOperator(s->damagePending, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionCollisionFlag) {}
// Zero means no key on either side. ConditionHitFlagClear writes 0 to hitKey, and without the key
// != 0 check a zero parameter would match that cleared state.
bool ConditionCollisionFlag::Evaluate(ActionContext* c) {
  const PedActionState* s = StateOf(c);
  const uint32_t key = Param<uint32_t>(kA);
  return s && key != 0 && key == s->hitKey;
}

ACT_DEFAULTS(ConditionHitFlagClear) {}
// An action in the form of a condition: it wipes the recorded hit and passes even without action
// state, so it never holds a node back. A ConditionCollisionFlag evaluated afterwards fails until
// hitKey is set again.
bool ConditionHitFlagClear::Evaluate(ActionContext* c) {
  if (PedActionState* s = StateOf(c)) {
    s->hitKey = 0;
    s->resetByte1 = 0;
    s->HitFlags = 0;
  }
  return true;
}

ACT_DEFAULTS(ConditionHitTime) { SetParam<int32_t>(kB, 4); }
bool ConditionHitTime::Evaluate(ActionContext* c) {
  const PedActionState* s = StateOf(c);
  if (!s) return false;
  // One flag byte picks which of the two hit timers is read; the threshold and operator are the
  // same for both.
  const float t = Param<uint8_t>(offsetof(ConditionHitTimeImage, useSecondTimer)) ? s->SecondHitTime
                                                                                  : s->HitTime;
  return CompareFloatsByOperator(t, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionHitStunTime) { SetParam<int32_t>(kB, 5); }
bool ConditionHitStunTime::Evaluate(ActionContext* c) {
  const PedActionState* s = StateOf(c);
  return s && CompareFloatsByOperator(s->stunTime, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionHitStunFinished) {}
// Measures against the controller's elapsed time, where ConditionHitStunTime compares the stun
// time with a parameter. A stun time of 0.8 is finished once elapsed reaches 0.8.
bool ConditionHitStunFinished::Evaluate(ActionContext* c) {
  float t = 0.0f;
  const PedActionState* s = StateOf(c);
  return s && Elapsed(c, &t) && s->stunTime <= t;
}

ACT_DEFAULTS(ConditionFirstPerson) {}
bool ConditionFirstPerson::Evaluate(ActionContext*) {
  int32_t mode = 0;
  return svc::Camera().CameraMode(&mode) && mode == 2;
}

ACT_DEFAULTS(ConditionIsPlayerFatigued) {}
bool ConditionIsPlayerFatigued::Evaluate(ActionContext*) {
  return svc::Peds().PlayerPhysicalState() == 1;
}

ACT_DEFAULTS(ConditionIsPlayerTired) {}
// Values 1 and 2 belong to one physical state, so a single reading can satisfy this test or
// ConditionIsPlayerFatigued, but not both.
bool ConditionIsPlayerTired::Evaluate(ActionContext*) {
  return svc::Peds().PlayerPhysicalState() == 2;
}

ACT_DEFAULTS(ConditionPlayerIsInStealthProp) {}
bool ConditionPlayerIsInStealthProp::Evaluate(ActionContext*) {
  return svc::Peds().PlayerInStealthProp();
}

ACT_DEFAULTS(ConditionPlayerHasPunishmentPoints) {
  SetParam<int32_t>(kA, 1);
  SetParam<int32_t>(kB, 5);
}
bool ConditionPlayerHasPunishmentPoints::Evaluate(ActionContext*) {
  int32_t points = 0;
  return svc::Peds().PlayerPunishmentPoints(&points) &&
         CompareIntsByOperator(points, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionPlayerHasPunishmentOfType) {}
bool ConditionPlayerHasPunishmentOfType::Evaluate(ActionContext*) {
  int32_t type = 0;
  return svc::Gameplay().CurrentPunishmentType(&type) && type == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionNumWeapons) { SetParam<int32_t>(kB, 5); }
// Counts weapon models in the inclusive range that are not exempt and have ammo left. A weapon
// with 0 ammo adds nothing, so with three counted models holding 5, 0 and 12 rounds, n is 2.
bool ConditionNumWeapons::Evaluate(ActionContext*) {
  int32_t first = 0, last = -1;
  if (!svc::Weapons().WeaponModelRange(&first, &last)) return false;
  CPed* player = svc::Peds().PlayerPed();
  int32_t n = 0;
  for (int32_t i = first; i <= last; ++i) {
    if (svc::Weapons().IsUncountedWeapon(i)) continue;
    if (svc::Weapons().AmmoCount(player, i) > 0) ++n;
  }
  return CompareIntsByOperator(n, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionHasGiftItemOfType) {}
bool ConditionHasGiftItemOfType::Evaluate(ActionContext*) {
  return svc::Peds().PlayerHasItemOfType(Param<int32_t>(kA));
}

ACT_DEFAULTS(ConditionHasPlayerMaxItems) {}
// The first name is the item counted and the second is the model whose limit applies, so the two
// may differ. With a limit of 3, holding 3 passes and holding 2 fails. A model without a limit
// passes before the count is read.
bool ConditionHasPlayerMaxItems::Evaluate(ActionContext*) {
  const int32_t item = ItemModel(Param<uint32_t>(kA));
  const int32_t limitModel = ItemModel(Param<uint32_t>(kB));
  int32_t limit = 0;
  if (!svc::World().ObjectCountLimit(limitModel, &limit)) return true;
  // Without a count to read the player cannot be shown to be below the limit.
  int32_t have = 0;
  if (!svc::Peds().PlayerItemCount(item, &have)) return false;
  return !(have < limit);
}

ACT_DEFAULTS(ConditionPlayerHasItemCount) { SetParam<int32_t>(kB, 5); }
// The operator lies between the item name and the wanted count, so the count is at kC. Both
// integers are compared as floats, which hold whole numbers exactly up to 16,777,216.
bool ConditionPlayerHasItemCount::Evaluate(ActionContext*) {
  int32_t have = 0;
  if (!svc::Peds().PlayerItemCount(ItemModel(Param<uint32_t>(kA)), &have)) return false;
  return CompareFloatsByOperator(static_cast<float>(have), static_cast<float>(Param<int32_t>(kC)),
                                 Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionStatInt) { SetParam<int32_t>(kC, 5); }
// Parameter order is threshold, statistic index, operator, and ConditionStatFloat shares it. An
// unreadable statistic fails before the operator is consulted.
bool ConditionStatInt::Evaluate(ActionContext*) {
  int32_t value = 0;
  if (!svc::Gameplay().StatInt(Param<int32_t>(kB), &value)) return false;
  return CompareFloatsByOperator(static_cast<float>(value), static_cast<float>(Param<int32_t>(kA)),
                                 Param<int32_t>(kC));
}

ACT_DEFAULTS(ConditionStatFloat) { SetParam<int32_t>(kC, 5); }
bool ConditionStatFloat::Evaluate(ActionContext*) {
  float value = 0.0f;
  return svc::Gameplay().StatFloat(Param<int32_t>(kB), &value) &&
         CompareFloatsByOperator(value, Param<float>(kA), Param<int32_t>(kC));
}

ACT_DEFAULTS(ConditionIsMiniObjectiveComplete) {}
bool ConditionIsMiniObjectiveComplete::Evaluate(ActionContext*) {
  return svc::Gameplay().MiniObjectiveComplete(Param<int32_t>(kA));
}

// The stored value is the left operand here.
ACT_DEFAULTS(ConditionScriptSaveData) {}
// With a less-than operator, a stored 3 passes while the saved datum is 5. Swapping the operands
// to match the other conditions would reverse the ordered comparisons in existing data.
bool ConditionScriptSaveData::Evaluate(ActionContext*) {
  int32_t datum = 0;
  return svc::Script().ScriptSaveDatum(Param<int32_t>(kA), &datum) &&
         CompareIntsByOperator(Param<int32_t>(kC), datum, Param<int32_t>(kB));
}
#undef ACT_DEFAULTS
