// Graphics device: one frame of N drawn objects as the renderer draws
// small dynamic geometry: per object a world matrix, two states, a range of
// a shared 64 KiB dynamic buffer locked, written and unlocked, and a draw
// through the fixed-function path. On the OpenGL back end offscreen beside
// the recording back end (the peer: the same calls kept, not drawn).
// Counters: device calls and GL calls per object (the GL calls of the
// frame's own begin, read-back and present spread over its objects), and
// bytes the unlocks sent per frame beside what sending the whole buffer at
// every unlock would have been.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_gl/back_end.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/log.h"
#include "tests/support/gpu_scenes.h"

namespace {

namespace gpu = plat::gpu;
constexpr uint32_t kSharedBytes = 65536;
constexpr uint32_t kCallsPerObject = 7;  // transform, 2 states, lock, unlock, stream, draw

struct Frame {
  std::unique_ptr<gpu::System> system;
  std::unique_ptr<gpu::Device> device;
  gpu::Handle vb = 0, decl = 0;
};

bool Build(Frame* f, std::unique_ptr<gpu::System> system) {
  if (!system) return false;
  f->system = std::move(system);
  if (gpu::CreateDeviceWithFallbacks(*f->system, 0, gpu_scenes::SmallTarget(), &f->device,
                                     nullptr) != gpu::Result::kOk)
    return false;
  gpu::Device& d = *f->device;
  return d.CreateVertexBuffer(kSharedBytes, gpu::usage::kDynamic | gpu::usage::kWriteOnly,
                              gpu::Pool::kDefault, &f->vb) == gpu::Result::kOk &&
         d.CreateVertexDeclaration(gpu_scenes::kElements, &f->decl) == gpu::Result::kOk &&
         d.SetVertexDeclaration(f->decl) == gpu::Result::kOk &&
         d.SetRenderState(gpu::rs::kLighting, 0) == gpu::Result::kOk &&
         d.SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone) == gpu::Result::kOk;
}

void DrawFrames(benchmark::State& state, gpu::Device& d, gpu::Handle vb) {
  const uint32_t objects = uint32_t(state.range(0));
  const uint32_t bytes = 3 * sizeof(gpu_scenes::Vertex);
  uint64_t uploaded = 0, glCalls = 0;
  gpu::Image pixel;
  for (auto _ : state) {
    const uint64_t before = d.UploadedBytes(), glBefore = gpu::gl::GlCallCount();
    d.BeginScene();
    uint32_t at = 0;
    for (uint32_t i = 0; i < objects; ++i) {
      const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100 % 100) / 50.0f - 1.0f;
      const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
      d.SetTransform(gpu::Transform::kWorld, world);
      d.SetRenderState(gpu::rs::kAlphaBlendEnable, i & 1);
      d.SetRenderState(gpu::rs::kTextureFactor, 0xFF000000u | i);
      // A new range each object; back to the start, discarding, when full.
      const bool wrap = at + bytes > kSharedBytes;
      if (wrap) at = 0;
      void* p = nullptr;
      if (d.LockBuffer(vb, at, bytes, wrap ? gpu::lock::kDiscard : gpu::lock::kNoOverwrite, &p) !=
          gpu::Result::kOk)
        break;
      const gpu_scenes::Vertex v[3] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                                       {0.02f, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                                       {0, 0.02f, 0.5f, 0xFFFFFFFF, 0, 0}};
      std::memcpy(p, v, bytes);
      d.UnlockBuffer(vb);
      d.SetStreamSource(0, vb, at, sizeof(gpu_scenes::Vertex));
      d.DrawPrimitive(gpu::Primitive::kTriangleList, 0, 1);
      at += bytes;
    }
    d.EndScene();
    d.ReadBack(d.BackBuffer(), &pixel);  // waits for the GPU
    d.Present();
    uploaded = d.UploadedBytes() - before;
    glCalls = gpu::gl::GlCallCount() - glBefore;
  }
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["calls/object"] = kCallsPerObject;
  state.counters["GL calls/object"] = objects ? double(glCalls) / objects : 0.0;
  state.counters["bytes/frame"] = double(uploaded);
  state.counters["whole-buffer bytes/frame"] = double(uint64_t(objects) * kSharedBytes);
}

void BM_GpuFrameRecording(benchmark::State& state) {
  Frame f;
  if (!Build(&f, gpu::CreateRecordingSystem())) {
    state.SkipWithError("no recording device");
    return;
  }
  DrawFrames(state, *f.device, f.vb);
}
BENCHMARK(BM_GpuFrameRecording)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GpuFrameOpenGl(benchmark::State& state) {
  plat::SetLogMuted(true);
  Frame f;
  if (!Build(&f, gpu::CreateGlSystem())) {
    state.SkipWithError("no OpenGL here");
    return;
  }
  DrawFrames(state, *f.device, f.vb);
}
BENCHMARK(BM_GpuFrameOpenGl)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
