#pragma once
// How a ped is hit: whether a hit counts, how its damage is scaled, the hit
// record it leaves for the hit tree, and the payment that lowers health.
#include <cstdint>

#include "app/core/vector.h"

class ActionNode;
class CPed;

// The arguments of a hit, in order; the defaults are the plain hit.
struct PedHitArgs {
  float damage = 0.0f;
  float value2 = 0.0f;
  CPed* attacker = nullptr;
  int32_t weapon = -1;  // -1 unarmed; -5 run over by a vehicle; -6 another special source
  const CVector* point = nullptr;
  const CVector* push = nullptr;
  ActionNode* node = nullptr;  // reaction node to play
  bool queueNode = false;
  const char* nodeName = nullptr;
  uint8_t hitFlag = 0;
  float param1 = 0.0f;
  float param2 = 0.0f;
  bool acceptFriendly = false;
  bool registerHit = true;
  bool forced = false;
  int8_t sphere = -1;
  float angle = 0.0f;  // relative angle of the hit; 0 = compute it
  int32_t kind = 0;    // 1..4
};

// What a hit asks of the owners around the ped. Empty entries answer
// neutrally: no ally chain, no lock-on, no scenario, attitude neutral, no
// stimuli, events, vibration, statistics or camera change, fist factor 1.
struct PedDamageHooks {
  // `other` is in the ped's ally chain (the ped itself excluded).
  bool (*inAllyChain)(const CPed* ped, const CPed* other) = nullptr;
  bool (*isPlayersLockedTarget)(const CPed* ped) = nullptr;
  // The ped uses a point of interest in scenario state 3.
  bool (*usesScenarioPoint)(const CPed* ped) = nullptr;
  // The AI state's last-hit time and ring of attackers.
  void (*noteHit)(CPed* ped, CPed* attacker) = nullptr;
  // The ped's attitude to a ped type (0..4); empty: 2.
  int32_t (*attitudeToType)(const CPed* ped, int32_t type) = nullptr;
  void (*setAttitudeToType)(CPed* ped, int32_t type, int32_t attitude) = nullptr;
  void (*addStimulus)(int32_t type, CPed* source, CPed* target) = nullptr;
  void (*damagedEvent)(CPed* ped, CPed* attacker) = nullptr;
  void (*vibratePad)(int32_t pad, int32_t duration, int32_t strength) = nullptr;
  // The player's unarmed factor for curfew state 0, 1 or 2.
  float (*playerFistFactor)(int32_t curfewState) = nullptr;
  void (*countPlayerHit)(int32_t weapon) = nullptr;
  // The player's camera leaves its close modes for the follow camera.
  void (*cameraToFollow)() = nullptr;
  bool (*oneHitCheat)() = nullptr;
  // The override controller plays "Combat" or below it.
  bool (*inCombatNode)(const CPed* ped) = nullptr;
  uint32_t (*gameTimeMs)() = nullptr;
};
void SetPedDamageHooks(const PedDamageHooks& hooks);
const PedDamageHooks& GetPedDamageHooks();

// The ped's vehicle link is a car (class 0); with `notMowerOrKart` its
// vehicle type must be neither 6 nor 7. False on foot or while vehicles are
// not built.
bool PedRidesCar(const CPed* ped, bool notMowerOrKart);
// The ped sits in its vehicle's driver's seat.
bool PedDrivesVehicle(const CPed* ped);

// Bit k set for each direction code k of a hit at relative angle `a`: a
// driver gets one code (1 ahead, 2 behind, 3 or 4 at the sides), any other
// ped two (1 or 2 front or back, 3 or 4 the side).
uint8_t HitDirectionBits(float a, bool driver);

// The damage after the attacker's dealt scale (rounded up) and the victim's
// taken scale (rounded down) of the slot the hit kind selects; a null
// attacker scale leaves the first step out.
float ScaleHitDamage(float damage, int32_t kind, bool hitFlag, bool unarmed,
                     const float* attackerDealt, const float* victimTaken);

// The slot of the damage scales a hit uses: 0 kinds 2 and 3, 2 kind 1 or
// unarmed, 3 kind 4 with the hit flag; -1 unscaled.
int32_t HitScaleSlot(int32_t kind, bool hitFlag, bool unarmed);
