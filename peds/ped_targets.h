#pragma once
// Who a ped is after: its target and how a new one is acquired and dropped,
// hostility and friendship, attitudes, the entity a condition means by a
// target kind, and the objective's target.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

// Target kinds: 0 plain, 1 forced, 2 locked, 3 locked and forced.
int32_t MakeTargetKind(bool lock, bool force);
inline bool IsTargetKindUnforced(int32_t kind) { return kind == 0 || kind == 2; }
inline bool IsTargetKindLocked(int32_t kind) { return kind == 2 || kind == 3; }

// The AI attribute set's targeting values.
struct PedTargetButes {
  float attackRange = 1.0e9f;
  float newTargetMargin = 0.0f;
  float currentTargetMargin = 0.0f;
  float unseenLimit = 0.0f;
  float reactionMin = 0.0f;
  float reactionMax = 0.0f;
  int32_t punishThreshold = INT32_MAX;
};

// Objective kinds the targeting reads.
constexpr int32_t kTargetObjectiveAttackPed = 7;
constexpr int32_t kTargetObjectiveChase = 16;
constexpr int32_t kTargetObjectivePickup = 23;

// Prefects, cops and teachers.
bool IsAuthorityType(int32_t pedType);
