/*
 * Files each effect by its type code: values up to MAX_LIGHT_TYPE go to the light list, the rest
 * by texture type into a sorted list or a single slot. Adding a texture effect sets the texture
 * flag directly, while removing one works the flag out again from what is left. Nothing here
 * checks whether the state is shared, so a caller that shares it has to change a Copy instead.
 */
#include "engine/core/ni_dynamic_effect_state.h"

#include <algorithm>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_texture_effect.h"

NiDynamicEffectState::NiDynamicEffectState() = default;
NiDynamicEffectState::~NiDynamicEffectState() = default;

NiDynamicEffectStatePtr NiDynamicEffectState::Copy() const {
  auto* copy = new NiDynamicEffectState;
  copy->m_bMultiTexture = m_bMultiTexture;
  // Copies the counted pointers, not the effects, so both states list the same effect objects.
  copy->m_kLights = m_kLights;
  copy->m_kProjLights = m_kProjLights;
  copy->m_kProjShadows = m_kProjShadows;
  copy->m_spEnvMap = m_spEnvMap;
  copy->m_spFogMap = m_spFogMap;
  return copy;
}

NiDynamicEffect* NiDynamicEffectState::GetEnvironmentMap() const { return m_spEnvMap; }
NiDynamicEffect* NiDynamicEffectState::GetFogMap() const { return m_spFogMap; }

namespace {
void SortedInsert(NiDynamicEffectState::EffectList& list, NiDynamicEffect* effect) {
  const uint32_t index = effect->GetIndex();
  auto at = std::lower_bound(
      list.begin(), list.end(), index,
      [](const NiPointer<NiDynamicEffect>& e, uint32_t i) { return e->GetIndex() < i; });
  // An index already present is left alone. Adding 5 to a list 2, 5, 9 changes nothing, while
  // adding 7 puts it before 9.
  if (at != list.end() && (*at)->GetIndex() == index) return;
  list.insert(at, effect);
}

void RemoveIndex(NiDynamicEffectState::EffectList& list, uint32_t index) {
  auto at = std::find_if(list.begin(), list.end(), [index](const NiPointer<NiDynamicEffect>& e) {
    return e->GetIndex() == index;
  });
  if (at != list.end()) list.erase(at);
}

uint32_t TextureTypeOf(NiDynamicEffect* effect) {
  auto* texture = NiDynamicCast<NiTextureEffect>(effect);
  // An effect that is not a texture effect gives the largest value, which matches no case and ends
  // in the default branch.
  return texture ? texture->GetTextureType() : ~0u;
}
}  // namespace

void NiDynamicEffectState::AddEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  if (effect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE) {
    SortedInsert(m_kLights, effect);
    return;
  }
  switch (TextureTypeOf(effect)) {
    case NiTextureEffect::PROJECTED_LIGHT:
      SortedInsert(m_kProjLights, effect);
      break;
    case NiTextureEffect::PROJECTED_SHADOW:
      SortedInsert(m_kProjShadows, effect);
      break;
    case NiTextureEffect::ENVIRONMENT_MAP:
      // There is one slot, so the map added last replaces the earlier one.
      m_spEnvMap = effect;
      break;
    case NiTextureEffect::FOG_MAP:
      m_spFogMap = effect;
      break;
    default:
      break;
  }
  m_bMultiTexture = true;
}

void NiDynamicEffectState::RemoveEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  if (effect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE) {
    RemoveIndex(m_kLights, effect->GetIndex());
    // Lights do not affect the texture flag, so it needs no update here.
    return;
  }
  switch (TextureTypeOf(effect)) {
    case NiTextureEffect::PROJECTED_LIGHT:
      RemoveIndex(m_kProjLights, effect->GetIndex());
      break;
    case NiTextureEffect::PROJECTED_SHADOW:
      RemoveIndex(m_kProjShadows, effect->GetIndex());
      break;
    case NiTextureEffect::ENVIRONMENT_MAP:
      // Another map may have taken the slot since, and that one must stay.
      if (m_spEnvMap == effect) m_spEnvMap = nullptr;
      break;
    case NiTextureEffect::FOG_MAP:
      if (m_spFogMap == effect) m_spFogMap = nullptr;
      break;
    default:
      break;
  }
  RecomputeTextureFlag();
}

void NiDynamicEffectState::RecomputeTextureFlag() {
  m_bMultiTexture = !m_kProjLights.empty() || !m_kProjShadows.empty() || m_spEnvMap || m_spFogMap;
}
