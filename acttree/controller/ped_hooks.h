#pragma once
// What the action-tree conditions read from a ped: its condition facts, which the peds own and
// hand out through their service.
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

// The motion track's phase maths (anim/am_motion_track.h).
float MotionCyclePhase(float t, float length, float mark1, float mark2);
CVector RotateVector2D(float angle, const CVector& v);
