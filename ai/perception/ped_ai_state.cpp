/*
 * Keeps a ped's working memory for fights and choices in small fixed arrays, with counts or a
 * marker value showing which places are in use. Update refreshes the hit flags and drops expired
 * cooldowns; the queries only read what it left, so they are as fresh as the last Update. A change
 * of target goes through SetTarget, which first has the ped's combat record give up its places
 * around the old target. Additions to a full list are dropped silently.
 */
#include "ai/perception/ped_ai_state.h"

#include "ai/perception/ped_ai.h"
#include "ai/perception/ped_vision.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "platform/crand.h"
#include "world/entities/world.h"

namespace {
const HashID kHitTreeKey = ComputeNameHash("HitTree");
const HashID kOffenseKey = ComputeNameHash("Offense");
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
}  // namespace

// Only x is written, because x alone marks a destination slot as free.
CPedAIState::CPedAIState(CPed* ped, CPedVision* sight) : owner(ped), vision(sight) {
  for (CVector& d : projectileDestinations) d.x = kNoProjectileDestination;
}

void CPedAIState::Reset() {
  projectileDestinations[0].x = kNoProjectileDestination;
  for (SafeEntityRef& near : owner->nearbyPeds) near.Set(nullptr);
  owner->nearbyCount = 0;
  if (vision) vision->Reset();
  // Goes through SetTarget so the old target's zones, token and claim are given up. That call
  // returns early when there is no target, so the cooldowns are cleared separately below.
  SetTarget(nullptr);
  focus.Set(nullptr);
  sensedEntity.Set(nullptr);
  evaluatedEntity.Set(nullptr);
  sightStartTime = 0;
  // -1 means no hit; the combat record's token timeout counts only times of 0 or more.
  lastHitTime = -1;
  hitTreeCountdownActive = 0;
  hitTreeCountdown = 0;
  leftHitTree = inHitTree = offenseStarted = 0;
  for (SafeEntityRef& r : ignoreList) r.Set(nullptr);
  ignoreCount = 0;
  cooldownCount = 0;
  attackTimerStart = 0;
  // Maps a draw to -1..1: 0 gives -1 and 32767 gives 1.
  const float x = static_cast<float>(plat::CRand()) / 32767.0f * 2.0f - 1.0f;
  const float y = static_cast<float>(plat::CRand()) / 32767.0f * 2.0f - 1.0f;
  wanderDirection = CVector(x, y, 0.0f);
  wanderDirection.Normalise();
}

void CPedAIState::Update() {
  if (hitTreeCountdownActive) {
    // Tested before the decrement, so a countdown of 2 clears the flag on the third Update.
    if (hitTreeCountdown <= 0) hitTreeCountdownActive = 0;
    --hitTreeCountdown;
  }
  // Set for one frame only, the one in which the hit tree stops playing.
  leftHitTree = 0;
  const ActionController& main = owner->actionTree.controllers[0];
  if (main.IsPlaying(kHitTreeKey, false, true)) {
    inHitTree = 1;
  } else {
    if (inHitTree) leftHitTree = 1;
    inHitTree = 0;
  }
  // Latches: Update never clears it, Reset does.
  if (main.IsPlaying(kOffenseKey, false, true)) offenseStarted = 1;
  // An entry moved into a freed place waits for the next frame.
  const uint32_t now = Now();
  for (int32_t i = 0; i < cooldownCount; ++i)
    if (cooldowns[i].expiry <= now) cooldowns[i] = cooldowns[--cooldownCount];
}

// Passing the ped itself or its present target changes nothing, so the cooldowns survive a
// repeated call.
void CPedAIState::SetTarget(CEntity* entity) {
  if (entity == owner->AsEntity() || entity == target.Get()) return;
  // A reset clears the target too, so the claims go here rather than with each caller.
  if (CEntity* old = target.Get())
    if (PedAI* ai = FindPedAI(owner)) ai->combat.LeaveTarget(old);
  target.Set(entity);
  cooldownCount = 0;
}

void CPedAIState::RecordAttackTime(uint32_t msBack) {
  const uint32_t now = Now();
  // Clamped because the unsigned difference would wrap: at 5000, 2000 back gives 3000, but 6000
  // back gives 0.
  attackTimerStart = msBack < now ? now - msBack : 0;
}

bool CPedAIState::IsIgnored(const CEntity* entity) const {
  if (!entity) return false;
  for (int32_t i = 0; i < ignoreCount; ++i)
    if (ignoreList[i].Get() == entity) return true;
  return false;
}

void CPedAIState::AddToIgnoreList(CEntity* entity) {
  if (ignoreCount < kIgnoreMax) ignoreList[ignoreCount++].Set(entity);
}

void CPedAIState::RemoveFromIgnoreList(const CEntity* entity) {
  for (int32_t i = 0; i < ignoreCount; ++i)
    if (entity && ignoreList[i].Get() == entity) {
      ignoreList[i] = ignoreList[--ignoreCount];
      // The last entry has filled the gap, so order is not kept and the vacated place must let go
      // of its reference.
      ignoreList[ignoreCount].Set(nullptr);
      return;
    }
}

void CPedAIState::AddNodeCooldown(HashID key, uint32_t durationMs) {
  if (cooldownCount < kCooldownMax) cooldowns[cooldownCount++] = {key, Now() + durationMs};
}

// Reads the list, not the clock: a node comes off cooldown when Update removes its entry.
bool CPedAIState::IsNodeOffCooldown(HashID key) const {
  for (int32_t i = 0; i < cooldownCount; ++i)
    if (cooldowns[i].key == key) return false;
  return true;
}

bool CPedAIState::IsNearbyAndVisible(CEntity* entity) const {
  if (!entity || !vision) return false;
  for (int32_t i = 0; i < owner->nearbyCount && i < kNearbyPedMax; ++i)
    if (owner->nearbyPeds[i].Get() == entity) return vision->CanSee(entity);
  return false;
}

// Keeps one candidate per model, the lowest score winning: after a score of 5, a prop of the same
// model at 3 replaces it and one at 7 is ignored.
void CPedAIState::AddPropCandidate(CEntity* prop, int32_t data, float score) {
  if (!prop) return;
  for (int32_t i = 0; i < propCandidateCount; ++i) {
    PropCandidate& c = propCandidates[i];
    CEntity* held = c.prop.Get();
    if (held != prop && (!held || held->modelIndex != prop->modelIndex)) continue;
    if (score < c.score) {
      c.prop.Set(prop);
      c.score = score;
      c.data = data;
    }
    return;
  }
  if (propCandidateCount >= kPropCandidateMax) return;
  PropCandidate& c = propCandidates[propCandidateCount++];
  c.prop.Set(prop);
  c.data = data;
  c.score = score;
}

void CPedAIState::AddProjectileDestination(float x, float y, float z) {
  for (CVector& d : projectileDestinations)
    if (d.x == kNoProjectileDestination) {
      d = CVector(x, y, z);
      return;
    }
}

bool CPedAIState::HasProjectileDestination() const {
  // Adding fills the first free slot and popping shifts forward, so the first slot tells for all
  // three.
  return projectileDestinations[0].x != kNoProjectileDestination;
}

// On an empty queue this returns the marker x, so ask HasProjectileDestination first.
CVector CPedAIState::PopProjectileDestination() {
  const CVector first = projectileDestinations[0];
  projectileDestinations[0] = projectileDestinations[1];
  projectileDestinations[1] = projectileDestinations[2];
  projectileDestinations[2].x = kNoProjectileDestination;
  return first;
}

void CPedAIState::AddRecentAttacker(CEntity* entity) {
  // The index moves before the write, so it points at the newest entry; a sixth attacker
  // overwrites the first.
  newestAttacker = (newestAttacker + 1) % kRecentAttackerCount;
  recentAttackers[newestAttacker].Set(entity);
}

void CPedAIState::ClearRecentAttackers() {
  for (SafeEntityRef& e : recentAttackers) e.Set(nullptr);
  newestAttacker = 0;
}

int32_t CPedAIState::SetUsedPropModel(int32_t model) {
  const int32_t before = usedPropModel;
  if (model != usedPropModel) {
    previousUsedPropModel = usedPropModel;
    usedPropModel = model;
  }
  return before;
}

bool CPedAIState::IsRecentlyUsedPropModel(int32_t model) const {
  return model == usedPropModel || model == previousUsedPropModel;
}

CPed* CPedAIState::GetLiveTargetPed() const {
  CEntity* e = target.Get();
  if (!e || !e->IsPed()) return nullptr;
  CPed* ped = LivePed(e);
  return ped && !ped->isDead ? ped : nullptr;
}

bool IsAreaClear(const CVector& centre, float radius, int32_t mode, CEntity** found) {
  CEntity* slot[1] = {nullptr};
  int32_t count = 0;
  // One result is enough to decide; mode reaches the query as a flag, false only for 0.
  CWorld::FindEntitiesInRange(centre, radius == -1.0f ? 0.75f : radius,
                              (mode == -1 ? 2 : mode) != 0, &count, 1, slot, 6);
  if (found) *found = count > 0 ? slot[0] : nullptr;
  return count == 0;
}

void SetHitFlag(float& current, float& previous, uint8_t& hitFlags, int32_t bit) {
  if (bit < 0 || bit > 7) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  // With flags 0x05 and current 10, bit 3 moves 10 to previous and leaves 0x08; bit 1 next, with
  // current now 0, gives 0x0A.
  if (current != 0.0f) {
    previous = current;
    current = 0.0f;
    hitFlags = mask;
  } else {
    hitFlags = static_cast<uint8_t>(hitFlags | mask);
  }
}
