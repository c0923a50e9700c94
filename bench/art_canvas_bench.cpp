// The art lesson's canvas fill: a straight line drawn down a 50 x 50 canvas
// that closes a small (50 cells), a half (1,250) and a whole region (the
// 2,450-cell side flooded to be measured, then the 50-cell side claimed),
// beside a plain four-way flood fill with a stack over a byte grid of the
// same regions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "minigames/classes/class_art_deck.h"

namespace {
constexpr uint32_t kN = 50;

// The column whose line gives the region of the argument: 0 small, 1 half, 2 whole.
uint32_t LineColumn(int64_t region) { return region == 0 ? 49 : (region == 1 ? 25 : 1); }

void BM_ArtCanvasFill(benchmark::State& state) {
  const uint32_t column = LineColumn(state.range(0));
  art::Deck deck(kN, nullptr, nullptr);
  int64_t claimed = 0;
  for (auto _ : state) {
    deck.Reset();
    while (deck.PlayerColumn() < column) deck.MovePlayer(art::kRight);
    while (deck.PlayerColumn() > column) deck.MovePlayer(art::kLeft);
    for (uint32_t r = 0; r < kN; ++r) deck.MovePlayer(art::kDown);
    claimed += kN * kN - deck.Remaining();
    benchmark::DoNotOptimize(deck.Cells());
  }
  state.counters["cells"] = benchmark::Counter(double(claimed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArtCanvasFill)->Arg(0)->Arg(1)->Arg(2);

// The same regions as a byte grid with a wall column: every cell of the
// flooded sides visited once through a stack of cell indices.
void BM_ArtPlainFloodFill(benchmark::State& state) {
  const uint32_t column = LineColumn(state.range(0));
  std::vector<uint8_t> grid(kN * kN);
  std::vector<uint32_t> stack;
  stack.reserve(kN * kN * 4);
  int64_t visited = 0;
  const auto flood = [&](uint32_t start, uint8_t mark) {
    stack.clear();
    stack.push_back(start);
    while (!stack.empty()) {
      const uint32_t i = stack.back();
      stack.pop_back();
      if (grid[i]) continue;
      grid[i] = mark;
      ++visited;
      const uint32_t c = i % kN, r = i / kN;
      if (c > 0 && c != column) stack.push_back(i - 1);
      if (c + 1 < kN && c + 1 != column) stack.push_back(i + 1);
      if (r > 0) stack.push_back(i - kN);
      if (r + 1 < kN) stack.push_back(i + kN);
    }
  };
  for (auto _ : state) {
    std::fill(grid.begin(), grid.end(), uint8_t(0));
    flood(column, 1);
    if ((kN - column) * kN > kN * kN / 2) flood(column - 1, 2);
    benchmark::DoNotOptimize(grid.data());
  }
  state.counters["cells"] = benchmark::Counter(double(visited), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArtPlainFloodFill)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
