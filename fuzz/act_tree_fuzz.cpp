// The compressed action-tree reader over arbitrary bytes: built from memory,
// then walked, its tracks made and its paths looked up, then destroyed.
#include <cstdint>
#include <cstring>

#include "acttree/nodes/action_context.h"
#include "acttree/core/registry.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "platform/log.h"

namespace {
// Visits the tree depth first and ignores the results; the point is that the calls survive
// whatever was built. The depth limit bounds the recursion. Conditions are evaluated with a null
// context, so they have to cope with one.
void Walk(ActionNode* node, int depth) {
  if (!node || depth > 300) return;
  node->NameKey();
  for (int i = 0; i < node->GetConditionCount(); ++i)
    if (Condition* c = node->GetCondition(i)) c->Evaluate(nullptr);
  for (int i = 0; i < node->GetTrackCount(); ++i) {
    Track* t = node->CreateTrack(i);
    if (t) {
      t->TextField(32);
      // A track made here belongs to the caller.
      delete t;
    }
  }
  for (int i = 0; i < node->GetChildCount(); ++i) Walk(node->GetChild(i), depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, before the first tree is built; the registered kinds and the global
  // bank are then shared by later inputs.
  static const bool once = [] {
    plat::SetLogMuted(true);
    gUnnamedNodeKey = ComputeNameHash("ActionNode");
    RegisterTrackTypes();
    RegisterConditionTypes();
    gGlobalBank = new ActionNodeBank;
    gGlobalBank->MarkHeapNode();
    gGlobalBank->SetName(ComputeNameHash("Global"));
    InitialisePathKeys();
    // A match exists, so trees may name the dodgeball kinds too.
    CreateDodgeballGame(DodgeballArena{});
    return true;
  }();
  (void)once;
  // Inputs above 1 MiB are skipped.
  if (size > (1u << 20)) return 0;
  ActionNodeBankWithCompressedData* root =
      BuildCompressedTreeFromBuffer(data, static_cast<uint32_t>(size));
  if (root) {
    if (root->NodeCount() < 1) __builtin_trap();
    // Attached before the look-ups, so that paths starting at "/Global" can search the new tree.
    gGlobalBank->AddChild(root);
    Walk(root, 0);
    ActionContext context;
    root->SelectPlayable(&context);
    FindActionNode("/Global/x/y", nullptr);
    FindActionNode("..", root->GetChild(0));
    FindFirstPlayable(root);
    DeleteActionTree(root);
    // Deleting the tree must also unlink it from the bank, or the next input would start with a
    // stale child.
    if (gGlobalBank->GetChildCount() != 0) __builtin_trap();
  }
  plat::ClearLog();
  return 0;
}
