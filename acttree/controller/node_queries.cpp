/*
 * Reads action nodes for callers that know the class only by name; a null node gives zero, null or
 * false instead of a crash.
 */
#include "acttree/controller/node_queries.h"

#include "acttree/nodes/action_node.h"

HashID NodeNameKey(const ActionNode* node) { return node ? node->NameKey() : 0; }

int32_t NodeChildCount(const ActionNode* node) { return node ? node->GetChildCount() : 0; }

ActionNode* NodeChild(const ActionNode* node, int32_t i) {
  if (!node || i < 0 || i >= node->GetChildCount()) return nullptr;
  return node->GetChild(i);
}

bool NodeFindByName(ActionNode* node, HashID key) { return node && node->FindByName(&key); }
