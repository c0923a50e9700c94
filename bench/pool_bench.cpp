// Pool allocation against the system allocator, and the cursor search of a
// nearly full PtrNode pool against a plain byte scan of the same length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/log.h"
#include "app/core/pool.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"

namespace {

// New+Delete of an object-sized slot in a half-full pool.
void BM_PoolNewDelete(benchmark::State& state) {
  CPool pool;
  pool.Create(275, 556, "Object");
  for (int i = 0; i < 137; ++i) pool.New();
  for (auto _ : state) {
    void* p = pool.New();
    benchmark::DoNotOptimize(p);
    pool.Delete(p);
  }
}
BENCHMARK(BM_PoolNewDelete);

// Reference: the system allocator, zero-filled like a pool slot.
void BM_CallocFreeSameSize(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::calloc(1, 560);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_CallocFreeSameSize);

void BM_PtrNodeNewDelete(benchmark::State& state) {
  CPools::Initialise();
  for (auto _ : state) {
    PtrNode* node = NewPtrNode();
    benchmark::DoNotOptimize(node);
    DeletePtrNode(node);
  }
  CPools::ShutDown();
}
BENCHMARK(BM_PtrNodeNewDelete);

void BM_MallocFreeWord(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(4);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFreeWord);

// The PtrNode pool full but for its last slot, searched from slot 0 on every
// iteration: 15,000 status bytes per allocation.
void BM_PtrNodeWorstCaseScan(benchmark::State& state) {
  CPools::Initialise();
  CPool* pool = CPools::GetPtrNodePool();
  plat::SetLogMuted(true);  // filling it reports the full pool once
  while (NewPtrNode()) {
  }
  plat::SetLogMuted(false);
  PtrNode* first = PtrNodeBase;
  PtrNode* last = PtrNodeBase + pool->GetCapacity() - 1;
  for (auto _ : state) {
    DeletePtrNode(last);
    DeletePtrNode(first);                    // pulls the cursor back to 0
    benchmark::DoNotOptimize(NewPtrNode());  // slot 0, no search
    PtrNode* found = NewPtrNode();           // searches up to the last slot
    benchmark::DoNotOptimize(found);
    if (found != last) state.SkipWithError("scan did not reach the last slot");
  }
  CPools::ShutDown();
}
BENCHMARK(BM_PtrNodeWorstCaseScan);

// Reference: finding the one free byte among 15,000 with the standard library.
void BM_FindFreeByteReference(benchmark::State& state) {
  std::vector<uint8_t> status(15000, 0x01);
  status.back() = kPoolSlotFree;
  for (auto _ : state) {
    benchmark::DoNotOptimize(status.data());
    auto it = std::find_if(status.begin(), status.end(),
                           [](uint8_t s) { return (s & kPoolSlotFree) != 0; });
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_FindFreeByteReference);

}  // namespace
