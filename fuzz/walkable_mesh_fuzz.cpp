// Walkable collision with arbitrary adjacency. A small grid mesh is written
// by the project's writer; the input then overwrites its adjacency words,
// walk classes and flags (4 + 12 bytes a triangle, in order, as far as it
// reaches) and picks the probe points. The patched chunk goes through the
// game's collision reader, is placed, registered and walked on: locating,
// straight walks with clearance, the planner and fleeing must end, stay in
// bounds and leave every triangle open again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "tools/lib/walkable_mesh_writer.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/entities/world_collision.h"
#include "world/region/world_provider.h"

namespace {

constexpr int32_t kModel = 700;
constexpr int32_t kColumns = 4, kRows = 4;

void SetUp() {
  plat::SetLogMuted(true);
  plat::SetCallRecording(false);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  // The real collision models answer the entities.
  static WorldProvider world;
  ServiceSlot<WorldService>::Set(&world);
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  CModelInfo::AddSimpleModel(kModel, "fuzz_walk");
}

float Coordinate(uint8_t b) { return static_cast<float>(b) / 255.0f * 6.0f - 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    SetUp();
    return true;
  }();
  (void)once;
  ColFileModel grid = MakeWalkableGrid(kColumns, kRows, 1.0f);
  if (size > 0 && (data[0] & 1)) grid.vertices[6].z = 1.5f;  // a bump in the middle
  BuildColAdjacency(grid, 1);
  size_t at = 1;
  for (size_t t = 0; t < grid.faces.size() && at + 16 <= size; ++t, at += 16) {
    grid.faces[t].surface = data[at];
    for (int32_t k = 0; k < 3; ++k)
      std::memcpy(&grid.walkable[t].words[k], data + at + 4 + 4 * k, 4);
  }
  auto* col = new CColModel;
  if (!ReadWalkableModel(grid, *col)) {
    delete col;
    return 0;
  }
  for (size_t t = 0, b = 1; t < static_cast<size_t>(col->data->numTriangles) && b + 16 <= size;
       ++t, b += 16)
    col->data->triangles[t].flags = static_cast<uint8_t>(data[b + 1] | kTriangleOpen);
  CModelInfo::GetModelInfo(kModel)->SetColModel(col, true);
  auto* owner = new CBuilding;
  owner->SetModelIndexNoCreate(kModel);
  CWorld::Add(owner);
  col->SetEntity(owner);
  CWalkableMeshQueryService::RegisterWalkableMesh(col);

  CVector probe[4];
  for (int32_t i = 0; i < 4; ++i) {
    const size_t b = at + static_cast<size_t>(i) * 2;
    probe[i] = CVector(b < size ? Coordinate(data[b]) : 0.5f,
                       b + 1 < size ? Coordinate(data[b + 1]) : 0.5f, 0.2f);
  }
  SetWalkClearanceRadius(size > 1 && (data[size - 1] & 1) ? 0.0f : 0.35f);
  WalkableLocation a, b, end;
  MeshLocateHint ha, hb;
  bool snapped = false;
  if (CWalkableMeshQueryService::LocateWalkable(probe[0], a, &ha, &snapped) &&
      CWalkableMeshQueryService::LocateWalkable(probe[1], b, &hb, &snapped)) {
    WalkableLocation climb;
    WalkBetweenLocations(a, b, 3, 0, true, &climb);
    WalkTowardPoint(a, probe[2], 17, &end, 0, true, &climb);
    HasClearance(a, a.point, -1, 0, 0);
  }
  bool crosses = false;
  CanWalkStraight(probe[0], probe[3], &crosses, 0, 2);
  NavRoute route;
  MeshLocateHint hint;
  RoutePlanner::PlanRouteFromPoint(&route, probe[0], probe[1], 2, &hint, 50, 0, true, nullptr);
  if (route.count < 0 || route.count > kNavRouteCapacity) std::abort();
  RoutePlanner::PlanRouteFromPoint(&route, probe[2], probe[3], 7, &hint, 50, data[0] % 8, false,
                                   nullptr);
  RoutePlanner::PlanFleeRoute(&route, probe[1], probe[2], 2.0f, 3.0f, 2, nullptr);
  for (int32_t t = 0; t < col->data->numTriangles; ++t)
    if (!(col->data->triangles[t].flags & kTriangleOpen)) std::abort();

  CWalkableMeshQueryService::UnregisterWalkableMesh(col);
  CWorld::Remove(owner);
  delete owner;
  CModelInfo::GetModelInfo(kModel)->SetColModel(nullptr, false);  // frees the model
  CWalkableMeshQueryService::Reset();
  SetWalkClearanceRadius(0.35f);
  return 0;
}
