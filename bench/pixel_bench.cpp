// Pixel-format conversion and mipmap building over square images, beside
// the plain per-pixel loop a caller would write for one pair of formats.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_pixel_convert.h"

namespace {

// Times the engine's pixel conversions and mipmap building, each against a plain loop on the same
// generated image. Benchmarks that call the engine hold a static Engine, so NiInit runs before
// their first conversion and once per benchmark function, however often the library calls it
// again. Buffers are allocated before the timed loop, and items are counted as pixels of the
// full-size image.
struct Engine {
  Engine() { NiInit(nullptr); }
};

// The bytes start 7, 38, 69, 100 and wrap at 256. As 31 is odd, all 256 values occur before the
// pattern repeats, every 64 pixels.
std::vector<uint8_t> Image(uint32_t side) {
  std::vector<uint8_t> v(size_t(side) * side * 4);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 31 + 7);
  return v;
}

void BM_ConvertRgba32ToBgra32(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> src = Image(side);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    NiConvertPixels(NiPixelFormat::RGBA32, src.data(), NiPixelFormat::BGRA32, dst.data(),
                    side * side);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConvertRgba32ToBgra32)->Arg(256)->Arg(512)->Arg(1024);

// The peer: a loop that knows both formats.
void BM_PlainLoopRgba32ToBgra32(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> src = Image(side);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    for (size_t i = 0; i < src.size(); i += 4) {
      // Only bytes 0 and 2 change places; green and alpha stay where they are.
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
      dst[i + 3] = src[i + 3];
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PlainLoopRgba32ToBgra32)->Arg(256)->Arg(512)->Arg(1024);

void BM_ConvertRgba32To565(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> src = Image(side);
  std::vector<uint8_t> dst(size_t(side) * side * 2);
  for (auto _ : state) {
    NiConvertPixels(NiPixelFormat::RGBA32, src.data(), NiPixelFormat::BGR565, dst.data(),
                    side * side);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_ConvertRgba32To565)->Arg(256)->Arg(512)->Arg(1024);

void BM_PlainLoopRgba32To565(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  const std::vector<uint8_t> src = Image(side);
  std::vector<uint8_t> dst(size_t(side) * side * 2);
  for (auto _ : state) {
    for (size_t i = 0, o = 0; i < src.size(); i += 4, o += 2) {
      // Keeps the top 5, 6 and 5 bits of red, green and blue. The first pixel, 7, 38, 69, gives 0,
      // 9 and 8, packed as 0x0128.
      const uint32_t w =
          uint32_t(src[i] >> 3) << 11 | uint32_t(src[i + 1] >> 2) << 5 | uint32_t(src[i + 2] >> 3);
      // The low byte goes first: 0x28, then 0x01.
      dst[o] = uint8_t(w);
      dst[o + 1] = uint8_t(w >> 8);
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PlainLoopRgba32To565)->Arg(256)->Arg(512)->Arg(1024);

void BM_BuildMipmaps(benchmark::State& state) {
  static Engine engine;
  const uint32_t side = uint32_t(state.range(0));
  NiPixelDataPtr p = new NiPixelData(side, side, NiPixelFormat::RGBA32, 0, 1);
  const std::vector<uint8_t> src = Image(side);
  // The base level is filled once, outside the timing.
  std::copy(src.begin(), src.end(), p->GetPixels());
  for (auto _ : state) {
    NiBuildMipmaps(*p);
    benchmark::DoNotOptimize(p->GetPixels(1));
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_BuildMipmaps)->Arg(256)->Arg(512)->Arg(1024);

// The peer: a 2 x 2 box filter down the chain of a 32-bit image.
void BM_PlainLoopMipmaps(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  std::vector<uint8_t> level0 = Image(side);
  // The levels below the base need under a third of its size, so half is enough: side 256 needs
  // 87380 bytes and gets 131136.
  std::vector<uint8_t> chain(level0.size() / 2 + 64);
  for (auto _ : state) {
    const uint8_t* above = level0.data();
    uint8_t* out = chain.data();
    for (uint32_t s = side; s > 1; s /= 2) {
      const uint32_t n = s / 2;
      for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
          for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t sum = above[((2 * y) * s + 2 * x) * 4 + c] +
                                 above[((2 * y) * s + 2 * x + 1) * 4 + c] +
                                 above[((2 * y + 1) * s + 2 * x) * 4 + c] +
                                 above[((2 * y + 1) * s + 2 * x + 1) * 4 + c];
            // Adding 2 rounds to nearest: a sum of 7 gives 2, not 1. The largest sum, 1020, still
            // gives 255.
            out[(y * n + x) * 4 + c] = uint8_t((sum + 2) / 4);
          }
      // The level just written becomes the next source, and out moves past it so that reads and
      // writes never overlap.
      above = out;
      out += size_t(n) * n * 4;
    }
    benchmark::DoNotOptimize(chain.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PlainLoopMipmaps)->Arg(256)->Arg(512)->Arg(1024);

}  // namespace
