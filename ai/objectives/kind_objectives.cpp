#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"

TypeId WanderObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
bool WanderObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }

AttackPedObjective::AttackPedObjective(CPed* ownerPed, CEntity* targetPed, int32_t level)
    : Objective(ownerPed, kObjectiveAttackPed), attackLevel(level), hadTarget(targetPed ? 1 : 0) {
  target.Set(targetPed);
}

BreakPropObjective::BreakPropObjective(CPed* ownerPed, CEntity* breakProp, int32_t level,
                                       const CVector& at)
    : Objective(ownerPed, kObjectiveBreakProp), offset(at), attackLevel(level) {
  prop.Set(breakProp);
}

TypeId BreakPropObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
bool BreakPropObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }
