// The game material's technique choice per geometry: descriptor to bits to a
// cached shader, for 1,000, 10,000 and 100,000 geometries, beside a plain
// unordered_map look-up of the same bits.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_shader_factory.h"
#include "platform/log.h"
#include "render/zelko_material.h"

namespace {

void StartEngine() {
  static const bool started = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    return true;
  }();
  (void)started;
}

// Descriptors of a world's worth of geometry: lit or not, one to three
// lights of either kind, some normal-mapped or specular.
std::vector<QmMaterialDescriptor> Descriptors(size_t n) {
  std::vector<QmMaterialDescriptor> out(n);
  for (size_t i = 0; i < n; ++i) {
    QmMaterialDescriptor& d = out[i];
    d.SetField(2, 2, 1);
    d.SetField(6, 2, i % 5 == 0 ? 1 : 2);
    d.SetField(17, 1, i % 3 == 0);
    d.SetField(4, 1, i % 7 == 0);
    for (size_t l = 0; l < 1 + i % 3; ++l) d.AddLight(uint8_t(1 + (i + l) % 2), (i + l) % 4 == 0);
  }
  return out;
}

void BM_TechniqueChoiceCached(benchmark::State& state) {
  StartEngine();
  NiPointer<NiShaderFactory> factory = new NiShaderFactory;
  NiMaterialPtr material = new QmZelkoMaterial(NiFixedString("ZelkoDef"));
  auto* zelko = static_cast<QmZelkoMaterial*>(material.Get());
  const std::vector<QmMaterialDescriptor> descriptors = Descriptors(size_t(state.range(0)));
  for (const QmMaterialDescriptor& d : descriptors)
    zelko->GetShaderForBits(DescriptorToTechniqueBits(d, true));
  for (auto _ : state)
    for (const QmMaterialDescriptor& d : descriptors)
      benchmark::DoNotOptimize(zelko->GetShaderForBits(DescriptorToTechniqueBits(d, true)));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TechniqueChoiceCached)->Arg(1000)->Arg(10000)->Arg(100000);

// The peer: the bits already known, one look-up each in a map of the same
// patterns.
void BM_TechniqueMapLookup(benchmark::State& state) {
  const std::vector<QmMaterialDescriptor> descriptors = Descriptors(size_t(state.range(0)));
  std::vector<uint32_t> bits;
  std::unordered_map<uint32_t, void*> map(1031);
  for (const QmMaterialDescriptor& d : descriptors) {
    bits.push_back(DescriptorToTechniqueBits(d, true));
    map[bits.back()] = nullptr;
  }
  for (auto _ : state)
    for (uint32_t b : bits) benchmark::DoNotOptimize(map.find(b));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TechniqueMapLookup)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
