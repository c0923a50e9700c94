#include "acttree/action_tree_provider.h"

#include "acttree/nodes/action_node.h"
#include "world/entities/prop_anim.h"

// A broken object switches the prop beside it to a node of the prop's tree;
// the path is relative to that tree.
void ActionTreeProvider::NotifyUsableProp(CEntity* entity, const char* path) {
  if (!entity || !entity->IsPropAnim()) return;
  auto* prop = static_cast<CPropAnim*>(entity);
  if (ActionNode* node = FindActionNode(path, prop->bank)) prop->PlayActionNode(node);
}
