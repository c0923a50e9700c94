// Particle systems stepped by the effect manager at steady state (emitters,
// batch expiry, movement and render infos) until 1,000, 10,000 and 100,000
// particle updates are done, beside a plain loop that integrates the same
// number of positions, velocities and colours over an array. The particle
// pool holds 1,500 particles, so the larger counts are more steps of a full
// pool rather than more particles at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "fx/effect_definition.h"
#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"
#include "fx/particle_system.h"
#include "platform/log.h"
#include "tools/lib/fx_files_writer.h"

namespace {

using tools::FxInfo;
using tools::FxValue;

class BenchProxy : public EffectProxySetLocation {};

// Six systems of about 250 particles each: the pool full at steady state.
void FillPool(std::vector<BenchProxy>& proxies) {
  plat::SetLogMuted(true);
  tools::FxEffect e;
  e.name = "Bench";
  e.fadeDistance = 1000.0f;
  tools::FxParticleSystem ps;
  ps.duration = 500000.0f;
  ps.rate = FxValue::Const(250.0f);
  ps.expiration = 1.0f;
  ps.maxAngle = FxValue::Const(30.0f);
  ps.velocity = FxValue::Const(3.0f);
  ps.positionInaccuracy = FxValue::Const(0.5f);
  ps.batchRender = {
      FxInfo{"ColorSize",
             {FxValue::Curve({{0.0f, {1.0f, 0.8f, 0.2f}}, {1.0f, {0.3f, 0.3f, 0.3f}}}),
              FxValue::Curve({{0.0f, {1.0f}}, {1.0f, {0.0f}}}), FxValue::Const(0.5f)}}};
  ps.batchMovement = {FxInfo{"Gravity", {FxValue::Const(1.0f)}}};
  ps.systemMovement = {FxInfo{"Friction", {FxValue::Const(0.98f)}}};
  e.systems.push_back(ps);
  const tools::FxFiles files = tools::WriteEffectFiles({e});

  g_effectManager.KillAll();
  g_effectManager.Reset();
  g_effectDefinitionManager.Clear();
  g_effectElementStore.Reset();
  g_particlePool.Reset();
  TextFileArchive counts(files.counts.data(), static_cast<uint32_t>(files.counts.size()));
  DefinitionCountLoader loader;
  counts.LoadObject(&loader, "DEFINITIONS_COUNTS");
  g_effectDefinitionStore.SetCounts(loader.counts);
  TextFileArchive store(files.store.data(), static_cast<uint32_t>(files.store.size()));
  g_interpolatorStore.LoadArchive(store);
  TextFileArchive effects(files.effects.data(), static_cast<uint32_t>(files.effects.size()));
  g_effectDefinitionManager.LoadArchive(effects);
  g_effectSystem.Initialise();
  for (BenchProxy& proxy : proxies) {
    const EffectId id = 0;
    g_effectManager.CreateEffect(&id, &proxy, 0);
    proxy.SetPosition(CVector(0.0f, 5.0f, 0.0f));
  }
  for (int i = 0; i < 60; ++i) {
    CFrameTimer::m_gameTimeMs += 34;
    g_effectManager.Update();
  }
}

void BM_EffectParticleSteps(benchmark::State& state) {
  std::vector<BenchProxy> proxies(6);
  FillPool(proxies);
  const int64_t target = state.range(0);
  for (auto _ : state) {
    int64_t done = 0;
    while (done < target) {
      CFrameTimer::m_gameTimeMs += 34;
      g_effectManager.Update();
      done += LiveParticleCount();
    }
  }
  state.counters["live"] = LiveParticleCount();
  state.SetItemsProcessed(state.iterations() * target);
  g_effectManager.KillAll();
}
BENCHMARK(BM_EffectParticleSteps)->Arg(1000)->Arg(10000)->Arg(100000);

// The peer: the same updates as a plain loop over one array of 1,500.
struct PlainParticle {
  float position[3];
  float velocity[3];
  float colour[4];
  float age;
};

void BM_PlainParticleLoop(benchmark::State& state) {
  std::vector<PlainParticle> particles(ParticlePool::kCapacity);
  for (size_t i = 0; i < particles.size(); ++i)
    particles[i] = PlainParticle{{0, 5, 0}, {0.01f * float(i % 7), 0.1f, 0.05f}, {1, 1, 1, 1}, 0};
  const int64_t target = state.range(0);
  for (auto _ : state) {
    int64_t done = 0;
    while (done < target) {
      for (PlainParticle& p : particles) {
        for (int c = 0; c < 3; ++c) {
          p.position[c] += p.velocity[c];
          p.velocity[c] *= 0.98f;
        }
        p.velocity[2] -= 0.002224f;
        p.age += 1.0f / 30.0f;
        if (p.age > 1.0f) p.age = 0.0f;
        p.colour[0] = 1.0f - 0.7f * p.age;
        p.colour[1] = 0.8f - 0.5f * p.age;
        p.colour[2] = 0.2f + 0.1f * p.age;
        p.colour[3] = 1.0f - p.age;
      }
      done += static_cast<int64_t>(particles.size());
    }
    benchmark::DoNotOptimize(particles.data());
  }
  state.SetItemsProcessed(state.iterations() * target);
}
BENCHMARK(BM_PlainParticleLoop)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
