#pragma once
// What the rest of the game asks of the action trees, their controllers and attribute sets
// (`acttree/`). Its provider: acttree/action_tree_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ActionTreeService {
 public:
  virtual ~ActionTreeService() = default;

  // The weapon, prop and hit conditions ask: the fields of a model's own object attribute set;
  // false when the model has none.
  virtual bool ObjectFacts(int32_t /*model*/, ConditionObjectFacts*) { return false; }
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
