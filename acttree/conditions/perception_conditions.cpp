/*
 * Decides what a ped sees, hears of and should turn against, and hands the entity found to later
 * steps. Sight conditions check vision or the vision cone and then store the sensed entity.
 * Stimulus conditions load the ped's current stimulus at the present time, filter it by type and
 * parties, and some of them also set the target. The faction scan walks the ped pool in two passes
 * and takes the first ped that meets its filters. Targets and sensed entities are written only
 * after the last test has passed, so a false answer leaves both alone.
 */
#include <cmath>
#include <cstddef>
#include <utility>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/perception_conditions.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "services/ai_service.h"
#include "services/script_service.h"

namespace {
// Byte offset used by conditions with a single parameter; those with several use offsetof on their
// image.
constexpr uint32_t kA = 4;  // first parameter
constexpr int32_t kAdore = 4;
constexpr int32_t kStimulusTypes = 87;
constexpr int32_t kFlagCannotBeAttacked = 108;
constexpr int32_t kFlagCanBeBusted = 117;
constexpr int32_t kKindLastAttacker = 9;

CPed* Player() { return svc::Peds().PlayerPed(); }
CEntity* Entity(CPed* p) { return cond::EntityOf(p); }
// Refuses a null entity, so callers can pass a missing player or attacker straight in.
bool CanSee(CPed* ped, CEntity* e) { return e && svc::AI().CanSee(ped, e); }
bool InCone(CPed* ped, CEntity* e) { return e && svc::AI().InVisionCone(ped, e); }
void Sense(CPed* ped, CEntity* e) { svc::AI().SetSensedEntity(ped, e); }
void Target(CPed* ped, CEntity* e, int32_t mode) { svc::Peds().SetPedTarget(ped, e, mode); }
// Judges the other ped's faction, not the ped itself, and only the top attitude counts. A ped
// without a faction is never adored.
bool Adores(CPed* ped, CPed* other) {
  int32_t attitude = 0;
  const int32_t f = cond::FactionOf(other);
  return f >= 0 && svc::Peds().AttitudeToFaction(ped, f, &attitude) && attitude == kAdore;
}
// Checks the ped, so callers need to check only the context. The facts are to be read only after a
// true result.
bool Stimulus(CPed* ped, ConditionStimulusFacts* s) {
  return ped && svc::AI().CurrentStimulus(ped, cond::NowMs(), s);
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionSensePlayer) {}
bool ConditionSensePlayer::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* player = Entity(Player());
  if (!CanSee(c->Ped, player)) return false;
  Sense(c->Ped, player);
  return true;
}

ACT_DEFAULTS(ConditionSensePlayerDuration) {}
bool ConditionSensePlayerDuration::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // The start time is kept with the ped, not with the condition, and 0 means the player is not in
  // sight.
  uint32_t* start = svc::AI().SightStartTime(c->Ped);
  if (!start) return false;
  CEntity* player = Entity(Player());
  // Losing sight clears the start time, so the duration must be one unbroken look; glimpses don't
  // add up.
  if (!CanSee(c->Ped, player)) {
    *start = 0;
    return false;
  }
  const uint32_t now = cond::NowMs();
  if (*start == 0) {
    *start = now;
    return false;
  }
  // The parameter is in seconds and the limit itself is not enough: with a start at 10000 and a
  // value of 2.0, 12000 fails and 12001 passes.
  if (!(static_cast<float>(now) > static_cast<float>(*start) + Param<float>(kA) * 1000.0f))
    return false;
  Sense(c->Ped, player);
  return true;
}

ACT_DEFAULTS(ConditionSenseAttacker) {}
bool ConditionSenseAttacker::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !c->ActionState) return false;
  const float hit = c->ActionState->HitTime;
  // Accepts a hit only while its time is still 0. A hit aged 0.03 is refused, and so is the -1
  // that marks no hit.
  if (hit == -1.0f || hit > 0.0f) return false;
  CEntity* attacker = c->ActionState->Attacker;
  if (!InCone(c->Ped, attacker)) return false;
  Sense(c->Ped, attacker);
  return true;
}

ACT_DEFAULTS(ConditionSenseTargetNow) {}
bool ConditionSenseTargetNow::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = svc::Peds().TargetEntity(c->Ped);
  if (!t || !t->IsPed() || !InCone(c->Ped, t)) return false;
  Sense(c->Ped, t);
  return true;
}

// A focus without an action context has no hit to tell of: false.
ACT_DEFAULTS(ConditionFocusAttacked) {}
bool ConditionFocusAttacked::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* f = svc::AI().Focus(c->Ped);
  // The hit is read from the focus entity's own context, not from the evaluating ped's.
  auto* context = f ? static_cast<ActionContext*>(f->GetActionContext()) : nullptr;
  if (!context || !context->ActionState) return false;
  const float h = context->ActionState->HitTime;
  // -1 would pass the age limit, so it is excluded first. With a value of 2.0, a hit aged 0.5
  // passes and one aged 2.5 does not.
  return h != -1.0f && Param<float>(kA) >= h;
}

ACT_DEFAULTS(ConditionTargetIsVisible) {}
bool ConditionTargetIsVisible::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* t = svc::Peds().TargetEntity(c->Ped);
  // Without a ped as target, the last attacker is tested for visibility instead.
  if (!t || !t->IsPed()) t = svc::Peds().EntityOfKind(c->Ped, kKindLastAttacker);
  return t && svc::AI().CanSeeTracked(c->Ped, t);
}

ACT_DEFAULTS(ConditionStimulus) {
  using Img = ConditionStimulusImage;
  SetParam<int32_t>(offsetof(Img, type), kStimulusTypes);
}
bool ConditionStimulus::Evaluate(ActionContext* c) {
  using Img = ConditionStimulusImage;
  ConditionStimulusFacts s;
  if (!c || !Stimulus(c->Ped, &s)) return false;
  if (s.type != Param<int32_t>(offsetof(Img, type)) || s.disabled || s.expired) return false;
  const int32_t spread = static_cast<int32_t>(Param<float>(offsetof(Img, spread)) * 1000.0f);
  const uint16_t salt = svc::Peds().PedSalt(c->Ped);
  // Spreads reactions so that peds sharing a stimulus don't all act at once. With a spread of 0.5
  // s and salt 1234 the offset is 1234 % 500 = 234 ms, so a delay of 1.0 s passes from age 1234
  // ms. The test on spread avoids a division by zero.
  const int32_t offset = spread > 0 ? salt % spread : 0;
  const float age = static_cast<float>(static_cast<int64_t>(cond::NowMs()) - s.createdMs);
  return age >= Param<float>(offsetof(Img, delay)) * 1000.0f + static_cast<float>(offset);
}

ACT_DEFAULTS(ConditionHasNewAudibleStimulus) { SetParam<int32_t>(kA, 200); }
bool ConditionHasNewAudibleStimulus::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().HearNewStimulus(c->Ped, Param<int32_t>(kA));
}

ACT_DEFAULTS(ConditionStimulusRepeated) { SetParam<int32_t>(kA, 1); }
bool ConditionStimulusRepeated::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  return c && Stimulus(c->Ped, &s) && s.repeatCount >= Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionTargetStimulusSubject) {}
bool ConditionTargetStimulusSubject::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  if (!c || !Stimulus(c->Ped, &s) || !s.source) return false;
  // Uses mode 3, unlike the object's condition below, which sets its target with mode 0.
  Target(c->Ped, Entity(s.source), 3);
  Sense(c->Ped, Entity(s.source));
  return true;
}

ACT_DEFAULTS(ConditionTargetStimulusObject) {}
bool ConditionTargetStimulusObject::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  if (!c || !Stimulus(c->Ped, &s) || !s.target) return false;
  Target(c->Ped, Entity(s.target), 0);
  Sense(c->Ped, Entity(s.target));
  return true;
}

ACT_DEFAULTS(ConditionIsStimulusObject) {}
bool ConditionIsStimulusObject::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  // Stimulus has already refused a null ped, so a stimulus without a target can't match by
  // comparing null with null.
  return c && Stimulus(c->Ped, &s) && s.target == c->Ped;
}

ACT_DEFAULTS(ConditionIsInFactionWithStimulusObject) {}
bool ConditionIsInFactionWithStimulusObject::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  return c && Stimulus(c->Ped, &s) && s.target &&
         cond::FactionOf(s.target) == cond::FactionOf(c->Ped);
}

ACT_DEFAULTS(ConditionTargetMastersAttacker) {}
bool ConditionTargetMastersAttacker::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  if (!c || !Stimulus(c->Ped, &s)) return false;
  if (s.type != 4 && s.type != 5 && s.type != 60) return false;
  if (!s.source || !s.target) return false;
  // The source is the default choice, even when neither side is adored. Only an adored source
  // moves the choice to the target, and if both are adored the ped takes no side.
  CPed* chosen = s.source;
  if (Adores(c->Ped, s.source)) {
    if (Adores(c->Ped, s.target)) return false;
    chosen = s.target;
  }
  Target(c->Ped, Entity(chosen), 0);
  Sense(c->Ped, Entity(chosen));
  return true;
}

ACT_DEFAULTS(ConditionTargetFriendsAttacker) {}
bool ConditionTargetFriendsAttacker::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  if (!c || !Stimulus(c->Ped, &s)) return false;
  // Narrows the stimulus to the types handled below; 5 and 64 get special treatment further down.
  if (s.type != 3 && s.type != 4 && s.type != 5 && s.type != 60 && s.type != 64) return false;
  CPed* victim = s.target;
  CPed* attacker = s.source;
  if (!victim || !attacker || victim == attacker) return false;
  // For type 5 the roles can be reversed: if the ped adores the source, that one is treated as the
  // victim and the other party becomes the one to turn on. The swap must come before the tests
  // below, which all read these two names.
  if (s.type == 5 && Adores(c->Ped, attacker)) std::swap(victim, attacker);
  CPed* player = Player();
  // The ped cares for a victim it adores, or for the player when it is registered as girlfriend.
  // It must also have the victim in sight.
  const bool cares =
      Adores(c->Ped, victim) || (victim == player && c->Ped && svc::Peds().IsGirlfriend(c->Ped));
  if (!cares || !svc::AI().CanSeeTracked(c->Ped, Entity(victim))) return false;
  if (svc::Peds().IsFriendly(c->Ped, attacker)) return false;
  // The victim must be fighting back through an attack objective, unless it is the player or the
  // type is 64.
  const bool fighting =
      (victim && svc::AI().HasAttackObjective(victim)) || victim == player || s.type == 64;
  if (!fighting) return false;
  Target(c->Ped, Entity(attacker), 0);
  Sense(c->Ped, Entity(attacker));
  return true;
}

namespace {
bool IsAuthorityFaction(int32_t f) { return f == 0 || f == 7 || f == 8; }

// The skips both passes share, the player's stealth aside.
bool SkippedAlways(CPed* p, CPed* q, bool authority, bool nis, bool ambient) {
  if (q == p) return true;
  if (svc::Peds().IsRatModel(q) || svc::Peds().NotTargetable(q) || svc::Peds().IsDead(q))
    return true;
  // For an authority ped, a candidate must have flag 117 set and flag 108 clear, and must not be a
  // scenario ped.
  if (authority && (cond::PedFlag(q, kFlagCannotBeAttacked) ||
                    !cond::PedFlag(q, kFlagCanBeBusted) || svc::Peds().IsScenarioPed(q)))
    return true;
  uint8_t createdBy = 0;
  // Peds with creation kind 2 are skipped only when both hold: a NIS is active and the scanning
  // ped is ambient.
  if (nis && ambient && svc::Peds().CreatedBy(q, &createdBy) && createdBy == 2) return true;
  return false;
}
bool AttitudeHolds(CPed* p, int32_t faction, int32_t wanted, int32_t op) {
  int32_t attitude = 0;
  return faction >= 0 && svc::Peds().AttitudeToFaction(p, faction, &attitude) &&
         CompareIntsByOperator(attitude, wanted, op);
}
bool Excluded(CPed* p, CPed* q) {
  CVector at;
  // A ped whose position can't be read counts as not excluded.
  return cond::PositionOf(q, &at) && svc::AI().IsExcludedFrom(p, at);
}
}  // namespace

ACT_DEFAULTS(ConditionFactionScan) {
  using Img = ConditionFactionScanImage;
  SetParam<int32_t>(offsetof(Img, attitude), 2);
  SetParam<uint8_t>(offsetof(Img, mustSee), 1);
  SetParam<uint8_t>(offsetof(Img, playerFirst), 1);
  SetParam<uint8_t>(offsetof(Img, playerFollower), 1);
}
bool ConditionFactionScan::Evaluate(ActionContext* c) {
  using Img = ConditionFactionScanImage;
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  const int32_t wanted = Param<int32_t>(offsetof(Img, attitude));
  const int32_t op = Param<int32_t>(offsetof(Img, compareOp));
  const bool mustSee = Param<uint8_t>(offsetof(Img, mustSee)) != 0;
  const bool playerFirst = Param<uint8_t>(offsetof(Img, playerFirst)) != 0;
  const bool follower = Param<uint8_t>(offsetof(Img, playerFollower)) != 0;
  const bool freeRights = Param<uint8_t>(offsetof(Img, freeAttackRights)) != 0;
  const bool authority = IsAuthorityFaction(cond::FactionOf(p));
  const bool nis = svc::Script().NisActive();
  const bool ambient = svc::Peds().IsAmbient(p);
  CPed* player = Player();
  const bool hiding = svc::Peds().PlayerInStealthProp();
  const int32_t slots = svc::Peds().PedSlotCount();
  CPed* chosen = nullptr;
  // Walks from the highest slot down and stops at the first match. With matches in slots 9 and 4,
  // slot 9 wins whatever the distance.
  for (int32_t i = slots - 1; i >= 0 && !chosen; --i) {
    CPed* q = svc::Peds().PedInSlot(i);
    if (!q || SkippedAlways(p, q, authority, nis, ambient)) continue;
    if (q == player && hiding) continue;
    CPed* ally = svc::AI().AllyFollower(q);
    // A candidate with an ally follower is judged by that follower's faction, not its own.
    const int32_t faction = cond::FactionOf(ally ? ally : q);
    if (!AttitudeHolds(p, faction, wanted, op)) continue;
    if (mustSee && !CanSee(p, Entity(q))) continue;
    // With either switch on, this pass takes only the player or those following the player; with
    // both off it takes anyone who gets this far.
    if (playerFirst || follower) {
      const bool passes =
          (playerFirst && q == player) || (follower && q && svc::AI().FollowsPlayer(q));
      if (!passes) continue;
    }
    if (freeRights && q && svc::AI().AttackRightsTaken(q)) continue;
    // An authority figure never chooses through this pass.
    if (authority || Excluded(p, q)) continue;
    if (mustSee && !CanSee(p, Entity(q))) continue;
    chosen = q;
  }
  // Runs only if the first pass chose nobody. It judges each ped by its own faction and drops the
  // player, follower and attack-rights filters, so the player switches express a preference and
  // not a limit.
  for (int32_t i = slots - 1; i >= 0 && !chosen; --i) {
    CPed* q = svc::Peds().PedInSlot(i);
    if (!q || SkippedAlways(p, q, authority, nis, ambient)) continue;
    if (!AttitudeHolds(p, cond::FactionOf(q), wanted, op) || Excluded(p, q)) continue;
    if (mustSee && !CanSee(p, Entity(q))) continue;
    chosen = q;
  }
  if (!chosen) return false;
  Target(p, Entity(chosen), 1);
  Sense(p, Entity(chosen));
  return true;
}
#undef ACT_DEFAULTS
