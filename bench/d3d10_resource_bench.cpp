// The second renderer's resources and frames on the recording back ends:
// creating and releasing N textures and N buffers through its resource
// creator, beside the first renderer's device making and releasing the same
// (the peer); and one clear-and-present frame of the second renderer's
// default group beside the first device's clear and present, on the
// recording back ends and on OpenGL offscreen.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"
#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"

namespace {

namespace gpu = plat::gpu;
namespace rt = plat::gpu::rt;

std::unique_ptr<gpu::Device> FirstDevice(std::unique_ptr<gpu::System>* system,
                                         bool openGl = false) {
  *system = openGl ? gpu::CreateGlSystem() : gpu::CreateRecordingSystem();
  if (!*system) return nullptr;
  gpu::PresentParams params;
  params.width = 640;
  params.height = 480;
  std::unique_ptr<gpu::Device> device;
  gpu::CreateDeviceWithFallbacks(**system, 0, params, &device, nullptr);
  return device;
}

void BM_D3D10CreateRelease(benchmark::State& state) {
  rt::record::SetCallTextKept(false);
  NiD3D10CreateErrorRecord();
  const auto device = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
  const NiD3D10ResourceCreator creator(device);
  const uint32_t n = uint32_t(state.range(0));
  for (auto _ : state) {
    for (uint32_t i = 0; i < n; ++i) {
      auto texture = creator.CreateTexture2D(64, 64, 1, 1, 28, 1, 0, rt::Usage::kDefault,
                                             rt::bind::kShaderResource, 0, 0, {});
      auto buffer = creator.CreateBuffer(4096, rt::Usage::kDynamic, rt::bind::kVertexBuffer,
                                         rt::cpu::kWrite, 0, nullptr);
      benchmark::DoNotOptimize(texture);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
  NiD3D10ReleaseLibrary();
  NiD3D10DestroyErrorRecord();
}
BENCHMARK(BM_D3D10CreateRelease)->Arg(10)->Arg(100)->Arg(1000);

void BM_FirstDeviceCreateRelease(benchmark::State& state) {
  std::unique_ptr<gpu::System> system;
  const auto device = FirstDevice(&system);
  const uint32_t n = uint32_t(state.range(0));
  for (auto _ : state) {
    for (uint32_t i = 0; i < n; ++i) {
      gpu::Handle texture = 0, buffer = 0;
      device->CreateTexture(64, 64, 1, 0, gpu::fmt::kA8R8G8B8, gpu::Pool::kManaged, &texture);
      device->CreateVertexBuffer(4096, gpu::usage::kDynamic | gpu::usage::kWriteOnly,
                                 gpu::Pool::kDefault, &buffer);
      device->Release(texture);
      device->Release(buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n * 2);
}
BENCHMARK(BM_FirstDeviceCreateRelease)->Arg(10)->Arg(100)->Arg(1000);

void BM_D3D10ClearPresent(benchmark::State& state) {
  const bool openGl = state.range(0) != 0;
  if (openGl) {
    std::string why;
    if (!rt::LoadGlLibrary("D3D10.dll", &why)) {
      state.SkipWithError(("no OpenGL here: " + why).c_str());
      return;
    }
    rt::SetLibraryLoader(&rt::LoadGlLibrary);
  }
  rt::record::SetCallTextKept(false);
  // The engine stays up for the whole run: other benchmarks keep scenes made
  // under the allocator that is installed now.
  if (!NiIsInitialised()) NiInit(nullptr);
  NiD3D10CreateErrorRecord();
  {
    NiD3D10RendererPtr renderer;
    if (!NiD3D10Renderer::Create(NiD3D10RendererSettings(1, 640, 480), renderer))
      state.SkipWithError("no second renderer");
    for (auto _ : state) {
      renderer->Do_BeginFrame();
      renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                            NiRenderer::CLEAR_ALL);
      renderer->EndUsingRenderTargetGroup();
      renderer->Do_DisplayFrame();
    }
  }
  NiD3D10ReleaseLibrary();
  NiD3D10DestroyErrorRecord();
  rt::SetLibraryLoader(nullptr);
}
// 0: the recording run-time; 1: OpenGL offscreen.
BENCHMARK(BM_D3D10ClearPresent)->Arg(0)->Arg(1);

void BM_FirstDeviceClearPresent(benchmark::State& state) {
  std::unique_ptr<gpu::System> system;
  const auto device = FirstDevice(&system, state.range(0) != 0);
  if (!device) {
    state.SkipWithError("no OpenGL here");
    return;
  }
  for (auto _ : state) {
    device->BeginScene();
    device->Clear(gpu::clear::kTarget | gpu::clear::kZBuffer | gpu::clear::kStencil, 0xFF808080u,
                  1.0f, 0);
    device->EndScene();
    device->Present();
  }
}
BENCHMARK(BM_FirstDeviceClearPresent)->Arg(0)->Arg(1);

}  // namespace
