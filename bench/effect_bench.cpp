// A constant map's per-draw work: a map of 20 entries (twelve four-float
// constants, four engine matrices, two globals and two attribute entries
// falling back to their defaults) set on a vertex program into the
// renderer's constant manager (its register copy; uploads are the
// manager's own benchmark), draw after draw. Peer: memcpy of the same
// register bytes (20 entries' registers, 16 bytes each) per draw. At 100,
// 1,000 and 10,000 draws; the map allocates nothing per draw.
// Then one shape drawn through a two-pass effect of 12 parameters (every
// state a cache hit after the first draw) beside the same shape through the
// fixed-function default shader, at the same counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_library.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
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

// Twelve parameters: four engine matrices, eight attribute colours.
const char kTwoPasses[] = R"(
float4x4 WorldViewProj : WorldViewProj;
float4x4 World : World;
float4x4 View : View;
float4x4 Proj : Proj;
float4 A0 : ATTRIBUTE = {1, 0, 0, 1};
float4 A1 : ATTRIBUTE = {0, 1, 0, 1};
float4 A2 : ATTRIBUTE = {0, 0, 1, 1};
float4 A3 : ATTRIBUTE = {1, 1, 0, 1};
float4 A4 : ATTRIBUTE = {1, 0, 1, 1};
float4 A5 : ATTRIBUTE = {0, 1, 1, 1};
float4 A6 : ATTRIBUTE = {1, 1, 1, 1};
float4 A7 : ATTRIBUTE = {0, 0, 0, 1};
float4 v(float4 p : POSITION) : POSITION {
  return mul(mul(mul(mul(p, World), View), Proj), WorldViewProj) + A0 + A1 + A2 + A3;
}
float4 f() : COLOR { return A4 + A5; }
float4 g() : COLOR { return A6 + A7; }
technique T <string shadername = "Bench";> {
  pass { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 f(); }
  pass { VertexShader = compile vs_2_0 v(); PixelShader = compile ps_2_0 g();
         AlphaBlendEnable = true; SrcBlend = One; DestBlend = One; }
}
)";

template <typename T>
T* EngineArray(uint32_t count, T value) {
  T* out = static_cast<T*>(NiMemAlloc(sizeof(T) * count));
  for (uint32_t i = 0; i < count; ++i) out[i] = value;
  return out;
}

struct DrawScene {
  NiPointer<NiTriShape> effectShape, defaultShape;
};

const DrawScene& GetDraw() {
  static DrawScene scene = [] {
    DrawScene d;
    const Scene& s = Get();
    if (!s.renderer) return d;
    if (!NiD3DPackerTable::GetInstance()) NiD3DPackerTable::Create();
    NiD3DXEffectShaderLibInit();
    auto* library = new NiD3DXEffectShaderLibrary;
    library->IncRefCount();
    library->SetRenderer(s.renderer);
    NiD3DXEffectFile* file = nullptr;
    NiD3DXEffectFactory::GetInstance(true)->CreateEffectFromMemory(
        "bench", uint32_t(std::strlen(kTwoPasses)), kTwoPasses, file);
    if (!file || !library->AddEffectFile(file)) return d;
    NiShader* effect = library->GetShader(s.renderer, "Bench", 0);
    NiShader* fixed = s.renderer->GetDefaultShader();
    if (!effect || !fixed) return d;
    auto shape = [] {
      constexpr uint16_t kVertices = 24, kTriangles = 12;
      NiPointer<NiTriShapeData> data = new NiTriShapeData;
      data->Replace(kVertices, EngineArray(kVertices, NiPoint3{1, 1, 2}),
                    EngineArray(kVertices, NiPoint3{0, 0, 1}),
                    EngineArray(kVertices, NiColorF{1, 0.5f, 0.25f, 1}),
                    EngineArray(kVertices, NiPoint2{0.5f, 0.5f}), 1, 0);
      auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3 * kTriangles));
      for (uint32_t t = 0; t < 3u * kTriangles; ++t) list[t] = uint16_t(t % kVertices);
      data->ReplaceTriangles(kTriangles, list);
      data->SetConsistency(NiGeometryData::STATIC);
      return NiPointer<NiTriShape>(new NiTriShape(data));
    };
    d.effectShape = shape();
    d.defaultShape = shape();
    d.effectShape->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(effect, true),
                                             0);
    d.defaultShape->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(fixed, true),
                                              0);
    return d;
  }();
  return scene;
}

void Draw(benchmark::State& state, NiTriShape* shape) {
  NiDX9Renderer* renderer = Get().renderer;
  if (!shape || !renderer) {
    state.SkipWithError("no effect or renderer");
    return;
  }
  const int64_t draws = state.range(0);
  // Frame 1 packs the shape and compiles the programs; the rest is timed.
  renderer->Do_BeginFrame();
  renderer->Do_RenderShape(shape);
  renderer->Do_EndFrame();
  for (auto _ : state) {
    renderer->Do_BeginFrame();
    for (int64_t d = 0; d < draws; ++d) renderer->Do_RenderShape(shape);
    renderer->Do_EndFrame();
    renderer->GetD3DDevice()->Present();
  }
  state.SetItemsProcessed(state.iterations() * draws);
}

void BM_TwoPassEffectDraw(benchmark::State& state) { Draw(state, GetDraw().effectShape); }
BENCHMARK(BM_TwoPassEffectDraw)->Arg(100)->Arg(1000)->Arg(10000);

// Peer: the same shape through the fixed-function default shader.
void BM_TwoPassEffectDrawPeerDefaultShader(benchmark::State& state) {
  Draw(state, GetDraw().defaultShape);
}
BENCHMARK(BM_TwoPassEffectDrawPeerDefaultShader)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
