// The base image converter's conversions (a copy between equal formats, new
// or into a waiting image) beside a plain per-pixel copy loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_init.h"

namespace {

struct Engine {
  Engine() { NiInit(nullptr); }
};

NiPixelDataPtr Image(uint32_t side) {
  NiPixelDataPtr p = new NiPixelData(side, side, NiPixelFormat::RGBA32, 1);
  uint8_t* bytes = p->GetPixels();
  for (uint32_t i = 0; i < p->GetTotalSizeInBytes(); ++i) bytes[i] = uint8_t(i * 31 + 7);
  return p;
}

void BM_ConverterNewCopy(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Image(side);
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  for (auto _ : state) {
    NiPixelDataPtr out = c->ConvertPixelData(*src, NiPixelFormat::RGBA32, nullptr, false);
    benchmark::DoNotOptimize(out.Get());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConverterNewCopy)->Arg(64)->Arg(256)->Arg(1024);

void BM_ConverterIntoDestination(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Image(side);
  NiPixelDataPtr dst = Image(side);
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  for (auto _ : state) {
    NiPixelDataPtr out = c->ConvertPixelData(*src, NiPixelFormat::RGBA32, dst, false);
    benchmark::DoNotOptimize(out->GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConverterIntoDestination)->Arg(64)->Arg(256)->Arg(1024);

// The peer: four bytes a pixel moved by hand.
void BM_PlainPerPixelCopy(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Image(side);
  NiPixelDataPtr dst = Image(side);
  for (auto _ : state) {
    const uint8_t* in = src->GetPixels();
    uint8_t* out = dst->GetPixels();
    for (uint32_t i = 0; i < side * side; ++i) {
      out[4 * i] = in[4 * i];
      out[4 * i + 1] = in[4 * i + 1];
      out[4 * i + 2] = in[4 * i + 2];
      out[4 * i + 3] = in[4 * i + 3];
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PlainPerPixelCopy)->Arg(64)->Arg(256)->Arg(1024);

}  // namespace
