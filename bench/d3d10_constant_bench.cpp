// Filling and uploading a second-renderer constant buffer per draw (entries
// of literal data, one after another) beside a memcpy of the same bytes into
// a mapped buffer, at 5, 20 and 80 entries. A frame of 1,250 to 5,000 boxes
// drawn by each renderer (begin, clear, camera, each box, end, present) with
// what it draws a shape with when no material library has started (the
// second renderer's error shader, the first's default shader), on the
// recording back ends and on OpenGL offscreen, with the device calls and
// draws per object (counted on the recording back ends).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_error_shader.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "platform/log.h"

namespace {

namespace rt = plat::gpu::rt;

// Floats, four-float vectors and 4 x 4 matrices in turn.
std::vector<float> g_afValues(16, 0.25f);

// A second renderer on the recording run-time for one benchmark; the engine
// stays up for the whole run, as other benchmarks expect.
struct RendererScope {
  explicit RendererScope(benchmark::State& state) {
    rt::record::SetCallTextKept(false);
    if (!NiIsInitialised()) NiInit(nullptr);
    NiD3D10CreateErrorRecord();
    if (!NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer))
      state.SkipWithError("no second renderer");
  }
  ~RendererScope() {
    renderer = nullptr;
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
  }
  NiD3D10RendererPtr renderer;
};

void BM_D3D10ConstantMapUpload(benchmark::State& state) {
  const RendererScope scope(state);
  NiD3D10ShaderConstantMapPtr map = new NiD3D10ShaderConstantMap(0);
  static const uint32_t kSizes[3] = {4, 16, 64};
  for (int64_t i = 0; i < state.range(0); ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "c%d", int(i));
    map->AddConstantEntry(key, 0x10000000u, 0, 0, 0, nullptr, kSizes[i % 3], kSizes[i % 3],
                          g_afValues.data(), false);
  }
  NiD3D10ShaderConstantMap::DrawArgs args;
  map->UpdateBuffer(args);
  for (auto _ : state) benchmark::DoNotOptimize(map->UpdateBuffer(args));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_D3D10ConstantMapUpload)->Arg(5)->Arg(20)->Arg(80);

// The peer: the same bytes copied into the mapped buffer of a dynamic
// constant buffer.
void BM_D3D10ConstantMemcpy(benchmark::State& state) {
  const RendererScope scope(state);
  uint32_t bytes = 0;
  for (int64_t i = 0; i < state.range(0); ++i) bytes += i % 3 == 2 ? 64 : 16;
  std::vector<uint8_t> source(bytes, 1);
  NiD3D10DataStreamPtr stream;
  NiD3D10DataStream::CreateForAccess(bytes, NiD3D10DataStream::ACCESS_DYNAMIC,
                                     NiD3D10DataStream::USAGE_SHADER_CONSTANT, stream);
  for (auto _ : state) {
    void* mapped = stream ? stream->Lock(NiD3D10DataStream::LOCK_WRITE) : nullptr;
    if (mapped) std::memcpy(mapped, source.data(), bytes);
    if (mapped) stream->Unlock();
    benchmark::DoNotOptimize(mapped);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_D3D10ConstantMemcpy)->Arg(5)->Arg(20)->Arg(80);

// --- A frame of boxes through each renderer --------------------------------------------

// Boxes of one shared data (24 vertices with normals, 12 triangles) in rows
// in front of a camera, under one node with their properties made.
struct Boxes {
  NiPointer<NiNode> root;
  std::vector<NiTriShape*> shapes;
  NiPointer<NiCamera> camera;

  explicit Boxes(uint32_t count) {
    auto* points = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
    auto* normals = static_cast<NiPoint3*>(NiMemAlloc(24 * sizeof(NiPoint3)));
    for (uint32_t f = 0; f < 6; ++f) {
      const float sign = f & 1 ? -0.1f : 0.1f;
      const uint32_t axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
      for (uint32_t c = 0; c < 4; ++c) {
        float at[3];
        at[axis] = sign;
        at[u] = c & 1 ? 0.1f : -0.1f;
        at[v] = c & 2 ? 0.1f : -0.1f;
        points[f * 4 + c] = NiPoint3{at[0], at[1], at[2]};
        float n[3] = {0, 0, 0};
        n[axis] = sign * 10.0f;
        normals[f * 4 + c] = NiPoint3{n[0], n[1], n[2]};
      }
    }
    auto* triangles = static_cast<uint16_t*>(NiMemAlloc(36 * sizeof(uint16_t)));
    for (uint16_t f = 0; f < 6; ++f) {
      const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
      for (uint16_t k = 0; k < 6; ++k) triangles[f * 6 + k] = uint16_t(f * 4 + quad[k]);
    }
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(24, points, normals, nullptr, nullptr, 0, 0);
    data->ReplaceTriangles(12, triangles);
    root = new NiNode;
    for (uint32_t i = 0; i < count; ++i) {
      auto* shape = new NiTriShape(data);
      shape->SetTranslate(
          NiPoint3{20.0f, float(i % 80) * 0.2f - 8.0f, float(i / 80 % 64) * 0.2f - 6.4f});
      root->AttachChild(shape);
      shapes.push_back(shape);
    }
    root->UpdateProperties();
    root->Update(0.0f);
    camera = new NiCamera;
    camera->Update(0.0f);
  }
};

// One frame as the application draws it.
void DrawBoxes(NiRenderer& renderer, const Boxes& boxes, uint32_t objects) {
  renderer.Do_BeginFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  renderer.BeginUsingRenderTargetGroup(renderer.GetDefaultRenderTargetGroup(),
                                       NiRenderer::CLEAR_ALL);
  renderer.SetCameraData(boxes.camera);
  for (uint32_t i = 0; i < objects; ++i) boxes.shapes[i]->RenderImmediate(&renderer);
  renderer.EndUsingRenderTargetGroup();
  renderer.Do_EndFrame();
  renderer.SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  renderer.Do_DisplayFrame();
}

// Frames with the calls and draws per object they made; `calls` and `draws`
// read the device's counts.
template <typename Calls, typename Draws>
void TimeFrames(benchmark::State& state, NiRenderer& renderer, Calls calls, Draws draws) {
  const uint32_t objects = uint32_t(state.range(0));
  const Boxes boxes(objects);
  DrawBoxes(renderer, boxes, objects);  // programs and buffers made once
  uint64_t made = 0, drawn = 0;
  for (auto _ : state) {
    const uint64_t callsBefore = calls(), drawsBefore = draws();
    DrawBoxes(renderer, boxes, objects);
    made += calls() - callsBefore;
    drawn += draws() - drawsBefore;
  }
  const double count = double(state.iterations()) * objects;
  state.counters["calls_per_object"] = double(made) / count;
  state.counters["draws_per_object"] = double(drawn) / count;
  state.SetItemsProcessed(int64_t(state.iterations()) * objects);
}

// The program factory with the HLSL creator while a benchmark runs, unless
// the library (which keeps its own) has started.
struct ProgramFactoryScope {
  ProgramFactoryScope() {
    if (NiD3D10ShaderProgramFactory::GetInstance()) return;
    NiD3D10ShaderProgramFactory::Create();
    owned = true;
    for (const char* extension : {"hlsl", "vsh", "gsh", "psh"})
      NiD3D10ShaderProgramFactory::RegisterCreator(extension, &creator);
  }
  ~ProgramFactoryScope() {
    if (!owned) return;
    NiD3D10ShaderProgramFactory::UnregisterCreator(&creator);
    NiD3D10ShaderProgramFactory::Destroy();
  }
  NiD3D10HLSLProgramCreator creator;
  bool owned = false;
};

void BM_D3D10BoxFrame(benchmark::State& state) {
  const bool openGl = state.range(1) != 0;
  if (openGl) {
    std::string why;
    if (!rt::LoadGlLibrary("D3D10.dll", &why)) {
      state.SkipWithError(("no OpenGL here: " + why).c_str());
      return;
    }
    rt::SetLibraryLoader(&rt::LoadGlLibrary);
  }
  plat::SetLogMuted(true);
  {
    const ProgramFactoryScope programs;
    RendererScope scope(state);
    if (!NiD3D10Renderer::Create(NiD3D10RendererSettings(1, 640, 480), scope.renderer) ||
        !scope.renderer->GetErrorShader() || !scope.renderer->GetErrorShader()->SetupPrograms()) {
      state.SkipWithError("no second renderer with its error shader");
    } else {
      rt::Device& device = *scope.renderer->GetD3D10Device();
      TimeFrames(
          state, *scope.renderer, [&] { return rt::record::TotalCalls(device); },
          [&] { return rt::record::DrawCount(device); });
    }
  }
  plat::SetLogMuted(false);
  rt::SetLibraryLoader(nullptr);
}
// Boxes, then 0 for the recording run-time or 1 for OpenGL offscreen.
BENCHMARK(BM_D3D10BoxFrame)
    ->ArgsProduct({{1250, 2500, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

std::unique_ptr<plat::gpu::System> LoadRecordingSystem() {
  return plat::gpu::CreateRecordingSystem();
}
std::unique_ptr<plat::gpu::System> LoadGlSystem() { return plat::gpu::CreateGlSystem(); }

// The peer: the first renderer's same frame.
void BM_FirstRendererBoxFrame(benchmark::State& state) {
  const bool openGl = state.range(1) != 0;
  if (openGl && !plat::gpu::CreateGlSystem()) {
    state.SkipWithError("no OpenGL here");
    return;
  }
  plat::SetLogMuted(true);
  if (!NiIsInitialised()) NiInit(nullptr);
  auto time = [&state](NiDX9Renderer& renderer) {
    plat::gpu::Device& device = *renderer.GetD3DDevice();
    TimeFrames(
        state, renderer, [&] { return plat::gpu::record::TotalCalls(device); },
        [&] {
          return plat::gpu::record::CallCount(device, "DrawIndexedPrimitive") +
                 plat::gpu::record::CallCount(device, "DrawPrimitive");
        });
  };
  // The first renderer and its device system are one a process, and other
  // benchmarks keep theirs for the process: with one live this frame is not
  // measured (drawing through it would leave it pointing at this frame's
  // freed objects), and a system made here goes again with the renderer.
  if (NiDX9Renderer::GetCurrent()) {
    state.SkipWithError("another benchmark's first renderer is live");
    return;
  }
  if (NiDX9Renderer::GetSystem() && openGl) {
    state.SkipWithError("another benchmark's device system is not OpenGL");
    return;
  }
  const bool madeSystem = !NiDX9Renderer::GetSystem();
  NiDX9Renderer::SetSystemLoader(openGl ? &LoadGlSystem : &LoadRecordingSystem);
  {
    NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    if (!renderer)
      state.SkipWithError("no first renderer");
    else
      time(*renderer);
  }
  if (madeSystem) NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadRecordingSystem);
  plat::SetLogMuted(false);
}
BENCHMARK(BM_FirstRendererBoxFrame)
    ->ArgsProduct({{1250, 2500, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
