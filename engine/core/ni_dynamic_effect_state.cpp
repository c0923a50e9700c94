#include "engine/core/ni_dynamic_effect_state.h"

#include <algorithm>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_texture_effect.h"

NiDynamicEffectState::NiDynamicEffectState() = default;
NiDynamicEffectState::~NiDynamicEffectState() = default;

NiDynamicEffectStatePtr NiDynamicEffectState::Copy() const {
  auto* copy = new NiDynamicEffectState;
  copy->m_bMultiTexture = m_bMultiTexture;
  copy->m_kLights = m_kLights;
  copy->m_kProjLights = m_kProjLights;
  copy->m_kProjShadows = m_kProjShadows;
  copy->m_spEnvMap = m_spEnvMap;
  copy->m_spFogMap = m_spFogMap;
  return copy;
}

NiDynamicEffect* NiDynamicEffectState::GetEnvironmentMap() const { return m_spEnvMap; }
NiDynamicEffect* NiDynamicEffectState::GetFogMap() const { return m_spFogMap; }

void NiDynamicEffectState::AddEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  if (effect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE) {
    m_kLights.push_back(effect);
    return;
  }
  auto* texture = NiDynamicCast<NiTextureEffect>(effect);
  if (!texture) return;
  switch (texture->GetTextureType()) {
    case NiTextureEffect::PROJECTED_LIGHT:
      m_kProjLights.push_back(effect);
      break;
    case NiTextureEffect::PROJECTED_SHADOW:
      m_kProjShadows.push_back(effect);
      break;
    case NiTextureEffect::ENVIRONMENT_MAP:
      m_spEnvMap = effect;
      break;
    case NiTextureEffect::FOG_MAP:
      m_spFogMap = effect;
      break;
    default:
      return;
  }
  m_bMultiTexture = true;
}

void NiDynamicEffectState::RemoveEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  auto drop = [effect](EffectList& list) {
    auto at = std::find(list.begin(), list.end(), effect);
    if (at != list.end()) list.erase(at);
  };
  if (effect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE) {
    drop(m_kLights);
    return;
  }
  drop(m_kProjLights);
  drop(m_kProjShadows);
  if (m_spEnvMap == effect) m_spEnvMap = nullptr;
  if (m_spFogMap == effect) m_spFogMap = nullptr;
  RecomputeTextureFlag();
}

void NiDynamicEffectState::RecomputeTextureFlag() {
  m_bMultiTexture = !m_kProjLights.empty() || !m_kProjShadows.empty() || m_spEnvMap || m_spFogMap;
}
