#pragma once
// What the target-state, playing-node and chance conditions ask of a ped
// beyond its condition facts, filled by the peds. An empty hook answers none.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class ActionController;
class CEntity;
class CPed;

struct ConditionPedHooks {
  // The ped's controllers: 0 main, 1 AI, 2 facial; null when none.
  ActionController* (*controller)(CPed* ped, int32_t which) = nullptr;
  // The ped's target (`CPed::GetTarget`) and its targeting system's best
  // target, each only when it is a ped.
  CPed* (*targetPed)(CPed* ped) = nullptr;
  CPed* (*bestTargetPed)(CPed* ped) = nullptr;
  // The ped's random number of this update, in [0, 1].
  bool (*frameRandom)(CPed* ped, float* value) = nullptr;
  // Whether the target's combat slots give the ped an attack place.
  bool (*holdsAttackRights)(CPed* target, CPed* ped) = nullptr;
  // Whether someone holds the right to attack this ped.
  bool (*attackRightsTaken)(CPed* ped) = nullptr;
  bool (*stat)(CPed* ped, int32_t index, float* value) = nullptr;
  bool (*fightClass)(CPed* ped, int32_t* value) = nullptr;
  // The character size of the ped's model (0 small .. 4 huge).
  bool (*characterSize)(CPed* ped, int32_t* value) = nullptr;
  bool (*punishmentPoints)(CPed* ped, int32_t* value) = nullptr;
  // Game milliseconds of the ped's last attack (0), block (1) or evade (2),
  // and setting one to now.
  bool (*lastActionTime)(CPed* ped, int32_t which, uint32_t* ms) = nullptr;
  void (*markActionTime)(CPed* ped, int32_t which, uint32_t nowMs) = nullptr;
  // The entity of a kind (`CPed::GetEntityOfKind`: 0 target, 1 grapple
  // target, 2 focus, 8 best target, 9 last attacker, 10 toss target...)
  // when it is a ped.
  CPed* (*pedOfKind)(CPed* ped, int32_t kind) = nullptr;
  // Whether the ped's AI state holds a sensed entity, and that entity when
  // it is a ped.
  bool (*hasSensedEntity)(CPed* ped) = nullptr;
  CPed* (*sensedPed)(CPed* ped) = nullptr;
  bool (*faction)(CPed* ped, int32_t* faction) = nullptr;
  // The ped's attitude (0 abhor .. 4 adore) towards a faction.
  bool (*attitudeToFaction)(CPed* ped, int32_t faction, int32_t* attitude) = nullptr;
  // A faction's opinion (0 like, 1 neutral, 2 dislike) of a clothing type
  // (0..9, 10 tattoos).
  bool (*clothingOpinion)(int32_t faction, int32_t type, int32_t* opinion) = nullptr;
  // Entities of any type: the entity of a kind (`CPed::GetEntityOfKind`),
  // the target, the targeting system's best and locked targets.
  CEntity* (*entityOfKind)(CPed* ped, int32_t kind) = nullptr;
  CEntity* (*targetEntity)(CPed* ped) = nullptr;
  CEntity* (*bestTargetEntity)(CPed* ped) = nullptr;
  CEntity* (*lockedTarget)(CPed* ped) = nullptr;
  // `CPed::SetTargetAt` with the point (0, 0, 0); mode 0 is `SetTarget`.
  void (*setTarget)(CPed* ped, CEntity* target, int32_t mode) = nullptr;
  void (*lockTarget)(CPed* ped, CEntity* target) = nullptr;
  // The ped when the entity is one.
  CPed* (*pedOf)(CEntity* e) = nullptr;
  void (*setGrappleTarget)(CPed* ped, CPed* other) = nullptr;
  CPed* (*playerPed)() = nullptr;
  bool (*createdBy)(CPed* ped, uint8_t* kind) = nullptr;
  bool (*isFemale)(CPed* ped) = nullptr;
  bool (*isScenarioPed)(CPed* ped) = nullptr;
  bool (*isDead)(CPed* ped) = nullptr;
  bool (*notTargetable)(CPed* ped) = nullptr;
  bool (*isRatModel)(CPed* ped) = nullptr;
  bool (*modelKey)(CPed* ped, HashID* key) = nullptr;
  uint16_t (*salt)(CPed* ped) = nullptr;
  // The side to dive to (`CPed::GetDiveSide`), -1 while no dive is pending.
  int32_t (*diveSide)(CPed* ped) = nullptr;
  // The nearby-ped list, nearest first; the count written.
  int32_t (*nearbyPeds)(CPed* ped, CPed** out, int32_t max) = nullptr;
  bool (*bodyPartSphere)(CPed* ped, int32_t part, CVector* centre, float* radius) = nullptr;
  // `CPed::AcquireTarget`: true when the ped has a target afterwards.
  bool (*acquireTarget)(CPed* ped) = nullptr;
  bool (*canTarget)(CPed* ped, CPed* other) = nullptr;
  bool (*isFriendly)(CPed* ped, CPed* other) = nullptr;
  bool (*isGirlfriend)(CPed* ped) = nullptr;
  bool (*isAmbient)(CPed* ped) = nullptr;
  float (*footstepNoiseRadius)() = nullptr;
  // The ped pool, slot by slot; null for free slots.
  int32_t (*pedSlotCount)() = nullptr;
  CPed* (*pedInSlot)(int32_t slot) = nullptr;
  bool (*anchorToVehicle)(CPed* ped) = nullptr;
  // False while the ped is in no liquid.
  bool (*liquid)(CPed* ped, float* surfaceZ, int32_t* type) = nullptr;
  bool (*surfaceType)(CPed* ped, int32_t* surface) = nullptr;
  // The vehicles of the ped.
  CEntity* (*currentVehicle)(CPed* ped) = nullptr;
  CEntity* (*lastVehicle)(CPed* ped) = nullptr;
  CEntity* (*targetVehicle)(CPed* ped) = nullptr;
  void (*setTargetVehicle)(CPed* ped, CEntity* vehicle) = nullptr;
};

void SetConditionPedHooks(const ConditionPedHooks& hooks);
const ConditionPedHooks& GetConditionPedHooks();
