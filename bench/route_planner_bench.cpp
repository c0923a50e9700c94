// The route planner on walkable grids of about 1,000, 10,000 and 50,000
// triangles (the largest is two meshes of 25,000 joined edge to edge, since
// a mesh holds at most 32,767), each with a wall of missing cells between
// start and goal so the straight walk fails and a search runs around it.
// Beside it a plain A* over the same triangle graph (centroid to centroid,
// a binary heap and hash maps), locating start and goal the same way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "platform/call_record.h"
#include "platform/crand.h"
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

constexpr int32_t kFirstModel = 11200;

struct RouteScene {
  CVector start, goal;
};

// Columns x rows cells per mesh, meshes side by side; the wall is the last
// column of the first mesh (its middle one with one mesh), centred and
// taller as the mesh grows, so the way round it and the search grow too.
RouteScene SetUp(int32_t triangles) {
  WireGame();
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
  CWalkableMeshQueryService::Reset();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  plat::CSRand(7);
  const int32_t meshes = triangles > 30000 ? 2 : 1;
  const int32_t cells = triangles / 2 / meshes;
  const int32_t rows = static_cast<int32_t>(std::sqrt(static_cast<float>(cells) * 0.8f));
  const int32_t columns = cells / rows;
  const int32_t wallColumn = meshes == 2 ? columns - 1 : columns / 2;
  std::vector<int32_t> holes;
  // 3, 9 and 15 cells tall: the largest the planner's depth of 50 still
  // routes round.
  const int32_t half = rows / 14;
  for (int32_t y = rows / 2 - half; y <= rows / 2 + half; ++y)
    if (y >= 0 && y < rows) holes.push_back(y * columns + wallColumn);
  std::vector<ColFileModel> models;
  for (int32_t i = 0; i < meshes; ++i) {
    ColFileModel m =
        MakeWalkableGrid(columns, rows, 1.0f, 0.0f, i == 0 ? holes : std::vector<int32_t>{});
    AttachColTree(m);
    BuildColAdjacency(m, static_cast<uint16_t>(i + 1));
    models.push_back(m);
  }
  if (meshes == 2)
    LinkColAdjacency(models[0], CVector(0, 0, 0), models[1],
                     CVector(static_cast<float>(columns), 0, 0));
  for (int32_t i = 0; i < meshes; ++i) {
    auto* col = new CColModel;
    ReadWalkableModel(models[static_cast<size_t>(i)], *col);
    CModelInfo::AddSimpleModel(kFirstModel + i, ("navgrid" + std::to_string(i)).c_str())
        ->SetColModel(col, true);
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(kFirstModel + i);
    b->SetPositionXYZ(static_cast<float>(i * columns), 0.0f, 0.0f);
    CWorld::Add(b);
    col->SetEntity(b);  // registers the mesh
  }
  const float y = static_cast<float>(rows / 2) + 0.3f;
  return RouteScene{CVector(static_cast<float>(wallColumn) - 5.5f, y, 0.0f),
                    CVector(static_cast<float>(wallColumn) + 6.5f, y, 0.0f)};
}

void TearDown() {
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
  CWalkableMeshQueryService::Reset();
}

void BM_RoutePlanner(benchmark::State& state) {
  const RouteScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  NavRoute route;
  int64_t waypoints = 0;
  for (auto _ : state) {
    MeshLocateHint hint;
    RoutePlanner::PlanRouteFromPoint(&route, scene.start, scene.goal, 2, &hint, 50, 0, true,
                                     nullptr);
    if (route.state != kRouteComplete) {
      state.SkipWithError("no complete route");
      break;
    }
    waypoints += route.count;
  }
  state.counters["waypoints"] = static_cast<double>(route.count);
  state.counters["nodes"] = static_cast<double>(RoutePlanner::LastNodeCount());
  benchmark::DoNotOptimize(waypoints);
  TearDown();
}
BENCHMARK(BM_RoutePlanner)->Arg(1000)->Arg(10000)->Arg(50000);

// --- The peer ---------------------------------------------------------------------

struct Node {
  CColModel* mesh;
  int32_t triangle;
};

uint64_t KeyOf(const CColModel* mesh, int32_t triangle) {
  return (static_cast<uint64_t>(mesh->walkableKey) << 32) | static_cast<uint32_t>(triangle);
}

CVector Centroid(const CColModel& m, int32_t t) {
  CVector v[3];
  TriangleWorld(m, t, v);
  return (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
}

// Plain A*: triangles as nodes, centroid distances as costs and estimate.
int32_t PlainAStar(const CVector& from, const CVector& to, std::vector<Node>& path) {
  path.clear();
  WalkableLocation a, b;
  MeshLocateHint ha, hb;
  if (!CWalkableMeshQueryService::LocateWalkableExact(from, a, &ha) ||
      !CWalkableMeshQueryService::LocateWalkableExact(to, b, &hb))
    return 0;
  struct Open {
    float f;
    uint64_t key;
    bool operator<(const Open& o) const { return f > o.f; }
  };
  struct Seen {
    float g;
    Node node;
    uint64_t parent;
    bool closed;
  };
  std::priority_queue<Open> open;
  std::unordered_map<uint64_t, Seen> seen;
  const uint64_t goalKey = KeyOf(b.mesh, b.triangle);
  const uint64_t startKey = KeyOf(a.mesh, a.triangle);
  seen[startKey] = Seen{0.0f, Node{a.mesh, a.triangle}, startKey, false};
  open.push(Open{(Centroid(*a.mesh, a.triangle) - to).Magnitude(), startKey});
  while (!open.empty()) {
    const uint64_t key = open.top().key;
    open.pop();
    Seen& s = seen[key];
    if (s.closed) continue;
    s.closed = true;
    if (key == goalKey) {
      for (uint64_t k = key;; k = seen[k].parent) {
        path.push_back(seen[k].node);
        if (k == startKey) break;
      }
      return static_cast<int32_t>(path.size());
    }
    const Node here = s.node;
    const float g = s.g;
    const CVector c = Centroid(*here.mesh, here.triangle);
    for (int32_t e = 0; e < 3; ++e) {
      const uint32_t entry = TriangleAdjacency(*here.mesh, here.triangle, e);
      if (entry == kNoNeighbour) continue;
      const uint16_t id = static_cast<uint16_t>(entry >> 16);
      CColModel* m = id == 0 ? here.mesh : CWalkableMeshQueryService::FindWalkableMeshById(id);
      const int32_t t = static_cast<int32_t>(entry & 0xFFFF);
      if (!m || t >= m->data->numTriangles || IsTriangleBlocked(*m, t)) continue;
      const uint64_t nk = KeyOf(m, t);
      const CVector nc = Centroid(*m, t);
      const float ng = g + (nc - c).Magnitude();
      auto it = seen.find(nk);
      if (it != seen.end() && (it->second.closed || it->second.g <= ng)) continue;
      seen[nk] = Seen{ng, Node{m, t}, key, false};
      open.push(Open{ng + (nc - to).Magnitude(), nk});
    }
  }
  return 0;
}

void BM_PlainAStar(benchmark::State& state) {
  const RouteScene scene = SetUp(static_cast<int32_t>(state.range(0)));
  std::vector<Node> path;
  int64_t total = 0;
  for (auto _ : state) {
    const int32_t n = PlainAStar(scene.start, scene.goal, path);
    if (n == 0) {
      state.SkipWithError("no path");
      break;
    }
    total += n;
  }
  state.counters["triangles"] = static_cast<double>(path.size());
  benchmark::DoNotOptimize(total);
  TearDown();
}
BENCHMARK(BM_PlainAStar)->Arg(1000)->Arg(10000)->Arg(50000);

}  // namespace
