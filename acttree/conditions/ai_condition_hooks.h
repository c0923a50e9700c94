#pragma once
// What the vehicle, spatial, identity, perception and focus conditions ask of
// the ped AI, the vehicles and the world's places, one table per owner. An
// empty hook answers none, and the condition that needs it is false.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// The broadcast stimulus a ped reacts to.
struct ConditionStimulusFacts {
  int32_t type = 87;
  CPed* source = nullptr;
  CPed* target = nullptr;
  uint32_t createdMs = 0;
  int32_t repeatCount = 0;
  bool disabled = false;
  bool expired = false;  // as of the time it was asked
};

// The ped AI: perception, stimuli, points of interest, groups, objectives,
// docks, combat zones, routes and excluders.
struct ConditionAIHooks {
  // Perception (the ped's vision and AI state).
  bool (*canSee)(CPed* ped, CEntity* other) = nullptr;
  bool (*inVisionCone)(CPed* ped, CEntity* other) = nullptr;
  // Tracked by the ped's AI state and seen.
  bool (*canSeeTracked)(CPed* ped, CEntity* other) = nullptr;
  // The AI state's start of the current sight of the player, game ms.
  uint32_t* (*sightStartTime)(CPed* ped) = nullptr;
  CEntity* (*focus)(CPed* ped) = nullptr;
  void (*setFocus)(CPed* ped, CEntity* e) = nullptr;
  CEntity* (*sensedEntity)(CPed* ped) = nullptr;
  void (*setSensedEntity)(CPed* ped, CEntity* e) = nullptr;
  CEntity* (*evaluatedEntity)(CPed* ped) = nullptr;
  // The AI state's attacker.
  CEntity* (*attacker)(CPed* ped) = nullptr;
  // Stimuli. False when the ped reacts to none.
  bool (*currentStimulus)(CPed* ped, uint32_t nowMs, ConditionStimulusFacts* out) = nullptr;
  // The loudest new stimulus the ped hears, copied to its heard position.
  bool (*hearNewStimulus)(CPed* ped, int32_t maxAgeMs) = nullptr;
  // Points of interest: the type of the ped's POI; false without one.
  bool (*currentPOIType)(CPed* ped, int32_t* type) = nullptr;
  bool (*currentPOIPosition)(CPed* ped, CVector* at) = nullptr;
  bool (*hasPedGroup)(CPed* ped) = nullptr;
  bool (*hasDynamicPOI)(CPed* ped) = nullptr;
  bool (*acquirePOI)(CPed* ped, float radius) = nullptr;
  // The ped's group: occupied members, slots in use and the member in a slot.
  int32_t (*groupMemberCount)(CPed* ped) = nullptr;
  int32_t (*groupSlotsInUse)(CPed* ped) = nullptr;
  CPed* (*groupMember)(CPed* ped, int32_t slot) = nullptr;
  // Objectives: whether the queue holds one of the kind; the current one's
  // kind and the entity it names.
  bool (*hasObjectiveOfKind)(CPed* ped, int32_t kind) = nullptr;
  bool (*currentObjective)(CPed* ped, int32_t* kind, CEntity** entity) = nullptr;
  // The current follow-path objective's path reference is valid.
  bool (*currentPathValid)(CPed* ped) = nullptr;
  // Whether the ped's current objective is an attack objective.
  bool (*hasAttackObjective)(CPed* ped) = nullptr;
  // Docks: the ped's dock, a dock location that accepts the ped with its use
  // percentage, and assigning one; the nearest flee dock and its distance.
  bool (*hasDock)(CPed* ped) = nullptr;
  void* (*findDock)(CPed* ped, int32_t* usePercent) = nullptr;
  void (*assignDock)(CPed* ped, void* dock) = nullptr;
  void* (*nearestFleeDock)(CPed* ped, float* distance) = nullptr;
  // Combat zones around an opponent and the global zone limits.
  bool (*joinCombatZone)(CPed* ped, CPed* opponent, int32_t zone) = nullptr;
  bool (*zoneLimits)(float* shortLimit, float* mediumLimit) = nullptr;
  bool (*attackRightsTaken)(CPed* ped) = nullptr;
  // Routes over the walkable mesh.
  bool (*canReach)(const CVector& from, const CVector& to, int32_t flags,
                   float tolerance) = nullptr;
  // A position in an excluder zone that applies to the ped.
  bool (*isExcluded)(CPed* ped, const CVector& at) = nullptr;
  // Whether the ped follows the player through its chain of leaders, and
  // whether it leads an ally.
  bool (*followsPlayer)(CPed* ped) = nullptr;
  CPed* (*allyLeader)(CPed* ped) = nullptr;
  CPed* (*allyFollower)(CPed* ped) = nullptr;
  // Scripts' non-interactive scene.
  bool (*nisActive)() = nullptr;
  // The first punishment alert level of the school rules (100 by default).
  int32_t (*punishmentAlertLevel)() = nullptr;
};

// What the conditions read of a vehicle (the vehicles' service answers it).
struct ConditionVehicleFacts {
  int32_t vehicleClass = -1;  // 0 car, 1 bike
  int32_t vehicleType = 0;
  CPed* driver = nullptr;
  bool anyOccupant = false;
  bool hasPassengers = false;
  CPed* claimer = nullptr;
  CPed* owner = nullptr;
  uint8_t createdBy = 0;  // 2 = a mission's
  uint8_t status = 0;
  uint32_t flags = 0;
  float wheelContact[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t lastPedalMs = 0;
  float sprintAmount = 0.0f;
  float steerAngle = 0.0f;  // radians, positive to the left
  // Bikes: the drive force, the power slide and its last time (game ms),
  // the flag byte (bit 3: unlocked) and full lock in degrees.
  float driveForce = 0.0f;
  float powerSlide = 0.0f;
  uint32_t lastPowerSlideMs = 0;
  uint8_t bikeFlags = 0;
  float maxSteerDegrees = 0.0f;
};

void SetConditionAIHooks(const ConditionAIHooks& hooks);
const ConditionAIHooks& GetConditionAIHooks();
