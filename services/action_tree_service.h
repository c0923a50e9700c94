#pragma once
// What the rest of the game asks of the action trees, their controllers and attribute sets
// (`acttree/`). Its provider: acttree/action_tree_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ActionTreeService {
 public:
  virtual ~ActionTreeService() = default;

  // Objects ask:
  // A usable prop tied to a broken model plays the path on its controller.
  virtual void NotifyUsableProp(CEntity* /*prop*/, const char* /*path*/) {}
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
