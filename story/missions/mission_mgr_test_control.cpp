/*
 * Builds a small mission tree on the heap, hands it to the manager as its table, and then edits
 * that table or a slot through the manager's lookups. SetInterimMissions has to come first, since
 * renames and swaps find their nodes by the table's indices.
 */
#include "story/missions/mission_mgr_test_control.h"

#include <utility>

#include "acttree/nodes/action_node.h"
#include "story/missions/mission_mgr_state.h"

namespace {
ActionNodeBank* NewBank(const char* name) {
  auto* b = new ActionNodeBank;
  b->MarkHeapNode();
  b->SetName(ComputeNameHash(name));
  return b;
}
}  // namespace

void SetInterimMissions(const std::vector<const char*>& names, const std::vector<int>& debug) {
  ActionNodeBank* root = NewBank("MissionBank");
  ActionNodeBank* debugGroup = NewBank("Debug");
  root->AddChild(debugGroup);
  std::vector<ActionNode*> nodes;
  for (size_t i = 0; i < names.size(); ++i) {
    // The group doesn't affect the index: with three names and `debug` {0, 1}, only the second
    // node goes under "Debug", yet it is still mission 1. Names past the end of `debug` count as
    // not flagged.
    ActionNodeBank* n = NewBank(names[i]);
    (i < debug.size() && debug[i] ? debugGroup : root)->AddChild(n);
    nodes.push_back(n);
  }
  SetMissionTableForTest(root, std::move(nodes), std::vector<CMissionData>(names.size()));
}

void RenameInterimMission(int index, const char* name) {
  if (auto* n = static_cast<ActionNodeBank*>(CMissionMgr::GetMissionBank(index)))
    n->SetName(ComputeNameHash(name));
}

void SwapInterimMissions(int a, int b) {
  auto* na = static_cast<ActionNodeBank*>(CMissionMgr::GetMissionBank(a));
  auto* nb = static_cast<ActionNodeBank*>(CMissionMgr::GetMissionBank(b));
  if (!na || !nb) return;
  // Only the name keys trade places; nodes, records and statuses stay at their indices.
  const HashID ka = na->NameKey();
  na->SetName(nb->NameKey());
  nb->SetName(ka);
}

void RunInterimMissionInSlot(CMissionSlot* slot, int index) {
  CMissionController* c = CMissionMgr::GetController(CMissionMgr::FindController(-1));
  if (!slot || !c) return;
  c->mission = index;
  slot->mission = index;
  slot->controller = c;
  slot->state = kSlotRunning;
}
