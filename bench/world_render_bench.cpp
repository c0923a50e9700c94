// The streamed world on screen, its hot paths.
// Dirty-frame syncing: N frames in hierarchies of ten (a top frame and nine
// children), every frame marked dirty, then one flush; beside it a plain loop
// of the same N matrix products (parent world ∘ local) over arrays.
// Main-view culling: N geometries in nodes of ten, about half in front of the
// camera, culled by the game's culling process into its accumulator (frustum,
// render-bit and close tests) beside the engine's plain culling into a
// visible array.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_tri_shape.h"
#include "render/main_view_click.h"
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

// A row of nodes of ten geometries along x, every other node behind the
// camera at the origin, which looks along +x.
struct CullScene {
  NiNodePtr root{new NiNode};
  NiCameraPtr camera{new NiCamera};
  explicit CullScene(int n) {
    camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 5000.0f, false));
    camera->Update(0.0f);
    NiNode* node = nullptr;
    for (int i = 0; i < n; ++i) {
      if (i % kHierarchy == 0) {
        node = new NiNode;
        root->AttachChild(node);
      }
      auto* shape = new NiTriShape;
      const float x = ((i / kHierarchy) % 2 ? -1.0f : 1.0f) * (2.0f + 0.01f * float(i));
      shape->SetTranslate(NiPoint3(x, 0.1f * float(i % kHierarchy), 0.0f));
      node->AttachChild(shape);
    }
    root->Update(0.0f, false);
    // Each geometry a unit sphere at its place; each node around its ten.
    for (uint32_t k = 0; k < root->GetArrayCount(); ++k) {
      auto* group = static_cast<NiNode*>(root->GetAt(k));
      for (uint32_t j = 0; j < group->GetArrayCount(); ++j) {
        NiAVObject* g = group->GetAt(j);
        g->SetWorldBound(NiBound(g->GetWorldTranslate(), 1.0f));
      }
      group->SetWorldBound(NiBound(group->GetAt(0)->GetWorldTranslate(), 3.0f));
    }
    root->SetWorldBound(NiBound(NiPoint3(0, 0, 0), 1e6f));
  }
};

void BM_MainViewCulling(benchmark::State& state) {
  if (!NiIsInitialised()) NiInit(nullptr);
  const int n = static_cast<int>(state.range(0));
  CullScene scene(n);
  QmZelkoCullingProcessPtr culler(new QmZelkoCullingProcess(nullptr));
  QmZelkoAccumulatorPtr accumulator(new QmZelkoAccumulator);
  std::vector<NiGeometry*> close;
  close.reserve(16);
  for (auto _ : state) {
    accumulator->StartAccumulating(scene.camera);
    close.clear();
    culler->Cull(scene.camera, scene.root, accumulator, &close);
    benchmark::DoNotOptimize(accumulator->GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MainViewCulling)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_EnginePlainCulling(benchmark::State& state) {
  if (!NiIsInitialised()) NiInit(nullptr);
  const int n = static_cast<int>(state.range(0));
  CullScene scene(n);
  NiVisibleArray visible(16, 16);
  NiPointer<NiCullingProcess> culler(new NiCullingProcess(&visible));
  for (auto _ : state) {
    visible.RemoveAll();
    culler->Process(scene.camera, scene.root, &visible);
    benchmark::DoNotOptimize(visible.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EnginePlainCulling)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
