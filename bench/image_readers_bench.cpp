// Image decoding: DXT5 expanded to RGBA32 at three sizes beside memcpy of
// the same expanded bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/app/support/ni_dxt_decompressor.h"
#include "engine/core/ni_init.h"

namespace {

struct Engine {
  Engine() { NiInit(nullptr); }
};

NiPixelDataPtr Dxt5(uint32_t side) {
  NiPixelDataPtr p = new NiPixelData(side, side, NiPixelFormat::DXT5, 1);
  uint8_t* bytes = p->GetPixels();
  for (uint32_t i = 0; i < p->GetTotalSizeInBytes(); ++i) bytes[i] = uint8_t(i * 131 + 17);
  return p;
}

void BM_DxtDecompressDxt5(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Dxt5(side);
  NiDxtDecompressor dxt;
  for (auto _ : state) {
    NiPixelDataPtr out = dxt.Decompress(*src);
    benchmark::DoNotOptimize(out->GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_DxtDecompressDxt5)->Arg(64)->Arg(256)->Arg(1024);

// The peer: the expanded image's bytes copied into new pixel data.
void BM_MemcpyOfExpandedImage(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  std::vector<uint8_t> expanded(size_t(side) * side * 4, 7);
  for (auto _ : state) {
    NiPixelDataPtr out = new NiPixelData(side, side, NiPixelFormat::RGBA32, 1);
    std::memcpy(out->GetPixels(), expanded.data(), expanded.size());
    benchmark::DoNotOptimize(out->GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_MemcpyOfExpandedImage)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
