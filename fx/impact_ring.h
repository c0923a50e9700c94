#pragma once
// The last 32 impacts in the world (hits, ground and wall impacts, sparks):
// each spawns its effect at the hit point and is remembered, so scripts can
// count the impacts of one effect inside a trigger.
#include <cstdint>

#include "app/core/vector.h"

class Trigger;

class CImpactRing {
 public:
  static constexpr int kSlots = 32;
  static constexpr int16_t kEmpty = 255;
  struct Slot {
    CVector position;
    int16_t effectId = kEmpty;
    uint8_t spare[2] = {};
  };

  CImpactRing() { Reset(); }
  void Reset();
  void AddImpact(int16_t effectId, const CVector& position, const CVector& normal);
  int32_t CountImpactsInside(int16_t effectId, const Trigger& trigger) const;
  const Slot& GetSlot(int i) const { return slots_[i & (kSlots - 1)]; }
  int32_t WritePosition() const { return next_; }

 private:
  int32_t next_ = 0;
  Slot slots_[kSlots];
};

extern CImpactRing g_impactRing;
