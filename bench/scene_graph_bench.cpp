// Scene update, culling and one render frame over the headless renderer.
// References: the same transform composition and bound merge over a plain
// array-of-structs tree (what any update must at least do), and the same six
// sphere-plane tests over a flat array of spheres (the floor for culling).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/jobs.h"
#include "platform/log.h"

namespace {

NiTriShape* Leaf(NiTriShapeData* shared) {
  auto* shape = new NiTriShape(shared);
  return shape;
}

NiTriShapeData* UnitData() {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  v[0] = {-0.5f, 0, 0};
  v[1] = {0.5f, 0, 0};
  v[2] = {0, 0.5f, 0};
  auto* data = new NiTriShapeData;
  data->Replace(3, v, nullptr, nullptr, nullptr, 0, 0);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(6));
  list[0] = 0, list[1] = 1, list[2] = 2;
  data->ReplaceTriangles(1, list);
  return data;
}

// A tree of fan-out 4 with `total` objects; leaves are shapes on shared data.
// Every other top-level subtree sits behind the camera (+x is forward).
NiNode* BuildTree(uint32_t total, NiTriShapeData* data) {
  auto* root = new NiNode(4);
  std::vector<NiNode*> level{root};
  uint32_t made = 1;
  while (made < total) {
    std::vector<NiNode*> next;
    for (NiNode* parent : level) {
      for (int c = 0; c < 4 && made < total; ++c, ++made) {
        const bool leafLevel = made * 4 >= total;
        NiAVObject* child = leafLevel ? static_cast<NiAVObject*>(Leaf(data)) : new NiNode(4);
        const float side = parent == root ? (c % 2 ? -1.0f : 1.0f) : 1.0f;
        child->SetTranslate({parent == root ? side * 50.0f : 0.1f * c, 0.1f * c, 0.05f * c});
        parent->AttachChild(child);
        if (!leafLevel) next.push_back(static_cast<NiNode*>(child));
      }
    }
    if (next.empty()) break;
    level.swap(next);
  }
  return root;
}

struct Scene {
  NiNodePtr root;
  NiCameraPtr camera = new NiCamera;
  explicit Scene(uint32_t total) {
    plat::SetLogMuted(true);
    if (!NiIsInitialised()) NiInit(nullptr);
    root = BuildTree(total, UnitData());
    camera->SetViewFrustum(NiFrustum(-1, 1, 1, -1, 1.0f, 1000.0f, false));
    camera->SetTranslate({-5, 0, 0});
    camera->Update(0.0f);
    root->Update(0.0f);
  }
};

Scene& Scene10k() {
  static Scene scene(10000);
  return scene;
}

void BM_SceneUpdateSerial(benchmark::State& state) {
  Scene& s = Scene10k();
  for (auto _ : state) s.root->Update(0.0f);
  benchmark::DoNotOptimize(s.root->GetWorldBound());
}
BENCHMARK(BM_SceneUpdateSerial)->Unit(benchmark::kMicrosecond);

void BM_SceneUpdateParallel(benchmark::State& state) {
  Scene& s = Scene10k();
  for (auto _ : state) s.root->UpdateParallel(0.0f);
  state.counters["threads"] = plat::JobThreadCount();
  benchmark::DoNotOptimize(s.root->GetWorldBound());
}
BENCHMARK(BM_SceneUpdateParallel)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Where sharing out starts to pay: serial and shared-out updates of trees of
// growing size (NiNode::kParallelUpdateMinimum comes from here).
void BM_SceneUpdateSerialBySize(benchmark::State& state) {
  Scene s(uint32_t(state.range(0)));
  for (auto _ : state) s.root->Update(0.0f);
  benchmark::DoNotOptimize(s.root->GetWorldBound());
}
BENCHMARK(BM_SceneUpdateSerialBySize)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(24576)
    ->Arg(32768)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_SceneUpdateSharedBySize(benchmark::State& state) {
  Scene s(uint32_t(state.range(0)));
  for (auto _ : state) s.root->UpdateOnJobThreads(0.0f);
  state.counters["threads"] = plat::JobThreadCount();
  benchmark::DoNotOptimize(s.root->GetWorldBound());
}
BENCHMARK(BM_SceneUpdateSharedBySize)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(24576)
    ->Arg(32768)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Reference: the same composition and merge over flat arrays in tree order.
void BM_PlainTreeUpdate(benchmark::State& state) {
  struct Item {
    int parent;
    NiTransform local, world;
    NiBound bound;
  };
  std::vector<Item> items(10000);
  for (int i = 1; i < 10000; ++i) {
    items[i].parent = (i - 1) / 4;
    items[i].local.m_Translate = {0.1f * float(i % 4), 0, 0};
  }
  items[0].parent = -1;
  for (auto _ : state) {
    for (Item& it : items)
      it.world = it.parent < 0 ? it.local : NiTransform::Compose(items[it.parent].world, it.local);
    for (int i = 9999; i > 0; --i) {
      NiBound leaf(items[i].world.m_Translate, 0.5f);
      NiBound& p = items[items[i].parent].bound;
      if (p.m_fRadius == 0.0f)
        p = leaf;
      else
        p.Merge(leaf);
    }
    for (Item& it : items) it.bound.m_fRadius = 0.0f;
  }
  benchmark::DoNotOptimize(items.data());
}
BENCHMARK(BM_PlainTreeUpdate)->Unit(benchmark::kMicrosecond);

void BM_CullTenThousandLeaves(benchmark::State& state) {
  Scene& s = Scene10k();
  NiVisibleArray visible(8192, 1024);
  NiCullingProcess culler(&visible);
  for (auto _ : state) {
    visible.RemoveAll();
    culler.Process(s.camera, s.root, nullptr);
  }
  state.counters["visible"] = visible.GetCount();
}
BENCHMARK(BM_CullTenThousandLeaves)->Unit(benchmark::kMicrosecond);

// Reference: six plane tests per sphere over a flat array of 7,500 spheres.
void BM_PlainSphereCull(benchmark::State& state) {
  Scene& s = Scene10k();
  NiFrustumPlanes planes(s.camera->GetViewFrustum(), s.camera->GetWorldTransform());
  std::vector<NiBound> spheres(7500);
  for (size_t i = 0; i < spheres.size(); ++i)
    spheres[i] = NiBound({i % 2 ? -50.0f : 50.0f, 0, 0}, 0.5f);
  for (auto _ : state) {
    uint32_t n = 0;
    for (const NiBound& b : spheres) {
      bool in = true;
      for (const NiPlane& p : planes.m_akCullingPlanes)
        if (b.WhichSide(p.m_kNormal, p.m_fConstant) == NiBound::NEGATIVE_SIDE) {
          in = false;
          break;
        }
      n += in;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PlainSphereCull)->Unit(benchmark::kMicrosecond);

// One frame of 5,000 visible shapes over the headless renderer (recording
// off), so what is timed is the engine's own walk, culling and click work.
void BM_RenderFrameFiveThousand(benchmark::State& state) {
  plat::SetLogMuted(true);
  if (!NiIsInitialised()) NiInit(nullptr);
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  renderer->SetRecording(false);
  NiNodePtr root = new NiNode(50);
  NiPointer<NiTriShapeData> data = UnitData();
  for (int g = 0; g < 50; ++g) {
    auto* group = new NiNode(100);
    group->SetTranslate({20.0f, float(g % 7) - 3.0f, float(g / 7) - 3.0f});
    for (int i = 0; i < 100; ++i) group->AttachChild(Leaf(data));
    root->AttachChild(group);
  }
  root->Update(0.0f);
  NiCameraPtr camera = new NiCamera;
  camera->SetViewFrustum(NiFrustum(-1, 1, 1, -1, 1.0f, 1000.0f, false));
  camera->Update(0.0f);
  NiVisibleArray culled(5000, 64);
  NiViewRenderClickPtr click = new NiViewRenderClick;
  auto* view = new Ni3DRenderView(camera, new NiCullingProcess(&culled));
  view->AppendScene(root);
  click->AppendRenderView(view);
  NiPointer<NiDefaultClickRenderStep> step = new NiDefaultClickRenderStep;
  step->AppendRenderClick(click);
  NiRenderFramePtr frame = new NiRenderFrame;
  frame->AppendRenderStep(step);
  for (auto _ : state) {
    frame->Draw();
    frame->Display();
  }
  state.counters["drawn"] = frame->GetNumObjectsDrawn();
}
BENCHMARK(BM_RenderFrameFiveThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
