/*
 * Draws with a flat random colour and a random jitter instead of a material. The constructor
 * builds the unchanging part, one pass whose stage 0 passes the texture factor straight through.
 * On each draw UpdatePasses writes a new factor into that pass's render states, and
 * SetupTransformations gives the base class a displaced copy of the world transform. Both take
 * their numbers from the same C library random sequence.
 */
#include "engine/dx9/ni_dx9_error_shader.h"

#include "engine/core/ni_bound.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/crand.h"

namespace {

constexpr uint32_t kSelectArg1 = 2, kTFactor = 3, kClamp = 3, kLinear = 2, kNone = 0;

}  // namespace

NiDX9ErrorShader::NiDX9ErrorShader() {
  m_pkPass = NiD3DShaderPass::CreateNewPass();
  AppendPass(m_pkPass);
  // The pass array keeps its own reference, so the creation reference is dropped here. m_pkPass
  // stays a plain pointer, valid as long as the array holds the pass.
  m_pkPass->DecRefCount();
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  unit->SetTexture(nullptr);
  NiD3DStageStateSet* set = unit->GetStateSet();
  // Colour and alpha both select argument 1, the texture factor, so neither a texture nor a vertex
  // colour affects the result.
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
  m_pkPass->SetStage(0, unit);
  unit->RemoveReference();
  SetName("NiDX9ErrorShader");
  SetIsMarked(true);
}

NiDX9ErrorShader::~NiDX9ErrorShader() = default;

bool NiDX9ErrorShader::Initialize() {
  // A repeated call stops here, so the declaration is built once.
  if (IsInitialized()) return true;
  if (!NiD3DShaderInterface::Initialize()) return false;
  NiShaderDeclaration* declaration = m_pkD3DRenderer->CreateShaderDeclaration(1, 1);
  m_spShaderDecl = declaration;
  // Positions alone: three floats in register 0 from stream 0.
  if (declaration) declaration->SetEntry(0, 0, 2, 0);
  return true;
}

uint32_t NiDX9ErrorShader::RandomColor() {
  uint32_t channel[3];
  // The scaled value is zero or negative and the unsigned subtraction wraps back into range: a
  // draw of 0 gives 128, 16384 gives 128 + 63 = 191, and 32767 gives 255.
  for (uint32_t& c : channel) {
    const float r = float(plat::CRand());
    // 128 + trunc(r * 127 / 32767), in single precision as drawn.
    c = 0x80u - uint32_t(int32_t((r / -32767.0f) * 127.0f));
  }
  return 0xFF000000u | channel[0] << 16 | channel[1] << 8 | channel[2];
}

uint32_t NiDX9ErrorShader::UpdatePasses(const DrawContext& context) {
  m_uiLastColor = RandomColor();
  NiD3DRenderStateSet* states = m_pkPass->GetOrCreateRenderStateList();
  // The factor and the switched-off states must be in the pass's list before the base class call
  // below.
  states->SetRenderState(d3drs::TEXTUREFACTOR, m_uiLastColor, true);
  states->SetRenderState(d3drs::SPECULARENABLE, 0, true);
  states->SetRenderState(d3drs::ALPHABLENDENABLE, 0, true);
  states->SetRenderState(d3drs::ALPHATESTENABLE, 0, true);
  states->SetRenderState(d3drs::STENCILENABLE, 0, true);
  return NiD3DShader::UpdatePasses(context);
}

uint32_t NiDX9ErrorShader::SetupTransformations(const DrawContext& context) {
  NiTransform world;
  if (context.m_pkWorld) world = *context.m_pkWorld;
  // With a radius of 50, g is 5 and each axis moves between -5 and 5. Without a bound g is 0, so
  // the object stays put although the three random draws are still made.
  const float g = context.m_pkWorldBound ? context.m_pkWorldBound->m_fRadius * 0.1f : 0.0f;
  float* axes[3] = {&world.m_Translate.x, &world.m_Translate.y, &world.m_Translate.z};
  for (float* a : axes) *a += (2.0f * float(plat::CRand()) / 32767.0f - 1.0f) * g;
  m_kLastTransform = world;
  // The caller's context is const, so a copy carries the new pointer. It points at the member, not
  // the local, and so stays valid after this call.
  DrawContext shaken = context;
  shaken.m_pkWorld = &m_kLastTransform;
  return NiD3DShader::SetupTransformations(shaken);
}
