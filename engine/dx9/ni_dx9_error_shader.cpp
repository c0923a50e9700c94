#include "engine/dx9/ni_dx9_error_shader.h"

#include "engine/core/ni_bound.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/crand.h"

namespace {

constexpr uint32_t kSelectArg1 = 2, kTFactor = 3, kClamp = 3, kLinear = 2, kNone = 0;

}  // namespace

// ---- NiD3DShaderPass -----------------------------------------------------

NiD3DShaderPass::NiD3DShaderPass() = default;

NiD3DShaderPass::~NiD3DShaderPass() {
  for (NiD3DTextureUnit* u : m_kStages) NiD3DTextureUnit::Release(u);
}

NiD3DTextureUnit* NiD3DShaderPass::AddStage() {
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  unit->SetStage(uint32_t(m_kStages.size()));
  m_kStages.push_back(unit);
  return unit;
}

void NiD3DShaderPass::SetSavedRenderState(uint32_t state, uint32_t value) {
  for (auto& s : m_kSaved)
    if (s.first == state) {
      s.second = value;
      return;
    }
  m_kSaved.emplace_back(state, value);
}

bool NiD3DShaderPass::GetSavedRenderState(uint32_t state, uint32_t& value) const {
  for (const auto& s : m_kSaved)
    if (s.first == state) {
      value = s.second;
      return true;
    }
  return false;
}

void NiD3DShaderPass::Apply(NiDX9RenderStateManager* cache) {
  m_kPrevious.clear();
  if (!cache) return;
  for (const auto& [state, value] : m_kSaved) {
    m_kPrevious.emplace_back(state, cache->GetRenderState(state));
    cache->SetRenderState(state, value);
  }
  for (NiD3DTextureUnit* u : m_kStages) u->ApplyToDevice();
  NiD3DTextureUnit::DisableStagesFrom(uint32_t(m_kStages.size()));
}

void NiD3DShaderPass::Restore(NiDX9RenderStateManager* cache) {
  if (cache)
    for (auto it = m_kPrevious.rbegin(); it != m_kPrevious.rend(); ++it)
      cache->SetRenderState(it->first, it->second);
  m_kPrevious.clear();
}

// ---- NiDX9ErrorShader ----------------------------------------------------

NiDX9ErrorShader::NiDX9ErrorShader() : m_pkPass(new NiD3DShaderPass) {
  NiD3DTextureUnit* unit = m_pkPass->AddStage();
  unit->SetTexture(nullptr);
  NiD3DStageStateSet* set = unit->GetStateSet();
  set->SetTextureStageState(d3dtss::COLOROP, kSelectArg1, false);
  set->SetTextureStageState(d3dtss::COLORARG1, kTFactor, false);
  set->SetTextureStageState(d3dtss::ALPHAOP, kSelectArg1, false);
  set->SetTextureStageState(d3dtss::ALPHAARG1, kTFactor, false);
  set->SetTextureStageState(d3dtss::TEXCOORDINDEX, 0, false);
  set->SetTextureStageState(d3dtss::TEXTURETRANSFORMFLAGS, 0, false);
  set->SetSamplerState(0, kClamp, false, false);
  set->SetSamplerState(1, kClamp, false, false);
  set->SetSamplerState(4, kLinear, false, false);
  set->SetSamplerState(5, kLinear, false, false);
  set->SetSamplerState(6, kNone, false, false);
  SetName("NiDX9ErrorShader");
  SetIsMarked(true);
}

NiDX9ErrorShader::~NiDX9ErrorShader() { delete m_pkPass; }

bool NiDX9ErrorShader::Initialize() {
  if (IsInitialized()) return true;
  if (!NiD3DShaderInterface::Initialize()) return false;
  NiShaderDeclaration* declaration = m_pkD3DRenderer->CreateShaderDeclaration(1, 1);
  m_spDeclaration = declaration;
  // Positions alone: three floats in register 0 from stream 0.
  if (declaration) declaration->SetEntry(0, 0, 2, 0);
  return true;
}

uint32_t NiDX9ErrorShader::RandomColor() {
  uint32_t channel[3];
  for (uint32_t& c : channel) {
    const float r = float(plat::CRand());
    // 128 + trunc(r * 127 / 32767), in single precision as drawn.
    c = 0x80u - uint32_t(int32_t((r / -32767.0f) * 127.0f));
  }
  return 0xFF000000u | channel[0] << 16 | channel[1] << 8 | channel[2];
}

uint32_t NiDX9ErrorShader::UpdatePasses(const DrawContext&) {
  m_uiLastColor = RandomColor();
  m_pkPass->SetSavedRenderState(d3drs::TEXTUREFACTOR, m_uiLastColor);
  m_pkPass->SetSavedRenderState(d3drs::SPECULARENABLE, 0);
  m_pkPass->SetSavedRenderState(d3drs::ALPHABLENDENABLE, 0);
  m_pkPass->SetSavedRenderState(d3drs::ALPHATESTENABLE, 0);
  m_pkPass->SetSavedRenderState(d3drs::STENCILENABLE, 0);
  return 0;
}

uint32_t NiDX9ErrorShader::SetupTransformations(const DrawContext& context) {
  NiTransform world;
  if (context.m_pkWorld) world = *context.m_pkWorld;
  const float g = context.m_pkWorldBound ? context.m_pkWorldBound->m_fRadius * 0.1f : 0.0f;
  float* axes[3] = {&world.m_Translate.x, &world.m_Translate.y, &world.m_Translate.z};
  for (float* a : axes) *a += (2.0f * float(plat::CRand()) / 32767.0f - 1.0f) * g;
  m_kLastTransform = world;
  if (!m_pkD3DDevice) return 0;
  float m[16] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      // Row-vector layout: row r is the image of axis r.
      m[r * 4 + c] = world.m_Rotate.GetEntry(c, r) * world.m_fScale;
  m[12] = world.m_Translate.x;
  m[13] = world.m_Translate.y;
  m[14] = world.m_Translate.z;
  m[15] = 1.0f;
  m_pkD3DDevice->SetTransform(plat::gpu::Transform::kWorld, m);
  return 0;
}

uint32_t NiDX9ErrorShader::SetupRenderingPass(const DrawContext& context) {
  UpdatePasses(context);
  m_pkPass->Apply(m_pkRenderState);
  return 0;
}

uint32_t NiDX9ErrorShader::PostRender(const DrawContext&) {
  m_pkPass->Restore(m_pkRenderState);
  return 0;
}
