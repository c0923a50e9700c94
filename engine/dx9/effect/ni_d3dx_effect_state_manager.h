#pragma once
// The one state manager effects draw through: every render state, texture,
// sampler and stage state, program and constant an effect sets goes into
// the renderer's state caches and constant manager, so effect drawing and
// engine drawing share one view of the device. Transforms, material and
// lights go straight to the device. Main thread; the count is atomic.
#include <atomic>
#include <cstdint>

#include "platform/effect.h"

class NiDX9Renderer;
class NiDX9RenderStateManager;

class NiD3DXEffectStateManager final : public plat::fx::StateManager {
 public:
  // The process-wide instance, made for the renderer on first request;
  // null when the renderer has no state cache or device. The caller holds
  // no reference until it adds one.
  static NiD3DXEffectStateManager* GetEffectStateManager(NiDX9Renderer* renderer);
  static NiD3DXEffectStateManager* GetInstance() { return ms_pkInstance; }

  uint32_t AddRef() override;
  uint32_t Release() override;
  plat::gpu::Result SetTransform(plat::gpu::Transform which, const float matrix[16]) override;
  plat::gpu::Result SetMaterial(const plat::gpu::Material& material) override;
  plat::gpu::Result SetLight(uint32_t index, const plat::gpu::Light& light) override;
  plat::gpu::Result LightEnable(uint32_t index, bool enable) override;
  plat::gpu::Result SetRenderState(uint32_t state, uint32_t value) override;
  plat::gpu::Result SetTexture(uint32_t stage, plat::gpu::Handle texture) override;
  plat::gpu::Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
  plat::gpu::Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
  plat::gpu::Result SetFVF(uint32_t fvf) override;
  plat::gpu::Result SetVertexShader(plat::gpu::Handle program) override;
  plat::gpu::Result SetPixelShader(plat::gpu::Handle program) override;
  plat::gpu::Result SetVertexShaderConstantF(uint32_t start, const float* v,
                                             uint32_t count) override;
  plat::gpu::Result SetVertexShaderConstantI(uint32_t start, const int32_t* v,
                                             uint32_t count) override;
  plat::gpu::Result SetVertexShaderConstantB(uint32_t start, const int32_t* v,
                                             uint32_t count) override;
  plat::gpu::Result SetPixelShaderConstantF(uint32_t start, const float* v,
                                            uint32_t count) override;
  plat::gpu::Result SetPixelShaderConstantI(uint32_t start, const int32_t* v,
                                            uint32_t count) override;
  plat::gpu::Result SetPixelShaderConstantB(uint32_t start, const int32_t* v,
                                            uint32_t count) override;

  // The highest stage the effect set a texture on in this pass (-1 at its
  // start).
  int32_t GetHighestTextureStage() const { return m_iHighestStage; }
  void SetHighestTextureStage(int32_t stage) { m_iHighestStage = stage; }
  uint32_t GetRefCount() const { return m_uiRefCount.load(); }

 private:
  explicit NiD3DXEffectStateManager(NiDX9Renderer* renderer);
  ~NiD3DXEffectStateManager() override;

  int32_t m_iHighestStage = -1;
  std::atomic<uint32_t> m_uiRefCount{0};
  NiDX9Renderer* m_pkRenderer;
  NiDX9RenderStateManager* m_pkRenderState;
  plat::gpu::Device* m_pkDevice;
  static NiD3DXEffectStateManager* ms_pkInstance;
};
