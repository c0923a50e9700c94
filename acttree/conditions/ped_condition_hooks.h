#pragma once
// What the target-state, playing-node and chance conditions ask of a ped
// beyond its condition facts, filled by the peds. An empty hook answers none.
#include <cstdint>

class ActionController;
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
};

void SetConditionPedHooks(const ConditionPedHooks& hooks);
const ConditionPedHooks& GetConditionPedHooks();
