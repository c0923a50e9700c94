#pragma once
// The answers the action trees give the rest of the game.
#include "services/action_tree_service.h"

class ActionTreeProvider : public ActionTreeService {
 public:
  // The conditions' object attribute sets.
  bool ObjectFacts(int32_t model, ConditionObjectFacts* out) override;
  // Objects ask:
  void NotifyUsableProp(CEntity* prop, const char* path) override;

  // The school schedule asks:
  int32_t TimePeriodCount() override;
  bool TimePeriod(int32_t index, TimePeriodRecord& out) override;
  bool TimeCycle(TimeCycleRecord& out) override;
  bool AddButesReloadCallback(void (*function)(void*)) override;
  void RemoveButesReloadCallback(void (*function)(void*)) override;

  // The player and ped commands ask:
  int32_t MaxCarried(int32_t model) override;
  int32_t WeaponClassFlags(int32_t model) override;
};
