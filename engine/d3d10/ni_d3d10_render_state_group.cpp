/*
 * Each setter here writes one field and raises that field's bit in a mask, so a value counts only
 * while its bit is up. The single-value getters test the bit or flag first and leave the caller's
 * variable alone when it is down; the whole-description getters hand out everything with the mask
 * and leave the test to the caller. NiD3D10RenderStateManager reads a group that way and merges
 * just the marked fields into its current state.
 */
#include "engine/d3d10/ni_d3d10_render_state_group.h"

#include <cstring>

namespace rt = plat::gpu::rt;

NiD3D10RenderStateGroup::NiD3D10RenderStateGroup() { Reset(); }

void NiD3D10RenderStateGroup::Reset() {
  // Only the masks and flags are cleared. The descriptions keep their old values, which no longer
  // count because their bits are down.
  m_uiBlendMask = m_uiDepthStencilMask = m_uiRasterizerMask = 0;
  std::memset(m_auiSamplerMasks, 0, sizeof m_auiSamplerMasks);
  m_bBlendFactorSet = m_bSampleMaskSet = m_bStencilRefSet = false;
  // A null table writes the identity, so sampler register j takes description j again.
  for (uint32_t stage = 0; stage < STAGES; ++stage) SetSamplerRemap(stage, nullptr);
}

void NiD3D10RenderStateGroup::SetBlendEnable(uint32_t target, uint32_t enable) {
  // Target 8 would give bit 9, which is BLEND_SRC, so larger targets must be dropped before the
  // mask is touched.
  if (target >= 8) return;
  m_kBlend.blendEnable[target] = uint8_t(enable) != 0;
  m_uiBlendMask |= BlendEnableBit(target);
}

void NiD3D10RenderStateGroup::SetSrcBlend(uint32_t blend) {
  m_kBlend.srcBlend = blend;
  m_uiBlendMask |= BLEND_SRC;
}
bool NiD3D10RenderStateGroup::GetSrcBlend(uint32_t& blend) const {
  if (!(m_uiBlendMask & BLEND_SRC)) return false;
  blend = m_kBlend.srcBlend;
  return true;
}
void NiD3D10RenderStateGroup::SetDestBlend(uint32_t blend) {
  m_kBlend.destBlend = blend;
  m_uiBlendMask |= BLEND_DEST;
}
bool NiD3D10RenderStateGroup::GetDestBlend(uint32_t& blend) const {
  if (!(m_uiBlendMask & BLEND_DEST)) return false;
  blend = m_kBlend.destBlend;
  return true;
}
void NiD3D10RenderStateGroup::SetBlendOp(uint32_t op) {
  m_kBlend.blendOp = op;
  m_uiBlendMask |= BLEND_OP;
}

bool NiD3D10RenderStateGroup::GetBlendFactor(float factor[4]) const {
  if (!m_bBlendFactorSet) return false;
  std::memcpy(factor, m_afBlendFactor, sizeof m_afBlendFactor);
  return true;
}
bool NiD3D10RenderStateGroup::GetSampleMask(uint32_t& mask) const {
  if (!m_bSampleMaskSet) return false;
  mask = m_uiSampleMask;
  return true;
}
bool NiD3D10RenderStateGroup::GetStencilRef(uint32_t& ref) const {
  if (!m_bStencilRefSet) return false;
  ref = m_uiStencilRef;
  return true;
}

// Shared front of the sampler setters. It raises the bit before the field is written, so whoever
// takes the pointer must store the value at once. Null means stage or sampler was out of range and
// nothing was marked.
rt::SamplerDesc* NiD3D10RenderStateGroup::Sampler(uint32_t stage, uint32_t sampler, uint32_t bit) {
  if (stage >= STAGES || sampler >= SAMPLERS) return nullptr;
  m_auiSamplerMasks[stage][sampler] |= bit;
  return &m_akSamplers[stage][sampler];
}
void NiD3D10RenderStateGroup::SetSamplerFilter(uint32_t stage, uint32_t sampler, uint32_t filter) {
  if (rt::SamplerDesc* d = Sampler(stage, sampler, SAMPLER_FILTER)) d->filter = filter;
}
void NiD3D10RenderStateGroup::SetSamplerAddressU(uint32_t stage, uint32_t sampler,
                                                 uint32_t address) {
  if (rt::SamplerDesc* d = Sampler(stage, sampler, SAMPLER_ADDRESS_U)) d->addressU = address;
}
void NiD3D10RenderStateGroup::SetSamplerAddressV(uint32_t stage, uint32_t sampler,
                                                 uint32_t address) {
  if (rt::SamplerDesc* d = Sampler(stage, sampler, SAMPLER_ADDRESS_V)) d->addressV = address;
}
void NiD3D10RenderStateGroup::SetSamplerMaxLOD(uint32_t stage, uint32_t sampler, float lod) {
  if (rt::SamplerDesc* d = Sampler(stage, sampler, SAMPLER_MAX_LOD)) d->maxLod = lod;
}

void NiD3D10RenderStateGroup::GetBlendDesc(rt::BlendDesc& desc, uint32_t& mask) const {
  desc = m_kBlend;
  mask = m_uiBlendMask;
}
void NiD3D10RenderStateGroup::GetDepthStencilDesc(rt::DepthStencilDesc& desc,
                                                  uint32_t& mask) const {
  desc = m_kDepthStencil;
  mask = m_uiDepthStencilMask;
}
void NiD3D10RenderStateGroup::GetRasterizerDesc(rt::RasterizerDesc& desc, uint32_t& mask) const {
  desc = m_kRasterizer;
  mask = m_uiRasterizerMask;
}
void NiD3D10RenderStateGroup::GetSamplerDesc(uint32_t stage, uint32_t index, rt::SamplerDesc& desc,
                                             uint32_t& mask) const {
  // On a bad index the caller's mask keeps its value, so a caller that starts it at 0 merges
  // nothing.
  if (stage >= STAGES || index >= SAMPLERS) return;
  desc = m_akSamplers[stage][index];
  mask = m_auiSamplerMasks[stage][index];
}

const uint8_t* NiD3D10RenderStateGroup::GetSamplerRemap(uint32_t stage) const {
  return stage < STAGES ? m_aucRemap[stage] : nullptr;
}
void NiD3D10RenderStateGroup::SetSamplerRemap(uint32_t stage, const uint8_t* table) {
  if (stage >= STAGES) return;
  // The entries are copied, so the table need not outlive the call, but it must hold sixteen of
  // them. An entry of 16 or more is stored as it is and turned away later by GetSamplerDesc.
  for (uint32_t j = 0; j < SAMPLERS; ++j) m_aucRemap[stage][j] = table ? table[j] : uint8_t(j);
}
