/*
 * Holds the run-time type entry that the node's class declaration needs.
 */
#include "tests/engine/core/test_node.h"

NiImplementRTTI(TestNode, NiObjectNET);
