// Uploading a square 32-bit texture with its full mip chain through the
// renderer's source-texture data (device texture made, every level locked
// and filled, the texture released again) on the recording device, beside a
// plain copy of the same bytes into memory already allocated. Sizes 256,
// 512 and 1024 texels a side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/log.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

// Made once and kept to the end of the process, as the engine is.
NiDX9Renderer* Renderer() {
  static NiDX9Renderer* renderer = [] {
    plat::SetLogMuted(true);
    // As the game runs it: counts and hashes, no call text.
    plat::gpu::SetCallTextKept(false);
    if (!NiIsInitialised()) NiInit(nullptr);
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    NiDX9Renderer* made = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    if (made) made->IncRefCount();
    return made;
  }();
  return renderer;
}

NiPixelDataPtr Image(uint32_t side) {
  NiPixelDataPtr pixels = new NiPixelData(side, side, NiPixelFormat::BGRA32, 0);
  for (uint32_t l = 0; l < pixels->GetNumMipmapLevels(); ++l)
    std::memset(pixels->GetPixels(l), int(l * 7 + 1), pixels->GetSizeInBytes(l));
  return pixels;
}

void BM_TextureUpload(benchmark::State& state) {
  NiDX9Renderer* renderer = Renderer();
  if (!renderer) {
    state.SkipWithError("no renderer");
    return;
  }
  NiSourceTexture::SetUsePreloading(false);
  NiSourceTexture::SetDestroyAppDataFlag(false);
  NiPixelDataPtr pixels = Image(uint32_t(state.range(0)));
  NiSourceTexturePtr texture = NiSourceTexture::Create(pixels);
  plat::gpu::Device* device = renderer->GetD3DDevice();
  for (auto _ : state) {
    NiDX9SourceTextureData* data = NiDX9SourceTextureData::Create(texture, renderer);
    benchmark::DoNotOptimize(data->GetD3DTexture());
    texture->SetRendererData(nullptr);
    device->Present();  // keeps the device's call record small
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * pixels->GetTotalSizeInBytes());
}
BENCHMARK(BM_TextureUpload)->Arg(256)->Arg(512)->Arg(1024);

void BM_TexturePlainCopy(benchmark::State& state) {
  NiPixelDataPtr pixels = Image(uint32_t(state.range(0)));
  std::vector<uint8_t> target(pixels->GetTotalSizeInBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), pixels->GetPixels(0), target.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * pixels->GetTotalSizeInBytes());
}
BENCHMARK(BM_TexturePlainCopy)->Arg(256)->Arg(512)->Arg(1024);

}  // namespace
