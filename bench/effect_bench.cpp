// A constant map's per-draw work: a map of 20 entries (twelve four-float
// constants, four engine matrices, two globals and two attribute entries
// falling back to their defaults) set on a vertex program into the
// renderer's constant manager (its register copy; uploads are the
// manager's own benchmark), draw after draw. Peer: memcpy of the same
// register bytes (20 entries' registers, 16 bytes each) per draw. At 100,
// 1,000 and 10,000 draws; the map allocates nothing per draw.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/log.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

struct Scene {
  NiDX9Renderer* renderer = nullptr;
  NiD3DVertexShader* program = nullptr;
  NiD3DShaderConstantMap* map = nullptr;
  NiTriShape* shape = nullptr;
  uint32_t registers = 0;
};

// Made once and kept to the end of the process, as the engine is.
const Scene& Get() {
  static Scene scene = [] {
    Scene s;
    plat::SetLogMuted(true);
    if (!NiIsInitialised()) NiInit(nullptr);
    if (!NiShaderFactory::GetInstance()) (new NiShaderFactory)->IncRefCount();
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    s.renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    if (!s.renderer) return s;
    s.renderer->IncRefCount();
    s.program = new NiD3DVertexShader(s.renderer);
    s.program->IncRefCount();
    s.map = new NiD3DShaderConstantMap(s.renderer, 0);
    s.map->IncRefCount();
    uint32_t reg = 0;
    const float value[4] = {1, 2, 3, 4};
    char name[16];
    for (int i = 0; i < 12; ++i, ++reg) {
      std::snprintf(name, sizeof name, "C%d", i);
      s.map->AddConstantEntry(name, 0, 0, reg, 1, nullptr, 16, 4, value, true);
    }
    for (const char* m : {"World", "View", "Proj", "WorldViewProj"}) {
      s.map->AddPredefinedEntry(m, 0, reg, nullptr);
      reg += 4;
    }
    s.map->AddGlobalEntry("WindA", 7, 0, reg++, 1, nullptr, 16, 4, value, true);
    s.map->AddGlobalEntry("WindB", 7, 0, reg++, 1, nullptr, 16, 4, value, true);
    s.map->AddAttributeEntry("TintA", 7, 0, reg++, 1, nullptr, 16, 4, value, true);
    s.map->AddAttributeEntry("TintB", 7, 0, reg++, 1, nullptr, 16, 4, value, true);
    s.registers = reg;
    s.shape = new NiTriShape;
    s.shape->IncRefCount();
    return s;
  }();
  return scene;
}

void BM_ConstantMap(benchmark::State& state) {
  const Scene& s = Get();
  if (!s.map) {
    state.SkipWithError("no renderer");
    return;
  }
  NiD3DShaderConstantMap::DrawArgs args;
  args.geometry = s.shape;
  const int64_t draws = state.range(0);
  for (auto _ : state) {
    for (int64_t d = 0; d < draws; ++d) {
      benchmark::DoNotOptimize(s.map->SetShaderConstants(s.program, args, false));
    }
  }
  state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_ConstantMap)->Arg(100)->Arg(1000)->Arg(10000);

// Peer: the same register bytes copied per draw.
void BM_ConstantMapPeerMemcpy(benchmark::State& state) {
  const Scene& s = Get();
  const uint32_t bytes = (s.registers ? s.registers : 32) * 16;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const int64_t draws = state.range(0);
  for (auto _ : state) {
    for (int64_t d = 0; d < draws; ++d) {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_ConstantMapPeerMemcpy)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
