// An arcade layer's frame with 20, 100 and 200 sprites, every one with a
// collision function, so motion runs for each and every ordered pair is
// tested; beside a plain loop over packed arrays doing the same sums and box
// tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "minigames/arcade/mg_arcade.h"

namespace {

constexpr float kFrame = 0.02f;

void CountHit(void* data, const float*, int32_t, bool) { ++*static_cast<int64_t*>(data); }

// Sprites on a loose grid drifting apart and together, so some pairs touch.
void Place(int32_t i, float* x, float* y, float* vx, float* vy) {
  *x = float(i % 20) * 14.0f - 140.0f;
  *y = float(i / 20) * 14.0f - 70.0f;
  *vx = std::sin(float(i)) * 30.0f;
  *vy = std::cos(float(i)) * 30.0f;
}

void BM_ArcadeLayerUpdate(benchmark::State& state) {
  const auto sprites = int32_t(state.range(0));
  auto layer = std::make_unique<MGArcadeLayer>();
  int64_t hits = 0;
  for (int32_t i = 0; i < sprites; ++i) {
    MGArcadeSprite& s = layer->sprites[layer->AddSprite()];
    Place(i, &s.posX, &s.posY, &s.velX, &s.velY);
    s.accY = -s.velY;
    if (i % 2) s.collY = 16.0f;  // half of them boxes
    s.collision = ArcadeCallback{CountHit, nullptr, &hits};
  }
  for (auto _ : state) layer->Update(kFrame);
  benchmark::DoNotOptimize(hits);
  state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArcadeLayerUpdate)->Arg(20)->Arg(100)->Arg(200);

// The same motion and overlap tests over packed arrays, every pair as boxes.
void BM_ArcadePlainLayerLoop(benchmark::State& state) {
  const auto n = size_t(state.range(0));
  std::vector<float> x(n), y(n), vx(n), vy(n), ax(n, 0.0f), ay(n), half(n, 8.0f);
  for (size_t i = 0; i < n; ++i) {
    Place(int32_t(i), &x[i], &y[i], &vx[i], &vy[i]);
    ay[i] = -vy[i];
  }
  int64_t hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      vx[i] += ax[i] * kFrame;
      vy[i] += ay[i] * kFrame;
      x[i] += vx[i] * kFrame;
      y[i] += vy[i] * kFrame;
      for (size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        const float h = half[i] + half[j];
        if (std::fabs(x[i] - x[j]) <= h && std::fabs(y[i] - y[j]) <= h) ++hits;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArcadePlainLayerLoop)->Arg(20)->Arg(100)->Arg(200);

}  // namespace
