#pragma once
// The ball games' orders and the slingshot's: each may run out at an end
// time (creation time plus its duration; none for a negative duration).
#include <cstdint>

#include "ai/objectives/objective.h"
#include "world/entities/safe_ref.h"

class CEntity;

constexpr uint32_t kNoEndTime = 0xFFFFFFFFu;

// The end time of a duration starting now.
uint32_t EndTimeAfter(int32_t durationMs);

// Play catch, pass or receive a ball with a partner; answers IsA with the base class's number.
class BallObjective : public Objective {
 public:
  BallObjective(CPed* owner, int32_t kind, CEntity* partnerEntity, int32_t durationMs);
  bool TimeRunOut() const;
  SafeEntityRef partner;
  uint32_t endTime = kNoEndTime;
};

class SlingerObjective : public Objective {
 public:
  SlingerObjective(CPed* owner, int32_t durationMs);
  bool IsComplete() override;
  uint32_t endTime = kNoEndTime;
};
