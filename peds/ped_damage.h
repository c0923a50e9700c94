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
