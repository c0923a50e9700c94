#pragma once
// The movement-family orders the ped's own defaults use: wander and idle.
// Their completion is the behaviour's: neither has a test of its own.
#include "ai/objectives/objective.h"

class WanderObjective : public Objective {
 public:
  WanderObjective(CPed* owner, float speed) : Objective(owner, kObjectiveWander), speed(speed) {}
  static TypeId GetTypeId();
  bool IsA(TypeId t) const override;
  float speed = 0.0f;
};

// Answers IsA with the base class's number.
class IdleObjective : public Objective {
 public:
  explicit IdleObjective(CPed* owner) : Objective(owner, kObjectiveIdle) {}
};
