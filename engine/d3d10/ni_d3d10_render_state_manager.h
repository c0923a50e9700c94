/*
 * Holds a default and a current copy of each description and declares the mask bits by which
 * callers name the fields they want changed. The Set and Apply methods edit the current copy,
 * ResetToDefaults restores it and CommitStates reads it, while the mirror flag is kept apart and
 * affects only what is committed. A mask has meaning only together with its own kind of
 * description, since each enum starts again at bit 0.
 */
#pragma once
// The second renderer's render state: the current blend, depth-stencil,
// rasterizer and sampler descriptions, edited field by field by the engine's
// properties and by shaders' render-state groups, and turned into state
// objects bound through the device state before each draw.
#include <cstdint>
#include <memory>

#include "engine/core/ni_memory.h"
#include "platform/gpu_runtime.h"

class NiAlphaProperty;
class NiD3D10DeviceState;
class NiD3D10RenderStateGroup;
class NiProperty;
class NiPropertyState;
class NiStencilProperty;
class NiZBufferProperty;

class NiD3D10RenderStateManager : public NiMemObject {
 public:
  // Must agree with the constants in NiD3D10RenderStateGroup, because ApplyRenderStateGroup runs
  // these counts over the group's remap tables.
  static constexpr uint32_t STAGES = 3, SAMPLERS = 16;
  // Field-mask bits, from bit 0 in the order of each description's fields.
  enum : uint32_t {
    BLEND_ALPHA_TO_COVERAGE = 1u << 0,
    // Bits 1 to 8 belong to BlendEnableBit. These three must equal the group's 0x200, 0x400 and
    // 0x800, since its masks are passed on unchanged.
    BLEND_SRC = 1u << 9,
    BLEND_DEST = 1u << 10,
    BLEND_OP = 1u << 11,
    BLEND_SRC_ALPHA = 1u << 12,
    BLEND_DEST_ALPHA = 1u << 13,
    BLEND_OP_ALPHA = 1u << 14,
  };
  // For targets 0 to 7, giving bits 1 to 8; target 8 would land on BLEND_SRC.
  static constexpr uint32_t BlendEnableBit(uint32_t target) { return 1u << (1 + target); }
  // Targets 0 to 7 take bits 15 to 22, just above BLEND_OP_ALPHA.
  static constexpr uint32_t WriteMaskBit(uint32_t target) { return 1u << (15 + target); }
  enum : uint32_t {
    DEPTH_ENABLE = 1u << 0,
    DEPTH_WRITE_MASK = 1u << 1,
    DEPTH_FUNC = 1u << 2,
    STENCIL_ENABLE = 1u << 3,
    STENCIL_READ_MASK = 1u << 4,
    STENCIL_WRITE_MASK = 1u << 5,
    FRONT_FAIL = 1u << 6,
    FRONT_DEPTH_FAIL = 1u << 7,
    FRONT_PASS = 1u << 8,
    FRONT_FUNC = 1u << 9,
    // Each back-face bit is the matching front-face bit shifted left by four.
    BACK_FAIL = 1u << 10,
    BACK_DEPTH_FAIL = 1u << 11,
    BACK_PASS = 1u << 12,
    BACK_FUNC = 1u << 13,
  };
  enum : uint32_t {
    FILL_MODE = 1u << 0,
    CULL_MODE = 1u << 1,
    FRONT_CCW = 1u << 2,
    DEPTH_BIAS = 1u << 3,
    DEPTH_BIAS_CLAMP = 1u << 4,
    SLOPE_SCALED_BIAS = 1u << 5,
    DEPTH_CLIP = 1u << 6,
    SCISSOR = 1u << 7,
    MULTISAMPLE = 1u << 8,
    ANTIALIASED_LINES = 1u << 9,
  };
  enum : uint32_t {
    // The filter, U, V and maximum LOD bits must match the group's 0x1, 0x2, 0x4 and 0x200.
    SAMPLER_FILTER = 1u << 0,
    SAMPLER_ADDRESS_U = 1u << 1,
    SAMPLER_ADDRESS_V = 1u << 2,
    SAMPLER_ADDRESS_W = 1u << 3,
    SAMPLER_LOD_BIAS = 1u << 4,
    SAMPLER_MAX_ANISOTROPY = 1u << 5,
    SAMPLER_COMPARISON = 1u << 6,
    SAMPLER_BORDER = 1u << 7,
    SAMPLER_MIN_LOD = 1u << 8,
    SAMPLER_MAX_LOD = 1u << 9,
  };

  NiD3D10RenderStateManager(std::shared_ptr<plat::gpu::rt::Device> device,
                            NiD3D10DeviceState* state);

  void SetBlendState(const plat::gpu::rt::BlendDesc& desc, uint32_t mask);
  void SetDepthStencilState(const plat::gpu::rt::DepthStencilDesc& desc, uint32_t mask);
  void SetRasterizerState(const plat::gpu::rt::RasterizerDesc& desc, uint32_t mask);
  // Stage 0 vertex, 1 pixel, 2 geometry; a sampler of 16 or more is ignored.
  void SetSamplerState(uint32_t stage, uint32_t sampler, const plat::gpu::rt::SamplerDesc& desc,
                       uint32_t mask);
  // Gives the winding before mirroring, which can differ from what is bound.
  void GetRasterizerState(plat::gpu::rt::RasterizerDesc& desc) const { desc = m_kRasterizer; }
  void GetDefaultRasterizerState(plat::gpu::rt::RasterizerDesc& desc) const {
    desc = m_kDefaultRasterizer;
  }
  // The current description does not change until the next ResetToDefaults.
  void SetDefaultRasterizerState(const plat::gpu::rt::RasterizerDesc& desc) {
    m_kDefaultRasterizer = desc;
  }
  // A reference to live state; copy it to keep a snapshot across later edits.
  const plat::gpu::rt::BlendDesc& GetCurrentBlendDesc() const { return m_kBlend; }
  const plat::gpu::rt::DepthStencilDesc& GetCurrentDepthStencilDesc() const {
    return m_kDepthStencil;
  }
  const plat::gpu::rt::SamplerDesc& GetCurrentSamplerDesc(uint32_t stage, uint32_t sampler) const;
  uint32_t GetStencilRef() const { return m_uiStencilRef; }
  void ResetToDefaults();
  // Takes effect at the next CommitStates.
  void SetMirror(bool mirror) { m_bMirror = mirror; }

  // The four property methods return false on null and change nothing, whereas
  // ApplyRenderStateGroup accepts null.
  bool ApplyAlphaProperty(const NiAlphaProperty* property);
  bool ApplyStencilProperty(const NiStencilProperty* property);
  bool ApplyWireframeProperty(const NiProperty* property);
  bool ApplyZBufferProperty(const NiZBufferProperty* property);
  bool ApplyProperties(const NiPropertyState* state);
  bool ApplyRenderStateGroup(const NiD3D10RenderStateGroup* group);
  // Makes state objects of the current descriptions and binds them.
  void CommitStates();

  // The converters use no instance state, so they can be called without a manager.
  static uint32_t ConvertGbBlendToD3D10Blend(uint32_t blend);
  static uint32_t ConvertGbStencilFuncToD3D10Comparison(uint32_t func);
  static uint32_t ConvertGbStencilActionToD3D10StencilOp(uint32_t action);
  static uint32_t ConvertGbDepthFuncToD3D10Comparison(uint32_t func);
  static uint32_t ConvertGbFilterModeToD3D10Filter(uint32_t mode);
  static bool ConvertGbFilterModeToMipmapEnable(uint32_t mode);
  static uint32_t ConvertGbClampModeToD3D10AddressU(uint32_t mode);
  static uint32_t ConvertGbClampModeToD3D10AddressV(uint32_t mode);

 private:
  std::shared_ptr<plat::gpu::rt::Device> m_spDevice;
  // Borrowed, not owned: it must outlive the manager.
  NiD3D10DeviceState* m_pkState;
  plat::gpu::rt::BlendDesc m_kDefaultBlend, m_kBlend;
  plat::gpu::rt::DepthStencilDesc m_kDefaultDepthStencil, m_kDepthStencil;
  plat::gpu::rt::RasterizerDesc m_kDefaultRasterizer, m_kRasterizer;
  plat::gpu::rt::SamplerDesc m_akDefaultSamplers[STAGES][SAMPLERS], m_akSamplers[STAGES][SAMPLERS];
  float m_afDefaultBlendFactor[4] = {0, 0, 0, 0}, m_afBlendFactor[4] = {0, 0, 0, 0};
  // All bits set, so no sample is masked out.
  uint32_t m_uiDefaultSampleMask = 0xFFFFFFFFu, m_uiSampleMask = 0xFFFFFFFFu;
  uint32_t m_uiDefaultStencilRef = 0, m_uiStencilRef = 0;
  bool m_bMirror = false;
};
