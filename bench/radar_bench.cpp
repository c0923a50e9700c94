// The radar's blip pass: a HUD radar frame of 30, 100 and 300 coordinate
// blips scattered round the player (mapping each to the radar, clipping it
// to the disc, placing and counting its icon), against a plain loop that
// turns, scales and clamps the same points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/core/frame_timer.h"
#include "hud/hud_radar.h"
#include "platform/log.h"

namespace {

struct Scene {
  std::unique_ptr<HUDRadar> radar = std::make_unique<HUDRadar>();
  std::vector<float> xs, ys;
};

Scene MakeScene(int blips) {
  plat::SetLogMuted(true);
  CFrameTimer::m_gameTimeMs = 100000;
  Scene s;
  s.radar->ResetBlips();
  s.radar->radarCentre = {80.0f, 400.0f};
  s.radar->radius = 50.0f;
  s.radar->iconSize = 16;
  s.radar->currentRange = 40.0f;
  s.radar->rotSin = std::sin(0.4f);
  s.radar->rotCos = std::cos(0.4f);
  for (int i = 0; i < blips; ++i) {
    // Some within the edge, some pinned to it.
    const float a = float(i) * 0.37f, d = 5.0f + float(i % 17) * 6.0f;
    const float x = std::cos(a) * d, y = std::sin(a) * d;
    s.radar->AddBlipForCoord(4, CVector(x, y, 1.0f), 0, 1, i % 5 == 0 ? 8 : 0, false);
    s.xs.push_back(x);
    s.ys.push_back(y);
  }
  // Past every blip's blink.
  CFrameTimer::m_gameTimeMs = 200000;
  return s;
}

void BM_RadarBlipPass(benchmark::State& state) {
  Scene s = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    s.radar->blipsShown = 0;
    s.radar->DrawBlips();
    benchmark::DoNotOptimize(s.radar->blipsShown);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RadarBlipPass)->Arg(30)->Arg(100)->Arg(300);

// Peer: the same points turned, scaled, clamped to the unit disc and placed
// on screen in a plain loop.
void BM_RadarPlainTransform(benchmark::State& state) {
  Scene s = MakeScene(int(state.range(0)));
  const float c = s.radar->rotCos, sn = s.radar->rotSin, r = 1.0f / s.radar->currentRange;
  for (auto _ : state) {
    int shown = 0;
    for (size_t i = 0; i < s.xs.size(); ++i) {
      const float a = s.xs[i] * r, b = s.ys[i] * r;
      float u = c * a + sn * b, v = c * b - sn * a;
      const float l = std::sqrt(u * u + v * v);
      if (l > 1.0f) u /= l, v /= l;
      const float x = u * 50.0f + 80.0f, y = 400.0f - v * 50.0f;
      shown += (x >= 0.0f && x <= 640.0f && y >= 0.0f && y <= 480.0f) ? 1 : 0;
    }
    benchmark::DoNotOptimize(shown);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RadarPlainTransform)->Arg(30)->Arg(100)->Arg(300);

}  // namespace
