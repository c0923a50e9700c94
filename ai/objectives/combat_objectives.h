#pragma once
// The attack and prop-breaking orders: the queue folds a repeat of either
// against the same entity into the one already queued. Their completion
// tests belong with the combat behaviours.
#include "ai/objectives/objective.h"
#include "app/core/vector.h"
#include "services/script_callback_slot.h"
#include "world/entities/safe_ref.h"

class CEntity;

// Answers IsA with the base class's number.
class AttackPedObjective : public Objective {
 public:
  AttackPedObjective(CPed* owner, CEntity* targetPed, int32_t level);
  // Done once the target is gone, dead, in a scenario, no longer punishable
  // by an authority owner, or a mission ped while a scripted scene holds an
  // ambient owner; an order given without a target never is.
  bool IsComplete() override;
  int32_t attackLevel = 0;
  SafeEntityRef target;
  uint8_t hadTarget = 0;

 protected:
  AttackPedObjective(CPed* owner, CEntity* targetPed, int32_t level, int32_t kind);
};

// An attack from cover: the points it may use, the cover settings (the
// cover manager's profile block) and the script told on reaching cover.
class CoverObjective : public AttackPedObjective {
 public:
  static constexpr int kFloats = 7, kInts = 4;
  CoverObjective(CPed* owner, CEntity* targetPed, int32_t pointList);
  ~CoverObjective() override;
  int32_t pointList = -1;
  float values[kFloats] = {};
  int32_t ints[kInts] = {};
  int32_t flag = 0;
  ObjectiveCallbackSlot onCoverCallback;
};

// A pickup by its handle, kept unresolved: the pickup may be made later.
class PickupObjective : public Objective {
 public:
  PickupObjective(CPed* owner, int32_t handle)
      : Objective(owner, kObjectivePickup), pickup(handle) {}
  int32_t pickup = -1;
};

// Done once the prop is gone or destroyed.
class UsePropObjective : public Objective {
 public:
  UsePropObjective(CPed* owner, CEntity* entity);
  bool IsComplete() override;
  SafeEntityRef prop;
};

class BreakPropObjective : public Objective {
 public:
  BreakPropObjective(CPed* owner, CEntity* prop, int32_t level, const CVector& offset);
  static TypeId GetTypeId();
  bool IsA(TypeId t) const override;
  CVector offset;
  SafeEntityRef prop;
  int32_t attackLevel = 0;
  uint8_t finishWhenOutOfAmmo = 0;
  uint8_t noReachTest = 0;  // queued without walking the way to it first
};

class AttackVehicleObjective : public Objective {
 public:
  AttackVehicleObjective(CPed* owner, CEntity* target) : Objective(owner, kObjectiveAttackVehicle) {
    vehicle.Set(target);
  }
  // Done once the vehicle reports itself destroyed; a vanished one is not.
  bool IsComplete() override;
  SafeEntityRef vehicle;
};
