/*
 * Receives the state an effect sets and passes it to the renderer's caches, constant manager or
 * device. One shared instance is created on demand, lives by its reference count and clears the
 * shared pointer when destroyed. Besides forwarding, it records the highest texture stage touched,
 * which the effect shader resets before each pass and reads afterwards to clear leftover textures.
 */
#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"

#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"

using plat::gpu::Result;

NiD3DXEffectStateManager* NiD3DXEffectStateManager::ms_pkInstance = nullptr;

// Once an instance exists the argument is ignored, so the first usable renderer stays in use until
// the instance is destroyed. A failed request stores nothing and can be repeated later.
NiD3DXEffectStateManager* NiD3DXEffectStateManager::GetEffectStateManager(NiDX9Renderer* renderer) {
  if (ms_pkInstance) return ms_pkInstance;
  if (!renderer || !renderer->GetRenderState() || !renderer->GetD3DDevice()) return nullptr;
  ms_pkInstance = new NiD3DXEffectStateManager(renderer);
  return ms_pkInstance;
}

// Dereferences the renderer, so it relies on the checks made in GetEffectStateManager. The
// pointers are not owned and must outlive this object.
NiD3DXEffectStateManager::NiD3DXEffectStateManager(NiDX9Renderer* renderer)
    : m_pkRenderer(renderer),
      m_pkRenderState(renderer->GetRenderState()),
      m_pkDevice(renderer->GetD3DDevice()) {}

NiD3DXEffectStateManager::~NiD3DXEffectStateManager() {
  if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

uint32_t NiD3DXEffectStateManager::AddRef() { return m_uiRefCount.fetch_add(1) + 1; }

// The remaining count is held in a local because the object may be gone by the return. The count
// starts at 0, so each Release needs an earlier AddRef; otherwise it wraps round.
uint32_t NiD3DXEffectStateManager::Release() {
  const uint32_t left = m_uiRefCount.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

Result NiD3DXEffectStateManager::SetTransform(plat::gpu::Transform which, const float m[16]) {
  return m_pkDevice->SetTransform(which, m);
}

Result NiD3DXEffectStateManager::SetMaterial(const plat::gpu::Material& material) {
  return m_pkDevice->SetMaterial(material);
}

Result NiD3DXEffectStateManager::SetLight(uint32_t index, const plat::gpu::Light& light) {
  return m_pkDevice->SetLight(index, light);
}

Result NiD3DXEffectStateManager::LightEnable(uint32_t index, bool enable) {
  return m_pkDevice->LightEnable(index, enable);
}

// The cached setters return kOk whatever happens, while the direct device calls above pass on the
// device's own result.
Result NiD3DXEffectStateManager::SetRenderState(uint32_t state, uint32_t value) {
  m_pkRenderState->SetRenderState(state, value);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetTexture(uint32_t stage, plat::gpu::Handle texture) {
  m_pkRenderState->SetTexture(stage, texture);
  // Only ever raises the mark: stages 0, 3 and 1 leave 3. A null texture counts too.
  if (int32_t(stage) > m_iHighestStage) m_iHighestStage = int32_t(stage);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetTextureStageState(uint32_t stage, uint32_t state,
                                                      uint32_t value) {
  m_pkRenderState->SetTextureStageState(stage, state, value);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  m_pkRenderState->SetSamplerState(sampler, state, value);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetFVF(uint32_t fvf) {
  // Zero names no vertex format, so the current format or declaration is left alone.
  if (fvf == 0) return Result::kOk;
  // The stored code is trusted only while no declaration is current; after a declaration, even an
  // equal code must be set again.
  if (m_pkRenderState->IsDeclarationCurrent() || m_pkRenderState->GetFVF() != fvf)
    m_pkRenderState->SetFVF(fvf);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetVertexShader(plat::gpu::Handle program) {
  m_pkRenderState->SetVertexShader(program);
  return Result::kOk;
}

Result NiD3DXEffectStateManager::SetPixelShader(plat::gpu::Handle program) {
  m_pkRenderState->SetPixelShader(program);
  return Result::kOk;
}

namespace {
Result Answer(bool accepted) { return accepted ? Result::kOk : Result::kInvalidCall; }
}  // namespace

// Each generated method forwards to the constant manager's method of the same name. The manager is
// fetched on every call, and a missing one or a refusal gives kInvalidCall.
#define NI_EFFECT_CONSTANTS(Name, Type)                                                  \
  Result NiD3DXEffectStateManager::Name(uint32_t start, const Type* v, uint32_t count) { \
    NiDX9ShaderConstantManager* m = m_pkRenderer->GetShaderConstantManager();            \
    return Answer(m && m->Name(start, v, count));                                        \
  }
NI_EFFECT_CONSTANTS(SetVertexShaderConstantF, float)
NI_EFFECT_CONSTANTS(SetVertexShaderConstantI, int32_t)
NI_EFFECT_CONSTANTS(SetVertexShaderConstantB, int32_t)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantF, float)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantI, int32_t)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantB, int32_t)
#undef NI_EFFECT_CONSTANTS
