/*
 * Packs the lights, shadows, projected maps and texture slots a shader must handle into bit fields
 * of four words. A successful AddLight raises one count in word 1, and GetLightType later turns a
 * position back into a type from those counts alone. Shadow bits are stored by light index,
 * separately from the counts, so the caller's indices must follow the point, directional, spot
 * order for the two to agree.
 */
#include "engine/core/ni_material_descriptor.h"

#include <bitset>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"

// The words have no initial value of their own, so the constructor depends on this.
void NiMaterialDescriptor::Clear() {
  m_kName = nullptr;
  for (uint32_t& w : m_aulWords) w = 0;
}

bool NiMaterialDescriptor::AddLight(const NiDynamicEffect* light, uint32_t index,
                                    const NiGeometry* geometry) {
  if (!light || index >= kMaxLights) return false;
  // A spot light is a point light too, so it is asked about first.
  if (light->IsKindOf(&NiSpotLight::ms_RTTI))
    SetField(1, 8, 4, GetSpotLightCount() + 1);
  else if (light->IsKindOf(&NiPointLight::ms_RTTI))
    SetField(1, 4, 4, GetPointLightCount() + 1);
  else if (light->IsKindOf(&NiDirectionalLight::ms_RTTI))
    SetField(1, 12, 4, GetDirectionalLightCount() + 1);
  else
    return false;
  // A light whose shadow is on and drawn for this geometry reads its map.
  const NiShadowGenerator* generator = light->GetShadowGenerator();
  const NiShadowManager* manager = NiShadowManager::GetShadowManager();
  // The light is already counted here, so a missing or inactive shadow, or a geometry exempt from
  // it, still gives true.
  if (!generator || !manager || !manager->GetActive() || !generator->GetActive() ||
      (geometry && generator->IsUnaffectedReceiver(geometry)))
    return true;
  auto* g = const_cast<NiShadowGenerator*>(generator);
  bool anyMap = false;
  for (uint32_t i = 0, n = g->GetShadowMapCount(); i < n && !anyMap; ++i)
    anyMap = g->GetShadowMap(i) != nullptr;
  NiShadowTechnique* technique = g->GetShadowTechnique();
  if (!anyMap || !technique) return true;
  SetBit(1, 16 + int(index), true);
  // One technique number serves the whole descriptor, so the largest one met is kept.
  if (technique->GetTechniqueID() > GetShadowTechnique())
    SetField(3, 28, 2, technique->GetTechniqueID());
  return true;
}

bool NiMaterialDescriptor::GetLightType(uint32_t position, uint32_t& type) const {
  const uint32_t point = GetPointLightCount(), dir = GetDirectionalLightCount();
  if (position > point + dir + GetSpotLightCount()) return false;
  // With 2 point, 1 directional and 1 spot light, positions 1 and 2 are point, 3 is directional, 4
  // is spot, and 5 was refused above.
  type = position <= point ? LIGHT_POINT : position <= point + dir ? LIGHT_DIR : LIGHT_SPOT;
  return true;
}

bool NiMaterialDescriptor::GetShadowMapForLight(uint32_t index, bool& on) const {
  if (index > GetPointLightCount() + GetDirectionalLightCount() + GetSpotLightCount() ||
      index >= kMaxLights)
    return false;
  on = Field(1, 16 + int(index), 1) != 0;
  return true;
}

void NiMaterialDescriptor::SetShadowMapForLight(uint32_t index, bool on) {
  if (index < kMaxLights) SetBit(1, 16 + int(index), on);
}

void NiMaterialDescriptor::SetProjectedLightMap(uint32_t index, bool flag, uint32_t mode) {
  if (index > 2) return;
  SetBit(1, 29 + int(index), flag);
  SetBit(1, 26 + int(index), mode != 1);
}

void NiMaterialDescriptor::SetProjectedShadowMap(uint32_t index, bool flag, uint32_t mode) {
  if (index > 2) return;
  SetBit(2, 5 + int(index), flag);
  SetBit(2, 2 + int(index), mode != 1);
}

void NiMaterialDescriptor::SetTextureSlot(uint32_t slot, uint32_t value, bool flag) {
  if (slot > 11) return;
  const int word = slot < 6 ? 2 : 3;
  // Each slot takes four bits, three for the value and one for the flag: slot 2 starts at bit 16
  // of word 2, slot 7 at bit 4 of word 3.
  const int shift = slot < 6 ? 8 + 4 * int(slot) : 4 * int(slot - 6);
  SetField(word, shift, 3, value);
  SetBit(word, shift + 3, flag);
}

uint32_t NiMaterialDescriptor::CountFeatureBits() const {
  // Word 0 bits 15-17, 20-24 and 28-31, word 1 bit 0, plus the two-bit count.
  const uint32_t mask0 = (0x7u << 15) | (0x1Fu << 20) | (0xFu << 28);
  // The two-bit field adds its value, not its set bits: a 3 there adds 3.
  return uint32_t(std::bitset<32>(m_aulWords[0] & mask0).count()) + (m_aulWords[1] & 1u) +
         Field(1, 1, 2);
}
