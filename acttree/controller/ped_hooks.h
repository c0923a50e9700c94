#pragma once
// What the action-tree conditions read from a ped, reached through a hook
// table that the ped subsystem fills (the peds sit beside the action trees
// and own these records). An empty hook answers "none".
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

struct ActionContext;
class CEntity;
class CPed;
struct PedActionRequests;

struct PedConditionFacts {
  static constexpr int32_t kFlagCount = 144;
  static constexpr int32_t kPlayerFaction = 13;
  float CurrentHealth = 100.0f;
  float MaxHealth = 100.0f;
  float DamageMark = 100.0f;  // health when a damage condition last passed
  float SpecialMeter = 0.0f;
  int32_t SpecialLevel = 0;
  float SpecialPerLevel = 200.0f;
  float SprintEnergy = 200.0f;
  int32_t FightingSystem = 0;
  int32_t PedFlags[kFlagCount] = {};
  int32_t Faction = 0;
  float Heading = 0.0f;
  CVector Forward{0.0f, 1.0f, 0.0f};
  bool WallHitActive = false;
  CVector WallHitNormal;
  void* RiddenVehicle = nullptr;
  bool InVehicle = false;
  CEntity* GrappleTarget = nullptr;
};

struct ActionTreePedHooks {
  PedConditionFacts* (*facts)(CPed* ped) = nullptr;
  PedActionRequests* (*requests)(CPed* ped) = nullptr;
  // The facts of an entity that is a ped; null for other entities.
  const PedConditionFacts* (*entityFacts)(CEntity* entity) = nullptr;
  // The ped bound to game controller 0 or 1.
  CPed* (*controllerPed)(int32_t controller) = nullptr;
  // False while the player's control is taken away.
  bool (*playerControl)() = nullptr;
  // The action context (context 0) of the ped's current target entity.
  ActionContext* (*targetContext)(CPed* ped) = nullptr;
  // The request slot the action map gives a button (0..19); -1 for none.
  int32_t (*buttonSlot)(int32_t button) = nullptr;
  // The ped's own action context (its context 0).
  ActionContext* (*pedContext)(CPed* ped) = nullptr;
  // Whether the ped's frame slice for an interval of frames is due.
  bool (*frameSliceDue)(CPed* ped, int32_t interval) = nullptr;
  // The ped this ped grapples or is grappled by; null when none.
  CPed* (*grapplePartner)(CPed* ped) = nullptr;
  void (*takeGrappleLead)(CPed* ped, bool lead, bool withSound) = nullptr;
  // The action name key of the door the ped is using, when that door is an
  // animated prop with a prop action; false otherwise.
  bool (*doorActionKey)(CPed* ped, HashID* key) = nullptr;
  // The animated model of the first cutscene object named by either key (the
  // second is the winter name, asked only in winter); null when none.
  void* (*cutsceneObjectModel)(HashID key, HashID winterKey) = nullptr;
  // The ped as a world entity (its position and heading).
  CEntity* (*pedEntity)(CPed* ped) = nullptr;
  // The locomotion phase of an animated model's motion track; false when none.
  bool (*motionCyclePhase)(void* model, float* phase) = nullptr;
};

void SetActionTreePedHooks(const ActionTreePedHooks& hooks);
const ActionTreePedHooks& GetActionTreePedHooks();

// Where each cycle position lies between two sync marks: [mark1, mark2) maps
// to [0, 0.5), the rest of the cycle to [0.5, 1).
float MotionCyclePhase(float t, float length, float mark1, float mark2);
CVector RotateVector2D(float angle, const CVector& v);
