// The generated materials' hot paths. Program descriptors filled field by
// field for 1,000, 10,000 and 100,000 geometries, beside a plain copy of
// their four words; a shader found in a material's cache by descriptor,
// beside an unordered_map look-up of the descriptor's key text; and one
// vertex program's text written with 1, 4 and 8 lights' worth of fragments.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_material_library.h"
#include "engine/material/ni_standard_material_library.h"
#include "platform/log.h"
#include "tests/engine/material/material_fixture.h"
#include "tests/engine/material/sample_graphs.h"

namespace {

// Measures three steps of material set-up: filling program descriptors, finding a cached shader
// and writing a vertex program's text. The first two have a peer doing comparable work with plain
// memory or a standard map, while the third is compared across light counts. Inputs are derived
// from plain indices, so they are the same in every run. The shader cache and program text
// benchmarks call StartEngine first; its static initialiser runs NiInit and then the material
// library's set-up once, however many benchmarks ask.
void StartEngine() {
  static const bool started = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    NiMaterialLibraryInit();
    return true;
  }();
  (void)started;
}

// What each geometry's material descriptor says, as the pass split reads it.
struct GeometryState {
  uint32_t transform, uvSets, lights, maps;
};

// The four moduli give a mix that repeats every 180 geometries. Number 7, for example, has
// transform 1, three UV sets, seven lights and two maps.
std::vector<GeometryState> States(size_t n) {
  std::vector<GeometryState> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = {uint32_t(i % 3), uint32_t(i % 4), uint32_t(i % 9), uint32_t(i % 5)};
  return out;
}

void BM_ProgramDescriptorFill(benchmark::State& state) {
  const std::vector<GeometryState> geometries = States(size_t(state.range(0)));
  std::vector<NiStandardVertexProgramDescriptor> vertex(geometries.size());
  std::vector<NiStandardPixelProgramDescriptor> pixel(geometries.size());
  for (auto _ : state) {
    for (size_t i = 0; i < geometries.size(); ++i) {
      const GeometryState& g = geometries[i];
      NiStandardVertexProgramDescriptor& v = vertex[i];
      NiStandardPixelProgramDescriptor& p = pixel[i];
      // The descriptors are reused from pass to pass, so both are cleared before their fields are
      // set again.
      v.Clear();
      p.Clear();
      v.Set(NiStandardVertexProgramDescriptor::TRANSFORM, g.transform);
      v.Set(NiStandardVertexProgramDescriptor::OUTPUTUVCOUNT, g.uvSets);
      for (uint32_t k = 0; k < g.uvSets; ++k) v.SetOutputUVUsage(k, k, k & 1);
      v.Set(NiStandardVertexProgramDescriptor::POINTLIGHTCOUNT, g.lights);
      p.Set(NiStandardPixelProgramDescriptor::BASEMAPCOUNT, g.maps > 0);
      // Three or four maps count as two decals, fewer as none.
      p.Set(NiStandardPixelProgramDescriptor::DECALMAPCOUNT, g.maps > 2 ? 2 : 0);
      // The added 1 keeps the divisor above zero when a geometry has no UV sets. Four maps with
      // one UV set get 0, 1, 0, 1.
      for (uint32_t k = 0; k < g.maps; ++k) p.SetUVSetForMap(k, k % (g.uvSets + 1));
      p.Set(NiStandardPixelProgramDescriptor::POINTLIGHTCOUNT, g.lights);
    }
    benchmark::DoNotOptimize(vertex.data());
    benchmark::DoNotOptimize(pixel.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProgramDescriptorFill)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ProgramDescriptorCopyPeer(benchmark::State& state) {
  // Eight words stand for one geometry, four for each of its two descriptors, so an item means the
  // same here as in the fill benchmark.
  std::vector<uint32_t> words(size_t(state.range(0)) * 8, 0x5A5A5A5Au);
  std::vector<uint32_t> copy(words.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), words.data(), words.size() * 4);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProgramDescriptorCopyPeer)->Arg(1000)->Arg(10000)->Arg(100000);

// Distinct numbers give distinct descriptors, as the second word is the number itself. The
// multiplier spreads the first word over 32 bits, wrapping on overflow: 2 gives 1013904226.
NiMaterialDescriptor DescriptorOf(uint32_t i) {
  NiMaterialDescriptor d;
  d.m_kName = "NiStandardMaterialDescriptor";
  d.m_aulWords[0] = i * 2654435761u;
  d.m_aulWords[1] = i;
  return d;
}

void BM_ShaderCacheHit(benchmark::State& state) {
  StartEngine();
  NiPointer<NiFragmentMaterial> material =
      new NiFragmentMaterial("Bench", 1, 0, 1, "NiStandardMaterialDescriptor");
  // The cast is unchecked and relies on the material's body being a NiFragmentMaterialGenerator.
  auto& body = *static_cast<NiFragmentMaterialGenerator*>(material->GetBody());
  const uint32_t n = uint32_t(state.range(0));
  NiShaderPtr shader = new NiShader;
  // One shader serves all the entries, so only the descriptors tell them apart.
  for (uint32_t i = 0; i < n; ++i) body.AddCachedShader(DescriptorOf(i), shader);
  // Half of n lies within the numbers just added, so the search is for a present entry: with 37
  // entries it is number 18.
  const NiMaterialDescriptor wanted = DescriptorOf(n / 2);
  for (auto _ : state) benchmark::DoNotOptimize(body.FindCachedShader(wanted));
}
BENCHMARK(BM_ShaderCacheHit)->Arg(37)->Arg(370)->Arg(3700);

void BM_ShaderCacheKeyTextPeer(benchmark::State& state) {
  std::unordered_map<std::string, void*> map;
  const uint32_t n = uint32_t(state.range(0));
  char key[NiGPUProgramDescriptor::kKeyBuffer];
  for (uint32_t i = 0; i < n; ++i) {
    NiGPUProgramDescriptor::GenerateKey(DescriptorOf(i).m_aulWords, key, sizeof(key));
    map.emplace(key, nullptr);
  }
  NiGPUProgramDescriptor::GenerateKey(DescriptorOf(n / 2).m_aulWords, key, sizeof(key));
  // The key text is made before the loop, so the peer times hashing and comparing but not writing
  // the key.
  const std::string wanted = key;
  for (auto _ : state) benchmark::DoNotOptimize(map.find(wanted));
}
BENCHMARK(BM_ShaderCacheKeyTextPeer)->Arg(37)->Arg(370)->Arg(3700);

void BM_WriteProgram(benchmark::State& state) {
  StartEngine();
  NiMaterialNodeLibraryPtr library = CreateStandardMaterialNodeLibrary();
  NiPointer<material_test::TextCache> cache = new material_test::TextCache({"vs_2_0", "vs_1_1"});
  material_test::VertexGraphOptions options;
  options.textureTransform = true;
  options.perLightPairs = uint32_t(state.range(0));
  // Adds up the length of the text left after each pass, so the rate reflects what was written and
  // needs no size worked out beforehand.
  size_t bytes = 0;
  for (auto _ : state) {
    // The graph is built into the builder, so each pass needs a new one, and building the graph is
    // timed along with writing the text. The node library is shared by all passes.
    NiMaterialShaderBuilderPtr builder = new NiMaterialShaderBuilder(cache);
    material_test::BuildVertexGraph(*builder, *library, options);
    NiMaterialResourceSet uniforms;
    builder->Generate("bench", uniforms);
    bytes += cache->lastText.size();
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_WriteProgram)->Arg(1)->Arg(4)->Arg(8);

}  // namespace
