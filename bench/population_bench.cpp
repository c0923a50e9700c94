// One population frame (the record and distance update, the tidying passes
// over the pools, the room test over the ped pool and a faction choice) with
// 6, 12 and 24 live peds, beside a plain loop over the same peds' positions.
// The peds are mission peds, so no pass takes one away under the benchmark.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/population/population_manager.h"
#include "app/game_state.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "world/entities/pools.h"

namespace {

struct Crowd {
  std::vector<CPed*> peds;
  explicit Crowd(int32_t n) {
    plat::SetLogMuted(true);
    ResetAllGameState();
    CPools::Initialise();
    CPopulationManager::Create();
    CPopulationManager::Reset();
    const int32_t values[13] = {30, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0};
    CPopulationManager::SetOverride(values);
    for (int32_t i = 0; i < n; ++i) {
      CPed* p = new CPed(-1, kPedCreatedMission);
      p->SetPosition(CVector(static_cast<float>(i), static_cast<float>(i % 5), 0.0f));
      peds.push_back(p);
    }
  }
  ~Crowd() {
    for (CPed* p : peds) delete p;
    CPopulationManager::Shutdown();
    CPools::ShutDown();
  }
};

void BM_PopulationFrame(benchmark::State& state) {
  Crowd crowd(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    CPopulationManager::Update(true);
    benchmark::DoNotOptimize(CPopulationManager::HasRoomForMorePeds());
    benchmark::DoNotOptimize(CPopulationManager::ChooseFaction(CVector(), -1));
  }
}

void BM_PlainPedLoopPeer(benchmark::State& state) {
  Crowd crowd(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    float sum = 0.0f;
    for (CPed* p : crowd.peds) {
      const CVector at = p->GetPosition();
      sum += at.x * at.x + at.y * at.y;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(BM_PopulationFrame)->Arg(6)->Arg(12)->Arg(24);
BENCHMARK(BM_PlainPedLoopPeer)->Arg(6)->Arg(12)->Arg(24);
