/*
 * Decides whether one ped sees an entity or a point: a flat range and angle test around the body
 * comes first, then a line test through the world from the eyes. CanSee keeps each entity's answer
 * in a small cache, so a repeated question skips both tests. AgeCache counts those answers down
 * and frees them, and cacheLive has to match the number of filled entries, because both methods
 * skip the cache when it is 0.
 */
#include "ai/perception/ped_vision.h"

#include <cmath>

#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/crand.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"

CVector PedEyePosition(const CPed* ped) { return ped->EyePosition(); }

CPedVision::CPedVision(CPed* ped) : owner(ped) { Reset(); }

void CPedVision::Reset() {
  stealthVisionHeight = 0.0f;
  firstSeenTime = 0;
  for (CacheEntry& e : cache) e = CacheEntry{};
  cacheLive = 0;
  eyeOverride = 0;
}

void CPedVision::AgeCache() {
  if (cacheLive == 0) return;
  for (CacheEntry& e : cache) {
    if (!e.entity) continue;
    // An entry stored with 4 is freed on the fourth call, as the count goes 3, 2, 1, 0.
    if (--e.framesToLive <= 0) {
      e = CacheEntry{};
      --cacheLive;
    }
  }
}

void CPedVision::SetEyeOverride(const CVector& point) {
  eyeOverride = 1;
  eyeOverridePoint = point;
}

CVector CPedVision::GetEyePosition() const { return PedEyePosition(owner); }

CVector CPedVision::GetViewDirection() const {
  // The head's turn blends in once the skeleton is reachable; until then the
  // body's facing is the view.
  CVector forward;
  owner->GetForward(forward);
  return forward;
}

bool CPedVision::IsInViewCone(const CVector& point) const {
  const CVector d = point - owner->GetPosition();
  const float range = owner->visionRange;
  // Compares squared lengths and leaves height out, so a point far above or below still passes
  // here.
  if (d.x * d.x + d.y * d.y - range * range > 0.0f) return false;
  CVector u = GetViewDirection();
  u.z = 0.0f;
  u.Normalise();
  CVector w = d;
  w.z = 0.0f;
  w.Normalise();
  // coneAngle is the full width, hence the half: an angle of 2 radians admits directions up to 1
  // radian to either side.
  return u.Dot(w) > std::cos(owner->coneAngle * 0.5f);
}

bool CPedVision::IsEntityInViewCone(const CEntity* entity) const {
  return entity && IsInViewCone(entity->GetPosition());
}

bool CPedVision::TestLineOfSight(CEntity* entity, int32_t mode) const {
  if (!entity || !IsEntityInViewCone(entity)) return false;
  const CVector start = eyeOverride ? eyeOverridePoint : GetEyePosition();
  CVector end = entity->GetPosition();
  if (entity->IsPed()) {
    if (CPed* ped = LivePed(entity)) {
      if (ped == FindPlayerPed() && owner->GetPedFlag(kPedFlagHeightLimitedSight) &&
          std::fabs(owner->GetPosition().z - ped->GetPosition().z) > stealthVisionHeight)
        return false;
      // Only the height moves to the target's eyes; x and y stay those of its position.
      end.z = PedEyePosition(ped).z;
    }
  }
  CColContact contact;
  CEntity* hit = nullptr;
  return !CWorld::FindFirstLineHit(start, end, contact, hit,
                                   mode ? kSightLineFlagsMode : kSightLineFlags, false, 0);
}

bool CPedVision::CanSeePoint(const CVector& point) const {
  if (!IsInViewCone(point)) return false;
  const CVector start = eyeOverride ? eyeOverridePoint : GetEyePosition();
  CColContact contact;
  CEntity* hit = nullptr;
  return !CWorld::FindFirstLineHit(start, point, contact, hit, kSightLineFlags, false, 0);
}

bool CPedVision::CanSee(CEntity* entity) {
  if (!entity) return false;
  if (entity == owner->AsEntity()) return true;
  // A stored answer is returned even if either side has moved, or the eye override has changed,
  // since it was made.
  if (cacheLive > 0)
    for (const CacheEntry& e : cache)
      if (e.entity == entity) return e.result != 0;
  const bool seen = TestLineOfSight(entity, 0);
  // With all entries taken the loop stores nothing, and the fresh answer is still returned.
  for (CacheEntry& e : cache) {
    if (e.entity) continue;
    e.entity = entity;
    e.result = seen ? 1 : 0;
    // Gives 4 to 8 calls of AgeCache, or 9 when the random number is exactly 32767, so answers
    // stored together tend to expire at different times.
    e.framesToLive = 4 + (plat::CRand() * 5) / 32767;
    ++cacheLive;
    break;
  }
  return seen;
}

int32_t CPedVision::CachedCount() const {
  int32_t n = 0;
  for (const CacheEntry& e : cache) n += e.entity ? 1 : 0;
  return n;
}
