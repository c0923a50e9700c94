// The streamed world on screen, its hot paths.
// Dirty-frame syncing: N frames in hierarchies of ten (a top frame and nine
// children), every frame marked dirty, then one flush; beside it a plain loop
// of the same N matrix products (parent world ∘ local) over arrays.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/objects/rw_objects.h"

namespace {

constexpr int kHierarchy = 10;

void BM_SyncDirtyFrames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<RwTransformFrame*> frames;
  frames.reserve(n);
  RwTransformFrame* top = nullptr;
  for (int i = 0; i < n; ++i) {
    RwTransformFrame* f = RwTransformFrame::Create();
    RwTransformFrame::Translate(f, CVector(0.5f * (i % 7), 1.0f, 0.25f), rwCOMBINEREPLACE);
    if (i % kHierarchy == 0)
      top = f;
    else
      RwTransformFrame::AddChild(top, f);
    frames.push_back(f);
  }
  RwTransformFrame::SyncDirtyFrames();
  for (auto _ : state) {
    for (RwTransformFrame* f : frames) RwTransformFrame::MarkDirty(f);
    RwTransformFrame::SyncDirtyFrames();
    benchmark::DoNotOptimize(frames.back()->world.translation.x);
  }
  state.SetItemsProcessed(state.iterations() * n);
  for (int i = 0; i < n; i += kHierarchy) RwTransformFrame::DestroyHierarchy(frames[i]);
  RwTransformFrame::SyncDirtyFrames();
}
BENCHMARK(BM_SyncDirtyFrames)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PlainMatrixProducts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<RwTransform> local(n), world(n);
  for (int i = 0; i < n; ++i) local[i].translation = CVector(0.5f * (i % 7), 1.0f, 0.25f);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      world[i] = i % kHierarchy == 0 ? local[i]
                                     : RwTransform::Compose(world[i - i % kHierarchy], local[i]);
    benchmark::DoNotOptimize(world.back().translation.x);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainMatrixProducts)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
