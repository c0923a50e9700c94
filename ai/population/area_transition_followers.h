#pragma once
// Peds that come along when the player changes area: the player's followers
// are set down beside him, up to five peds chasing him follow through the
// nearest door one after another, two seconds apart, and the rest of the old
// area's ambient peds go.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

struct AreaTransitionFollowerSlot {
  uint8_t positionFound = 0;
  SafeEntityRef ped;
  CVector position;
  float heading = 0.0f;
  int32_t delayMs = 0;
  int32_t releaseTime = -1;
};

class CAreaTransitionFollowers {
 public:
  static constexpr int32_t kSlotCount = 5;
  static constexpr int32_t kSlotDelayMs = 2000;
  static constexpr float kChaseRange = 10.0f;

  // Deletes any ped still held; on again.
  static void Reset();
  // Lets go of the slots without touching their peds (the AI's reset).
  static void Forget();
  static bool IsTracked(const CPed* ped);
  // The player has entered `area`; `from` is where he left the old one.
  static void OnAreaChange(int32_t area, const CVector& from);
  static void Update();
  static bool AddPed(CPed* ped);
  static void PlaceNearPlayer(CPed* ped, const CVector& playerOffset);
  // Whether a ped of this kind may come into `area`.
  static bool IsBarredFrom(const CPed* ped, int32_t area);
  static void SetEnabled(bool on);
  static const AreaTransitionFollowerSlot& Slot(int32_t i);
};

// The nearest door prop within 10 of the player, not in use; the point half
// a unit beyond it from the player's side, grounded, facing the player.
bool FindDoorNearPlayer(CVector& position, float& heading, CEntity* forPed);
