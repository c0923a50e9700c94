/*
 * Keeps one file-local action context and gives callers the same pointer to it.
 */
#include "acttree/controller/prop_anim_controller.h"

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"

namespace {

ActionContext g_propContext;

}  // namespace

ActionContext* GetPropActionContext() { return &g_propContext; }
