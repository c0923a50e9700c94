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
};

namespace svc {
inline ActionTreeService& ActionTrees() { return ServiceSlot<ActionTreeService>::Get(); }
}  // namespace svc
