#pragma once
// A shader's or a pass's state overrides: parts of a blend, depth-stencil
// and rasterizer description, a blend factor, sample mask and stencil
// reference, and sampler descriptions for three stages of sixteen, each
// with a mask of the fields actually set. Each stage's sampler remap says
// which description sampler register j takes.
#include <cstdint>

#include "engine/core/ni_ref_object.h"
#include "platform/gpu_runtime.h"

class NiD3D10RenderStateGroup : public NiRefObject {
 public:
  static constexpr uint32_t STAGES = 3, SAMPLERS = 16;
  // Field-mask bits (the render-state manager uses the rest of each mask).
  static constexpr uint32_t BLEND_SRC = 0x200, BLEND_DEST = 0x400, BLEND_OP = 0x800;
  static constexpr uint32_t SAMPLER_FILTER = 0x1, SAMPLER_ADDRESS_U = 0x2, SAMPLER_ADDRESS_V = 0x4,
                            SAMPLER_MAX_LOD = 0x200;
  static constexpr uint32_t BlendEnableBit(uint32_t target) { return 1u << (target + 1); }

  NiD3D10RenderStateGroup();
  void Reset();

  void SetBlendEnable(uint32_t target, uint32_t enable);
  void SetSrcBlend(uint32_t blend);
  bool GetSrcBlend(uint32_t& blend) const;
  void ClearSrcBlend() { m_uiBlendMask &= ~BLEND_SRC; }
  void SetDestBlend(uint32_t blend);
  bool GetDestBlend(uint32_t& blend) const;
  void ClearDestBlend() { m_uiBlendMask &= ~BLEND_DEST; }
  void SetBlendOp(uint32_t op);

  bool GetBlendFactor(float factor[4]) const;
  bool GetSampleMask(uint32_t& mask) const;
  bool GetStencilRef(uint32_t& ref) const;

  void SetSamplerFilter(uint32_t stage, uint32_t sampler, uint32_t filter);
  void SetSamplerAddressU(uint32_t stage, uint32_t sampler, uint32_t address);
  void SetSamplerAddressV(uint32_t stage, uint32_t sampler, uint32_t address);
  void SetSamplerMaxLOD(uint32_t stage, uint32_t sampler, float lod);

  void GetBlendDesc(plat::gpu::rt::BlendDesc& desc, uint32_t& mask) const;
  void GetDepthStencilDesc(plat::gpu::rt::DepthStencilDesc& desc, uint32_t& mask) const;
  void GetRasterizerDesc(plat::gpu::rt::RasterizerDesc& desc, uint32_t& mask) const;
  // Both outputs stay as they are for an index of 16 or more.
  void GetSamplerDesc(uint32_t stage, uint32_t index, plat::gpu::rt::SamplerDesc& desc,
                      uint32_t& mask) const;
  const uint8_t* GetSamplerRemap(uint32_t stage) const;
  // Null puts the identity back.
  void SetSamplerRemap(uint32_t stage, const uint8_t* table);

 private:
  plat::gpu::rt::SamplerDesc* Sampler(uint32_t stage, uint32_t sampler, uint32_t bit);

  plat::gpu::rt::BlendDesc m_kBlend;
  plat::gpu::rt::DepthStencilDesc m_kDepthStencil;
  plat::gpu::rt::RasterizerDesc m_kRasterizer;
  plat::gpu::rt::SamplerDesc m_akSamplers[STAGES][SAMPLERS];
  float m_afBlendFactor[4] = {0, 0, 0, 0};
  uint32_t m_uiSampleMask = 0, m_uiStencilRef = 0;
  uint32_t m_uiBlendMask = 0, m_uiDepthStencilMask = 0, m_uiRasterizerMask = 0;
  uint32_t m_auiSamplerMasks[STAGES][SAMPLERS] = {};
  uint8_t m_aucRemap[STAGES][SAMPLERS] = {};
  bool m_bBlendFactorSet = false, m_bSampleMaskSet = false, m_bStencilRefSet = false;
};
using NiD3D10RenderStateGroupPtr = NiPointer<NiD3D10RenderStateGroup>;
