/*
 * Answers yes-or-no questions about an action context's ped and the people around it by asking the
 * ped, AI and story services. The constructors here write default parameters on the heap route; a
 * condition laid over a stored image goes through the header's other constructor instead. Evaluate
 * reads its parameters by their offset in an image type, so the type used here and the one the
 * header names for that kind must agree. Without a context the answer is false, except in
 * ConditionCanAcquireAlly, which says true.
 */
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/ally_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/ally_conditions.h"
#include "acttree/core/condition_list.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"

namespace {

constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kFlagStealthMissionPed = 33;
constexpr int32_t kNearbyMax = 16;
// Buildings, vehicles and objects: peds do not block a line of sight.
constexpr uint32_t kSightBlockers = 1 | 2 | 8;
constexpr float kHungUpDistance = 0.2f;

CPed* Player() { return svc::Peds().PlayerPed(); }
int32_t Nearby(CPed* p, CPed** out) {
  int32_t n = 0;
  if (p) svc::Peds().NearbyPeds(p, out, kNearbyMax, &n);
  return n;
}
bool Sees(CPed* who, CPed* whom) { return svc::AI().CanSee(who, cond::EntityOf(whom)); }
// Falls back to the ped's plain position when no eye position is to be had, so a line of sight can
// still be tested.
bool Eye(CPed* p, CVector* at) {
  if (svc::Peds().EyePosition(p, at)) return true;
  return cond::PositionOf(p, at);
}
int32_t Stealth(CPed* p) { return svc::Peds().StealthBehavior(p); }
// The same three factions are spelled out again in ConditionAcquireAuthorityFocus, so a change
// here has to be made there too.
bool Authority(int32_t f) { return f == 0 || f == 7 || f == 8; }
// Whether a neighbour of the kind counts as a spotter of the ped.
bool Counts(CPed* c, CPed* q, int32_t kind) {
  switch (kind) {
    case 0:
      return true;
    case 1:
      return cond::PedFlag(c, kFlagStealthMissionPed);
    case 3:
      return Authority(cond::FactionOf(c));
    case 4: {
      const int32_t f = cond::FactionOf(c);
      // Female and of faction 1 to 6, 11 or 13; faction 7, say, fails even for a female.
      return svc::Peds().IsFemale(c) && ((f >= 1 && f <= 6) || f == 11 || f == 13);
    }
    case 5:
      return cond::FactionOf(c) != cond::FactionOf(q);
    case 6:
      return cond::FactionOf(c) == cond::FactionOf(q);
    case 7: {
      CPed* target = svc::Peds().CurrentTargetPed(c);
      return svc::AI().IsInCombat(c) && target == q;
    }
    case 8:
      return cond::PedFlag(c, kFlagStealthMissionPed) && Stealth(c) == 1;
    default:
      return false;
  }
}
}  // namespace

// Kind 2 is settled first and asks the player directly, who need not be among the neighbours;
// Counts has no case for it. For the other kinds one neighbour has to pass Counts and also see the
// ped.
bool IsSpottedBy(CPed* q, int32_t kind) {
  if (!q) return false;
  if (kind == 2) {
    CPed* player = Player();
    return player && Sees(player, q);
  }
  CPed* near[kNearbyMax] = {};
  const int32_t n = Nearby(q, near);
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i)
    if (near[i] && Counts(near[i], q, kind) && Sees(near[i], q)) return true;
  return false;
}

#define ACT_DEFAULTS(cls) cls::cls()
#define ACT_FLOAT_PARAM Param<float>(offsetof(ConditionFloatImage, value))
#define ACT_INT_PARAM Param<int32_t>(offsetof(ConditionIntImage, value))
// A plain yes-or-no answer about the context's ped.
#define ACT_PED_TEST(cls, test)          \
  ACT_DEFAULTS(cls) {}                   \
  bool cls::Evaluate(ActionContext* c) { \
    CPed* p = c ? c->Ped : nullptr;      \
    return p && (test);                  \
  }

ACT_DEFAULTS(ConditionFactionNear) {}
bool ConditionFactionNear::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  CPed* near[kNearbyMax] = {};
  const int32_t n = Nearby(c->Ped, near);
  const int32_t faction = cond::FactionOf(c->Ped);
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i) {
    if (!near[i] || cond::FactionOf(near[i]) != faction) continue;
    CVector other;
    // Only the first fellow counts.
    return cond::PositionOf(near[i], &other) && cond::Distance2D(at, other) < ACT_FLOAT_PARAM;
  }
  return false;
}

ACT_PED_TEST(ConditionIsStealthMissionChar, cond::PedFlag(p, kFlagStealthMissionPed))

ACT_DEFAULTS(ConditionWantToBeStealthy) {}
// Unlike in ConditionFactionNear, a neighbour that is too far away doesn't end the search; the
// loop goes on until a flagged ped lies within the flat distance.
bool ConditionWantToBeStealthy::Evaluate(ActionContext* c) {
  CVector at;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  CPed* near[kNearbyMax] = {};
  const int32_t n = Nearby(c->Ped, near);
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i) {
    CVector other;
    if (near[i] && cond::PedFlag(near[i], kFlagStealthMissionPed) &&
        cond::PositionOf(near[i], &other) && cond::Distance2D(at, other) < ACT_FLOAT_PARAM)
      return true;
  }
  return false;
}

ACT_PED_TEST(ConditionStealthBehavior, Stealth(p) == ACT_INT_PARAM)

ACT_DEFAULTS(ConditionHasLineOfSightToPlayer) {}
bool ConditionHasLineOfSightToPlayer::Evaluate(ActionContext* c) {
  CPed* player = Player();
  CVector a, b;
  if (!c || !c->Ped || !player || !Eye(c->Ped, &a) || !Eye(player, &b)) return false;
  CColContact contact;
  CEntity* hit = nullptr;
  // A hit means something in the mask stands between the two points, so the result is turned
  // round.
  return !CWorld::FindFirstLineHit(a, b, contact, hit, kSightBlockers, false, 0);
}

ACT_DEFAULTS(ConditionIsPlayerNearby) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 30.0f);
}
bool ConditionIsPlayerNearby::Evaluate(ActionContext* c) {
  if (!c) return false;
  // A context without a ped still works, measured from its object.
  CEntity* e = c->Ped ? cond::EntityOf(c->Ped) : c->Object;
  CVector player;
  if (!e) return false;
  // The service's coordinates come first and the player ped's own position is the fallback;
  // without either the test fails.
  if (!svc::Peds().PlayerCoors(&player) && !cond::PositionOf(Player(), &player)) return false;
  return cond::Distance3D(e->GetPosition(), player) <= ACT_FLOAT_PARAM;
}

ACT_PED_TEST(ConditionIsGuarding, svc::AI().GuardTarget(p))

ACT_DEFAULTS(ConditionInGuardRadius) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 7.0f);
}
// A ped that guards nothing gives false. Height is ignored and the edge counts: at the default 7,
// a ped exactly 7 away passes.
bool ConditionInGuardRadius::Evaluate(ActionContext* c) {
  CEntity* g = c && c->Ped ? svc::AI().GuardTarget(c->Ped) : nullptr;
  CVector at;
  return g && cond::PositionOf(c->Ped, &at) &&
         cond::Distance2D(at, g->GetPosition()) <= ACT_FLOAT_PARAM;
}

// In the two ally tests below the look-ups are crossed: a ped is a leader when AllyFollower finds
// somebody for it, and a follower when AllyLeader does. Swapping them to match the class names
// would reverse both answers.
ACT_PED_TEST(ConditionIsTethered, svc::AI().TetherInUse(p))
ACT_PED_TEST(ConditionIsInsideTether, svc::AI().AnchorInsideTether(p, 0.0f))
ACT_PED_TEST(ConditionIsAllyLeader, svc::AI().AllyFollower(p))
ACT_PED_TEST(ConditionIsAllyFollower, svc::AI().AllyLeader(p))

ACT_DEFAULTS(ConditionCanAcquireAlly) {}
bool ConditionCanAcquireAlly::Evaluate(ActionContext* c) {
  if (!c) return true;
  // A non-zero byte asks about the player instead of the context's ped. Only a subject in faction
  // 13 can be refused, and only while the mission forbids allies; a missing subject passes.
  CPed* s = Param<uint8_t>(offsetof(ConditionByteImage, value)) ? Player() : c->Ped;
  if (s && cond::FactionOf(s) == kPlayerFaction && svc::Story().MissionForbidsAllies())
    return false;
  return true;
}

ACT_PED_TEST(ConditionWillAcceptGift, svc::Peds().CanReceiveGift(p))

ACT_DEFAULTS(ConditionPlayerHasRequiredGift) {}
bool ConditionPlayerHasRequiredGift::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* e = c->Ped;
  // With the flag set, the gift in question is the other party's wish: that of the player's best
  // target when the ped is the player, otherwise that of the ped's attacker. Without it, the ped's
  // own wish is used.
  if (Param<uint8_t>(offsetof(ConditionIntByteImage, flag))) {
    if (c->Ped == Player()) {
      e = cond::PedOf(svc::Peds().BestTargetEntity(c->Ped));
    } else {
      e = cond::PedOf(svc::AI().Attacker(c->Ped));
    }
  }
  int32_t kind = 0;
  if (!e || !svc::Peds().DesiredGift(e, &kind)) return false;
  return svc::Peds().PlayerHasGiftItem(kind,
                                       Param<int32_t>(offsetof(ConditionIntByteImage, value)));
}

ACT_DEFAULTS(ConditionTestRequiredGiftType) {}
bool ConditionTestRequiredGiftType::Evaluate(ActionContext* c) {
  int32_t kind = 0;
  return c && c->Ped && svc::Peds().DesiredGift(c->Ped, &kind) && kind == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionTestFutureGiftType) {}
bool ConditionTestFutureGiftType::Evaluate(ActionContext* c) {
  // The service writes a 16-bit value through this pointer, so the type has to match; it widens
  // for the comparison.
  int16_t kind = 0;
  return c && c->Ped && svc::Story().FutureGift(c->Ped, &kind) && kind == ACT_INT_PARAM;
}

ACT_PED_TEST(ConditionPedInConversation, svc::Story().InConversation(p))

ACT_DEFAULTS(ConditionPedConversationStatus) {}
bool ConditionPedConversationStatus::Evaluate(ActionContext* c) {
  int32_t status = 0;
  return c && c->Ped && svc::Story().ConversationStatus(c->Ped, &status) && status == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionPedConversationMood) {
  SetParam<int32_t>(offsetof(ConditionIntImage, value), 2);
}
bool ConditionPedConversationMood::Evaluate(ActionContext* c) {
  int32_t mood = 0;
  return c && c->Ped && svc::Story().ConversationMood(c->Ped, &mood) && mood == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionIsStimulusPriority) {
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, compareOp), 5);
}
bool ConditionIsStimulusPriority::Evaluate(ActionContext* c) {
  ConditionStimulusFacts s;
  if (!c || !c->Ped || !svc::AI().CurrentStimulus(c->Ped, cond::NowMs(), &s)) return false;
  // Types outside 0 to 86 aren't looked up and rank 0. A fresh ConditionStimulusFacts has type 87,
  // so it ends up here.
  const int32_t p = s.type >= 0 && s.type <= 86 ? svc::AI().StimulusPriority(s.type) : 0;
  return CompareFloatsByOperator(
      static_cast<float>(p),
      static_cast<float>(Param<int32_t>(offsetof(ConditionIntCompareImage, threshold))),
      Param<int32_t>(offsetof(ConditionIntCompareImage, compareOp)));
}

ACT_PED_TEST(ConditionIsStationary, svc::Peds().StationaryFlag(p) != 0)

ACT_DEFAULTS(ConditionIsHungUp) {}
bool ConditionIsHungUp::Evaluate(ActionContext* c) {
  CVector ring[4];
  int32_t index = -1;
  if (!c || !c->Ped || !svc::AI().MoveHistory(c->Ped, ring, &index)) return false;
  // Judged only while the index is 3, the last of the four slots. With slot 0 at (0, 0) and slot 3
  // at (0.1, 0.1) the flat gap is about 0.14, under 0.2, so the ped counts as stalled.
  return index == 3 && cond::Distance2D(ring[3], ring[0]) < kHungUpDistance;
}

ACT_PED_TEST(ConditionPedIsTrigger, svc::Peds().IsTriggerPed(p))
