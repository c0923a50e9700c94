#pragma once
// What a ped can see: a horizontal view cone from the ped's field of view
// and sight range (kept in the ped record, set from its statistics 2 and 3)
// and a line test against the world, each answer about an entity kept for a
// few frames in a 16-entry cache.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

// Line-test flags of a sight test: mode 0 and any other mode.
constexpr uint32_t kSightLineFlags = 75;
constexpr uint32_t kSightLineFlagsMode = 331;

class CPedVision {
 public:
  static constexpr int32_t kCacheSize = 16;
  struct CacheEntry {
    CEntity* entity = nullptr;  // plain pointer: compared, never followed
    uint8_t result = 0;
    int32_t framesToLive = 0;
  };

  explicit CPedVision(CPed* ped);
  void Reset();
  void AgeCache();
  void SetEyeOverride(const CVector& point);
  void ClearEyeOverride() { eyeOverride = 0; }
  // The point a ped in cover watches.
  void SetFocusPoint(const CVector& point) {
    focusPoint = point;
    hasFocusPoint = 1;
  }
  void ClearFocusPoint() { hasFocusPoint = 0; }
  CVector GetEyePosition() const;
  CVector GetViewDirection() const;
  bool IsInViewCone(const CVector& point) const;
  bool IsEntityInViewCone(const CEntity* entity) const;
  bool TestLineOfSight(CEntity* entity, int32_t mode) const;
  // A point in the view cone with a clear line from the eyes (mode 0 flags).
  bool CanSeePoint(const CVector& point) const;
  bool CanSee(CEntity* entity);
  // Live entries (tests and the state hash).
  int32_t CachedCount() const;

  CPed* owner = nullptr;
  float stealthVisionHeight = 0.0f;
  // When the ped began to see the player without a break (game ms, 0 not seeing).
  uint32_t firstSeenTime = 0;
  CVector focusPoint;
  uint8_t hasFocusPoint = 0;
  uint8_t eyeOverride = 0;
  CVector eyeOverridePoint;

 private:
  CacheEntry cache[kCacheSize];
  // Entries holding an entity: most peds have none to age or search.
  int32_t cacheLive = 0;
};

// A ped's eye position when no sight record is at hand: its head joint, or
// its position without a posed skeleton.
CVector PedEyePosition(const CPed* ped);
