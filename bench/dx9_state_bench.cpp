// Shader constants and render states on the renderer over the recording
// device. Constants: writes of one float4 register, nine in ten of them to
// registers the same draw already wrote, with a draw (a commit) every ten
// writes. States: render-state writes, nine in ten repeating the value the
// state already has. Each through the renderer's cache, against the same
// writes sent straight to the device; device calls per draw (ten writes)
// are reported as a counter. Last, a device reset with default-pool
// resources through the renderer against the bare device calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/log.h"

namespace {

constexpr uint32_t kWritesPerDraw = 10;

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

// Made once and kept to the end of the process, as the engine is.
NiDX9Renderer* Renderer() {
  static NiDX9Renderer* renderer = [] {
    plat::SetLogMuted(true);
    if (!NiIsInitialised()) NiInit(nullptr);
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    NiDX9Renderer* made = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    if (made) made->IncRefCount();
    return made;
  }();
  return renderer;
}

// The recording device keeps a frame's calls until it presents: both runs
// present every thousand writes so the record stays small.
constexpr uint32_t kWritesPerPresent = 1000;

uint64_t Uploads(const plat::gpu::Device& device) {
  return plat::gpu::record::CallCount(device, "SetConstants");
}

// The register each write goes to: one new register a draw, the rest
// repeats of the draw's first.
std::vector<uint32_t> Registers(uint32_t writes) {
  std::vector<uint32_t> out(writes);
  for (uint32_t i = 0; i < writes; ++i)
    out[i] = (i % kWritesPerDraw == 0) ? (i / kWritesPerDraw) % 200 : out[i - i % kWritesPerDraw];
  return out;
}

void BM_ConstantManager(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  NiDX9ShaderConstantManager* m = renderer->GetShaderConstantManager();
  const std::vector<uint32_t> regs = Registers(uint32_t(state.range(0)));
  const float value[4] = {1, 2, 3, 4};
  plat::gpu::Device* device = renderer->GetD3DDevice();
  const uint64_t before = Uploads(*device);
  for (auto _ : state) {
    for (size_t i = 0; i < regs.size(); ++i) {
      m->SetVertexShaderConstantF(regs[i], value, 1);
      if (i % kWritesPerDraw == kWritesPerDraw - 1) m->CommitChanges();
      if (i % kWritesPerPresent == kWritesPerPresent - 1) device->Present();
    }
    m->CommitChanges();
  }
  state.counters["calls_per_draw"] =
      double(Uploads(*device) - before) /
      (double(state.iterations()) * double(regs.size() / kWritesPerDraw));
}
BENCHMARK(BM_ConstantManager)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ConstantsStraightToDevice(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device* device = renderer->GetD3DDevice();
  const std::vector<uint32_t> regs = Registers(uint32_t(state.range(0)));
  const float value[4] = {1, 2, 3, 4};
  const uint64_t before = Uploads(*device);
  for (auto _ : state) {
    for (size_t i = 0; i < regs.size(); ++i) {
      device->SetConstants(plat::gpu::ConstFile::kVertexFloat, regs[i], value, 1);
      if (i % kWritesPerPresent == kWritesPerPresent - 1) device->Present();
    }
  }
  state.counters["calls_per_draw"] =
      double(Uploads(*device) - before) /
      (double(state.iterations()) * double(regs.size() / kWritesPerDraw));
}
BENCHMARK(BM_ConstantsStraightToDevice)->Arg(1000)->Arg(10000)->Arg(100000);

// Ten states a draw; the first changes value each draw, the rest repeat.
struct StateWrite {
  uint32_t state, value;
};
std::vector<StateWrite> StateWrites(uint32_t writes) {
  static const uint32_t kStates[kWritesPerDraw] = {
      d3drs::CULLMODE,  d3drs::ZENABLE,   d3drs::ZWRITEENABLE,    d3drs::ALPHABLENDENABLE,
      d3drs::SRCBLEND,  d3drs::DESTBLEND, d3drs::ALPHATESTENABLE, d3drs::FOGENABLE,
      d3drs::SHADEMODE, d3drs::FILLMODE};
  std::vector<StateWrite> out(writes);
  for (uint32_t i = 0; i < writes; ++i) {
    const uint32_t k = i % kWritesPerDraw, draw = i / kWritesPerDraw;
    out[i] = {kStates[k], k == 0 ? 1 + draw % 3 : 1};
  }
  return out;
}

void BM_RenderStateCache(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  NiDX9RenderStateManager* cache = renderer->GetRenderState();
  plat::gpu::Device* device = renderer->GetD3DDevice();
  const std::vector<StateWrite> writes = StateWrites(uint32_t(state.range(0)));
  const uint64_t before = plat::gpu::record::CallCount(*device, "SetRenderState");
  for (auto _ : state) {
    for (size_t i = 0; i < writes.size(); ++i) {
      cache->SetRenderState(writes[i].state, writes[i].value);
      if (i % kWritesPerPresent == kWritesPerPresent - 1) device->Present();
    }
  }
  state.counters["calls_per_draw"] =
      double(plat::gpu::record::CallCount(*device, "SetRenderState") - before) /
      (double(state.iterations()) * double(writes.size() / kWritesPerDraw));
}
BENCHMARK(BM_RenderStateCache)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_RenderStatesStraightToDevice(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device* device = renderer->GetD3DDevice();
  const std::vector<StateWrite> writes = StateWrites(uint32_t(state.range(0)));
  const uint64_t before = plat::gpu::record::CallCount(*device, "SetRenderState");
  for (auto _ : state) {
    for (size_t i = 0; i < writes.size(); ++i) {
      device->SetRenderState(writes[i].state, writes[i].value);
      if (i % kWritesPerPresent == kWritesPerPresent - 1) device->Present();
    }
  }
  state.counters["calls_per_draw"] =
      double(plat::gpu::record::CallCount(*device, "SetRenderState") - before) /
      (double(state.iterations()) * double(writes.size() / kWritesPerDraw));
}
BENCHMARK(BM_RenderStatesStraightToDevice)->Arg(1000)->Arg(10000)->Arg(100000);

// A device reset with N default-pool vertex buffers registered with the
// renderer (each let go before and made again after), against the same
// buffers released and made again around a bare device reset.
class PooledBuffer final : public NiDX9DeviceResource {
 public:
  void OnDeviceLost(NiDX9Renderer& renderer) override {
    if (m_uiBuffer) renderer.GetD3DDevice()->Release(m_uiBuffer);
    m_uiBuffer = 0;
  }
  bool OnDeviceReset(NiDX9Renderer& renderer) override {
    return renderer.GetD3DDevice()->CreateVertexBuffer(256, 0, plat::gpu::Pool::kDefault,
                                                       &m_uiBuffer) == plat::gpu::Result::kOk;
  }

 private:
  plat::gpu::Handle m_uiBuffer = 0;
};

void BM_ResetDevice(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  std::vector<PooledBuffer> buffers(size_t(state.range(0)));
  for (PooledBuffer& b : buffers) {
    b.OnDeviceReset(*renderer);
    renderer->RegisterDeviceResource(&b, NiDX9DeviceResource::STEP_TEXTURES);
  }
  for (auto _ : state) {
    if (!renderer->ResetDevice()) state.SkipWithError("reset failed");
    renderer->GetD3DDevice()->Present();
  }
  for (PooledBuffer& b : buffers) {
    renderer->UnregisterDeviceResource(&b);
    b.OnDeviceLost(*renderer);
  }
}
BENCHMARK(BM_ResetDevice)->Arg(10)->Arg(100)->Arg(1000);

void BM_ResetStraightOnTheDevice(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  plat::gpu::Device* device = renderer->GetD3DDevice();
  std::vector<plat::gpu::Handle> buffers(size_t(state.range(0)));
  for (auto& b : buffers) device->CreateVertexBuffer(256, 0, plat::gpu::Pool::kDefault, &b);
  for (auto _ : state) {
    for (auto& b : buffers) device->Release(b);
    if (device->Reset(device->Params()) != plat::gpu::Result::kOk)
      state.SkipWithError("reset failed");
    for (auto& b : buffers) device->CreateVertexBuffer(256, 0, plat::gpu::Pool::kDefault, &b);
    device->Present();
  }
  for (auto& b : buffers) device->Release(b);
  // The renderer takes the device's new back buffer for the runs after.
  renderer->ResetDevice();
}
BENCHMARK(BM_ResetStraightOnTheDevice)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
