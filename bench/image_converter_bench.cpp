// The base image converter's conversions (a copy between equal formats, new
// or into a waiting image) beside a plain per-pixel copy loop; the
// application's converter into the common device layouts beside loops
// written for each pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_init.h"

namespace {

// Times pixel format conversions on square images whose side is the benchmark's argument, and
// reports pixels per second. A benchmark starts the engine through its own function-local static,
// builds its source image, and only then enters the timed loop, so filling the source is not
// measured. The converter benchmarks and their hand-written loops take sources from the same two
// builders, which makes their rates comparable at equal sizes. Since the static belongs to the
// function, NiInit runs once for each benchmark function, and each template instance, that is run.
struct Engine {
  Engine() { NiInit(nullptr); }
};

// Fills the image with a fixed byte pattern, so runs see the same input. The first pixel is 7, 38,
// 69, 100; as 31 is odd, the bytes pass through all 256 values before repeating, which is every 64
// pixels.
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
    // The null destination leaves the converter to supply the image, and the handle goes out of
    // scope at the end of the pass, so giving it up is timed too.
    NiPixelDataPtr out = c->ConvertPixelData(*src, NiPixelFormat::RGBA32, nullptr, false);
    benchmark::DoNotOptimize(out.Get());
  }
  // The iteration count is 64 bits wide and comes first, so the whole product is worked out in 64
  // bits.
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConverterNewCopy)->Arg(64)->Arg(256)->Arg(1024);

void BM_ConverterIntoDestination(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = Image(side);
  // Made once outside the loop, so the passes write over the same image instead of asking for a
  // new one.
  NiPixelDataPtr dst = Image(side);
  NiImageConverter* c = NiImageConverter::GetImageConverter();
  for (auto _ : state) {
    // The returned handle is read, not dst, so the result counts as used whichever image the
    // converter hands back.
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
    // Handing over the pointer makes the stores count as observed; otherwise the compiler could
    // drop the copy.
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PlainPerPixelCopy)->Arg(64)->Arg(256)->Arg(1024);

// The application's converter into a waiting image of each common device
// layout, beside a loop written for that one pair of formats.
NiPixelDataPtr Rgb24Image(uint32_t side) {
  NiPixelDataPtr p = new NiPixelData(side, side, NiPixelFormat::RGB24, 1);
  uint8_t* bytes = p->GetPixels();
  for (uint32_t i = 0; i < p->GetTotalSizeInBytes(); ++i) bytes[i] = uint8_t(i * 29 + 3);
  return p;
}

// The formats are bound by reference, so they must be objects with static storage duration, not
// temporaries.
template <const NiPixelFormat& From, const NiPixelFormat& To>
void BM_FileConverterInto(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  // Only a 24-bit source gets the three-byte image; any other From is given RGBA32 bytes, so a
  // further source layout needs its own builder here.
  NiPixelDataPtr src = From.GetBitsPerPixel() == 24 ? Rgb24Image(side) : Image(side);
  NiPixelDataPtr dst = new NiPixelData(side, side, To, 1);
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  for (auto _ : state) {
    // The destination comes first here, while the base converter's call above takes the source
    // first.
    converter->ConvertPixelDataFormat(*dst, *src, -1);
    benchmark::DoNotOptimize(dst->GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK_TEMPLATE(BM_FileConverterInto, NiPixelFormat::RGBA32, NiPixelFormat::BGR565)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024);
BENCHMARK_TEMPLATE(BM_FileConverterInto, NiPixelFormat::RGBA32, NiPixelFormat::BGRA16)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024);
BENCHMARK_TEMPLATE(BM_FileConverterInto, NiPixelFormat::RGBA32, NiPixelFormat::BGRA4444)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024);
BENCHMARK_TEMPLATE(BM_FileConverterInto, NiPixelFormat::RGBA32, NiPixelFormat::BGRA32)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024);
BENCHMARK_TEMPLATE(BM_FileConverterInto, NiPixelFormat::RGB24, NiPixelFormat::BGRA32)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024);

// The peers: each pair's loop with its shifts written out.
template <int kPair>
void BM_PlainLoopPair(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr src = kPair == 4 ? Rgb24Image(side) : Image(side);
  // Sized for the widest output, four bytes a pixel; the 16-bit pairs fill only the first half.
  std::vector<uint8_t> dst(size_t(side) * side * 4);
  const uint32_t n = side * side;
  for (auto _ : state) {
    const uint8_t* in = src->GetPixels();
    uint8_t* out = dst.data();
    for (uint32_t i = 0; i < n; ++i) {
      // The branch is settled at compile time, so each instance's loop holds one conversion and no
      // test per pixel.
      if constexpr (kPair == 0) {  // RGBA32 to 5:6:5
        const uint8_t* p = in + 4 * size_t(i);
        // The top 5, 6 and 5 bits are kept. Image's first pixel 7, 38, 69 gives 0, 9 and 8, so w
        // is 9 * 32 + 8 = 296, stored low byte first as 0x28, 0x01.
        const uint32_t w = uint32_t(p[0] >> 3) << 11 | uint32_t(p[1] >> 2) << 5 | p[2] >> 3;
        out[2 * size_t(i)] = uint8_t(w), out[2 * size_t(i) + 1] = uint8_t(w >> 8);
      } else if constexpr (kPair == 1) {  // RGBA32 to 5:5:5:1
        const uint8_t* p = in + 4 * size_t(i);
        // Alpha shrinks to its top bit, so values from 128 up set it. The first pixel's alpha of
        // 100 leaves it clear.
        const uint32_t w = uint32_t(p[3] >> 7) << 15 | uint32_t(p[0] >> 3) << 10 |
                           uint32_t(p[1] >> 3) << 5 | p[2] >> 3;
        out[2 * size_t(i)] = uint8_t(w), out[2 * size_t(i) + 1] = uint8_t(w >> 8);
      } else if constexpr (kPair == 2) {  // RGBA32 to 4:4:4:4
        const uint8_t* p = in + 4 * size_t(i);
        // The first pixel 7, 38, 69, 100 keeps the high halves 0, 2, 4, 6, and w becomes 0x6024.
        const uint32_t w = uint32_t(p[3] >> 4) << 12 | uint32_t(p[0] >> 4) << 8 |
                           uint32_t(p[1] >> 4) << 4 | p[2] >> 4;
        out[2 * size_t(i)] = uint8_t(w), out[2 * size_t(i) + 1] = uint8_t(w >> 8);
      } else if constexpr (kPair == 3) {  // RGBA32 to BGRA32
        const uint8_t* p = in + 4 * size_t(i);
        uint8_t* o = out + 4 * size_t(i);
        o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3];
      } else {  // RGB24 to BGRA32
        const uint8_t* p = in + 3 * size_t(i);
        uint8_t* o = out + 4 * size_t(i);
        // The source has no alpha, so the pixel is made opaque: 3, 32, 61 becomes 61, 32, 3, 255.
        o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255;
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
// Pairs 0 to 4 follow the order and sizes of the BM_FileConverterInto registrations, so results
// line up row by row.
BENCHMARK_TEMPLATE(BM_PlainLoopPair, 0)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK_TEMPLATE(BM_PlainLoopPair, 1)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK_TEMPLATE(BM_PlainLoopPair, 2)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK_TEMPLATE(BM_PlainLoopPair, 3)->Arg(256)->Arg(512)->Arg(1024);
BENCHMARK_TEMPLATE(BM_PlainLoopPair, 4)->Arg(256)->Arg(512)->Arg(1024);

}  // namespace
