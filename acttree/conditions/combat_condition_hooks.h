#pragma once
// What the target, combat and threat conditions ask of a ped's combat
// record, its weapon and the thrown objects around it, filled by the ped AI
// and the weapons. An empty hook answers none, and the condition that needs
// it is false.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// A live thrown object found near a point.
struct ConditionProjectileFacts {
  CEntity* entity = nullptr;
  CVector position;
  CVector velocity;  // units per time step
  float blastRadius = 0.0f;
};

struct ConditionCombatHooks {
  // Collision set this while the ped touches its own target.
  bool (*targetContact)(CPed* ped) = nullptr;
  // How far the ped moved in the last frame.
  bool (*frameMove)(CPed* ped, CVector* move) = nullptr;
  bool (*isArmed)(CPed* ped) = nullptr;
  float (*weaponRange)(CPed* ped) = nullptr;
  float (*minEngageDistance)(CPed* ped) = nullptr;
  // 0 short, 1 medium, 2 long, 3 closed, 4 none.
  int32_t (*combatZone)(CPed* ped) = nullptr;
  // A float of the ped's current AI attribute set at an image offset; false
  // leaves the set's default.
  bool (*aiButes)(CPed* ped, int32_t offset, float* value) = nullptr;
  CEntity* (*targetProp)(CPed* ped) = nullptr;
  bool (*isTargetOutOfReach)(CPed* ped, CPed* target, float reach, float heightLimit) = nullptr;
  // Moves the target's attack objective back and returns the next target.
  CEntity* (*cycleAttackTarget)(CPed* ped, CPed* target) = nullptr;
  bool (*canRecruit)(CPed* ped, CPed* other) = nullptr;

  // The combat record's tests.
  bool (*isInAttackCone)(CPed* ped, CPed* attacker) = nullptr;
  bool (*isLineOfFireClear)(CPed* ped, CEntity* target, int32_t flags) = nullptr;
  bool (*hasFightToken)(CPed* target, CPed* ped) = nullptr;
  // The target's attack semaphore is free or already the ped's.
  bool (*semaphoreFreeFor)(CPed* target, CPed* ped) = nullptr;
  bool (*detectGrenade)(CPed* ped, ConditionProjectileFacts* found) = nullptr;
  bool (*detectProjectile)(CPed* ped) = nullptr;
  // The nearest live projectile within the radius of a point, slower than
  // the limit; false when none.
  bool (*nearestProjectile)(const CVector& at, float radius, float speedLimit,
                            ConditionProjectileFacts* found) = nullptr;

  // What the melee tracks and the damage code leave on the ped.
  int32_t (*attackPhase)(CPed* ped, uint32_t* endMs) = nullptr;
  uint8_t (*collisionStartFlag)(CPed* ped) = nullptr;
  uint8_t (*hitReactionEndFlag)(CPed* ped) = nullptr;
  uint8_t (*attackedFlag)(CPed* ped) = nullptr;
  uint8_t (*noticesProjectiles)(CPed* ped) = nullptr;
  // The last attacker and the seconds since it was recorded.
  CEntity* (*recentAttacker)(CPed* ped, float* seconds) = nullptr;
  // The ped's emotion (0 aggressive .. 8 very friendly) towards a ped.
  bool (*emotionTowards)(CPed* ped, CPed* other, int32_t* emotion) = nullptr;
};

void SetConditionCombatHooks(const ConditionCombatHooks& hooks);
const ConditionCombatHooks& GetConditionCombatHooks();

// The AI set's float at an image offset for the ped, or the default set's.
float AIButesFloat(CPed* ped, int32_t offset);
// The engagement distance of a range band (0, 1, 2); 0 for others.
float GetTargetRangeTuning(CPed* ped, int32_t kind);
