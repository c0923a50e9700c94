#pragma once
// The renderer's tests: the engine started, the device library answered by
// a recording system of one capability profile (wrapped so the tests see
// every device creation tried), and everything process-wide put back after.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "tests/support/engine_scope.h"

namespace dx9_test {

// An array the geometry data may own and free.
template <typename T>
T* EngineArray(const std::vector<T>& values) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * values.size()));
  std::memcpy(static_cast<void*>(out), values.data(), sizeof(T) * values.size());
  return out;
}

struct Attempt {
  plat::gpu::DeviceKind kind;
  plat::gpu::VertexProcessing processing;
  bool operator==(const Attempt&) const = default;
};

// Passes every call on, noting device creations.
class SpySystem final : public plat::gpu::System {
 public:
  explicit SpySystem(std::unique_ptr<plat::gpu::System> inner) : inner_(std::move(inner)) {}
  const char* Name() const override { return inner_->Name(); }
  uint32_t AdapterCount() const override { return inner_->AdapterCount(); }
  plat::gpu::Result GetAdapterInfo(uint32_t a, plat::gpu::AdapterInfo* out) const override {
    return inner_->GetAdapterInfo(a, out);
  }
  uint32_t ModeCount(uint32_t a, plat::gpu::Format f) const override {
    return inner_->ModeCount(a, f);
  }
  plat::gpu::Result GetMode(uint32_t a, plat::gpu::Format f, uint32_t i,
                            plat::gpu::DisplayMode* out) const override {
    return inner_->GetMode(a, f, i, out);
  }
  plat::gpu::Result CurrentMode(uint32_t a, plat::gpu::DisplayMode* out) const override {
    return inner_->CurrentMode(a, out);
  }
  plat::gpu::Result GetDeviceCaps(uint32_t a, plat::gpu::DeviceKind k,
                                  plat::gpu::Caps* out) const override {
    return inner_->GetDeviceCaps(a, k, out);
  }
  plat::gpu::Result CheckFormat(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format d,
                                plat::gpu::ResourceKind w, plat::gpu::Format f) const override {
    if (w == plat::gpu::ResourceKind::kCubeTexture && RefuseCubeTextures())
      return plat::gpu::Result::kNotAvailable;
    return inner_->CheckFormat(a, k, d, w, f);
  }
  plat::gpu::Result CheckDepthStencilMatch(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format d,
                                           plat::gpu::Format t,
                                           plat::gpu::Format z) const override {
    return inner_->CheckDepthStencilMatch(a, k, d, t, z);
  }
  plat::gpu::Result CheckMultiSample(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::Format f,
                                     bool w, uint32_t s, uint32_t* q) const override {
    return inner_->CheckMultiSample(a, k, f, w, s, q);
  }
  plat::gpu::Result CreateDevice(uint32_t a, plat::gpu::DeviceKind k, plat::gpu::VertexProcessing p,
                                 const plat::gpu::PresentParams& params,
                                 std::unique_ptr<plat::gpu::Device>* out) override {
    Attempts().push_back({k, p});
    return inner_->CreateDevice(a, k, p, params, out);
  }

  // A device without cube textures.
  static bool& RefuseCubeTextures() {
    static bool refuse = false;
    return refuse;
  }
  static std::vector<Attempt>& Attempts() {
    static std::vector<Attempt> attempts;
    return attempts;
  }

 private:
  std::unique_ptr<plat::gpu::System> inner_;
};

inline plat::gpu::Profile& LoaderProfile() {
  static plat::gpu::Profile profile = plat::gpu::Profile::kShaderModel3;
  return profile;
}
inline int& LoaderCalls() {
  static int calls = 0;
  return calls;
}
inline std::unique_ptr<plat::gpu::System> LoadRecording() {
  ++LoaderCalls();
  return std::make_unique<SpySystem>(plat::gpu::CreateRecordingSystem(LoaderProfile()));
}

class Dx9Test : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UseProfile(plat::gpu::Profile::kShaderModel3);
  }
  void TearDown() override {
    NiDX9Renderer::ReleaseDirect3D();
    // Passes, units and stage sets given back during the test are freed
    // (the library shutdown's order), so none is left over at exit.
    NiD3DShaderPass::DestroyPool();
    NiD3DTextureUnit::DestroyPool();
    NiD3DStageStateSet::DestroyPool();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiTexture::ResetPlaceholderPixelFormat();
    SpySystem::Attempts().clear();
    SpySystem::RefuseCubeTextures() = false;
    EngineTest::TearDown();
  }
  static void UseProfile(plat::gpu::Profile profile) {
    NiDX9Renderer::ReleaseDirect3D();
    LoaderProfile() = profile;
    LoaderCalls() = 0;
    NiDX9Renderer::SetSystemLoader(&LoadRecording);
    SpySystem::Attempts().clear();
  }
};

// A renderer of the given size with the vertex packers ready; shapes made
// by a test are kept until its end, freed before the renderer.
class RendererTest : public Dx9Test {
 protected:
  explicit RendererTest(uint32_t width = 320, uint32_t height = 240)
      : width_(width), height_(height) {}
  void SetUp() override {
    Dx9Test::SetUp();
    NiD3DPackerTable::Create();
    renderer = NiDX9Renderer::Create(width_, height_, 0, 1, 1);
    ASSERT_TRUE(renderer);
    device = renderer->GetD3DDevice();
  }
  void TearDown() override {
    shapes.clear();
    renderer = nullptr;
    NiD3DPackerTable::Destroy();
    Dx9Test::TearDown();
  }
  NiTriShape* Keep(NiTriShapeData* data) {
    auto* shape = new NiTriShape(data);
    shapes.push_back(shape);
    return shape;
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  std::vector<NiPointer<NiTriShape>> shapes;

 private:
  uint32_t width_, height_;
};

}  // namespace dx9_test
