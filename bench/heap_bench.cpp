// Heap allocate/free against glibc malloc, and the best-fit search through a
// long run of free blocks of one size class against glibc with the same holes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/core/heap.h"
#include "app/core/heap_common_block.h"
#include "app/core/memory_heap.h"

namespace {

struct BenchHeap {
  explicit BenchHeap(size_t size, bool pool)
      : memory(static_cast<uint8_t*>(std::aligned_alloc(16, size))) {
    heap.Initialise(memory, size);
    if (pool) heap.CreateCommonBlock("BenchPool", {4096, 4 << 20, 8, 288, 8}, 3);
  }
  ~BenchHeap() {
    heap.Destroy();
    std::free(memory);
  }
  uint8_t* memory;
  CHeap heap;
};

// One allocate and free of the same size: the pool for small sizes, the free
// list above the pool's limit.
void BM_HeapAllocateFree(benchmark::State& state) {
  RecordMainThreadId();
  BenchHeap b(64 << 20, true);
  size_t size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = b.heap.Allocate(size, 5);
    benchmark::DoNotOptimize(p);
    b.heap.Free(p);
  }
}
BENCHMARK(BM_HeapAllocateFree)->Arg(16)->Arg(200)->Arg(1024)->Arg(64 << 10);

void BM_MallocFree(benchmark::State& state) {
  size_t size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(200)->Arg(1024)->Arg(64 << 10);

// The game's own path: the tag picks the main heap, the block is zero-filled.
// Steady state: 64 blocks of the size stay live around the measured pair, as
// the game's objects do, so no page or block is set up afresh each time.
void BM_MemoryHeapsAllocateFree(benchmark::State& state) {
  RecordMainThreadId();
  static CMemoryHeaps* heaps = [] {
    auto* h = new CMemoryHeaps();
    h->Initialise(MemoryHeapLayout{});
    return h;
  }();
  size_t size = size_t(state.range(0));
  std::vector<void*> live;
  for (int i = 0; i < 64; ++i) live.push_back(heaps->Allocate(size, kMemoryTagFirstMain));
  for (auto _ : state) {
    void* p = heaps->Allocate(size, kMemoryTagFirstMain);
    benchmark::DoNotOptimize(p);
    heaps->Free(p);
  }
  for (void* p : live) heaps->Free(p);
}
BENCHMARK(BM_MemoryHeapsAllocateFree)->Arg(16)->Arg(200)->Arg(1024);

// The same with a freed block of the size between two live ones: the pair
// takes that hole whole and gives it back between used neighbours.
void BM_MemoryHeapsAllocateFreeHole(benchmark::State& state) {
  RecordMainThreadId();
  static CMemoryHeaps* heaps = [] {
    auto* h = new CMemoryHeaps();
    h->Initialise(MemoryHeapLayout{});
    return h;
  }();
  size_t size = size_t(state.range(0));
  std::vector<void*> live;
  for (int i = 0; i < 64; ++i) live.push_back(heaps->Allocate(size, kMemoryTagFirstMain));
  void* hole = heaps->Allocate(size, kMemoryTagFirstMain);
  live.push_back(heaps->Allocate(size, kMemoryTagFirstMain));
  heaps->Free(hole);
  for (auto _ : state) {
    void* p = heaps->Allocate(size, kMemoryTagFirstMain);
    benchmark::DoNotOptimize(p);
    heaps->Free(p);
  }
  for (void* p : live) heaps->Free(p);
}
BENCHMARK(BM_MemoryHeapsAllocateFreeHole)->Arg(1024);

// Reference: glibc with the same zero-fill and the same live blocks.
void BM_MallocMemsetFree(benchmark::State& state) {
  size_t size = size_t(state.range(0));
  std::vector<void*> live;
  for (int i = 0; i < 64; ++i) live.push_back(std::calloc(1, size));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::memset(p, 0, size);
    benchmark::ClobberMemory();
    std::free(p);
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_MallocMemsetFree)->Arg(16)->Arg(200)->Arg(1024);

// The two pairs above at a fixed count, for instruction counts: one at a time
// under callgrind, the function's instructions / 100,000 is a pair's,
//   valgrind --tool=callgrind --toggle-collect='*BM_MemoryHeapsAllocateFree*'
//     ./game_bench --benchmark_filter='Counted/1024'
// (and '*BM_MallocMemsetFree*' for the peer).
BENCHMARK(BM_MemoryHeapsAllocateFree)
    ->Name("BM_MemoryHeapsAllocateFreeCounted")
    ->Arg(16)
    ->Arg(200)
    ->Arg(1024)
    ->Iterations(100000);
BENCHMARK(BM_MallocMemsetFree)
    ->Name("BM_MallocMemsetFreeCounted")
    ->Arg(16)
    ->Arg(200)
    ->Arg(1024)
    ->Iterations(100000);

// A working set of 4,096 live blocks of mixed sizes, one replaced per step.
template <bool Heap>
void MixedChurn(benchmark::State& state) {
  BenchHeap b(64 << 20, true);
  std::mt19937 rng(7);
  std::vector<uint32_t> sizes(1 << 16);
  for (auto& s : sizes) s = rng() % 4 == 0 ? 289 + rng() % 8000 : 1 + rng() % 288;
  std::vector<void*> live(4096, nullptr);
  size_t k = 0;
  auto alloc = [&](size_t n) { return Heap ? b.heap.Allocate(n, 5) : std::malloc(n); };
  auto release = [&](void* p) { Heap ? b.heap.Free(p) : std::free(p); };
  for (auto& p : live) p = alloc(sizes[k++ % sizes.size()]);
  for (auto _ : state) {
    size_t i = k % live.size();
    release(live[i]);
    live[i] = alloc(sizes[k++ % sizes.size()]);
    benchmark::DoNotOptimize(live[i]);
  }
  for (void* p : live) release(p);
}
void BM_HeapMixedChurn(benchmark::State& state) { MixedChurn<true>(state); }
void BM_MallocMixedChurn(benchmark::State& state) { MixedChurn<false>(state); }
BENCHMARK(BM_HeapMixedChurn);
BENCHMARK(BM_MallocMixedChurn);

// 10,000 free blocks of 512..1008 bytes (one size class), kept apart by used
// blocks. The request picks how far into the class the search walks.
void BM_HeapBestFitSearch(benchmark::State& state) {
  BenchHeap b(32 << 20, false);
  std::vector<void*> holes;
  for (int i = 0; i < 10000; ++i) {
    holes.push_back(b.heap.Allocate(512 + (i % 32) * 16, 5));
    b.heap.Allocate(16, 5);
  }
  for (void* p : holes) b.heap.Free(p);
  size_t size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = b.heap.Allocate(size, 5);
    benchmark::DoNotOptimize(p);
    b.heap.Free(p);
  }
  state.counters["free_blocks"] = double(b.heap.GetFreeBlockCount());
}
BENCHMARK(BM_HeapBestFitSearch)->Arg(512)->Arg(760)->Arg(1000);

// Reference: glibc with the same 10,000 holes between the same small blocks.
void BM_MallocBestFitSearch(benchmark::State& state) {
  std::vector<void*> holes, kept;
  for (int i = 0; i < 10000; ++i) {
    holes.push_back(std::malloc(512 + (i % 32) * 16));
    kept.push_back(std::malloc(16));
  }
  for (void* p : holes) std::free(p);
  size_t size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  for (void* p : kept) std::free(p);
}
BENCHMARK(BM_MallocBestFitSearch)->Arg(512)->Arg(760)->Arg(1000);

}  // namespace
