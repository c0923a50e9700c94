#pragma once
// A world with walkable meshes made by the project's own writer and read
// back through the game's collision reader, each owned by a placed
// building and registered with the mesh service. The service, planner
// and obstacles start and end empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "tests/world/entities/world_col_support.h"
#include "tools/lib/walkable_mesh_writer.h"
#include "world/models/model_info.h"

class NavMeshTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CWalkableMeshQueryService::Reset();
    ClearAllObstacles();
  }
  void TearDown() override {
    CWalkableMeshQueryService::Reset();
    ClearAllObstacles();
    WorldColTest::TearDown();
  }

  // Places the mesh at `at` under model `index` and registers it.
  CColModel* AddMesh(int32_t index, const ColFileModel& mesh, const CVector& at,
                     bool registerNow = true) {
    CBaseModelInfo* info = CModelInfo::GetModelInfo(index);
    if (!info) info = CModelInfo::AddSimpleModel(index, ("nav" + std::to_string(index)).c_str());
    auto* m = new CColModel;
    EXPECT_TRUE(ReadWalkableModel(mesh, *m));
    info->SetColModel(m, true);
    CBuilding* owner = Building(index, at);
    m->entity = owner;
    if (registerNow) CWalkableMeshQueryService::RegisterWalkableMesh(m);
    return m;
  }
  // A grid with its adjacency, ready to add.
  static ColFileModel Grid(int32_t columns, int32_t rows, float cell, uint16_t key,
                           const std::vector<int32_t>& holes = {}, float z = 0.0f) {
    ColFileModel m = MakeWalkableGrid(columns, rows, cell, z, holes);
    BuildColAdjacency(m, key);
    return m;
  }
  static WalkableLocation Locate(const CVector& p) {
    WalkableLocation l;
    MeshLocateHint hint;
    EXPECT_TRUE(CWalkableMeshQueryService::LocateWalkableExact(p, l, &hint)) << p.x << "," << p.y;
    return l;
  }
};
