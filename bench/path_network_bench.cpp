// Path-network searches on sidewalk networks of 100, 500 and 1,750 nodes:
// the nearest-node search beside a plain linear scan of the same positions
// with the same metric, and the bucket route search beside a plain Dijkstra
// (binary heap in storage made once) over the same graph.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/paths/path_network.h"
#include "app/game_state.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tools/lib/grids_writer.h"

namespace {

// Nodes per row: node i sits at column i % 40 and row i / 40, so node 57 lies at (170, 10) and x
// runs from 0 to 390.
constexpr int32_t kRow = 40;

// Rows of 40 nodes 10 units apart joined in a chain, with a rung to the next
// row every 17 nodes: a graph with more than one way round.
GridsFile Network(int32_t n) {
  GridsFile f;
  f.sidewalkNodes.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    f.sidewalkNodes[static_cast<size_t>(i)].x = 10.0f * static_cast<float>(i % kRow);
    f.sidewalkNodes[static_cast<size_t>(i)].y = 10.0f * static_cast<float>(i / kRow);
  }
  // The chain runs through row ends too: node 39 at (390, 0) is linked to node 40 at (0, 10), a
  // link that crosses the whole width. That keeps the graph connected even without the rungs.
  for (int32_t i = 0; i + 1 < n; ++i) AddGridsLink(f.sidewalkNodes, f.sidewalkLinks, i, i + 1);
  // Since 17 and 40 share no factor, the rungs shift column from row to row. With 100 nodes they
  // start at 0, 17, 34 and 51, the last in column 11 of the second row.
  for (int32_t i = 0; i + kRow < n; i += 17)
    if (f.sidewalkNodes[static_cast<size_t>(i)].links.size() < 14)
      AddGridsLink(f.sidewalkNodes, f.sidewalkLinks, i, i + kRow);
  return f;
}

struct Loaded {
  std::string root;
  int32_t n = 0;
  // The same graph for the peers.
  std::vector<CVector> positions;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> edges;  // (node, length)
};

// Keeps a single network at a time, in a static that every benchmark shares. Asking for the size
// already held returns at once, so repeated runs of one benchmark don't rebuild it; another size
// overwrites the data behind references returned earlier.
Loaded& Load(int32_t n) {
  static Loaded loaded;
  if (loaded.n == n) return loaded;
  // A static initialiser runs once per process, so later sizes reuse the same temporary directory
  // and overwrite the grid file in it.
  static const bool once = [] {
    plat::SetLogMuted(true);
    ResetAllGameState();
    char tmpl[] = "/tmp/zgame_paths_bench_XXXXXX";
    loaded.root = mkdtemp(tmpl);
    std::filesystem::create_directories(loaded.root + "/CONFIG");
    return true;
  }();
  (void)once;
  plat::SetDataRoot(loaded.root);
  const std::string text = WriteGrids(Network(n));
  plat::WriteFileAtomic(loaded.root + "/CONFIG/GRIDS.dat", text.data(), text.size());
  CPathNetwork::Reset();
  CPathNetwork::LoadGrids("GRIDS.dat");
  loaded.n = n;
  loaded.positions.assign(static_cast<size_t>(n), CVector());
  loaded.edges.assign(static_cast<size_t>(n), {});
  // The peers' copy is read back from the loaded network rather than from the generated one, so
  // both sides work on the same positions and link lengths.
  for (int32_t i = 0; i < n; ++i) {
    const CPathNode* node = CPathNetwork::Node(i);
    loaded.positions[static_cast<size_t>(i)] = node->GetPosition();
    for (int32_t k = 0; k < node->GetLinkCount(); ++k)
      loaded.edges[static_cast<size_t>(i)].push_back(
          {node->GetNeighbourIndex(k), node->GetLinkLength(k)});
  }
  return loaded;
}

void BM_FindNearestNode(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Load(n);
  float t = 0.0f;
  for (auto _ : state) {
    t += 3.7f;
    // Keeps the query point within the nodes' x range, so it sweeps along the rows instead of
    // drifting off the grid.
    if (t > 390.0f) t -= 390.0f;
    benchmark::DoNotOptimize(
        CPathNetwork::FindNearestNode(nullptr, t, t * 0.1f, 0.0f, 1, 1e6f, false, false, false));
  }
}

void BM_LinearScanPeer(benchmark::State& state) {
  const Loaded& l = Load(static_cast<int32_t>(state.range(0)));
  float t = 0.0f;
  for (auto _ : state) {
    t += 3.7f;
    if (t > 390.0f) t -= 390.0f;
    int32_t best = -1;
    float bestD = 10000.0f;
    for (size_t i = 0; i < l.positions.size(); ++i) {
      const CVector& p = l.positions[i];
      const float d = std::fabs(p.x - t) + std::fabs(p.y - t * 0.1f) + 3.0f * std::fabs(p.z);
      // The strict comparison leaves a tie with the lower index. At t = 3.7 node 0 scores 3.7 +
      // 0.37 = 4.07 and node 1 scores 6.67, so node 0 wins.
      if (d < bestD) {
        bestD = d;
        best = static_cast<int32_t>(i);
      }
    }
    benchmark::DoNotOptimize(best);
  }
}

void BM_FindRoute(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Load(n);
  CPathNode* list[64];
  int16_t count = 0;
  float cost = 0.0f;
  for (auto _ : state) {
    CPathNetwork::FindRoute(1, CVector(), 0, CVector(), n - 1, 0.0f, nullptr, list, &count, 64,
                            &cost);
    benchmark::DoNotOptimize(cost);
  }
}

void BM_DijkstraPeer(benchmark::State& state) {
  const Loaded& l = Load(static_cast<int32_t>(state.range(0)));
  const int32_t n = l.n;
  std::vector<int32_t> dist(static_cast<size_t>(n));
  std::vector<std::pair<int32_t, int32_t>> heapStore;
  // Clearing a vector keeps its capacity, so the reserved storage serves all iterations.
  heapStore.reserve(static_cast<size_t>(8 * n));
  using Entry = std::pair<int32_t, int32_t>;  // (cost, node)
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), 1 << 30);
    heapStore.clear();
    // The search grows from the last node towards node 0, the same two ends the route search is
    // given.
    dist[static_cast<size_t>(n - 1)] = 0;
    heapStore.push_back({0, n - 1});
    while (!heapStore.empty()) {
      std::pop_heap(heapStore.begin(), heapStore.end(), std::greater<Entry>());
      const auto [d, u] = heapStore.back();
      heapStore.pop_back();
      // Costs leave the heap in rising order, so once node 0 comes out its distance is final.
      if (u == 0) break;
      // A shorter path pushes a second entry instead of changing the first. If a node was pushed
      // at 50 and then at 30, the 50 is skipped here when it surfaces.
      if (d > dist[static_cast<size_t>(u)]) continue;
      for (const auto& [v, w] : l.edges[static_cast<size_t>(u)]) {
        if (d + w < dist[static_cast<size_t>(v)]) {
          dist[static_cast<size_t>(v)] = d + w;
          heapStore.push_back({d + w, v});
          std::push_heap(heapStore.begin(), heapStore.end(), std::greater<Entry>());
        }
      }
    }
    benchmark::DoNotOptimize(dist[0]);
  }
}

}  // namespace

BENCHMARK(BM_FindNearestNode)->Arg(100)->Arg(500)->Arg(1750);
BENCHMARK(BM_LinearScanPeer)->Arg(100)->Arg(500)->Arg(1750);
BENCHMARK(BM_FindRoute)->Arg(100)->Arg(500)->Arg(1750);
BENCHMARK(BM_DijkstraPeer)->Arg(100)->Arg(500)->Arg(1750);
