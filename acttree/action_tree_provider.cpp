#include "acttree/action_tree_provider.h"
