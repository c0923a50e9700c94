// The second renderer's programs, state objects and vertex packing:
// compiling and translating one shader-model-4 program of N terms (glslang
// to SPIR-V with reflection, then SPIRV-Cross to GLSL) beside the first
// renderer's shader-model-3 translation of the same terms; asking for a
// blend state of a description made before (the run-time hands back the
// object it made) beside a plain hash look-up of the same bytes; and packing
// position, colour and texture coordinates of N vertices into an
// interleaved stream beside the first renderer's packer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "platform/gpu_gl/hlsl4.h"
#include "platform/gpu_gl/hlsl_to_glsl.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"

namespace {

namespace rt = plat::gpu::rt;

// A pixel program summing N terms, each a constant times a texture read:
// at shader model 4 with a constant buffer and a sampler beside the
// texture, at shader model 3 with float registers and a sampler.
std::string Terms(uint32_t n, bool model4) {
  std::string text = model4 ? "Texture2D tex : register(t0);\nSamplerState pick : register(s0);\n"
                              "cbuffer Terms : register(b0) { float4 k["
                            : "sampler2D tex : register(s0);\nfloat4 k[";
  text += std::to_string(n) + (model4 ? "]; };\n" : "];\n");
  text += model4 ? "float4 main(float2 uv : TEXCOORD0) : SV_Target {\n  float4 sum = 0;\n"
                 : "float4 main(float2 uv : TEXCOORD0) : COLOR {\n  float4 sum = 0;\n";
  for (uint32_t i = 0; i < n; ++i) {
    const std::string uv = "uv * " + std::to_string(i + 1) + ".0";
    text += "  sum += k[" + std::to_string(i) + "] * " +
            (model4 ? "tex.Sample(pick, " + uv + ")" : "tex2D(tex, " + uv + ")") + ";\n";
  }
  return text + "  return sum;\n}\n";
}

void BM_D3D10CompileAndTranslateProgram(benchmark::State& state) {
  const std::string text = Terms(uint32_t(state.range(0)), true);
  rt::ShaderSource source;
  source.text = text.c_str();
  source.length = text.size();
  source.profile = "ps_4_0";
  for (auto _ : state) {
    std::vector<uint8_t> code;
    std::string messages;
    rt::ProgramCode read;
    plat::gpu::gl::Model4Glsl glsl;
    if (!plat::gpu::gl::CompileModel4(source, &code, &messages) ||
        !rt::ReadProgramCode(code.data(), code.size(), &read) ||
        !plat::gpu::gl::TranslateModel4(read, "v_", "", false, &glsl, &messages)) {
      state.SkipWithError(messages.c_str());
      break;
    }
    benchmark::DoNotOptimize(glsl.glsl.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_D3D10CompileAndTranslateProgram)->Arg(1)->Arg(16)->Arg(128);

void BM_FirstRendererCompileAndTranslateProgram(benchmark::State& state) {
  plat::gpu::ProgramText text;
  text.text = Terms(uint32_t(state.range(0)), false);
  text.profile = "ps_3_0";
  for (auto _ : state) {
    std::vector<uint8_t> blob;
    std::string errors;
    plat::gpu::gl::ProgramInfo info;
    if (!plat::gpu::gl::CompileHlsl(text, &blob, &errors) ||
        !plat::gpu::gl::TranslateBlob(blob, &info, &errors)) {
      state.SkipWithError(errors.c_str());
      break;
    }
    benchmark::DoNotOptimize(info.glsl.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FirstRendererCompileAndTranslateProgram)->Arg(1)->Arg(16)->Arg(128);

void BM_D3D10RepeatedBlendState(benchmark::State& state) {
  rt::record::SetCallTextKept(false);
  NiD3D10CreateErrorRecord();
  {
    const auto device = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
    rt::BlendDesc desc;
    desc.blendEnable[0] = true;
    desc.srcBlend = 5;
    desc.destBlend = 6;
    std::shared_ptr<rt::BlendState> blend;
    device->CreateBlendState(desc, &blend);
    for (auto _ : state) {
      device->CreateBlendState(desc, &blend);
      benchmark::DoNotOptimize(blend);
    }
  }
  NiD3D10ReleaseLibrary();
  NiD3D10DestroyErrorRecord();
  rt::record::Reset();
}
BENCHMARK(BM_D3D10RepeatedBlendState);

void BM_HashLookupOfTheSameBytes(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  const std::string key(44, 'k');  // a blend description's fields
  map[key] = 1;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(key));
}
BENCHMARK(BM_HashLookupOfTheSameBytes);

// N vertices of position, colour and one texture set (N below 65,536, the
// engine's vertex count).
struct Shape {
  explicit Shape(uint32_t n) {
    auto* positions = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * n));
    auto* colours = static_cast<NiColorF*>(NiMemAlloc(sizeof(NiColorF) * n));
    auto* uvs = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * n));
    for (uint32_t i = 0; i < n; ++i) {
      positions[i] = NiPoint3(float(i), 1.0f, 2.0f);
      colours[i] = NiColorF{0.5f, 0.25f, 1.0f, 1.0f};
      uvs[i] = NiPoint2{0.5f, 0.75f};
    }
    data = new NiTriShapeData;
    data->Replace(uint16_t(n), positions, nullptr, colours, uvs, 1, 0);
  }
  NiPointer<NiTriShapeData> data;
};

void BM_D3D10PackEntries(benchmark::State& state) {
  if (!NiIsInitialised()) NiInit(nullptr);
  NiD3D10CreateConverterTable();
  const uint32_t n = uint32_t(state.range(0));
  {
    const Shape shape(n);
    std::vector<uint8_t> stream(size_t(n) * 24);
    NiShaderElement entries[3];
    entries[0].m_uiKind = 0, entries[0].m_uiType = 2;
    entries[1].m_uiKind = 4, entries[1].m_uiType = 4;
    entries[2].m_uiKind = 5, entries[2].m_uiType = 1;
    const uint32_t offsets[3] = {0, 12, 16};
    for (auto _ : state) {
      for (int e = 0; e < 3; ++e)
        NiD3D10PackEntry(n, shape.data, nullptr, entries[e], stream.data() + offsets[e], 24);
      benchmark::DoNotOptimize(stream.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_D3D10PackEntries)->Arg(1000)->Arg(10000)->Arg(60000);

void BM_FirstRendererPackElements(benchmark::State& state) {
  if (!NiIsInitialised()) NiInit(nullptr);
  NiD3DPackerTable::Create();
  const uint32_t n = uint32_t(state.range(0));
  {
    const Shape shape(n);
    std::vector<uint8_t> stream(size_t(n) * 24);
    const NiD3DPackElementDesc elements[3] = {{0, 2}, {4, 4}, {5, 1}};
    const uint32_t offsets[3] = {0, 12, 16};
    for (auto _ : state) {
      for (int e = 0; e < 3; ++e)
        NiD3DPackElement(uint16_t(n), shape.data, nullptr, elements[e], 24,
                         stream.data() + offsets[e]);
      benchmark::DoNotOptimize(stream.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_FirstRendererPackElements)->Arg(1000)->Arg(10000)->Arg(60000);

}  // namespace
