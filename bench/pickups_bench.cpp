// The pickups' frame: the scan around the player and the step over every
// record, with 30, 100 and 300 pickups spread over the yard and beyond, the
// player standing where none is within reach of an object; beside it a plain
// loop over the same positions that measures each one's horizontal distance
// from the player.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/core/vector.h"
#include "gameplay/pickups.h"
#include "services/ped_service.h"
#include "services/service_slot.h"

namespace {

struct BenchPeds : PedService {
  bool PlayerCoors(CVector* at) override {
    *at = CVector(0.0f, 0.0f, 0.0f);
    return true;
  }
};

std::vector<CVector> Spread(int32_t n) {
  std::vector<CVector> at;
  for (int32_t i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) * 2.39996f;  // the golden angle
    const float r = 45.0f + static_cast<float>(i % 50) * 3.0f;
    at.emplace_back(r * std::cos(a), r * std::sin(a), 0.0f);
  }
  return at;
}

void BM_PickupsFrame(benchmark::State& state) {
  BenchPeds peds;
  ServiceSlot<PedService>::Set(&peds);
  CPickups::Init();
  for (const CVector& p : Spread(static_cast<int32_t>(state.range(0))))
    CPickups::CreateAreaPickup(1, p.x, p.y, p.z, 1, nullptr);
  for (auto _ : state) {
    CPickups::FindPickupsInArea(0.0f, 0.0f, 0.0f, kPickupScanRadius, 0);
    CPickups::Update();
    benchmark::DoNotOptimize(CPickups::NearbyCount());
  }
  CPickups::Init();
  ServiceSlot<PedService>::Set(nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PickupsFrame)->Arg(30)->Arg(100)->Arg(300);

void BM_PlainDistanceLoop(benchmark::State& state) {
  const std::vector<CVector> at = Spread(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    int32_t near = 0;
    for (const CVector& p : at) {
      benchmark::DoNotOptimize(p);
      const float d = std::sqrt(p.x * p.x + p.y * p.y);
      near += d <= kPickupObjectRange ? 1 : 0;
    }
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainDistanceLoop)->Arg(30)->Arg(100)->Arg(300);

}  // namespace
