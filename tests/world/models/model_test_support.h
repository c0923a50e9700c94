#pragma once
// A fresh model table per test, with every neighbour stand-in it touches put
// back to its start: texture slots, animation packages and descriptions,
// Butes, the camera's LOD multiplier and the season.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/game_state.h"
#include "world/collision/col_model.h"
#include "tests/support/anim_records.h"
#include "acttree/action_tree_services.h"
#include "anim/am_manager.h"
#include "app/core/memory_heap.h"
#include "world/streaming/streaming.h"
#include "camera/camera_manager.h"
#include "gameplay/gameplay_services.h"
#include "platform/call_record.h"
#include "render/objects/txd_store.h"
#include "render/objects/rw_objects.h"
#include "tests/support/temp_data_root.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "acttree/action_tree_provider.h"
#include "services/action_tree_service.h"
#include "world/models/model_info.h"

// Collision models come from the pools while this lives, so a test can count
// the ones alive.
struct ScopedPoolsForTest {
  ScopedPoolsForTest() { CPools::Initialise(); }
  ~ScopedPoolsForTest() { CPools::ShutDown(); }
};
inline int32_t LiveColModels() {
  CPool* pool = CPools::GetColModelPool();
  return pool ? pool->GetNoOfUsedSpaces() : -1;
}

// Attribute sets by path for the model records: a fake attribute-set service answers
// from records the test keeps, whatever their type.
struct FakeButesRecord {
  HashIDPath path;
  HashID type;
  void* record;
};
inline std::vector<FakeButesRecord>& FakeButesRecords() {
  static std::vector<FakeButesRecord> records;
  return records;
}
inline void ClearFakeButes() { FakeButesRecords().clear(); }
// The action trees' provider with the sets found among the test's records; its other answers stay.
struct FakeAttributeSets : ActionTreeProvider {
  void* FindButes(const HashID* keys, int32_t count, HashID t) override {
    for (const FakeButesRecord& r : FakeButesRecords())
      if (r.type == t && r.path.count == count && std::equal(keys, keys + count, r.path.keys))
        return r.record;
    return nullptr;
  }
};
// Swaps the fake sets in unless a test's own (derived) fake is in; the next state reset
// registers the provider again.
inline void AddFakeButes(const HashIDPath& path, HashID type, void* record) {
  FakeButesRecords().push_back(FakeButesRecord{path, type, record});
  static FakeAttributeSets fake;
  if (!dynamic_cast<FakeAttributeSets*>(&svc::ActionTrees()))
    ServiceSlot<ActionTreeService>::Set(&fake);
}

class ModelTableTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    RecordMainThreadId();
    ResetNeighbours();
    CModelInfo::Initialise();
    plat::ClearLog();
  }
  void TearDown() override {
    CModelInfo::ShutDown();
    ResetNeighbours();
    TempDataRootTest::TearDown();
  }

  static void ResetNeighbours() {
    ResetAllGameState();
    ClearFakeButes();
    plat::ClearRecordedCalls();
  }

  // Registers a package of animation groups with the streaming directory
  // and returns it; group i has id 22,700 + i when it is the only package.
  static AM_Hierarchy* MakeAnimGroups(const std::vector<const char*>& groups) {
    AM_Hierarchy* package = LoadTestHierarchy("pkg", groups);
    CStreaming::InitAnimGroupDirectory(1);
    CStreaming::RegisterAnimPackage(package, 0);
    return package;
  }
};
