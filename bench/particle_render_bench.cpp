// The particle renderer's hot loop: billboard quads written for 1,000,
// 10,000 and 50,000 particles, beside memcpy of the same vertex bytes (the
// least any writer of them costs). A second benchmark draws six full
// systems through the immediate-mode layer and counts the draws each system
// sends (one is the aim).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "fx/effect_definition.h"
#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"
#include "fx/particle_renderer.h"
#include "fx/particle_system.h"
#include "platform/log.h"
#include "render/im3d.h"
#include "tools/lib/fx_files_writer.h"

namespace {

// The remainders 97 and 89 share no factor, so a centre repeats only after 8,633 particles.
// Particle 100 lands at (3, 11, 1).
std::vector<CVector> Centres(size_t n) {
  std::vector<CVector> centres(n);
  for (size_t i = 0; i < n; ++i)
    centres[i] = CVector(static_cast<float>(i % 97), static_cast<float>(i % 89), 1.0f);
  return centres;
}

void BM_BillboardVertices(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<CVector> centres = Centres(n);
  // Four vertices per particle: particle i owns entries 4 * i to 4 * i + 3.
  std::vector<RwIm3DVertex> vertices(4 * n);
  // A unit square in the XZ plane around the origin. The corners and uv below run in the same
  // order, x = -0.5 beside u = 0 and z = 0.5 beside v = 1. All quads share them, so only the
  // centre varies.
  const CVector corners[4] = {
      {-0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}};
  const uint8_t colour[4] = {255, 200, 100, 128};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i)
      WriteParticleQuad(&vertices[4 * i], centres[i], corners, colour, uv);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_BillboardVertices)->Arg(1000)->Arg(10000)->Arg(50000);

// Peer: the same vertex bytes copied whole.
void BM_BillboardVerticesMemcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<RwIm3DVertex> source(4 * n), vertices(4 * n);
  for (auto _ : state) {
    std::memcpy(vertices.data(), source.data(), vertices.size() * sizeof(RwIm3DVertex));
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  // Items are particles, not vertices, so the rate can be set directly against
  // BM_BillboardVertices.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_BillboardVerticesMemcpy)->Arg(1000)->Arg(10000)->Arg(50000);

class BenchProxy : public EffectProxySetLocation {};

// Builds one effect, writes it to in-memory archives and loads it back through the ordinary
// loaders, then runs six copies to steady state. The timed loop only draws and never updates, so
// each pass sees the same particles.
void BM_ParticleSystemDraws(benchmark::State& state) {
  plat::SetLogMuted(true);
  tools::FxEffect e;
  e.name = "Bench";
  e.fadeDistance = 1000.0f;
  tools::FxParticleSystem ps;
  ps.duration = 500000.0f;
  // At 250 particles a second, each living one second, a system settles at about 250 live
  // particles.
  ps.rate = tools::FxValue::Const(250.0f);
  ps.expiration = 1.0f;
  ps.velocity = tools::FxValue::Const(3.0f);
  ps.systemRender = {tools::FxInfo{
      "ColorSize",
      {tools::FxValue::Const(1, 1, 1), tools::FxValue::Const(1), tools::FxValue::Const(0.5f)}}};
  e.systems.push_back(ps);
  const tools::FxFiles files = tools::WriteEffectFiles({e});
  // Running effects are killed first, while the definitions they were made from still exist.
  g_effectManager.KillAll();
  g_effectManager.Reset();
  g_effectDefinitionManager.Clear();
  g_effectElementStore.Reset();
  g_particlePool.Reset();
  TextFileArchive counts(files.counts.data(), static_cast<uint32_t>(files.counts.size()));
  DefinitionCountLoader loader;
  counts.LoadObject(&loader, "DEFINITIONS_COUNTS");
  // The counts are handed over before any definition is loaded.
  g_effectDefinitionStore.SetCounts(loader.counts);
  TextFileArchive store(files.store.data(), static_cast<uint32_t>(files.store.size()));
  g_interpolatorStore.LoadArchive(store);
  TextFileArchive effects(files.effects.data(), static_cast<uint32_t>(files.effects.size()));
  g_effectDefinitionManager.LoadArchive(effects);
  g_effectSystem.Initialise();
  // Sized once and never grown, because CreateEffect is given the address of each element.
  std::vector<BenchProxy> proxies(6);
  for (BenchProxy& proxy : proxies) {
    const EffectId id = 0;
    g_effectManager.CreateEffect(&id, &proxy, 0);
    proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  }
  // 60 steps of 34 ms make 2,040 ms, two particle lifetimes, so births and expiries have balanced
  // before timing starts.
  for (int i = 0; i < 60; ++i) {
    CFrameTimer::m_gameTimeMs += 34;
    g_effectManager.Update();
  }
  // The renderer keeps a running total, so the value after the warm-up is subtracted at the end.
  const uint64_t batches = g_particleRenderer.BatchesSent();
  uint64_t draws = 0, systems = 0;
  for (auto _ : state) {
    // The frame counts restart here, so triShapes below holds this pass's draws alone and can be
    // summed.
    RwIm3DResetFrame();
    g_particleRenderer.SetCamera(nullptr);
    g_effectManager.DrawAllParticleSystems();
    draws += RwIm3DGetFrameCounts().triShapes;
    systems += proxies.size();
  }
  // With six systems, 6 draws in a pass give 1.0 and 12 give 2.0. The test avoids dividing by zero
  // if no pass ran.
  state.counters["draws_per_system"] =
      systems ? static_cast<double>(draws) / static_cast<double>(systems) : 0.0;
  state.counters["batches"] = static_cast<double>(g_particleRenderer.BatchesSent() - batches);
  // The effects are ended before the proxies they were created with go out of scope.
  for (BenchProxy& proxy : proxies) proxy.KillEffect();
  RwIm3DResetFrame();
}
BENCHMARK(BM_ParticleSystemDraws);

}  // namespace
