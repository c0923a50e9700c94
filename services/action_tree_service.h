#pragma once
// What the rest of the game asks of the action trees, their controllers and attribute sets
// (`acttree/`). Its provider: acttree/action_tree_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ActionTreeService {
 public:
  virtual ~ActionTreeService() = default;

  // Region streaming asks of the prop attribute sets:
  // A prop-anim model that is not solid is not asked for by position.
  virtual bool PropAnimNonSolid(int32_t /*model*/) { return false; }
  virtual float PropAnimDrawDistance(int32_t /*model*/) { return 0.0f; }
  // A bump between peds asks:
  // The ped's main controller plays one of the two bump-proof nodes.
  virtual bool IsBumpProof(const CPed* /*ped*/) { return false; }

  // A ped handed the weapons its statistics name asks:
  // Resolves the attribute sets the ped's new weapon names.
  virtual void ResolveWeaponButes(CPed* /*ped*/, int32_t /*weapon*/) {}

  // A hit on a ped asks:
  // The ped's override controller plays "Combat" or below it.
  virtual bool InCombatNode(const CPed* /*ped*/) { return false; }
  // The weapon, prop and hit conditions ask: the fields of a model's own object attribute set;
  // false when the model has none.
  virtual bool ObjectFacts(int32_t /*model*/, ConditionObjectFacts*) { return false; }
  // Objects ask:
  // A usable prop tied to a broken model plays the path on its controller.
  virtual void NotifyUsableProp(CEntity* /*prop*/, const char* /*path*/) {}
  // The world's entities ask:
  // The attribute key of an object's data record or a prop-anim's Butes (0: none).
  virtual HashID ObjectClassKey(const CEntity* /*entity*/) { return 0; }

  // The school schedule asks, of the sets under "TimeCycle" / "TimePeriods" and the cycle set:
  // How many period groups there are; none while no tree is loaded.
  virtual int32_t TimePeriodCount() { return 0; }
  // The period set of child group `index`; false when it holds none.
  virtual bool TimePeriod(int32_t /*index*/, TimePeriodRecord& /*out*/) { return false; }
  // The week cycle's set; false when there is none.
  virtual bool TimeCycle(TimeCycleRecord& /*out*/) { return false; }
  // Registers a function the attribute tree calls when it is reloaded; false: no reloads.
  virtual bool AddButesReloadCallback(void (* /*function*/)(void*)) { return false; }
  virtual void RemoveButesReloadCallback(void (* /*function*/)(void*)) {}

  // The player and ped commands ask, of a model's object attribute set (the shared default set
  // for a model without one):
  // The most of it one may carry.
  virtual int32_t MaxCarried(int32_t /*model*/) { return 0; }
  // Its weapon-class flags: bit 0 throwable, bit 1 hand-held.
  virtual int32_t WeaponClassFlags(int32_t /*model*/) { return 0; }
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
