#include "peds/ped_targets.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "platform/crand.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {

PedTargetHooks g_hooks;

constexpr float kRecentAttackSeconds = 5.0f;
constexpr float kSearchRange2 = 10000.0f;  // 100 units
constexpr int32_t kSearchCandidates = 16;
constexpr int32_t kAttitudeAbhor = 1;
constexpr int32_t kAttitudeAdore = 4;
constexpr int32_t kAttitudeNeutral = 2;
constexpr int32_t kAttitudeFromTable = 5;

CPed* AsPed(const CEntity* e) {
  return e && e->IsPed() ? LivePed(const_cast<CEntity*>(e)) : nullptr;
}

uint32_t Now() { return g_hooks.gameTimeMs ? g_hooks.gameTimeMs() : CFrameTimer::m_gameTimeMs; }

PedTargetButes Butes(const CPed* ped) {
  PedTargetButes b;
  if (g_hooks.butes) g_hooks.butes(ped, b);
  return b;
}

bool Dead(const CPed* p) { return p->isDead || p->GetHealth() <= 0.0f; }

bool AttackedRecently(const CPed* p) {
  return p->GetLastAttacker() && p->GetLastAttackerTime() < kRecentAttackSeconds;
}

}  // namespace

void SetPedTargetHooks(const PedTargetHooks& hooks) { g_hooks = hooks; }
const PedTargetHooks& GetPedTargetHooks() { return g_hooks; }

int32_t MakeTargetKind(bool lock, bool force) {
  if (!lock) return force ? 0 : 1;
  return force ? 2 : 3;
}

bool IsAuthorityType(int32_t pedType) {
  return pedType == kPedTypePrefect || pedType == kPedTypeCop || pedType == kPedTypeTeacher;
}

void CPed::InitTargetState() {
  targetLockKind = 0;
  targetUnseenTime = 0.0f;
  lastAttackerTime = 0.0f;
  targetReactionTime = 0;
  retargetPending = 1;
  lockedTest = 0;
  targetPoint = CVector(1.0e11f, 1.0e11f, 1.0e11f);
}

CEntity* CPed::GetTarget() const {
  if (!IsPlayer()) {
    CEntity* partner = g_hooks.socialPartner ? g_hooks.socialPartner(this) : nullptr;
    if (partner && !AttackedRecently(this)) return partner;
    if (CEntity* threat = g_hooks.aiThreat ? g_hooks.aiThreat(this) : nullptr) return threat;
  }
  if (g_hooks.systemTarget) return g_hooks.systemTarget(this);
  return heldTarget.Get();
}

void CPed::SetTargetAt(CEntity* entity, int32_t kind, const CVector& point) {
  CPed* targetPed = AsPed(entity);
  if (!IsPlayer() && targetPed && targetPed->IsScenarioPed()) return;
  CEntity* old = GetTarget();
  if (entity != old) {
    if (old && g_hooks.leaveAttackers) g_hooks.leaveAttackers(this, old);
    targetUnseenTime = 0.0f;
  }
  if (g_hooks.setAiThreat) g_hooks.setAiThreat(this, entity);
  if (g_hooks.lockOn) g_hooks.lockOn(this, entity);
  heldTarget.Set(entity);
  target = targetPed;
  targetLockKind = kind;
  targetPoint = point;
  const PedTargetButes b = Butes(this);
  const float r = static_cast<float>(plat::CRand()) / 32767.0f;
  const float delay = b.reactionMin + r * (b.reactionMax - b.reactionMin);
  targetReactionTime = Now() + static_cast<uint32_t>(1000.0f * delay);
}

CVector CPed::GetTargetPointWorld() const {
  CEntity* t = g_hooks.aiThreat ? g_hooks.aiThreat(this) : nullptr;
  if (!t) t = g_hooks.systemTarget ? g_hooks.systemTarget(this) : heldTarget.Get();
  if (!t) return CVector();
  return TransformPoint(t->GetMatrix(), targetPoint);
}

bool CPed::CanTarget(CEntity* entity, int32_t kind, bool checkRange, bool rejectDead) {
  if (g_hooks.nisActive && g_hooks.nisActive() && createdBy == kPedCreatedAmbient) return false;
  const bool player = IsPlayer();
  if (player) {
    if (GetPedFlag(kPedFlagOnSkateboard) || GetPedFlag(kPedFlagBoardPhysics)) return false;
    if (vehicle && !(g_hooks.weaponUsableFromVehicle && g_hooks.weaponUsableFromVehicle(this)))
      return false;
  }
  if (!entity || entity == this) return false;
  CPed* other = AsPed(entity);
  if (rejectDead && other && Dead(other)) return false;
  if (!IsAuthorityType(facts.Faction) && g_hooks.inExcluderZone &&
      g_hooks.inExcluderZone(this, entity->GetPosition()))
    return false;
  if (g_hooks.inConversation &&
      (g_hooks.inConversation(this) || (other && g_hooks.inConversation(other))))
    return false;
  const bool authority = IsAuthorityType(facts.Faction);
  if (other && other->IsPlayer() && authority && g_hooks.playerConversationByte &&
      !g_hooks.playerConversationByte())
    return false;
  if (lockedTest) {
    if (entity->modelIndex >= 0 && entity->modelIndex == MI_Rat_Ped) return false;
    if (other && other->IsPlayer()) return !(vehicle || other->vehicle);
  } else if (other && other->IsPlayer()) {
    return true;
  }
  if (!IsTargetKindUnforced(kind)) return true;
  if (g_hooks.excluded && g_hooks.excluded(this, other)) return false;
  const PedTargetButes b = Butes(this);
  if (checkRange && (entity->GetPosition() - GetPosition()).Magnitude() > b.attackRange)
    return false;
  if (authority && other && other->punishmentPoints < b.punishThreshold) return false;
  const bool current = entity == GetTarget();
  float margin = current ? b.currentTargetMargin : b.newTargetMargin;
  if (g_hooks.weaponRange) margin += g_hooks.weaponRange(this);
  if (!tether.IsEntityInside(entity, margin)) return false;
  if (kind == 2 || kind == 3 || !checkRange) return true;
  if (!g_hooks.canSee || g_hooks.canSee(this, entity)) return true;
  return current && targetUnseenTime < b.unseenLimit;
}

void CPed::UpdateTarget() {
  retargetPending = 1;
  if (lastAttacker.Get())
    lastAttackerTime += kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
  else
    lastAttackerTime = 0.0f;
  if (IsPlayer() || targetUpkeepSuspended) return;
  if (CEntity* t = GetTarget()) {
    if (!g_hooks.canSee || g_hooks.canSee(this, t))
      targetUnseenTime = 0.0f;
    else
      targetUnseenTime += kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
    if (!CanTarget(t, targetLockKind, true, true)) {
      DropAttackObjectiveOn(t);
      SetTarget(nullptr);
      if (g_hooks.unlock) g_hooks.unlock(this);
    }
  }
  if (retargetPending) {
    retargetPending = 0;
    AcquireTarget();
  }
}

CEntity* CPed::AcquireTarget() {
  const bool player = IsPlayer();
  CEntity* attacker = lastAttacker.Get();
  if (!player && attacker && AttackedRecently(this) && !IsFriendly(attacker)) {
    int32_t kind = 3;
    CEntity* objective = GetObjectiveTarget(&kind);
    const int32_t objectiveKind = g_hooks.objectiveKind ? g_hooks.objectiveKind(this) : -1;
    if (objectiveKind == kTargetObjectiveAttackPed && !IsTargetKindLocked(kind) &&
        objective != attacker && g_hooks.pushAttackObjective)
      g_hooks.pushAttackObjective(this, attacker);
  }
  int32_t kind = 3;
  if (CEntity* objective = GetObjectiveTarget(&kind)) {
    lockedTest = 1;
    const bool ok = CanTarget(objective, kind, true, true);
    lockedTest = 0;
    if (ok) {
      SetTargetWithKind(objective, kind);
      return GetTarget();
    }
  }
  if (GetTarget() && (!IsTargetKindUnforced(targetLockKind) || targetReactionTime > Now()))
    return GetTarget();
  if (attacker && AttackedRecently(this) && IsHostileTo(attacker) &&
      CanTarget(attacker, 0, true, true)) {
    SetTarget(attacker);
    return GetTarget();
  }
  if (nearbyCount <= 0) return GetTarget();
  CPed* found[kSearchCandidates];
  float score[kSearchCandidates];
  int32_t n = 0;
  float total = 0.0f;
  CPool* pool = CPools::GetPedPool();
  for (int32_t i = 0; pool && i < pool->GetCapacity() && n < kSearchCandidates; ++i) {
    CPed* other = LivePed(static_cast<CEntity*>(pool->GetAt(i)));
    if (!other || !IsHostileTo(other)) continue;
    const float d2 = (other->GetPosition() - GetPosition()).MagnitudeSqr();
    if (d2 > kSearchRange2) continue;
    float s = 1.0f / (std::sqrt(d2) + 0.01f);
    for (int32_t k = 0; k < nearbyCount; ++k) {
      const CPed* near = LivePed(nearbyPeds[k].Get());
      if (near && !Dead(near) && near->GetTarget() == other) s *= 0.5f;
    }
    found[n] = other;
    score[n++] = s;
    total += s;
  }
  if (n == 0) return GetTarget();
  const float pick = static_cast<float>(plat::CRand()) / 32767.0f * total;
  int32_t chosen = n - 1;
  float run = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    run += score[i];
    if (pick < run) {
      chosen = i;
      break;
    }
  }
  const int32_t objectiveKind = g_hooks.objectiveKind ? g_hooks.objectiveKind(this) : -1;
  if (CanTarget(found[chosen], 0, objectiveKind != kTargetObjectiveChase, true))
    SetTarget(found[chosen]);
  return GetTarget();
}

int32_t CPed::GetAttitudeToType(int32_t type) const {
  int32_t a = g_hooks.ownAttitude ? g_hooks.ownAttitude(this, type) : kAttitudeFromTable;
  if (a == kAttitudeFromTable)
    a = g_hooks.tableAttitude ? g_hooks.tableAttitude(facts.Faction, type) : kAttitudeNeutral;
  return a;
}

int32_t CPed::GetAttitudeToPed(const CPed* other) const {
  return other ? GetAttitudeToType(other->facts.Faction) : kAttitudeNeutral;
}

void CPed::SetAttitudeToType(int32_t type, int32_t attitude) {
  if (g_hooks.setOwnAttitude) g_hooks.setOwnAttitude(this, type, attitude);
}

void CPed::ResetAttitudes() {
  if (g_hooks.resetAttitudes) g_hooks.resetAttitudes(this);
}

bool CPed::IsHostileTo(const CEntity* entity) const {
  const CPed* other = AsPed(entity);
  if (!other || other == this || Dead(other)) return false;
  if (GetAttitudeToPed(other) < kAttitudeAbhor) return true;
  return IsAuthorityType(facts.Faction) && other->punishmentPoints >= Butes(this).punishThreshold;
}

bool CPed::IsFriendly(const CEntity* entity) const {
  const CPed* other = AsPed(entity);
  if (!other || !friendlyCapable || other->facts.Faction == kPedTypeStudent) return false;
  if ((g_hooks.inAllyChain && g_hooks.inAllyChain(this, other)) ||
      other->facts.Faction == facts.Faction)
    return true;
  return GetAttitudeToPed(other) == kAttitudeAdore;
}

bool CPed::IsEnemy(const CEntity* entity) const {
  return !IsFriendly(entity) && GetAttitudeToPed(AsPed(entity)) < kAttitudeAbhor;
}

CEntity* CPed::GetTargetOfKind(int32_t kind, int32_t* second) {
  auto call = [this](CEntity* (*f)(const CPed*)) { return f ? f(this) : nullptr; };
  switch (kind) {
    case 0:
      return GetTarget();
    case 1:
      return grapplePartner;
    case 2:
      return g_hooks.focus ? g_hooks.focus(this) : focusEntity;
    case 3:
      return targetVehicle;
    case 4:
      if (second) *second = propTargetSocket;
      return propTarget.Get();
    case 6:
      return (g_hooks.objectiveKind && g_hooks.objectiveKind(this) == kTargetObjectivePickup)
                 ? call(g_hooks.pickupEntity)
                 : nullptr;
    case 7:
      return contactObject.Get();
    case 8:
      return call(g_hooks.bestTarget);
    case 9:
      return call(g_hooks.entityListCurrent);
    case 10:
      return call(g_hooks.candidate);
    case 12:
      return call(g_hooks.lookAtTarget);
    case 13:
      return GetObjectiveTarget(nullptr);
    case 15:
      return call(g_hooks.navigatorTarget2);
    case 16:
      return call(g_hooks.allyLeader);
    default:
      return nullptr;
  }
}

CEntity* CPed::GetObjectiveTarget(int32_t* kind) {
  if (kind) *kind = 3;
  int32_t scratch = 3;
  CEntity* e = g_hooks.objectiveTarget ? g_hooks.objectiveTarget(this, &scratch) : nullptr;
  if (kind) *kind = scratch;
  return e;
}

bool CPed::DropAttackObjectiveOn(CEntity* entity) {
  return g_hooks.dropAttackObjective && g_hooks.dropAttackObjective(this, entity);
}

void CPed::MoveAttackObjectiveFirst(CEntity* entity) {
  if (g_hooks.moveAttackObjectiveFirst) g_hooks.moveAttackObjectiveFirst(this, entity);
}
