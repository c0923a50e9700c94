#pragma once
// A ped's step in the world's control pass (CPed::ProcessControl) and what it
// asks of the subsystems that steer, perceive and judge peds. Each table
// serves one owner; an empty member does nothing.
#include <cstdint>

class CPed;

// The AI (ai/): navigator, emotions, the per-ped records, stimuli, the AI
// state and objective queue, targeting.
struct PedAIControlHooks {
  void (*navigatorRoute)(CPed* ped) = nullptr;
  void (*navigatorSteer)(CPed* ped) = nullptr;
  void (*emotionsPreStep)(CPed* ped) = nullptr;
  void (*emotionsMainStep)(CPed* ped) = nullptr;
  // Ally, tether, combat and vision records.
  void (*recordsStep)(CPed* ped) = nullptr;
  // Whether the ped's ally record has a leader.
  bool (*hasLeader)(CPed* ped) = nullptr;
  void (*processStimuli)(CPed* ped) = nullptr;
  // The AI state step, then the objective queue step: these set the motion
  // intention of a ped that is not steered by a pad.
  void (*aiStateStep)(CPed* ped) = nullptr;
  void (*objectiveStep)(CPed* ped) = nullptr;
  void (*targetingStep)(CPed* ped) = nullptr;
  // Energy refill per second; none means 0.
  float (*energyRate)(CPed* ped) = nullptr;
};
void SetPedAIControlHooks(const PedAIControlHooks& hooks);
const PedAIControlHooks& GetPedAIControlHooks();

// The player's pad (the player's own control step is not built yet): sets
// the player's motion intention once a frame, where the AI sets other peds'.
struct PedPlayerControlHooks {
  void (*steer)(CPed* player) = nullptr;
};
void SetPedPlayerControlHooks(const PedPlayerControlHooks& hooks);
const PedPlayerControlHooks& GetPedPlayerControlHooks();

// The world around the ped (camera fade, the area and its shell, triggers).
struct PedWorldControlHooks {
  bool (*cameraFading)() = nullptr;
  // The camera's transitions run: collision tests walk the world directly.
  bool (*cameraTransition)() = nullptr;
  bool (*inExteriorArea)() = nullptr;
  // A vertical test from z + 50 down to -50 against the world shell.
  bool (*shellGroundBelow)(float x, float y, float z) = nullptr;
  void (*processTriggers)(CPed* ped) = nullptr;
};
void SetPedWorldControlHooks(const PedWorldControlHooks& hooks);
const PedWorldControlHooks& GetPedWorldControlHooks();

// The player's out-of-world frame count and the deep-in-water byte.
int32_t PlayerOutOfWorldFrames();
uint8_t PlayerDeepInWater();
void ResetPedControlState();
