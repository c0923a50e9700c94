// Geometry packing on the renderer over the recording device: 10,000 small
// static shapes (24 vertices with normals, colours and one texture set, 12
// triangles) packed into fresh buffers, or into the ranges of a shared
// geometry group's buffers, packed again once complete (which must do
// nothing), joining such a group and leaving it, and beside them a plain
// copy of the same vertices into one array. Device calls per shape are
// reported as a counter. A frame of 1,250 to 5,000 visible shapes drawn
// through the renderer's triangle drawing stands beside a plain copy of the
// same shapes' vertices, with the device calls per object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_geometry_group_manager.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/log.h"

namespace {

constexpr uint16_t kVertices = 24, kTriangles = 12;
constexpr uint32_t kShapes = 10000, kShapesPerPresent = 500;

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

template <typename T>
T* EngineArray(uint32_t count, T value) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * count));
  for (uint32_t i = 0; i < count; ++i) out[i] = value;
  return out;
}

struct Scene {
  NiDX9Renderer* renderer = nullptr;
  std::vector<NiPointer<NiTriShape>> shapes;
};

// Made once and kept to the end of the process, as the engine is.
Scene& TheScene() {
  static Scene scene = [] {
    Scene s;
    plat::SetLogMuted(true);
    if (!NiIsInitialised()) NiInit(nullptr);
    if (!NiD3DPackerTable::GetInstance()) NiD3DPackerTable::Create();
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    s.renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    if (!s.renderer) return s;
    s.renderer->IncRefCount();
    for (uint32_t i = 0; i < kShapes; ++i) {
      NiPointer<NiTriShapeData> data = new NiTriShapeData;
      data->Replace(kVertices, EngineArray(kVertices, NiPoint3{float(i), 1, 2}),
                    EngineArray(kVertices, NiPoint3{0, 0, 1}),
                    EngineArray(kVertices, NiColorF{1, 0.5f, 0.25f, 1}),
                    EngineArray(kVertices, NiPoint2{0.5f, 0.5f}), 1, 0);
      auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3 * kTriangles));
      for (uint32_t t = 0; t < 3u * kTriangles; ++t) list[t] = uint16_t(t % kVertices);
      data->ReplaceTriangles(kTriangles, list);
      data->SetConsistency(NiGeometryData::STATIC);
      s.shapes.push_back(new NiTriShape(data));
    }
    return s;
  }();
  return scene;
}

void PackAll(Scene& s, plat::gpu::Device& device) {
  for (uint32_t i = 0; i < s.shapes.size(); ++i) {
    benchmark::DoNotOptimize(NiDX9GeometryPacker::Pack(*s.renderer, *s.shapes[i], false, false));
    if (i % kShapesPerPresent == kShapesPerPresent - 1) device.Present();
  }
}

void BM_PackStaticShapes(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device& device = *s.renderer->GetD3DDevice();
  NiDX9GeometryPacker* packing = s.renderer->GetGeometryPacking();
  uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& shape : s.shapes) packing->PurgeGeometryBuffers(shape->GetModelData());
    const uint64_t before = plat::gpu::record::TotalCalls(device);
    state.ResumeTiming();
    PackAll(s, device);
    calls += plat::gpu::record::TotalCalls(device) - before;
  }
  state.counters["calls_per_shape"] = double(calls) / (double(state.iterations()) * kShapes);
}
BENCHMARK(BM_PackStaticShapes)->Unit(benchmark::kMillisecond);

// The same shapes made members of one shared geometry group first: each
// written at its own range of a 64 KiB buffer the group shares. The
// recording device hashes a whole buffer at each unlock, so here each
// shape's unlock costs a 64 KiB hash that a device would not spend.
void BM_PackStaticShapesIntoASharedGroup(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device& device = *s.renderer->GetD3DDevice();
  NiDX9GeometryPacker* packing = s.renderer->GetGeometryPacking();
  NiDX9GeometryGroupManager* groups = s.renderer->GetGeometryGroupManager();
  NiDX9GeometryGroup* group = groups->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  auto leave = [&] {
    for (const auto& shape : s.shapes) {
      packing->PurgeGeometryBuffers(shape->GetModelData());
      groups->RemoveGeometry(shape->GetModelData(), nullptr);
    }
  };
  uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    leave();
    for (const auto& shape : s.shapes) groups->PackGeometry(group, shape->GetModelData(), nullptr);
    const uint64_t before = plat::gpu::record::TotalCalls(device);
    state.ResumeTiming();
    PackAll(s, device);
    calls += plat::gpu::record::TotalCalls(device) - before;
  }
  // The other benchmarks pack the shapes on their own.
  leave();
  groups->DestroyGroup(group);
  state.counters["calls_per_shape"] = double(calls) / (double(state.iterations()) * kShapes);
}
BENCHMARK(BM_PackStaticShapesIntoASharedGroup)->Unit(benchmark::kMillisecond);

// The same shapes joining one shared geometry group and leaving it again,
// the first to join the first to leave: each leaving is one step, not a
// walk of the members still there.
void BM_GroupMembersJoinAndLeave(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  NiDX9GeometryPacker* packing = s.renderer->GetGeometryPacking();
  NiDX9GeometryGroupManager* groups = s.renderer->GetGeometryGroupManager();
  for (const auto& shape : s.shapes) packing->PurgeGeometryBuffers(shape->GetModelData());
  NiDX9GeometryGroup* group = groups->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  for (auto _ : state) {
    for (const auto& shape : s.shapes) groups->PackGeometry(group, shape->GetModelData(), nullptr);
    for (const auto& shape : s.shapes) groups->RemoveGeometry(shape->GetModelData(), nullptr);
  }
  groups->DestroyGroup(group);
}
BENCHMARK(BM_GroupMembersJoinAndLeave)->Unit(benchmark::kMillisecond);

void BM_RepackCompleteStaticShapes(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device& device = *s.renderer->GetD3DDevice();
  PackAll(s, device);
  const uint64_t before = plat::gpu::record::TotalCalls(device);
  for (auto _ : state) PackAll(s, device);
  const uint64_t presents = uint64_t(state.iterations()) * (kShapes / kShapesPerPresent);
  state.counters["calls_per_shape"] =
      double(plat::gpu::record::TotalCalls(device) - before - presents) /
      (double(state.iterations()) * kShapes);
}
BENCHMARK(BM_RepackCompleteStaticShapes)->Unit(benchmark::kMillisecond);

// The floor: the same vertices (position, normal, colour, texture
// coordinates) copied into one array.
void BM_PlainCopyOfTheVertices(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<uint8_t> out(size_t(kVertices) * 36);
  for (auto _ : state) {
    for (const auto& shape : s.shapes) {
      const NiGeometryData* d = shape->GetModelData();
      for (uint32_t v = 0; v < kVertices; ++v) {
        uint8_t* at = &out[v * 36];
        std::memcpy(at, &d->GetVertices()[v], 12);
        std::memcpy(at + 12, &d->GetNormals()[v], 12);
        const uint32_t c = 0xFFFF8040u;
        std::memcpy(at + 24, &c, 4);
        std::memcpy(at + 28, &d->GetTextures()[v], 8);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_PlainCopyOfTheVertices)->Unit(benchmark::kMillisecond);

// What a shader does for each object of a frame at the least: its world
// matrix onto the device, its streams and indices bound.
class FrameShader final : public NiShader {
 public:
  explicit FrameShader(NiDX9Renderer* renderer) : m_pkRenderer(renderer) {}
  uint32_t FirstPass() override { return 1; }
  uint32_t SetupTransformations(const DrawContext& c) override {
    m_pkRenderer->ApplyWorldTransform(*c.m_pkWorld, true);
    return 0;
  }
  void* PrepareGeometryForRendering(const DrawContext& c) override {
    auto* b = static_cast<NiDX9GeometryRendererData*>(c.m_pvBufferData);
    plat::gpu::Device* device = m_pkRenderer->GetD3DDevice();
    for (uint32_t i = 0; b && i < b->GetStreamCount(); ++i)
      device->SetStreamSource(i, b->GetStream(i), 0, b->GetStride(i));
    if (b) device->SetIndices(b->GetIndexBuffer());
    return b;
  }

 private:
  NiDX9Renderer* m_pkRenderer;
};

// One frame of `objects` visible shapes: begin, each shape through the
// renderer's triangle drawing (packed already, so nothing is packed), end.
void BM_DrawFrame(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  const uint32_t objects = uint32_t(state.range(0));
  plat::gpu::Device& device = *s.renderer->GetD3DDevice();
  static NiShaderPtr shader = new FrameShader(s.renderer);
  static bool dressed = false;
  if (!dressed) {
    NiMaterial* material = NiSingleShaderMaterial::CreateFromShader(shader, true);
    for (const auto& shape : s.shapes) shape->ApplyAndSetActiveMaterial(material, 0);
    dressed = true;
  }
  PackAll(s, device);
  uint64_t calls = 0, draws = 0;
  for (auto _ : state) {
    const uint64_t before = plat::gpu::record::TotalCalls(device);
    const uint64_t drawsBefore = plat::gpu::record::CallCount(device, "DrawIndexedPrimitive");
    s.renderer->Do_BeginFrame();
    for (uint32_t i = 0; i < objects; ++i) s.renderer->Do_RenderShape(s.shapes[i]);
    s.renderer->Do_EndFrame();
    calls += plat::gpu::record::TotalCalls(device) - before;
    draws += plat::gpu::record::CallCount(device, "DrawIndexedPrimitive") - drawsBefore;
    device.Present();
  }
  const double frames = double(state.iterations());
  state.counters["calls_per_object"] = double(calls) / (frames * objects);
  state.counters["draws_per_object"] = double(draws) / (frames * objects);
}
BENCHMARK(BM_DrawFrame)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The floor beside a frame: the same objects' vertices copied once.
void BM_PlainCopyOfAFramesVertices(benchmark::State& state) {
  Scene& s = TheScene();
  const uint32_t objects = uint32_t(state.range(0));
  std::vector<uint8_t> out(size_t(kVertices) * 36);
  for (auto _ : state) {
    for (uint32_t i = 0; i < objects; ++i) {
      const NiGeometryData* d = s.shapes[i]->GetModelData();
      for (uint32_t v = 0; v < kVertices; ++v) {
        uint8_t* at = &out[v * 36];
        std::memcpy(at, &d->GetVertices()[v], 12);
        std::memcpy(at + 12, &d->GetNormals()[v], 12);
        const uint32_t c = 0xFFFF8040u;
        std::memcpy(at + 24, &c, 4);
        std::memcpy(at + 28, &d->GetTextures()[v], 8);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_PlainCopyOfAFramesVertices)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
