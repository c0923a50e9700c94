#pragma once
// The parts of a ped's action-tree record that the action-tree code reads and
// writes: the 47 action-request slots, the action-state block and the
// footstep record.
#include <cstdint>

#include "app/core/name_hash.h"

class CEntity;

struct ActionRequestSlot {
  static constexpr uint8_t kPressed = 0x01;
  static constexpr uint8_t kHeld = 0x02;
  static constexpr uint8_t kReleased = 0x08;
  uint8_t flags = 0;
  float value = 0.0f;  // grows by the frame time: seconds since the request was set
  float previous = 0.0f;

  // 0: value; 1: value + previous; 2 or more: the largest float; negative: 0.
  static float SumTimes(const ActionRequestSlot& slot, int32_t mode);
};

// The hit record. Beside the plain names: flagByte is the hit-pending byte,
// Attacker the hit's attacker, hitPosition the push vector, values[0..2] the
// hit point and values[3..5] the unit push from the attacker towards the ped,
// HitTime the seconds since the hit (-1 none) and SecondHitTime the previous
// hit's, resetByte1 the hit flag, damagePending the damage, attackPower the
// second value, stunTime and playTimeMark the two parameters, hitWeapon the
// weapon model, hitKey the reaction node's name key and HitFlags the
// direction bits (bit k for direction code k).
struct PedActionState {
  uint8_t flagByte = 0;
  CEntity* Attacker = nullptr;
  float hitPosition[3] = {0, 0, 0};
  float values[6] = {0, 0, 0, 0, 0, 0};
  float HitTime = -1.0f;
  float SecondHitTime = -1.0f;
  uint8_t resetByte1 = 0;
  float damagePending = 0.0f;
  float attackPower = 0.0f;
  int32_t hitSoundId = 0;
  uint8_t hitSoundFlag = 1;
  int32_t hitEffectId = -1;
  float stunTime = -1.0f;
  float playTimeMark = -1.0f;
  float hitValueA = 0.0f;  // the push distance a hit animation applies
  float hitValueB = 0.0f;  // and the time it takes
  int8_t hitSphere = -1;   // body sphere hit, 0-based
  int16_t hitWeapon = -1;
  int32_t hitKind = 0;  // 1..4
  uint32_t hitKey = 0;
  uint8_t HitFlags = 0;
  uint8_t hitExplosion = 0;  // the hit came from an explosion

  float* HitPoint() { return values; }
  float* HitSourcePosition() { return values + 3; }
  const float* HitSourcePosition() const { return values + 3; }
};

struct PedLocomotionEvents {
  float values[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  float zero = 0.0f;
  float one = 1.0f;
  float more[2] = {0.0f, 0.0f};
  // What the locomotion track asks of the motion: a desired speed (-1 = no
  // request) and a flat direction.
  float desiredSpeed = -1.0f;
  float desiredDirection[3] = {0.0f, 0.0f, 0.0f};
  uint8_t leftLatch = 0;
  uint8_t rightLatch = 0;
  float leftTimer = 0.1f;
  float rightTimer = 0.1f;

  void AdvanceTimers(float dt) {
    leftTimer += dt;
    rightTimer += dt;
  }
  void LatchLeft(bool asked);
  void LatchRight(bool asked);
  // The step-cycle phase a cycle track asks the motion track to start at
  // (-1 = none); consumed once.
  float& CyclePhase() { return values[0]; }
};

// The request part of a ped's action-tree record.
struct PedActionRequests {
  static constexpr int32_t kSlots = 47;
  float head[6] = {0, 0, 0, 0, 0, 0};
  int32_t headWord = -1;  // the latest request; -1 = none
  float clearedHead = 0.0f;
  ActionRequestSlot slots[kSlots];
  HashID RequestedNodeName = 0;
  float IntentionDirection[3] = {0, 0, 0};
  float IntentionSpeed = 0.0f;
  float FaceDirection[3] = {0, 0, 0};  // the intention's desired facing

  PedActionRequests() { InitActionRequests(); }
  // Null outside 0..46.
  ActionRequestSlot* GetActionRequest(int32_t i);
  bool IsActionRequestPressed(int32_t i);
  // kind 1 pressed, 2 pressed and held, 3 released; a non-zero value is the
  // analogue start value.
  void SetActionRequest(int32_t i, int32_t kind, float value);
  void AgeActionRequests(float dt);
  void ClearActionRequests();
  void SetRequestedNodeName(HashID key) { RequestedNodeName = key; }
  void InitActionRequests();
};
