/*
 * Defines one key per listed node name; each stays 0 until InitialiseActionNodeNames hashes its
 * text.
 */
#include "acttree/nodes/action_node_names.h"

#define ACT_NODE_NAME_DEF(ident, text) HashID gNodeName_##ident = 0;
ACT_NODE_NAMES(ACT_NODE_NAME_DEF)
#undef ACT_NODE_NAME_DEF

void InitialiseActionNodeNames() {
#define ACT_NODE_NAME_SET(ident, text) gNodeName_##ident = ComputeNameHash(text);
  ACT_NODE_NAMES(ACT_NODE_NAME_SET)
#undef ACT_NODE_NAME_SET
}
