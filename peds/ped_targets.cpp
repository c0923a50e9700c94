/*
 * Keeps a ped's target up to date and answers questions of hostility, friendship and attitude.
 * UpdateTarget advances the timers, drops a target that CanTarget refuses and then calls
 * SeekTarget. That tries in turn the objective's entity, the present target if it may be kept, a
 * recent attacker, and a weighted random pick among hostile peds in the pool. The target itself is
 * spread over the AI's threat, the weapon system and the ped's heldTarget; SetTargetAt writes
 * these and GetTarget reads them in a fixed order. g_seekAfterNoTarget passes one result from
 * UpdateTarget to the search that follows at once.
 */
#include "peds/ped_targets.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/weapon_service.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

constexpr float kRecentAttackSeconds = 5.0f;
// Squared, so the search can compare squared distances and take a root only for peds that pass.
constexpr float kSearchRange2 = 10000.0f;  // 100 units
constexpr int32_t kSearchCandidates = 16;
constexpr int32_t kAttitudeAbhor = 1;
constexpr int32_t kAttitudeAdore = 4;
constexpr int32_t kAttitudeNeutral = 2;
// As a ped's own attitude, this value means that the faction table decides; see GetAttitudeToType.
constexpr int32_t kAttitudeFromTable = 5;

// Null stands for no entity, for one that is not a ped and for a ped LivePed does not return, so
// callers need a single test.
CPed* AsPed(const CEntity* e) {
  return e && e->IsPed() ? LivePed(const_cast<CEntity*>(e)) : nullptr;
}

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

PedTargetButes Butes(const CPed* ped) {
  PedTargetButes b;
  svc::AI().TargetButes(ped, b);
  return b;
}

bool Dead(const CPed* p) { return p->isDead || p->GetHealth() <= 0.0f; }

// The limit is strict: at exactly 5 seconds the attack no longer counts, and without an attacker
// the time is not looked at.
bool AttackedRecently(const CPed* p) {
  return p->GetLastAttacker() && p->GetLastAttackerTime() < kRecentAttackSeconds;
}

// Set by the upkeep just before its search when it found no target: the
// search's own ask then gives the same answer unless something in between
// could set one (an attacker's objective pushed, an objective target taken).
bool g_seekAfterNoTarget = false;

}  // namespace

int32_t MakeTargetKind(bool lock, bool force) {
  if (!lock) return force ? 0 : 1;
  return force ? 2 : 3;
}

bool IsAuthorityType(int32_t pedType) {
  return pedType == kPedTypePrefect || pedType == kPedTypeCop || pedType == kPedTypeTeacher;
}

namespace {
// Hostile: abhorring the other or, for an authority, the other's punishment
// points at its threshold (asked only when needed).
template <typename Threshold>
bool HostileBy(bool abhors, bool authority, const CPed* other, Threshold threshold) {
  // The threshold comes as a callable so that it is fetched only for an authority that does not
  // already abhor the other. Points equal to the threshold are enough.
  return abhors || (authority && other->punishmentPoints >= threshold());
}

// The hostility test with the attitude asked only when it is needed.
template <typename AttitudeOf>
bool HostileWith(const CPed* self, const CPed* other, AttitudeOf attitudeOf) {
  if (!other || other == self || Dead(other)) return false;
  // The comparison is strict: an attitude of 0 is hostile, 1 is not.
  return HostileBy(attitudeOf(other) < kAttitudeAbhor, IsAuthorityType(self->facts.Faction), other,
                   [self] { return Butes(self).punishThreshold; });
}

// A search asks its ped's attitude to every other ped; it depends only on
// the other's faction, so it is asked once a faction and kept for the search,
// in a byte by faction number: whether it is below abhorrence (a number past
// the bytes is asked each time).
struct AttitudeMemo {
  static constexpr int32_t kSlots = 32;
  static_assert(kPedTypeCount <= kSlots);
  enum : uint8_t { kNotAsked, kAbhorred, kNotAbhorred };
  uint8_t state[kSlots] = {};
  bool Abhors(const CPed* self, const CPed* other) {
    const int32_t f = other->facts.Faction;
    // The unsigned cast also catches negative factions: -1 becomes a huge number and takes the
    // path without the memo.
    if (static_cast<uint32_t>(f) >= static_cast<uint32_t>(kSlots))
      return self->GetAttitudeToType(f) < kAttitudeAbhor;
    uint8_t& s = state[f];
    // kNotAsked is 0, so the zeroed array starts with each faction unasked.
    if (s == kNotAsked) s = self->GetAttitudeToType(f) < kAttitudeAbhor ? kAbhorred : kNotAbhorred;
    return s == kAbhorred;
  }
};
}  // namespace

void CPed::InitTargetState() {
  targetLockKind = 0;
  targetUnseenTime = 0.0f;
  lastAttackerTime = 0.0f;
  targetReactionTime = 0;
  retargetPending = 1;
  lockedTest = 0;
  targetPoint = CVector(1.0e11f, 1.0e11f, 1.0e11f);
}

// For a ped that is not a player, the social partner comes first unless it was attacked recently,
// then the AI's threat. After that the weapon system's answer is final when it returns true, even
// if the entity is null; only otherwise does heldTarget count.
CEntity* CPed::GetTarget() const {
  if (!IsPlayer()) {
    CEntity* partner = svc::AI().SocialPartner(this);
    if (partner && !AttackedRecently(this)) return partner;
    if (CEntity* threat = svc::AI().Threat(this)) return threat;
  }
  if (CEntity* t = nullptr; svc::Weapons().SystemTarget(this, &t)) return t;
  return heldTarget.Get();
}

void CPed::SetTargetAt(CEntity* entity, int32_t kind, const CVector& point) {
  CPed* targetPed = AsPed(entity);
  // Ends before anything is changed, so the old target stays.
  if (!IsPlayer() && targetPed && targetPed->IsScenarioPed()) return;
  // Must be read before SetThreat and LockOn, since GetTarget draws on the state those calls set.
  CEntity* old = GetTarget();
  if (entity != old) {
    if (old) svc::AI().LeaveAttackers(this, old);
    // Only a change of target restarts the unseen time; setting the same target again does not
    // extend its grace.
    targetUnseenTime = 0.0f;
  }
  svc::AI().SetThreat(this, entity);
  svc::Weapons().LockOn(this, entity);
  // The system holds the target; the ped keeps it only when it has none.
  heldTarget.Set(svc::Weapons().SystemTarget(this, nullptr) ? nullptr : entity);
  target = targetPed;
  targetLockKind = kind;
  targetPoint = point;
  const PedTargetButes b = Butes(this);
  const float r = static_cast<float>(plat::CRand()) / 32767.0f;
  // Picks a delay between the two limits: with 0.5 and 1.5 seconds and r = 0.5 it is 1.0, so
  // targetReactionTime lies 1000 ms ahead. SeekTarget keeps a target of kind 0 or 2 until then.
  const float delay = b.reactionMin + r * (b.reactionMax - b.reactionMin);
  targetReactionTime = Now() + static_cast<uint32_t>(1000.0f * delay);
}

// targetPoint is relative to the target, so the result follows as the target moves and turns. A
// social partner is not considered here, unlike in GetTarget. Without a target the default vector
// comes back, which callers cannot tell from a real point.
CVector CPed::GetTargetPointWorld() const {
  CEntity* t = svc::AI().Threat(this);
  if (!t && !svc::Weapons().SystemTarget(this, &t)) t = heldTarget.Get();
  if (!t) return CVector();
  return TransformPoint(t->GetMatrix(), targetPoint);
}

// The first tests can refuse a target of any kind. A player ped that passes them is settled before
// the kind is looked at, and kinds 1 and 3 are then accepted. Kinds 0 and 2 must still pass
// exclusion, range, punishment points, tether and sight.
bool CPed::CanTarget(CEntity* entity, int32_t kind, bool checkRange, bool rejectDead) {
  if (svc::Script().NisActive() && createdBy == kPedCreatedAmbient) return false;
  const bool player = IsPlayer();
  if (player) {
    if (GetPedFlag(kPedFlagOnSkateboard) || GetPedFlag(kPedFlagBoardPhysics)) return false;
    if (vehicle && !svc::Weapons().UsableFromVehicle(this)) return false;
  }
  if (!entity || entity == this) return false;
  CPed* other = AsPed(entity);
  if (rejectDead && other && Dead(other)) return false;
  if (!IsAuthorityType(facts.Faction) && svc::AI().IsExcludedFrom(this, entity->GetPosition()))
    return false;
  if (svc::Story().InConversation(this) || (other && svc::Story().InConversation(other)))
    return false;
  const bool authority = IsAuthorityType(facts.Faction);
  if (other && other->IsPlayer() && authority && !svc::Story().PlayerConversationByte())
    return false;
  // Set by SeekTarget while it tests the objective's entity: rats are refused, and a player is
  // accepted only when neither side is in a vehicle.
  if (lockedTest) {
    if (entity->modelIndex >= 0 && entity->modelIndex == MI_Rat_Ped) return false;
    if (other && other->IsPlayer()) return !(vehicle || other->vehicle);
  } else if (other && other->IsPlayer()) {
    return true;
  }
  if (!IsTargetKindUnforced(kind)) return true;
  if (svc::AI().ExcludesPed(this, other)) return false;
  const PedTargetButes b = Butes(this);
  if (checkRange && (entity->GetPosition() - GetPosition()).Magnitude() > b.attackRange)
    return false;
  if (authority && other && other->punishmentPoints < b.punishThreshold) return false;
  const bool current = entity == GetTarget();
  float margin = current ? b.currentTargetMargin : b.newTargetMargin;
  // The weapon's range widens the tether: a margin of 2 and a range of 10 accept a target up to 12
  // units outside the area.
  margin += svc::Weapons().WeaponRange(this);
  if (!tether.IsEntityInside(entity, margin)) return false;
  // Kinds 1 and 3 have returned already, so this lets kind 2 through without a sight test, as it
  // does a call that asked for no range check.
  if (kind == 2 || kind == 3 || !checkRange) return true;
  if (svc::AI().CanSeeTarget(this, entity)) return true;
  // A new target must be seen, while the present one may be out of sight for a time: with a limit
  // of 3 seconds it holds at 2.9 and is lost at 3.0.
  return current && targetUnseenTime < b.unseenLimit;
}

void CPed::UpdateTarget() {
  // Tested again near the end, so a call in between that clears it cancels the search of this
  // update.
  retargetPending = 1;
  if (lastAttacker.Get())
    lastAttackerTime += kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
  else
    lastAttackerTime = 0.0f;
  // Stands after the attacker timer, which therefore runs for players and suspended peds too.
  if (IsPlayer() || targetUpkeepSuspended) return;
  CEntity* t = GetTarget();
  if (t) {
    if (svc::AI().CanSeeTarget(this, t))
      targetUnseenTime = 0.0f;
    else
      targetUnseenTime += kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
    if (!CanTarget(t, targetLockKind, true, true)) {
      // The objective goes first; otherwise the search below could be offered the same entity
      // again as the objective's target.
      DropAttackObjectiveOn(t);
      SetTarget(nullptr);
      svc::Weapons().Unlock(this);
    }
  }
  // The upkeep has no use for the answer; the target is asked only by those
  // who want it.
  if (retargetPending) {
    retargetPending = 0;
    // t was read before the drop above. If a target was dropped just now this is false, and the
    // search asks GetTarget afresh.
    g_seekAfterNoTarget = !t;
    SeekTarget();
  }
}

// Returns whatever GetTarget reports after the search, which may be the old target or a social
// partner.
CEntity* CPed::AcquireTarget() {
  SeekTarget();
  return GetTarget();
}

void CPed::SeekTarget() {
  const bool afterNoTarget = g_seekAfterNoTarget;
  // Cleared at once so that a later direct call does not act on an old answer.
  g_seekAfterNoTarget = false;
  const bool player = IsPlayer();
  CEntity* attacker = lastAttacker.Get();
  if (!player && attacker && AttackedRecently(this) && !IsFriendly(attacker)) {
    int32_t kind = 3;
    CEntity* objective = GetObjectiveTarget(&kind);
    const int32_t objectiveKind = svc::AI().TargetObjectiveKind(this);
    // The objective is turned on the attacker only if the ped already has an attack objective, not
    // of a locked kind, on someone else.
    if (objectiveKind == kTargetObjectiveAttackPed && !IsTargetKindLocked(kind) &&
        objective != attacker)
      svc::AI().PushAttackObjective(this, attacker);
  }
  // Asked again because the push above may have changed the objective.
  int32_t kind = 3;
  CEntity* objective = GetObjectiveTarget(&kind);
  if (objective) {
    lockedTest = 1;
    const bool ok = CanTarget(objective, kind, true, true);
    // Must be reset before any other CanTarget call, or the stricter objective rules would apply
    // there too.
    lockedTest = 0;
    if (ok) {
      SetTargetWithKind(objective, kind);
      return;
    }
  }
  const bool noTarget = afterNoTarget && !attacker && !objective;
  // Ends the search when the present target is of kind 1 or 3 or its reaction time has not come:
  // with targetReactionTime at 5000 it is kept at 4200, and at 5000 the search goes on.
  if (!noTarget && GetTarget() &&
      (!IsTargetKindUnforced(targetLockKind) || targetReactionTime > Now()))
    return;
  if (attacker && AttackedRecently(this) && IsHostileTo(attacker) &&
      CanTarget(attacker, 0, true, true)) {
    SetTarget(attacker);
    return;
  }
  // The search below walks the whole pool, yet it is skipped when the ped has nobody nearby.
  if (nearbyCount <= 0) return;
  CPed* found[kSearchCandidates];
  float score[kSearchCandidates];
  int32_t n = 0;
  float total = 0.0f;
  CPool* pool = CPools::GetPedPool();
  AttitudeMemo attitudes;
  const CEntity* nearbyTargets[kNearbyPedMax];
  bool nearbyAsked = false;
  const CVector here = GetPosition();
  const CPed* building = PedUnderConstruction();
  // The hostility test taken apart: the attitude comes from the memo, and an
  // authority's punishment threshold, the same for the whole search, is asked
  // once (the answer is a plain read of the AI's set).
  const bool authority = IsAuthorityType(facts.Faction);
  const int32_t punishThreshold = authority ? Butes(this).punishThreshold : 0;
  // The pool's own slots hold live peds: no look-up in the live-ped index.
  // Every test is a plain read, so they go cheapest and most often failed
  // first: most peds abhor nobody about them.
  const int32_t cap = pool ? pool->GetCapacity() : 0;
  for (int32_t i = 0; i < cap; ++i) {
    CPed* other = static_cast<CPed*>(pool->GetAt(i));
    if (!other || other == this || other == building) continue;
    if (!HostileBy(attitudes.Abhors(this, other), authority, other,
                   [&] { return punishThreshold; }))
      continue;
    const float d2 = (other->GetPosition() - here).MagnitudeSqr();
    if (d2 > kSearchRange2 || Dead(other)) continue;
    // What each living nearby ped targets, asked once for the search rather
    // than once a candidate.
    if (!nearbyAsked) {
      for (int32_t k = 0; k < nearbyCount && k < kNearbyPedMax; ++k) {
        const CPed* near = LivePed(nearbyPeds[k].Get());
        nearbyTargets[k] = near && !Dead(near) ? near->GetTarget() : nullptr;
      }
      nearbyAsked = true;
    }
    // Nearer peds score higher, and each nearby ped already after the candidate halves its score,
    // which spreads a group over several targets. At 10 units the score is about 0.1, with two
    // others on it about 0.025. The 0.01 prevents a division by zero.
    float s = 1.0f / (std::sqrt(d2) + 0.01f);
    for (int32_t k = 0; k < nearbyCount && k < kNearbyPedMax; ++k)
      if (nearbyTargets[k] && nearbyTargets[k] == other) s *= 0.5f;
    found[n] = other;
    score[n++] = s;
    total += s;
    // The first 16 matches in pool order are kept, not the nearest 16.
    if (n == kSearchCandidates) break;
  }
  if (n == 0) return;
  // Draws in proportion to score: with scores 0.1 and 0.3 the total is 0.4, and a pick below 0.1,
  // one in four, takes the first.
  const float pick = static_cast<float>(plat::CRand()) / 32767.0f * total;
  // The last candidate is the fallback when the pick equals the total or rounding keeps the
  // running sum from passing it.
  int32_t chosen = n - 1;
  float run = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    run += score[i];
    if (pick < run) {
      chosen = i;
      break;
    }
  }
  const int32_t objectiveKind = svc::AI().TargetObjectiveKind(this);
  // Only the drawn candidate is tested; if it fails, no other is tried in this search. A chase
  // objective turns off the range check, and with it the sight test.
  if (CanTarget(found[chosen], 0, objectiveKind != kTargetObjectiveChase, true))
    SetTarget(found[chosen]);
}

int32_t CPed::GetAttitudeToType(int32_t type) const {
  int32_t a = svc::AI().OwnAttitude(this, type);
  if (a == kAttitudeFromTable) a = svc::AI().TableAttitude(facts.Faction, type);
  return a;
}

int32_t CPed::GetAttitudeToPed(const CPed* other) const {
  // Null counts as neutral, which is why IsEnemy is false for an entity that is not a ped.
  return other ? GetAttitudeToType(other->facts.Faction) : kAttitudeNeutral;
}

void CPed::SetAttitudeToType(int32_t type, int32_t attitude) {
  svc::AI().SetOwnAttitude(this, type, attitude);
}

void CPed::ResetAttitudes() { svc::AI().ResetOwnAttitudes(this); }

bool CPed::IsHostileTo(const CEntity* entity) const {
  return HostileWith(this, AsPed(entity), [this](const CPed* o) { return GetAttitudeToPed(o); });
}

bool CPed::HasNoModelStats() const {
  // NERD, JOCK, DROPOUT, GREASER, PREPPY, STUDENT, ZELKO, PLAYER1.
  constexpr uint32_t kCliques = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) |
                                (1u << 6) | (1u << 11) | (1u << 13);
  const int32_t faction = facts.Faction;
  // Bit n stands for faction n: GREASER is 4 and its bit is set, COP is 7 and its bit is not. The
  // range test comes first because shifting by a negative count or by more than 31 is undefined.
  if (faction < 0 || faction > 31 || !((kCliques >> faction) & 1u)) return false;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
  // The kind must be checked before the cast, as only ped models have pedStats.
  return info && info->kind == kModelInfoPed &&
         static_cast<const CPedModelInfo*>(info)->pedStats < 0;
}

// Students are never friends, even to each other. Otherwise the ally chain or a shared faction is
// enough, and the attitude is asked last.
bool CPed::IsFriendly(const CEntity* entity) const {
  const CPed* other = AsPed(entity);
  if (!other || !friendlyCapable || other->facts.Faction == kPedTypeStudent) return false;
  if (svc::AI().InAllyChain(this, other) || other->facts.Faction == facts.Faction) return true;
  return GetAttitudeToPed(other) == kAttitudeAdore;
}

bool CPed::IsEnemy(const CEntity* entity) const {
  return !IsFriendly(entity) && GetAttitudeToPed(AsPed(entity)) < kAttitudeAbhor;
}

// These kinds are a separate numbering from those of MakeTargetKind. Numbers without a case, such
// as 5, 11 and 14, give null. second is written only for kind 4, so callers must preset it.
CEntity* CPed::GetTargetOfKind(int32_t kind, int32_t* second) {
  switch (kind) {
    case 0:
      return GetTarget();
    case 1:
      return grapplePartner;
    case 2:
      if (CEntity* focus = nullptr; svc::AI().TargetFocus(this, &focus)) return focus;
      return focusEntity;
    case 3:
      return targetVehicle;
    case 4:
      if (second) *second = propTargetSocket;
      return propTarget.Get();
    case 6:
      return svc::AI().TargetObjectiveKind(this) == kTargetObjectivePickup
                 ? svc::AI().PickupEntity(this)
                 : nullptr;
    case 7:
      return contactObject.Get();
    case 8:
      return svc::Weapons().BestTarget(this);
    case 9:
      return svc::AI().EntityListCurrent(this);
    case 10:
      return svc::Weapons().TargetCandidate(this);
    case 12:
      return lookAt.lookTarget.Get();
    case 13:
      return GetObjectiveTarget(nullptr);
    case 15:
      return svc::AI().NavigatorTarget2(this);
    case 16:
      return svc::AI().AllyLeader(this);
    default:
      return nullptr;
  }
}

CEntity* CPed::GetObjectiveTarget(int32_t* kind) {
  if (kind) *kind = 3;
  // Gives the AI call a place to write even when the caller passes null for kind; 3 is the value
  // if nothing is written.
  int32_t scratch = 3;
  CEntity* e = svc::AI().TargetObjectiveEntity(this, &scratch);
  if (kind) *kind = scratch;
  return e;
}

bool CPed::DropAttackObjectiveOn(CEntity* entity) {
  return svc::AI().DropAttackObjective(this, entity);
}

void CPed::MoveAttackObjectiveFirst(CEntity* entity) {
  svc::AI().MoveAttackObjectiveFirst(this, entity);
}
