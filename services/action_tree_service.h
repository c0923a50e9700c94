#pragma once
// What the rest of the game asks of the action trees, their controllers and attribute sets
// (`acttree/`). Its provider: acttree/action_tree_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ActionTreeService {
 public:
  virtual ~ActionTreeService() = default;

  // The world's entities ask:
  // The attribute key of an object's data record or a prop-anim's Butes (0: none).
  virtual HashID ObjectClassKey(const CEntity* /*entity*/) { return 0; }
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
