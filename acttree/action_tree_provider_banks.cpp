#include "acttree/action_tree_provider.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "services/ped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"

// Props first, then peds: neither may keep playing a node that is about to be deleted.
void ActionTreeProvider::ResetUsersOfBank(void* bank) {
  const ActionNode* node = static_cast<const ActionNode*>(bank);
  if (!node) return;
  if (CPool* pool = CPools::GetPropAnimPool()) {
    for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
      CPropAnim* prop = static_cast<CPropAnim*>(pool->GetAt(i));
      if (!prop || !prop->controller || !prop->controller->IsPlayingNode(node, true, true))
        continue;
      BindPropContext(prop);
      prop->controller->Stop();
    }
  }
  svc::Peds().ResetPedsUsingBank(bank);
}
