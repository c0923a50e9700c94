#pragma once
// The orders that tell a ped where to go, what to face, whom to follow and
// what to do when it has nothing else to do. Each holds its order only; the
// action tree's behaviours carry them out through the ped's movement order.
// Kinds without a completion test leave the queue when their behaviour or a
// new order removes them.
#include <cstdint>

#include "ai/objectives/objective.h"
#include "app/core/vector.h"
#include "services/script_callback_slot.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CStimulus;

// Orders with a position to move to.
class MoveObjective : public Objective {
 public:
  using Objective::Objective;
  static TypeId GetTypeId();
  bool IsA(TypeId t) const override;
  virtual CVector GetTargetPosition() const = 0;
};

// Orders with a heading to turn to.
class FaceObjective : public Objective {
 public:
  using Objective::Objective;
  static TypeId GetTypeId();
  bool IsA(TypeId t) const override;
  virtual float GetTargetHeading() const = 0;
};

// The fields and arrival test that MoveToPos, MoveToStimulus and
// MoveToEntity share.
class ArrivalObjective : public MoveObjective {
 public:
  ArrivalObjective(CPed* owner, int32_t kind, float speed, float radius, bool finishWhenAmbient,
                   bool extraMoveFlag);
  ~ArrivalObjective() override;
  bool IsComplete() override;
  // The order's mover flags: 28, with 0x20000 for the extra flag.
  uint32_t MoveFlags() const { return extraMoveFlag ? 28u + 0x20000u : 28u; }

  float speed = 0.0f;
  float moveRadius = 0.0f;
  uint8_t extraMoveFlag = 0;
  ObjectiveCallbackSlot arrivalCallback;
  float arrivalRadius = 0.0f;
  uint8_t finishWhenAmbient = 0;
};

class MoveToPosObjective : public ArrivalObjective {
 public:
  MoveToPosObjective(CPed* owner, const CVector& position, float speed, float radius,
                     bool finishWhenAmbient, bool extraMoveFlag);
  CVector GetTargetPosition() const override { return target; }
  CVector target;
};

class MoveToStimulusObjective : public MoveToPosObjective {
 public:
  MoveToStimulusObjective(CPed* owner, const CStimulus& stimulus);
  int32_t stimulusId = 0;
};

class MoveToEntityObjective : public ArrivalObjective {
 public:
  MoveToEntityObjective(CPed* owner, CEntity* target, float speed, float radius,
                        bool finishWhenAmbient, bool extraMoveFlag);
  // The target's current position; the owner's own when it has gone.
  CVector GetTargetPosition() const override;
  SafeEntityRef target;
};

class FollowEntityObjective : public Objective {
 public:
  FollowEntityObjective(CPed* owner, CEntity* target, float distance);
  SafeEntityRef target;
  float distance = 0.0f;
};

class FaceHeadingObjective : public FaceObjective {
 public:
  FaceHeadingObjective(CPed* owner, float heading)
      : FaceObjective(owner, kObjectiveFaceHeading), heading(heading) {}
  float GetTargetHeading() const override { return heading; }
  float heading = 0.0f;
};

class FacePositionObjective : public FaceObjective {
 public:
  FacePositionObjective(CPed* owner, const CVector& position)
      : FaceObjective(owner, kObjectiveFacePosition), position(position) {}
  float GetTargetHeading() const override;
  CVector position;
};

class FaceEntityObjective : public FaceObjective {
 public:
  FaceEntityObjective(CPed* owner, CEntity* target, bool doneWhenFacing);
  float GetTargetHeading() const override;
  SafeEntityRef target;
  uint8_t doneWhenFacing = 0;
};

class EnterVehicleObjective : public Objective {
 public:
  EnterVehicleObjective(CPed* owner, CEntity* vehicle);
  SafeEntityRef vehicle;
};

class ExitVehicleObjective : public Objective {
 public:
  explicit ExitVehicleObjective(CPed* owner) : Objective(owner, kObjectiveExitVehicle) {}
};

class FPPassengerObjective : public Objective {
 public:
  FPPassengerObjective(CPed* owner, CEntity* vehicle);
  SafeEntityRef vehicle;
};

// Answers IsA with the base class's number.
class IdleObjective : public Objective {
 public:
  explicit IdleObjective(CPed* owner) : Objective(owner, kObjectiveIdle) {}
};

class WanderObjective : public Objective {
 public:
  WanderObjective(CPed* owner, float speed) : Objective(owner, kObjectiveWander), speed(speed) {}
  static TypeId GetTypeId();
  bool IsA(TypeId t) const override;
  float speed = 0.0f;
};

// Holds the entity to flee from; the fleeing behaviour reads it.
class FleeObjective : public Objective {
 public:
  FleeObjective(CPed* owner, CEntity* from) : Objective(owner, kObjectiveFlee) { entity.Set(from); }
  SafeEntityRef entity;
};

// Filled by the creator after construction.
class FollowPathObjective : public Objective {
 public:
  explicit FollowPathObjective(CPed* owner, int32_t kind = kObjectiveFollowPath)
      : Objective(owner, kind) {}
  ~FollowPathObjective() override;
  int32_t pathIndex = -1;
  int32_t nodeIndex = 0;
  float values[3] = {0.0f, 0.0f, 0.0f};
  int32_t mode = 1;
  int32_t step = 1;
  ObjectiveCallbackSlot callbacks[3];
  int32_t last = 0;
  float speed = 0.3f;
};

// As FollowPath, the last field replaced by the entity fled from.
class FleeOnPathOnBikeObjective : public FollowPathObjective {
 public:
  explicit FleeOnPathOnBikeObjective(CPed* owner)
      : FollowPathObjective(owner, kObjectiveFleeOnPathOnBike) {}
  SafeEntityRef fleeFrom;
};

class FleeOnRoadOnBikeObjective : public Objective {
 public:
  explicit FleeOnRoadOnBikeObjective(CPed* owner) : Objective(owner, kObjectiveFleeOnRoadOnBike) {}
  SafeEntityRef fleeFrom;
};

class FollowFocusObjective : public Objective {
 public:
  FollowFocusObjective(CPed* owner, CEntity* focus);
  SafeEntityRef focus;
};

class RooftopAttackerObjective : public Objective {
 public:
  explicit RooftopAttackerObjective(CPed* owner) : Objective(owner, kObjectiveRooftopAttacker) {}
};

class BikeBrawlObjective : public Objective {
 public:
  explicit BikeBrawlObjective(CPed* owner) : Objective(owner, kObjectiveBikeBrawl) {}
};

// Heading in [0, 2 pi) from `from` toward `to` (0 faces +y).
float HeadingToward(const CVector& from, const CVector& to);
