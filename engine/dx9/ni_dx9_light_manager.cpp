/*
 * Turns engine lights into fixed-function device lights, draw by draw. SetState picks the lighting
 * switch and the material colour sources, then UpdateLights converts changed lights, lends device
 * slots to those in use and takes back the slots of the rest. A light's record keeps an index from
 * a bitmap for its whole life, but a device slot only while the light is enabled. Each light in
 * the enabled list must also have a record in the map, because the loops look it up there and
 * dereference it unchecked. A draw with the same effect state pointer and the same lights-on
 * choice skips the light update.
 */
#include "engine/dx9/ni_dx9_light_manager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/ni_directional_light.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"

namespace {

template <typename T>
const T* As(const NiObject* object) {
  // The const comes off only for the cast; the return type puts it back.
  return NiDynamicCast<T>(const_cast<NiObject*>(object));
}

// Point and spot lights reach as far as the device can count.
const float kLightRange = std::sqrt(FLT_MAX);

void SetColor(float out[4], const NiLightColor& c, float dimmer) {
  out[0] = dimmer * c.r;
  out[1] = dimmer * c.g;
  out[2] = dimmer * c.b;
  // The dimmer scales the three colours only; alpha stays at 1.
  out[3] = 1.0f;
}

uint32_t AmbientByte(float component) {
  const float scaled = component * 255.0f;
  // Written as a negated test so that NaN also gives 0 instead of reaching the integer conversion.
  // Fractions are cut, not rounded: 0.5 gives 127.5 and so 127. A sum of 1.2 gives 306 and is held
  // at 255.
  if (!(scaled > 0.0f)) return 0;
  return scaled > 255.0f ? 255u : uint32_t(scaled);
}

}  // namespace

bool NiDX9LightEntry::Update(const NiLight& light) {
  // The revision alone decides whether to convert. A fresh record holds 0, so a light needs a
  // revision other than 0 for its first conversion to run.
  if (light.GetRevisionID() == m_uiRevID) return false;
  m_uiRevID = light.GetRevisionID();
  // Starting from an empty light keeps fields of the last conversion, such as a range or cone,
  // from lingering when the new case does not set them.
  m_kD3DLight = plat::gpu::Light{};
  plat::gpu::Light& d = m_kD3DLight;
  d.type = 0;
  std::fill(std::begin(d.diffuse), std::end(d.diffuse), 0.0f);
  std::fill(std::begin(d.direction), std::end(d.direction), 0.0f);
  auto setPosition = [&d, &light]() {
    const NiPoint3& at = light.GetWorldTranslate();
    d.position[0] = at.x, d.position[1] = at.y, d.position[2] = at.z;
  };
  auto setDirection = [&d](const NiPoint3& dir) {
    d.direction[0] = dir.x, d.direction[1] = dir.y, d.direction[2] = dir.z;
  };
  auto setAttenuation = [&d](const NiPointLight& point) {
    d.attenuation0 = point.GetConstantAttenuation();
    d.attenuation1 = point.GetLinearAttenuation();
    d.attenuation2 = point.GetQuadraticAttenuation();
    d.range = kLightRange;
  };
  switch (light.GetEffectType()) {
    case NiDynamicEffect::DIR_LIGHT:
    case NiDynamicEffect::SHADOWDIR_LIGHT:
      if (const auto* dir = As<NiDirectionalLight>(&light)) {
        d.type = plat::gpu::light::kDirectional;
        setDirection(dir->GetWorldDirection());
      }
      break;
    case NiDynamicEffect::POINT_LIGHT:
    case NiDynamicEffect::SHADOWPOINT_LIGHT:
      if (const auto* point = As<NiPointLight>(&light)) {
        d.type = plat::gpu::light::kPoint;
        setPosition();
        setAttenuation(*point);
      }
      break;
    case NiDynamicEffect::SPOT_LIGHT:
    case NiDynamicEffect::SHADOWSPOT_LIGHT:
      if (const auto* spot = As<NiSpotLight>(&light)) {
        d.type = plat::gpu::light::kSpot;
        setPosition();
        setDirection(spot->GetWorldDirection());
        // With no inner cone the falloff starts at the axis. For the outer cone, a half-angle of
        // 45 degrees gives 45 * 3.1415927 / 90 = 1.5708, a full cone of 90 degrees.
        d.theta = 0.0f;
        // The full cone in radians from the half-angle in degrees.
        d.phi = spot->GetSpotAngle() * 3.1415927f / 90.0f;
        d.falloff = spot->GetSpotExponent();
        setAttenuation(*spot);
      }
      break;
    default:
      break;
  }
  // The dimmer is baked into the colours here, so a new dimmer value shows only once the light's
  // revision moves.
  const float dimmer = light.GetDimmer();
  SetColor(d.ambient, light.GetAmbientColor(), dimmer);
  SetColor(d.diffuse, light.GetDiffuseColor(), dimmer);
  SetColor(d.specular, light.GetSpecularColor(), dimmer);
  return true;
}

NiDX9DeviceLightManager::NiDX9DeviceLightManager(NiDX9RenderStateManager* renderState,
                                                 plat::gpu::Device* device)
    : m_pkDevice(device), m_pkRenderState(renderState) {
  // During an update the list can hold up to eight outgoing lights and eight incoming ones before
  // the outgoing are dropped.
  m_kEnabled.reserve(2 * MAX_ENABLED);
  ResetRenderStates();
}

NiDX9DeviceLightManager::~NiDX9DeviceLightManager() {
  // Gives back memory and indices only; the device is not called.
  for (auto& [light, entry] : m_kLights) {
    FreeIndex(entry->m_uiIndex);
    delete entry;
  }
  m_kLights.clear();
  m_kEnabled.clear();
}

void NiDX9DeviceLightManager::ResetRenderStates() {
  if (m_pkRenderState) {
    if (m_pkRenderState->GetRenderState(d3drs::AMBIENT))
      m_pkRenderState->SetRenderState(d3drs::AMBIENT, 0);
    if (m_pkRenderState->GetRenderState(d3drs::LIGHTING))
      m_pkRenderState->SetRenderState(d3drs::LIGHTING, 0);
  }
  m_bLightsOn = false;
  m_uiApplyMode = 0;
  m_uiMaterialSourceMode = 0;
  SetMaterialSources(MCS_MATERIAL, MCS_MATERIAL, MCS_MATERIAL);
  m_bLastLightsOn = false;
  // Forgetting the last state makes the next lit SetState go through UpdateLights.
  m_bHaveLastState = false;
  m_pkLastState = nullptr;
}

void NiDX9DeviceLightManager::SetMaterialSources(uint32_t emissive, uint32_t ambient,
                                                 uint32_t diffuse) {
  // The constructor reaches this through ResetRenderStates even when it was given no render state
  // manager.
  if (!m_pkRenderState) return;
  m_pkRenderState->SetRenderState(d3drs::EMISSIVEMATERIALSOURCE, emissive);
  m_pkRenderState->SetRenderState(d3drs::AMBIENTMATERIALSOURCE, ambient);
  m_pkRenderState->SetRenderState(d3drs::DIFFUSEMATERIALSOURCE, diffuse);
}

void NiDX9DeviceLightManager::SetState(const NiDynamicEffectState* effects,
                                       const NiTexturingProperty* texturing,
                                       const NiVertexColorProperty* vertexColor) {
  if (!m_pkRenderState) return;
  if (texturing) {
    m_uiApplyMode = texturing->GetApplyMode();
    // A replaced base map shows no lighting at all.
    if (texturing->GetBaseTexture() && m_uiApplyMode == 0) {
      m_pkRenderState->SetRenderState(d3drs::LIGHTING, 0);
      // The enabled lights and the remembered state are left alone, so a following lit draw with
      // the same effects needs no light update.
      return;
    }
  }
  // Without a vertex colour property the draw is lit and takes its colours from the material.
  const uint32_t lightingMode = vertexColor ? vertexColor->GetLightingMode() : 1;
  const uint32_t source = vertexColor ? vertexColor->GetSourceMode() : 0;
  if (lightingMode == 0) {
    if (source == 1 || source == 3) {
      // Vertex colours are drawn unlit.
      if (m_pkRenderState->GetRenderState(d3drs::LIGHTING) != 0)
        m_pkRenderState->SetRenderState(d3drs::LIGHTING, 0);
      return;
    }
    // The LIGHTING state is still set to 1 below. With this flag clear, UpdateLights enables no
    // light and sets the ambient to black, which leaves only the emissive colour.
    m_bLightsOn = false;
    // Only mode 1 takes the emissive colour from the vertices. Mode 2 changes just ambient and
    // diffuse, which add nothing here, so it can stay.
    if (m_uiMaterialSourceMode == 1) {
      SetMaterialSources(MCS_MATERIAL, MCS_MATERIAL, MCS_MATERIAL);
      m_uiMaterialSourceMode = 0;
    }
  } else {
    if (source != m_uiMaterialSourceMode) {
      if (source == 0)
        SetMaterialSources(MCS_MATERIAL, MCS_MATERIAL, MCS_MATERIAL);
      else if (source == 1)
        SetMaterialSources(MCS_COLOR1, MCS_MATERIAL, MCS_MATERIAL);
      else if (source == 2)
        SetMaterialSources(MCS_MATERIAL, MCS_COLOR1, MCS_COLOR1);
      m_uiMaterialSourceMode = source;
    }
    m_bLightsOn = true;
  }
  if (m_pkRenderState->GetRenderState(d3drs::LIGHTING) != 1)
    m_pkRenderState->SetRenderState(d3drs::LIGHTING, 1);
  // The device already holds this light set.
  if (m_bHaveLastState && effects == m_pkLastState && m_bLightsOn == m_bLastLightsOn) return;
  UpdateLights(effects);
  m_pkLastState = effects;
  m_bHaveLastState = true;
  m_bLastLightsOn = m_bLightsOn;
}

void NiDX9DeviceLightManager::UpdateLights(const NiDynamicEffectState* effects) {
  // Presume each enabled light is finished with; the loop below clears the mark on those still
  // wanted. A light used in both draws thus keeps its slot and is not enabled again.
  for (const NiLight* light : m_kEnabled) m_kLights[light]->m_bNotUsedInPass = true;
  float ambient[3] = {0.0f, 0.0f, 0.0f};
  uint32_t count = 0;
  if (m_bLightsOn && effects) {
    for (const auto& effect : effects->GetLights()) {
      // Ambient lights do not count towards the eight, but the walk ends at the limit, so the
      // order of the list matters.
      if (count >= MAX_ENABLED) break;
      const auto* light = As<NiLight>(effect.Get());
      if (!light || !light->GetSwitch() || light->GetDimmer() < 0.01f) continue;
      if (light->GetEffectType() == NiDynamicEffect::AMBIENT_LIGHT) {
        const NiLightColor& c = light->GetAmbientColor();
        ambient[0] += light->GetDimmer() * c.r;
        ambient[1] += light->GetDimmer() * c.g;
        ambient[2] += light->GetDimmer() * c.b;
        continue;
      }
      NiDX9LightEntry* entry;
      auto found = m_kLights.find(light);
      if (found == m_kLights.end()) {
        // The index is taken before the record is made, so a failure leaves nothing to free.
        const int32_t index = AllocateIndex();
        // Every index is taken: the light sits this draw out.
        if (index < 0) continue;
        entry = new NiDX9LightEntry;
        entry->m_uiIndex = uint32_t(index);
        entry->Update(*light);
        m_kLights.emplace(light, entry);
        SendLight(*entry);
      } else {
        entry = found->second;
        if (entry->Update(*light)) SendLight(*entry);
      }
      // A light listed twice is not yet enabled when met again, so the flag alone is not enough
      // and the list is searched too.
      if (!entry->m_bEnabled &&
          std::find(m_kEnabled.begin(), m_kEnabled.end(), light) == m_kEnabled.end())
        m_kEnabled.push_back(light);
      ++count;
      entry->m_bNotUsedInPass = false;
    }
  }
  // Outgoing lights are disabled first, so their slots are free for the newcomers enabled in the
  // next loop.
  for (auto it = m_kEnabled.begin(); it != m_kEnabled.end();) {
    NiDX9LightEntry& entry = *m_kLights[*it];
    if (entry.m_bNotUsedInPass) {
      Disable(entry);
      it = m_kEnabled.erase(it);
    } else {
      ++it;
    }
  }
  for (const NiLight* light : m_kEnabled) {
    NiDX9LightEntry& entry = *m_kLights[light];
    if (!entry.m_bEnabled) Enable(entry);
  }
  // Packs opaque alpha, red, green and blue from the top byte down: sums of 1.0, 0.5 and 0 give
  // 0xFFFF7F00.
  const uint32_t color = 0xFF000000u | AmbientByte(ambient[0]) << 16 |
                         AmbientByte(ambient[1]) << 8 | AmbientByte(ambient[2]);
  if (m_pkRenderState->GetRenderState(d3drs::AMBIENT) != color)
    m_pkRenderState->SetRenderState(d3drs::AMBIENT, color);
}

void NiDX9DeviceLightManager::SendLight(const NiDX9LightEntry& entry) {
  // A light without a slot reaches the device when it is enabled.
  if (m_pkDevice && entry.m_iSlot >= 0)
    m_pkDevice->SetLight(uint32_t(entry.m_iSlot), entry.m_kD3DLight);
}

void NiDX9DeviceLightManager::Enable(NiDX9LightEntry& entry) {
  entry.m_bEnabled = true;
  // Takes the lowest free slot. If none is free the light still counts as enabled, but its slot
  // stays -1 and the device is not called.
  if (entry.m_iSlot < 0) {
    for (uint32_t slot = 0; slot < plat::gpu::kLightCount; ++slot)
      if (!m_abSlotTaken[slot]) {
        m_abSlotTaken[slot] = true;
        entry.m_iSlot = int32_t(slot);
        // The slot may still hold the data of its last borrower, so this light's own goes in
        // before it is switched on.
        SendLight(entry);
        break;
      }
  }
  if (m_pkDevice && entry.m_iSlot >= 0) m_pkDevice->LightEnable(uint32_t(entry.m_iSlot), true);
}

void NiDX9DeviceLightManager::Disable(NiDX9LightEntry& entry) {
  entry.m_bEnabled = false;
  // A light without a slot has nothing to undo on the device, which lets RemoveLight call this for
  // lights that are not enabled.
  if (entry.m_iSlot < 0) return;
  if (m_pkDevice) m_pkDevice->LightEnable(uint32_t(entry.m_iSlot), false);
  m_abSlotTaken[entry.m_iSlot] = false;
  entry.m_iSlot = -1;
}

void NiDX9DeviceLightManager::DisableAllLights() {
  // The records stay, so enabling a light again needs a new conversion only if its revision has
  // moved.
  for (const NiLight* light : m_kEnabled) Disable(*m_kLights[light]);
  m_kEnabled.clear();
  m_bHaveLastState = false;
  m_pkLastState = nullptr;
}

// The map and the list hold the bare address of the light, so it must be removed before that
// address can belong to another light. The record is deleted last because Disable and FreeIndex
// still read from it.
void NiDX9DeviceLightManager::RemoveLight(NiLight* light) {
  auto found = m_kLights.find(light);
  if (found == m_kLights.end()) return;
  NiDX9LightEntry* entry = found->second;
  Disable(*entry);
  m_kLights.erase(found);
  m_kEnabled.erase(std::remove(m_kEnabled.begin(), m_kEnabled.end(), light), m_kEnabled.end());
  FreeIndex(entry->m_uiIndex);
  delete entry;
}

// RemoveLight erases from the map, so the loop takes the first element afresh each time instead of
// keeping an iterator.
void NiDX9DeviceLightManager::RemoveAllLights() {
  while (!m_kLights.empty()) RemoveLight(const_cast<NiLight*>(m_kLights.begin()->first));
}

const NiDX9LightEntry* NiDX9DeviceLightManager::GetEntry(const NiLight* light) const {
  auto found = m_kLights.find(light);
  return found == m_kLights.end() ? nullptr : found->second;
}

int32_t NiDX9DeviceLightManager::AllocateIndex() {
  // The search starts after the last index handed out and wraps round, so a freed index is not
  // reused at once. Index 4095 is bit 31 of word 127, and after it the search starts at 0.
  for (uint32_t n = 0; n < INDEX_COUNT; ++n) {
    const uint32_t index = (m_uiNextIndex + n) % INDEX_COUNT;
    uint32_t& word = m_auiIndexBits[index / 32];
    const uint32_t bit = 1u << (index % 32);
    if (word & bit) continue;
    word |= bit;
    m_uiNextIndex = (index + 1) % INDEX_COUNT;
    return int32_t(index);
  }
  return -1;
}

void NiDX9DeviceLightManager::FreeIndex(uint32_t index) {
  if (index < INDEX_COUNT) m_auiIndexBits[index / 32] &= ~(1u << (index % 32));
}

uint32_t NiDX9DeviceLightManager::CountIndicesInUse() const {
  uint32_t n = 0;
  for (uint32_t word : m_auiIndexBits) n += uint32_t(__builtin_popcount(word));
  return n;
}
