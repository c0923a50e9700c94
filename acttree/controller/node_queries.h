#pragma once
// What the conditions read of action nodes. The conditions sit below the node
// classes, so they ask here, where both are known.
#include <cstdint>

#include "acttree/core/hash_id.h"

class ActionNode;

// 0 for no node.
HashID NodeNameKey(const ActionNode* node);
int32_t NodeChildCount(const ActionNode* node);
// Null for no node or an index outside its children.
ActionNode* NodeChild(const ActionNode* node, int32_t i);
// The node's own search by name.
bool NodeFindByName(ActionNode* node, HashID key);
