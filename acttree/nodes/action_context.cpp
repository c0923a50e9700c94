/*
 * Moves a context between trees; the depth these methods set is 0 or 1, matching TreeStack's two
 * slots.
 */
#include "acttree/nodes/action_context.h"

#include "acttree/nodes/action_node.h"

void ActionContext::SetRootNode(ActionNode* node) {
  RootNode = node;
  if (!node) return;
  TreeDepth = 0;
  TreeStack[0] = static_cast<HashID>(GetTopTreeKey(node));
}

void ActionContext::PushTree(HashID key) {
  if (TreeDepth >= 1) return;
  TreeDepth = 1;
  TreeStack[1] = key;
}
