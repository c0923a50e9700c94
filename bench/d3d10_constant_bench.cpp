// Filling and uploading a second-renderer constant buffer per draw (entries
// of literal data, one after another) beside a memcpy of the same bytes into
// a mapped buffer, at 5, 20 and 80 entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "platform/gpu_runtime_control.h"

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

}  // namespace
