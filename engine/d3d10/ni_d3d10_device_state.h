#pragma once
// What the second renderer has bound on its device: state objects, and per
// stage (vertex, geometry, pixel) samplers, shader resources and constant
// buffers, each kept until it is replaced; and the constant buffers the
// shaders want bound for each stage.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/ni_memory.h"
#include "platform/gpu_runtime.h"

class NiD3D10DataStream;
class NiD3D10ShaderProgram;

class NiD3D10DeviceState : public NiMemObject {
 public:
  static constexpr uint32_t SAMPLERS = 16, RESOURCES = 16, CONSTANT_BUFFERS = 15;
  using Stage = plat::gpu::rt::ShaderStage;

  explicit NiD3D10DeviceState(std::shared_ptr<plat::gpu::rt::Device> device);

  void SetBlendState(const std::shared_ptr<plat::gpu::rt::BlendState>& state, const float factor[4],
                     uint32_t sampleMask);
  void SetDepthStencilState(const std::shared_ptr<plat::gpu::rt::DepthStencilState>& state,
                            uint32_t stencilRef);
  void SetRasterizerState(const std::shared_ptr<plat::gpu::rt::RasterizerState>& state);
  // A first slot past the last does nothing; the count is cut to the slots left.
  void SetSamplers(Stage stage, uint32_t first,
                   std::span<const std::shared_ptr<plat::gpu::rt::SamplerState>> samplers);
  void SetShaderResources(Stage stage, uint32_t first,
                          std::span<const std::shared_ptr<plat::gpu::rt::View>> views);
  void ClearShaderResources(Stage stage);
  // A null program clears the stage.
  void SetShader(Stage stage, const std::shared_ptr<plat::gpu::rt::Shader>& shader);
  const std::shared_ptr<plat::gpu::rt::Shader>& GetShader(Stage stage) const {
    return m_akShaders[Index(stage)];
  }
  // Trailing empty buffers are left out of the device call, and a call of
  // only empty ones is not made; the record takes the whole count.
  void SetConstantBuffers(Stage stage, uint32_t first,
                          std::span<const std::shared_ptr<plat::gpu::rt::Buffer>> buffers);

  const std::shared_ptr<plat::gpu::rt::BlendState>& GetBlendState() const { return m_spBlend; }
  const std::shared_ptr<plat::gpu::rt::DepthStencilState>& GetDepthStencilState() const {
    return m_spDepthStencil;
  }
  const std::shared_ptr<plat::gpu::rt::RasterizerState>& GetRasterizerState() const {
    return m_spRasterizer;
  }
  uint32_t GetStencilRef() const { return m_uiStencilRef; }
  const std::shared_ptr<plat::gpu::rt::SamplerState>& GetSampler(Stage stage, uint32_t slot) const;
  const std::shared_ptr<plat::gpu::rt::View>& GetShaderResource(Stage stage, uint32_t slot) const;
  const std::shared_ptr<plat::gpu::rt::Buffer>& GetConstantBuffer(Stage stage, uint32_t slot) const;

 private:
  static uint32_t Index(Stage stage) { return uint32_t(stage) < 3 ? uint32_t(stage) : 0; }

  std::shared_ptr<plat::gpu::rt::Device> m_spDevice;
  std::shared_ptr<plat::gpu::rt::BlendState> m_spBlend;
  float m_afBlendFactor[4] = {0, 0, 0, 0};
  uint32_t m_uiSampleMask = 0xFFFFFFFFu;
  std::shared_ptr<plat::gpu::rt::DepthStencilState> m_spDepthStencil;
  uint32_t m_uiStencilRef = 0;
  std::shared_ptr<plat::gpu::rt::RasterizerState> m_spRasterizer;
  std::array<std::shared_ptr<plat::gpu::rt::SamplerState>, SAMPLERS> m_akSamplers[3];
  std::array<std::shared_ptr<plat::gpu::rt::View>, RESOURCES> m_akResources[3];
  std::array<std::shared_ptr<plat::gpu::rt::Buffer>, CONSTANT_BUFFERS> m_akConstantBuffers[3];
  std::shared_ptr<plat::gpu::rt::Shader> m_akShaders[3];
};

class NiD3D10ConstantBufferBindings : public NiMemObject {
 public:
  using Stage = plat::gpu::rt::ShaderStage;
  explicit NiD3D10ConstantBufferBindings(NiD3D10DeviceState* state) : m_pkState(state) {}
  // A slot takes the buffer (null empties it); slots past the last are ignored.
  void SetSlot(Stage stage, uint32_t slot, std::shared_ptr<plat::gpu::rt::Buffer> buffer);
  const std::shared_ptr<plat::gpu::rt::Buffer>& GetSlot(Stage stage, uint32_t slot) const;
  // Puts a buffer where its program expects it: at `slot` when that is not
  // -1, else at the program's constant buffer named `name` ("$Globals" when
  // empty). Nothing without a program, a stream, its device buffer or a
  // matching name.
  void SetConstantBuffer(const NiD3D10ShaderProgram* program, const NiD3D10DataStream* stream,
                         int32_t slot, const char* name);
  // Binds each stage's slots: vertex, geometry, pixel.
  void Apply();

 private:
  NiD3D10DeviceState* m_pkState;
  std::array<std::shared_ptr<plat::gpu::rt::Buffer>, NiD3D10DeviceState::CONSTANT_BUFFERS>
      m_akSlots[3];
};
