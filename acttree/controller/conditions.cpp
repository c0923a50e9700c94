/*
 * Decides whether the ped of an action context meets a condition, by fetching its facts or action
 * requests from the ped service and comparing them with parameters stored in the condition. The
 * file-local helpers return null when the context or its ped is missing, and the conditions built
 * on them then fail. Constructors fill in default parameters. Evaluation is not free of side
 * effects: ConditionSetPedFlags and ConditionDamage write to the ped's facts, so their place in a
 * list matters. Flag tests can also be read straight from the flag table through a hook installed
 * here.
 */
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/core/condition_list.h"
#include "acttree/nodes/action_node.h"
#include "app/core/general_maths.h"
#include "services/ped_service.h"
#include "services/animation_service.h"

// Turns v counter-clockwise seen from above and keeps z: a quarter turn takes (1, 0) to (0, 1).
CVector RotateVector2D(float a, const CVector& v) {
  const float c = std::cos(a), s = std::sin(a);
  return CVector(c * v.x - s * v.y, s * v.x + c * v.y, v.z);
}

// --- Groups ---------------------------------------------------------------------------

ConditionList* GroupListAt(const TreeBody* body, uint32_t slot) {
  return body ? body->ConditionListAt(slot) : nullptr;
}
int GroupListCount(const ConditionList* list) { return list ? list->Count() : 0; }
Condition* GroupListGet(const ConditionList* list, int i) { return list ? list->Get(i) : nullptr; }

bool ConditionGroupCondition::Evaluate(ActionContext* context) {
  const ConditionList* l = SubList();
  // A group without a list passes, so an empty group does not block what it guards.
  return l ? l->Evaluate(context) : true;
}

// --- Ped conditions ---------------------------------------------------------------------

namespace {
PedConditionFacts* FactsOf(ActionContext* c) {
  if (!c || !c->Ped) return nullptr;
  return svc::Peds().ConditionFacts(c->Ped);
}
PedActionRequests* RequestsOf(ActionContext* c) {
  if (!c || !c->Ped) return nullptr;
  return svc::Peds().ActionRequests(c->Ped);
}
// These are byte offsets, not indexes. Conditions with single-byte parameters pack several into
// the first word and read offsets 4, 5 and 6 directly.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;  // second
constexpr uint32_t kC = 12;
constexpr uint32_t kD = 16;
constexpr uint32_t kE = 20;

// The summed time must pass the comparison first, whatever the mode. Mode 0 then looks at the
// button state: press 3 wants it neither pressed nor held, 2 wants either, and other values want
// it pressed. Outside mode 0, passOnModeWithValue accepts the comparison alone; without it, mode 1
// also needs a previous time above zero and further modes fail.
bool ActionRequestTest(const ActionRequestSlot* slot, int32_t press, float threshold, int32_t op,
                       int32_t mode, bool passOnModeWithValue) {
  if (!slot) return false;
  const float value = ActionRequestSlot::SumTimes(*slot, mode);
  if (!CompareFloatsByOperator(value, threshold, op)) return false;
  if (mode == 0) {
    const uint8_t f = slot->flags;
    if (press == 3) return (f & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)) == 0;
    if (press == 2) return (f & (ActionRequestSlot::kPressed | ActionRequestSlot::kHeld)) != 0;
    return (f & ActionRequestSlot::kPressed) != 0;
  }
  if (passOnModeWithValue) return true;
  if (mode == 1) return slot->previous > 0.0f;
  return false;
}

bool FlagIndexOk(int32_t i) { return i >= 0 && i < PedConditionFacts::kFlagCount; }
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionActionIntentionActionRequest) {
  SetParam<int32_t>(kB, 1);
  SetParam<int32_t>(kD, 5);
}
bool ConditionActionIntentionActionRequest::Evaluate(ActionContext* c) {
  PedActionRequests* r = RequestsOf(c);
  if (!r) return false;
  return ActionRequestTest(r->GetActionRequest(Param<int32_t>(kA)), Param<int32_t>(kB),
                           Param<float>(kC), Param<int32_t>(kD), Param<int32_t>(kE), false);
}

ACT_DEFAULTS(ConditionIntentionActionNodeRequest) {}
bool ConditionIntentionActionNodeRequest::Evaluate(ActionContext* c) {
  PedActionRequests* r = RequestsOf(c);
  // A non-null r already proves that c and its ped exist, so c can be read here without a test.
  if (!r || !c->EvaluatedNode) return false;
  return r->RequestedNodeName == c->EvaluatedNode->NameKey();
}

ACT_DEFAULTS(ConditionActionRequestButton) {
  SetParam<int32_t>(kA, 7);
  SetParam<int32_t>(kB, 1);
  SetParam<int32_t>(kD, 5);
}
bool ConditionActionRequestButton::Evaluate(ActionContext* c) {
  PedActionRequests* r = RequestsOf(c);
  const int32_t button = Param<int32_t>(kA);
  int32_t slot = -1;
  // The button is checked against 0 to 19 before it is mapped to a request slot, and a button
  // without a slot fails the condition.
  if (!r || button < 0 || button > 19 || !svc::Peds().ButtonSlot(button, &slot)) return false;
  return ActionRequestTest(r->GetActionRequest(slot), Param<int32_t>(kB), Param<float>(kC),
                           Param<int32_t>(kD), Param<int32_t>(kE), true);
}

ACT_DEFAULTS(ConditionController) {}
bool ConditionController::Evaluate(ActionContext* c) {
  if (!svc::Peds().PlayerHasControl()) return false;
  if (!c || !c->Ped) return false;
  CPed* p0 = svc::Peds().ControllerPed(0);
  CPed* p1 = svc::Peds().ControllerPed(1);
  // Byte 5 accepts the ped of either controller and overrides byte 4, which otherwise picks
  // controller 1 over 0. An absent controller ped cannot match, as c->Ped is known to be non-null.
  if (Param<uint8_t>(5)) return c->Ped == p0 || c->Ped == p1;
  return c->Ped == (Param<uint8_t>(4) ? p1 : p0);
}

ACT_DEFAULTS(ConditionMotionIntentionDirection) { SetParam<float>(kB, 0.785f); }
// Passes when the intended direction lies within kB radians of the ped's flat forward axis turned
// by kA. The default of 0.785 is about 45 degrees to each side, with a cosine near 0.707: a unit
// direction 30 degrees off gives 0.866 and passes, one 60 degrees off gives 0.5 and fails.
bool ConditionMotionIntentionDirection::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  PedActionRequests* r = RequestsOf(c);
  if (!f || !r) return false;
  CVector forward(f->Forward.x, f->Forward.y, 0.0f);
  forward.NormaliseQuick();
  forward = RotateVector2D(Param<float>(kA), forward);
  const float d = r->IntentionDirection[0] * forward.x + r->IntentionDirection[1] * forward.y +
                  r->IntentionDirection[2] * forward.z;
  return std::cos(Param<float>(kB)) <= d;
}

ACT_DEFAULTS(ConditionMotionIntentionSpeed) { SetParam<int32_t>(kB, 5); }
bool ConditionMotionIntentionSpeed::Evaluate(ActionContext* c) {
  PedActionRequests* r = RequestsOf(c);
  return r && CompareFloatsByOperator(r->IntentionSpeed, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionMotionCycle) { SetParam<int32_t>(kB, 5); }
bool ConditionMotionCycle::Evaluate(ActionContext* c) {
  float phase = 0.0f;
  // FactsOf comes first because it also rules out a null c before c->Model is read.
  if (!FactsOf(c) || !svc::Animation().MotionCyclePhase(c->Model, &phase)) return false;
  return CompareFloatsByOperator(phase, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionPedFlags) {}
bool ConditionPedFlags::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  const int32_t i = Param<int32_t>(kA);
  return f && FlagIndexOk(i) && f->PedFlags[i] != 0;
}

namespace {
// A flag test in the lists' own terms, so a list of them reads the flags
// without a call per member.
const int32_t* PedFlagTable(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f ? f->PedFlags : nullptr;
}
// Must describe the same test as ConditionPedFlags::Evaluate: same table, same bound, same
// parameter offset. A change to one needs the other, or a flag would read differently inside a
// list.
constexpr ConditionFlagTest kPedFlagTest{PedFlagTable, PedConditionFacts::kFlagCount, kA};
const ConditionFlagTest* PedFlagTestOf(const Condition* c) {
  // The exact type is compared, so a class derived from ConditionPedFlags with its own Evaluate is
  // not mistaken for a plain flag read.
  return typeid(*c) == typeid(ConditionPedFlags) ? &kPedFlagTest : nullptr;
}
}  // namespace

void InstallPedFlagConditionTest() { SetConditionFlagTestOf(PedFlagTestOf); }

// Writes whenever the list evaluation reaches it, chosen or not.
ACT_DEFAULTS(ConditionSetPedFlags) { SetParam<uint8_t>(kA, 1); }
bool ConditionSetPedFlags::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  const int32_t i = Param<int32_t>(kB);
  if (!f || !FlagIndexOk(i)) return false;
  // The value comes from the byte at kA and the index from kB. A write counts as a pass, while a
  // bad index fails and changes nothing.
  f->PedFlags[i] = Param<uint8_t>(kA);
  return true;
}

ACT_DEFAULTS(ConditionIgnoreAttacks) {}
bool ConditionIgnoreAttacks::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && f->PedFlags[19] != 0;
}

ACT_DEFAULTS(ConditionPedFightingSystem) {}
bool ConditionPedFightingSystem::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && f->FightingSystem == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionHealth) { SetParam<int32_t>(kB, 4); }
bool ConditionHealth::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && CompareFloatsByOperator(f->CurrentHealth, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionPercentageHealth) { SetParam<int32_t>(kB, 4); }
bool ConditionPercentageHealth::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  // Without a maximum there is no ratio to compare, so the condition fails instead of dividing by
  // zero.
  if (!f || f->MaxHealth == 0.0f) return false;
  return CompareFloatsByOperator(f->CurrentHealth / f->MaxHealth, Param<float>(kA),
                                 Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionDamage) {}
// Measures health lost since the mark, and moves the mark only on a pass, so small losses add up
// and are then used up once. With a threshold of 15 and a mark of 100, health 90 fails, health 80
// passes and sets the mark to 80, and the next call sees a loss of 0. The mark belongs to the ped,
// so several of these conditions on one ped share it.
bool ConditionDamage::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  if (!f || !(Param<float>(kA) < f->DamageMark - f->CurrentHealth)) return false;
  f->DamageMark = f->CurrentHealth;
  return true;
}

ACT_DEFAULTS(ConditionSpecial) { SetParam<int32_t>(kB, 4); }
bool ConditionSpecial::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && CompareFloatsByOperator(f->SpecialMeter, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionPercentageSpecial) { SetParam<int32_t>(kB, 4); }
bool ConditionPercentageSpecial::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  if (!f) return false;
  const float per = f->SpecialPerLevel;
  const auto whole =
      static_cast<int32_t>(f->SpecialMeter + per * static_cast<float>(f->SpecialLevel));
  const auto six = static_cast<int32_t>(6.0f * per);
  // A ped without special levels measures 0 rather than dividing by zero.
  const float value = six != 0 ? static_cast<float>(whole / six) : 0.0f;
  return CompareFloatsByOperator(value, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionSpecialPoints) { SetParam<int32_t>(kB, 4); }
bool ConditionSpecialPoints::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && CompareIntsByOperator(f->SpecialLevel, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionSprint) { SetParam<int32_t>(kB, 4); }
bool ConditionSprint::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  return f && CompareFloatsByOperator(f->SprintEnergy, Param<float>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionHitByPed) { SetParam<uint8_t>(6, 1); }
// Byte 4 turns down riding attackers, byte 5 demands one, and byte 6 is the answer wanted. With
// byte 6 at 0 a missing attacker therefore passes, but missing facts or action state fail either
// way.
bool ConditionHitByPed::Evaluate(ActionContext* c) {
  if (!FactsOf(c) || !c->ActionState) return false;
  CEntity* a = c->ActionState->Attacker;
  bool match = true;
  if (!a) {
    match = false;
  } else {
    // An attacker without facts counts as not riding.
    const PedConditionFacts* af = svc::Peds().EntityConditionFacts(a);
    const bool riding = af && (af->InVehicle || (af->Faction == PedConditionFacts::kPlayerFaction &&
                                                 af->RiddenVehicle != nullptr));
    if (Param<uint8_t>(4) && riding) match = false;
    if (Param<uint8_t>(5) && !riding) match = false;
  }
  return match == (Param<uint8_t>(6) != 0);
}

ACT_DEFAULTS(ConditionHitFlag) { SetParam<uint8_t>(kA, 1); }
bool ConditionHitFlag::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  if (!f || !c->ActionState) return false;
  const PedActionState& s = *c->ActionState;
  // With byte 5 set, a hit by the ped this one is grappling does not count.
  if (Param<uint8_t>(5) && f->GrappleTarget == s.Attacker) return false;
  const int32_t bit = Param<int32_t>(kB);
  const bool set = bit >= 0 && bit < 8 && (s.HitFlags >> bit) & 1;
  if (!Param<uint8_t>(kA)) return set;
  // With the byte at kA set, the hit time must have reached zero or below; exactly -1 is kept
  // apart and fails.
  if (s.HitTime == -1.0f || s.HitTime > 0.0f) return false;
  return set;
}

ACT_DEFAULTS(ConditionWallHitDirection) {}
// Compares the ped's heading with the direction into the wall, the reversed normal, and sets two
// bits: 1 when it faces the wall or 2 when it faces away, and 3 for a positive difference or 4
// otherwise. A heading 0.5 radians above the wall's gives 2 | 8 = 10, so kA of 1 or 3 passes.
bool ConditionWallHitDirection::Evaluate(ActionContext* c) {
  PedConditionFacts* f = FactsOf(c);
  if (!f || !f->WallHitActive) return false;
  const CVector reversed(-f->WallHitNormal.x, -f->WallHitNormal.y, -f->WallHitNormal.z);
  const float w = GetHeadingFromOrigin(reversed);
  const float d = WrapAngle(f->Heading - w);
  uint32_t mask = std::fabs(d) <= 1.5707964f ? 2u : 4u;
  mask |= d > 0.0f ? 8u : 16u;
  const int32_t bit = Param<int32_t>(kA);
  return bit >= 0 && bit < 32 && (mask >> bit) & 1u;
}
#undef ACT_DEFAULTS
