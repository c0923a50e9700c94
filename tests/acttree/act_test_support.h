#pragma once
// A tree system with its registries and the Global bank but no archive, and
// helpers that build trees with the tree compiler.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acttree/nodes/action_context.h"
#include "acttree/core/registry.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "peds/ped_services.h"
#include "platform/log.h"
#include "tools/lib/act_tree_writer.h"
#include "peds/ped_provider.h"
#include "tests/support/scoped_service.h"

inline void StartTreeSystemWithoutArchive() {
  gUnnamedNodeKey = ComputeNameHash("ActionNode");
  RegisterTrackTypes();
  RegisterConditionTypes();
  gGlobalBank = new ActionNodeBank;
  gGlobalBank->MarkHeapNode();
  gGlobalBank->SetName(ComputeNameHash("Global"));
  InitialisePathKeys();
}

class ActTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    plat::ClearLog();
    StartTreeSystemWithoutArchive();
  }
  void TearDown() override {
    ShutdownActionTrees();
    plat::ClearLog();
    plat::SetLogMuted(false);
  }

  // The trees ask the ped stand-in about peds.
  ScopedProvider<PedService, PedProvider> pedService_;

  // Builds from bytes and hangs the tree under Global (null when refused).
  static ActionNodeBankWithCompressedData* Load(const std::vector<uint8_t>& bytes) {
    return LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
  }
};

inline uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
inline void Put32At(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
