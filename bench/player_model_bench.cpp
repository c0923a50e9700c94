// The wardrobe's save section: writing it and reading it back, beside a plain
// memcpy of the same 7,564 bytes each way. Sizes: how many wardrobes are
// saved per iteration, so the per-section cost shows. The wardrobes are the
// benchmark's own; the game's global one is not touched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "peds/clothing_inventory.h"
#include "platform/log.h"

namespace {

// A wardrobe with a full owned list and every tattoo, so no field is short.
std::unique_ptr<CClothingInventory> FullWardrobe() {
  auto w = std::make_unique<CClothingInventory>();
  for (int32_t i = 0; i < kOwnedClothingMax; ++i)
    w->owned[i].Init(1000u + static_cast<uint32_t>(i), static_cast<uint8_t>(i % 6));
  w->ownedCount = kOwnedClothingMax;
  for (int32_t i = 0; i < kTattooMax; ++i) w->AddTattoo({static_cast<uint32_t>(i), i & 1, i % 3});
  return w;
}

void BM_WardrobeSaveAndLoad(benchmark::State& state) {
  plat::SetLogMuted(true);
  const std::unique_ptr<CClothingInventory> from = FullWardrobe();
  auto to = std::make_unique<CClothingInventory>();
  std::vector<uint8_t> section(kClothingSaveSize, 0);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      from->Save(section.data());
      benchmark::DoNotOptimize(to->Load(section.data()));
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kClothingSaveSize});
}
BENCHMARK(BM_WardrobeSaveAndLoad)->Arg(1)->Arg(8)->Arg(64);

void BM_WardrobeMemcpyPeer(benchmark::State& state) {
  std::vector<uint8_t> from(kClothingSaveSize, 1), section(kClothingSaveSize),
      to(kClothingSaveSize);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      std::memcpy(section.data(), from.data(), kClothingSaveSize);
      std::memcpy(to.data(), section.data(), kClothingSaveSize);
      benchmark::DoNotOptimize(to.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t{kClothingSaveSize});
}
BENCHMARK(BM_WardrobeMemcpyPeer)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
