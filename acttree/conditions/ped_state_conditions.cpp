/*
 * Decides the yes-or-no questions that gate action tree nodes on a ped's knowledge, allies,
 * attackers, objective and money. Most conditions return false without a context or ped, read
 * their parameters from the condition image by offset, and put the rest of the question to the svc
 * services. An evaluation is not always a pure read: several store a sensed or evaluated entity,
 * set a target, start a node cooldown or pair two peds. Those writes come after the tests they
 * depend on, so moving a test below one changes state even when the answer is false.
 */
#include <cstddef>

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/conditions/ally_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/ped_state_condition_hooks.h"
#include "acttree/conditions/social_condition_hooks.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/ped_state_conditions.h"
#include "acttree/core/condition_list.h"
#include "acttree/controller/node_queries.h"
#include "services/ai_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {

constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kObjectiveAttackPed = 7;
constexpr int32_t kAllySliceGroup = 4;
constexpr int32_t kNearbyMax = 16;
// Bounds each direction of the ally walk in InChain, so links that form a loop still end.
constexpr int32_t kChainLimit = 32;
constexpr float kPOIAreaRadius = 0.25f;
constexpr float kPOILineHeight = 1.0f;

CPed* Player() { return svc::Peds().PlayerPed(); }
CEntity* Entity(CPed* p) { return cond::EntityOf(p); }
CEntity* TargetOf(CPed* p) { return p ? svc::Peds().TargetEntity(p) : nullptr; }
bool Dead(CPed* p) { return svc::Peds().IsDead(p); }
// Resets both outputs before asking, so a null ped leaves the kind at -1 and the entity null
// instead of stale values.
bool Objective(CPed* p, int32_t* kind, CEntity** e) {
  *kind = -1;
  *e = nullptr;
  return p && svc::AI().CurrentObjective(p, kind, e);
}
void Sense(CPed* p, CEntity* e) { svc::AI().SetSensedEntity(p, e); }
void Evaluated(CPed* p, CEntity* e) { svc::AI().SetEvaluatedEntity(p, e); }
// The ped itself, its leaders up the chain or its followers down it.
bool InChain(CPed* p, CPed* q) {
  if (!p || !q) return false;
  if (p == q) return true;
  CPed* up = svc::AI().AllyLeader(p);
  // Leaders are searched first, then followers. Each step moves one link on, and a q more than 32
  // links away counts as outside the chain.
  for (int32_t i = 0; up && i < kChainLimit; ++i, up = svc::AI().AllyLeader(up))
    if (up == q) return true;
  CPed* down = svc::AI().AllyFollower(p);
  for (int32_t i = 0; down && i < kChainLimit; ++i, down = svc::AI().AllyFollower(down))
    if (down == q) return true;
  return false;
}
// Walks the pool from the last slot down, skipping free slots.
template <class Visit>
bool ForEachPed(Visit visit) {
  // The visitor returns true to stop the walk, and that becomes the result. A visitor that only
  // counts must return false so that the whole pool is seen.
  for (int32_t i = svc::Peds().PedSlotCount() - 1; i >= 0; --i)
    if (CPed* q = svc::Peds().PedInSlot(i))
      if (visit(q)) return true;
  return false;
}
}  // namespace

// Writes the head of a default constructor; the braces that follow hold the defaults stored in the
// image.
#define ACT_DEFAULTS(cls) cls::cls()
// This and the next macro expand to a member call, so they work only inside a condition's own
// methods. The class must be declared with an image that has a value of that type at that offset.
#define ACT_FLOAT_PARAM Param<float>(offsetof(ConditionFloatImage, value))
#define ACT_INT_PARAM Param<int32_t>(offsetof(ConditionIntImage, value))

ACT_DEFAULTS(ConditionPedSphereHit) { SetParam<int32_t>(offsetof(ConditionIntImage, value), 1); }
bool ConditionPedSphereHit::Evaluate(ActionContext* c) {
  int8_t sphere = -1;
  // The parameter counts spheres from 1 while the service counts from 0: the default 1 matches
  // sphere 0, and 3 matches sphere 2.
  return c && c->Ped && svc::Peds().SphereHit(c->Ped, &sphere) && sphere + 1 == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionHasTXDLoaded) {}
bool ConditionHasTXDLoaded::Evaluate(ActionContext*) {
  // A nonzero flag asks about the effect textures as a whole, and the key is then ignored.
  if (Param<uint8_t>(offsetof(ConditionKeyByteImage, flag)))
    return svc::Effects().EffectTexturesReady();
  return svc::Render().TxdLoaded(Param<uint32_t>(offsetof(ConditionKeyByteImage, key)));
}

ACT_DEFAULTS(ConditionPOIClearOfPeds) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 2.0f);
}
bool ConditionPOIClearOfPeds::Evaluate(ActionContext* c) {
  CVector at, poi;
  if (!c || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  // With no point of interest there is nothing to block, so the answer is true.
  if (!svc::AI().CurrentPOIPosition(c->Ped, &poi)) return true;
  // The area is tested only once the ped is near. With the default 2.0, a ped 2.5 away passes
  // without a look, and one 1.5 away goes on to the line and area tests. Height plays no part in
  // this distance.
  if (cond::Distance2D(at, poi) >= ACT_FLOAT_PARAM) return true;
  CEntity* self = Entity(c->Ped);
  CEntity* hit = svc::World().FirstPedOnLine(CVector(at.x, at.y, kPOILineHeight), poi);
  // The line starts at the ped's own position, so a hit on itself must not count as an obstacle.
  if (hit && hit != self) return false;
  CEntity* found = nullptr;
  // A ped already standing on its point is what makes the area occupied, so finding itself there
  // still counts as clear.
  return svc::World().IsAreaClear(poi, kPOIAreaRadius, 1, &found) || found == self;
}

ACT_DEFAULTS(ConditionAllyIsInCombat) {}
bool ConditionAllyIsInCombat::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  bool due = false;
  // The search runs only in the updates where the ped's slice is due. In the others the condition
  // is false even if the fight goes on, so a caller can't read false as the end of combat.
  if (!svc::Peds().PedFrameSlice(p, kAllySliceGroup, &due) || !due) return false;
  if (!svc::AI().AllyLeader(p) || !svc::AI().RecruitedAlly(p)) return false;
  CPed* near[kNearbyMax] = {};
  int32_t n = 0;
  svc::Peds().NearbyPeds(p, near, kNearbyMax, &n);
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i) {
    CPed* q = near[i];
    if (!q || Dead(q)) continue;
    CPed* t = cond::PedOf(TargetOf(q));
    int32_t kind = -1;
    CEntity* e = nullptr;
    // The neighbour must be targeting a member of this ped's chain, the ped itself included, and
    // must also hold objective 7 or 16. A target alone is not enough.
    if (!t || !InChain(p, t) || !Objective(q, &kind, &e) || (kind != 7 && kind != 16)) continue;
    // The first match in list order wins, not the best one. It becomes the sensed entity, the
    // target and the locked target together.
    Sense(p, Entity(q));
    svc::Peds().SetPedTarget(p, Entity(q), 0);
    svc::Peds().LockTarget(p, Entity(q));
    return true;
  }
  return false;
}

ACT_DEFAULTS(ConditionAllyState) { SetParam<int32_t>(offsetof(ConditionIntImage, value), 1); }
bool ConditionAllyState::Evaluate(ActionContext* c) {
  int32_t state = 0;
  return c && c->Ped && svc::AI().AllyState(c->Ped, &state) && state == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionAllyMorale) {}
bool ConditionAllyMorale::Evaluate(ActionContext* c) {
  int32_t morale = 0;
  return c && c->Ped && svc::AI().AllyMorale(c->Ped, &morale) && morale == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionHasGrappleTarget) {}
bool ConditionHasGrappleTarget::Evaluate(ActionContext* c) {
  const PedConditionFacts* f = cond::FactsOf(c ? c->Ped : nullptr);
  return f && f->GrappleTarget;
}

ACT_DEFAULTS(ConditionHasNodeCooldown) {}
bool ConditionHasNodeCooldown::Evaluate(ActionContext* c) {
  // True means the node may play now, and that same evaluation starts its cooldown; false means
  // the node is already listed. Evaluating it twice in a row therefore gives true and then false
  // while there is room in the list.
  if (!c || !c->Ped || !c->EvaluatedNode) return false;
  PedNodeCooldowns* list = svc::Peds().NodeCooldowns(c->Ped);
  if (!list) return false;
  const HashID key = NodeNameKey(c->EvaluatedNode);
  // Only the key is compared. The expiry time is not read here, so an entry blocks its node for as
  // long as it stays in the list.
  for (int32_t i = 0; i < list->count && i < 2; ++i)
    if (list->entries[i].node == key) return false;
  // A third node passes unrecorded.
  if (list->count >= 0 && list->count < 2) {
    // The parameter is in seconds: 1.5 becomes 1500 ms, and at time 20000 the entry gets expiry
    // 21500.
    const int64_t ms = static_cast<int64_t>(ACT_FLOAT_PARAM * 1000.0f);
    list->entries[list->count++] = {key, cond::NowMs() + static_cast<uint32_t>(ms)};
  }
  return true;
}

namespace {
// The first faction fellow in range, walking the pool down, that plays the
// node being chosen.
bool FellowPlays(ActionContext* c, float range) {
  if (!c || !c->Ped || !c->EvaluatedNode) return false;
  CVector at;
  if (!cond::PositionOf(c->Ped, &at)) return false;
  const int32_t faction = cond::FactionOf(c->Ped);
  // The ped itself is skipped, since it would otherwise count as its own fellow. Range is measured
  // on the ground plane and includes the limit, so a fellow exactly 3.0 away still counts with the
  // default.
  return ForEachPed([&](CPed* q) {
    CVector qAt;
    if (q == c->Ped || cond::FactionOf(q) != faction || !cond::PositionOf(q, &qAt) ||
        cond::Distance2D(at, qAt) > range)
      return false;
    ActionController* main = svc::Peds().PedController(q, 0);
    return main && main->IsPlayingNode(c->EvaluatedNode, true, true);
  });
}
}  // namespace

ACT_DEFAULTS(ConditionThisNodeIsPlaying) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 3.0f);
}
bool ConditionThisNodeIsPlaying::Evaluate(ActionContext* c) {
  return FellowPlays(c, ACT_FLOAT_PARAM);
}

ACT_DEFAULTS(ConditionThisNodeIsNotPlaying) {
  SetParam<float>(offsetof(ConditionFloatImage, value), 3.0f);
}
bool ConditionThisNodeIsNotPlaying::Evaluate(ActionContext* c) {
  // A plain negation, so a missing ped, node or position also reads as not playing and gives true.
  return !FellowPlays(c, ACT_FLOAT_PARAM);
}

ACT_DEFAULTS(ConditionPlayerHasTarget) {}
bool ConditionPlayerHasTarget::Evaluate(ActionContext*) {
  CPed* player = Player();
  if (!player) return false;
  CEntity* t = TargetOf(player);
  // A plain target must be a ped, while a locked target of any entity type is enough. The
  // evaluating ped plays no part.
  return (t && t->IsPed()) || svc::Peds().LockedTarget(player);
}

ACT_DEFAULTS(ConditionNumAuthorityInPursuit) {
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, threshold), 3);
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, compareOp), 5);
}
bool ConditionNumAuthorityInPursuit::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* self = Entity(c->Ped);
  int32_t n = 0;
  ForEachPed([&](CPed* q) {
    CEntity* t = TargetOf(q);
    const int32_t f = cond::FactionOf(q);
    // Counts peds of factions 0, 7 and 8 whose current target is this ped. Having it as target is
    // the whole test of pursuit; the objective is not read.
    if (t && t->IsPed() && t == self && (f == 0 || f == 7 || f == 8)) ++n;
    return false;
  });
  // Compared once, after the full walk, so a count of zero is tested against the threshold too.
  return CompareIntsByOperator(n, Param<int32_t>(offsetof(ConditionIntCompareImage, threshold)),
                               Param<int32_t>(offsetof(ConditionIntCompareImage, compareOp)));
}

ACT_DEFAULTS(ConditionIsElderly) {}
bool ConditionIsElderly::Evaluate(ActionContext* c) {
  return c && c->Ped && IsSocialTypeOld(c->Ped);
}

ACT_DEFAULTS(ConditionIsRegisteredAsGirlfriend) {}
bool ConditionIsRegisteredAsGirlfriend::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().IsGirlfriend(c->Ped);
}

ACT_DEFAULTS(ConditionIsInFight) {}
bool ConditionIsInFight::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  return svc::AI().IsFighting(c->Ped) || svc::AI().ProjectileCoverCount(c->Ped) > 0;
}

ACT_DEFAULTS(ConditionIsAvoiding) {
  // Turns on the first and the last of the five kinds, which stand for flags 0x02 and 0x40.
  SetParam<uint8_t>(offsetof(ConditionAvoidingImage, kinds), 1);
  SetParam<uint8_t>(offsetof(ConditionAvoidingImage, kinds) + 4, 1);
}
bool ConditionIsAvoiding::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // Bit for each parameter byte, in order. 0x20 is left out, so the fifth byte maps to 0x40 and
  // the table can't be replaced by a shift. With flags 0x44 and only the fifth byte set, the
  // answer is true through 0x40.
  static constexpr uint32_t kBits[5] = {0x02, 0x04, 0x08, 0x10, 0x40};
  const uint32_t flags = svc::AI().AvoidanceFlags(c->Ped);
  for (uint32_t i = 0; i < 5; ++i)
    if (Param<uint8_t>(offsetof(ConditionAvoidingImage, kinds) + i) && (flags & kBits[i]))
      return true;
  return false;
}

ACT_DEFAULTS(ConditionPedHasNumAttackers) {
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, threshold), 1);
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, compareOp), 5);
}
bool ConditionPedHasNumAttackers::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CEntity* self = Entity(c->Ped);
  const int32_t count = Param<int32_t>(offsetof(ConditionIntCompareImage, threshold));
  const int32_t op = Param<int32_t>(offsetof(ConditionIntCompareImage, compareOp));
  int32_t n = 0;
  return ForEachPed([&](CPed* q) {
    if (Dead(q)) return false;
    int32_t kind = -1;
    CEntity* e = nullptr;
    if (Objective(q, &kind, &e) && kind == kObjectiveAttackPed && e == self) ++n;
    // The comparison runs after each living ped, and the first time it holds ends the walk with
    // true. The count is therefore a running one, not the final total. Dead peds are skipped
    // before it, and an empty pool gives false whatever the threshold.
    return CompareIntsByOperator(n, count, op);
  });
}

ACT_DEFAULTS(ConditionIsUsingDoor) {}
bool ConditionIsUsingDoor::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().UsingDoor(c->Ped);
}

ACT_DEFAULTS(ConditionAttacked) {}
bool ConditionAttacked::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !c->ActionState) return false;
  const float t = c->ActionState->HitTime;
  // -1 marks no hit and has to be tested first, because it would pass the upper limit. The negated
  // comparison also refuses a NaN time.
  if (t == -1.0f || !(t <= ACT_FLOAT_PARAM)) return false;
  CEntity* a = c->ActionState->Attacker;
  // The player's faction keeps no attacker from here, and one already remembered is not stored
  // again. Neither case changes the answer, which depends on the hit time alone.
  if (a && cond::FactionOf(c->Ped) != kPlayerFaction &&
      !svc::AI().IsRememberedAttacker(c->Ped, a)) {
    svc::AI().SetAttacker(c->Ped, a);
    Sense(c->Ped, a);
    Evaluated(c->Ped, a);
  }
  return true;
}

ACT_DEFAULTS(ConditionObjective) {}
bool ConditionObjective::Evaluate(ActionContext* c) {
  int32_t kind = -1;
  CEntity* e = nullptr;
  // Helper Objective takes a null ped, so only the context needs a check here.
  if (!c || !Objective(c->Ped, &kind, &e) || kind != ACT_INT_PARAM) return false;
  // The objective's entity is handed on only after the kind has matched: kinds 7 and 16 store it
  // as sensed, while kind 8 stores its second entity as evaluated.
  if ((kind == 7 || kind == 16) && e) Sense(c->Ped, e);
  if (kind == 8)
    if (CEntity* second = svc::AI().ObjectiveSecondEntity(c->Ped)) Evaluated(c->Ped, second);
  return true;
}

namespace {
bool StimulusEntity(ActionContext* c, bool subject) {
  CEntity* s = nullptr;
  CEntity* o = nullptr;
  if (!c || !c->Ped || !svc::AI().StimulusEntities(c->Ped, &s, &o)) return false;
  CEntity* e = subject ? s : o;
  if (!e) return false;
  // The entity is stored as evaluated, not sensed, and the ped's target stays as it was.
  Evaluated(c->Ped, e);
  return true;
}
}  // namespace

ACT_DEFAULTS(ConditionTargetStimulusEntitySubject) {}
bool ConditionTargetStimulusEntitySubject::Evaluate(ActionContext* c) {
  return StimulusEntity(c, true);
}

ACT_DEFAULTS(ConditionTargetStimulusEntityObject) {}
bool ConditionTargetStimulusEntityObject::Evaluate(ActionContext* c) {
  return StimulusEntity(c, false);
}

ACT_DEFAULTS(ConditionFindTandemHelper) {}
bool ConditionFindTandemHelper::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* p = c->Ped;
  CPed* current = svc::AI().TandemHelper(p);
  // A living helper is kept, so the search below runs only when there is none or it has died.
  if (current && !Dead(current)) return true;
  CVector at;
  if (!cond::PositionOf(p, &at)) return false;
  CPed* near[kNearbyMax] = {};
  int32_t n = 0;
  svc::Peds().NearbyPeds(p, near, kNearbyMax, &n);
  CPed* best = nullptr;
  float bestD2 = 0.0f;
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i) {
    CPed* h = near[i];
    const PedConditionFacts* f = cond::FactsOf(h);
    CVector hAt;
    int32_t kind = -1;
    CEntity* e = nullptr;
    if (!f || !cond::PositionOf(h, &hAt)) continue;
    // A helper comes from the same faction or from the ped's own ally chain.
    if (cond::FactionOf(h) != cond::FactionOf(p) && !InChain(h, p)) continue;
    if (svc::Peds().ModelFlag(h) || f->CurrentHealth <= 0.0f) continue;
    if (svc::Peds().ReservedModel(h)) continue;
    // Both must be after the same target, and the next test demands an attack objective as well.
    // Two peds without a target match here, so that second test is needed.
    if (TargetOf(h) != TargetOf(p)) continue;
    if (!Objective(h, &kind, &e) || kind != kObjectiveAttackPed) continue;
    const float dx = hAt.x - at.x, dy = hAt.y - at.y;
    const float d2 = dx * dx + dy * dy;
    // Squared distances are enough to rank candidates: offsets 3 and 4 give 25, which beats 36.
    // The strict comparison keeps the earlier ped on a tie.
    if (!best || d2 < bestD2) best = h, bestD2 = d2;
  }
  if (!best) return false;
  // The helper goes first and the ped being helped second; swapping them would reverse the roles.
  svc::AI().SetTandem(best, p);
  return true;
}

ACT_DEFAULTS(ConditionIsTandemHelper) {}
bool ConditionIsTandemHelper::Evaluate(ActionContext* c) {
  CPed* partner = c && c->Ped ? svc::AI().TandemPartner(c->Ped) : nullptr;
  if (!partner) return false;
  // A partner that no longer counts on a helper is dropped; this once the
  // answer still holds.
  if (!svc::AI().TandemHelper(partner)) svc::AI().ClearTandemPartner(c->Ped);
  return true;
}

ACT_DEFAULTS(ConditionSpotted) {}
bool ConditionSpotted::Evaluate(ActionContext* c) {
  return c && c->Ped && IsSpottedBy(c->Ped, ACT_INT_PARAM);
}

ACT_DEFAULTS(ConditionGetPassingPed) { SetParam<uint8_t>(offsetof(ConditionByteImage, value), 1); }
bool ConditionGetPassingPed::Evaluate(ActionContext* c) {
  CEntity* e = c && c->Ped ? svc::AI().PassingPed(c->Ped) : nullptr;
  if (!e || !e->IsPed()) return false;
  Sense(c->Ped, e);
  // A nonzero value, the default, uses up the record once it has been read. Zero leaves it for a
  // later evaluation.
  if (Param<uint8_t>(offsetof(ConditionByteImage, value))) svc::AI().ClearPassingPed(c->Ped);
  return true;
}

ACT_DEFAULTS(AttackPowerCond) {
  SetParam<float>(offsetof(ConditionFloatCompareImage, threshold), 2.0f);
  SetParam<int32_t>(offsetof(ConditionFloatCompareImage, compareOp), 5);
}
bool AttackPowerCond::Evaluate(ActionContext* c) {
  return c && c->Ped && c->ActionState &&
         CompareFloatsByOperator(c->ActionState->attackPower,
                                 Param<float>(offsetof(ConditionFloatCompareImage, threshold)),
                                 Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp)));
}

ACT_DEFAULTS(ConditionHasCash) { SetParam<float>(offsetof(ConditionFloatImage, value), 0.25f); }
bool ConditionHasCash::Evaluate(ActionContext* c) {
  // Money is kept in hundredths.
  const int32_t hundredths = static_cast<int32_t>(ACT_FLOAT_PARAM * 100.0f);
  return c && c->Ped && svc::Peds().HasMoney(c->Ped, hundredths);
}
