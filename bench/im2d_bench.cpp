// The 2D renderer's batched quads: 200, 2,000 and 20,000 glyph quads a frame
// stored and flushed on the recording device, beside memcpy of the same
// vertices into one buffer. The draws per 500 quads are counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "render/draw_2d.h"
#include "render/im2d.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"

namespace {

// One recording renderer with a bound target, kept for the whole run.
struct Screen {
  Screen() {
    NiInit(nullptr);
    InstallScreenDeviceSystem();
    SelectScreenBackEnd(ScreenBackEnd::kRecording);
    plat::gpu::SetCallTextKept(false);
    SetScreenRenderer(NiDX9Renderer::Create(640, 480, 0, 0, 0));
    ScreenBeginFrame();
    BeginRendererFrame();
    BeginDefaultRenderTarget(0);
  }
};

void BM_Im2DGlyphQuads(benchmark::State& state) {
  static Screen screen;
  const int64_t quads = state.range(0);
  const CColourRGBA white{255, 255, 255, 255};
  const uint64_t drawsBefore = Im2DDrawCalls();
  for (auto _ : state) {
    for (int64_t i = 0; i < quads; ++i) {
      const float x = float(i % 80) * 8.0f, y = float((i / 80) % 30) * 16.0f;
      AddTexturedQuad(x, y, x + 8, y, x, y + 16, x + 8, y + 16, nullptr, white, CUVPair{0, 0},
                      CUVPair{1, 1});
    }
    Flush2DBatch();
  }
  const double draws = double(Im2DDrawCalls() - drawsBefore);
  state.counters["draws_per_500_quads"] = draws * 500.0 / double(quads * state.iterations());
  state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_Im2DGlyphQuads)->Arg(200)->Arg(2000)->Arg(20000);

// The peer: the same vertices copied into one buffer.
void BM_MemcpyOfGlyphVertices(benchmark::State& state) {
  const int64_t quads = state.range(0);
  std::vector<Im2DVertex> source(size_t(quads) * 4), target(size_t(quads) * 4);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(Im2DVertex));
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_MemcpyOfGlyphVertices)->Arg(200)->Arg(2000)->Arg(20000);

}  // namespace
