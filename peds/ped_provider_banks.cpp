#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "world/entities/pools.h"

namespace {

bool PlaysNodeOf(const PedActionTree& tree, const ActionNode* bank) {
  for (const ActionController& c : tree.controllers)
    if (c.IsPlayingNode(bank, true, true)) return true;
  return false;
}

bool RootedIn(const PedActionTree& tree, const ActionNode* bank) {
  for (const ActionContext& c : tree.contexts)
    if (c.RootNode == bank) return true;
  return false;
}

// The tree names go first, so the rebinding cannot find the unloading bank again.
void ResetPedActionTree(CPed* ped) {
  ped->actionTree.ClearTreeNames();
  ped->actionTree.Bind(ped);
}

// A dead ped keeps its tree; a root or bank left on the unloading bank would dangle, so any
// context rooted there goes back to its own bank, or to none when that is the bank.
void UnrootDeadPed(PedActionTree& tree, const ActionNode* bank) {
  ActionNode** banks[3] = {&tree.treeBank, &tree.overrideBank, &tree.facialBank};
  for (int i = 0; i < 3; ++i) {
    if (*banks[i] == bank) *banks[i] = nullptr;
    if (tree.contexts[i].RootNode == bank) tree.contexts[i].SetRootNode(*banks[i]);
  }
}

}  // namespace

void PedProvider::ResetPedsUsingBank(void* bank) {
  const ActionNode* node = static_cast<const ActionNode*>(bank);
  CPool* pool = CPools::GetPedPool();
  if (!node || !pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    CPed* p = static_cast<CPed*>(pool->GetAt(i));
    if (!p) continue;
    PedActionTree& tree = p->actionTree;
    if (PlaysNodeOf(tree, node)) {
      ResetPedActionTree(p);
    } else if (RootedIn(tree, node)) {
      if (p->isDead)
        UnrootDeadPed(tree, node);
      else
        ResetPedActionTree(p);
    }
  }
}
