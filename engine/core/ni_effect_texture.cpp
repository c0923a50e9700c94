/*
 * Finds the texture, clamp and filter that an effect kind stands for in an effect state, and turns
 * names into map indices or effect kinds. A name lookup yields the kind, which NiFindEffectTexture
 * then takes together with an index n. Environment, fog and projected kinds end in a switched-on
 * texture effect, whereas the three shadow kinds go through a light's shadow generator. Nothing is
 * kept between calls, and the results are plain pointers for which no reference is taken here.
 */
#include "engine/core/ni_effect_texture.h"

#include <strings.h>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_texture_effect.h"

namespace {

// Data and programs name textures in any case.
const char* const kMapNames[] = {"Base", "Dark",   "Detail",   "Gloss", "Glow",
                                 "Bump", "Normal", "Parallax", "Decal", "Shader"};
struct NamedKind {
  const char* name;
  uint32_t kind;
};
const NamedKind kEffectNames[] = {
    {"ProjectedLight", NI_EFFECT_PROJECTED_LIGHT}, {"ProjectedShadow", NI_EFFECT_PROJECTED_SHADOW},
    {"EnvironmentMap", NI_EFFECT_ENVIRONMENT},     {"FogMap", NI_EFFECT_FOG},
    {"PointShadow", NI_EFFECT_POINT_SHADOW},       {"DirShadow", NI_EFFECT_DIR_SHADOW},
    {"SpotShadow", NI_EFFECT_SPOT_SHADOW}};
// Indexed by kind minus NI_EFFECT_POINT_SHADOW, so the order must follow the enum: kind 13 gives
// index 1, the directional type.
const uint8_t kShadowLightTypes[] = {NiDynamicEffect::SHADOWPOINT_LIGHT,
                                     NiDynamicEffect::SHADOWDIR_LIGHT,
                                     NiDynamicEffect::SHADOWSPOT_LIGHT};

// Null, switched-off and other-typed effects all come back as null. The type test has to come
// before the downcast.
NiTextureEffect* AsSwitchedOnTextureEffect(NiDynamicEffect* effect) {
  if (!effect || !effect->GetSwitch() || effect->GetEffectType() != NiDynamicEffect::TEXTURE_EFFECT)
    return nullptr;
  return static_cast<NiTextureEffect*>(effect);
}

// Only switched-on texture effects use up an index: in a list of off, A, null, B, n = 1 gives B.
NiTextureEffect* NthSwitchedOn(const NiDynamicEffectState::EffectList& list, uint32_t n) {
  uint32_t count = 0;
  for (NiDynamicEffect* effect : list) {
    NiTextureEffect* te = AsSwitchedOnTextureEffect(effect);
    if (!te) continue;
    if (count++ == n) return te;
  }
  return nullptr;
}

// Lights are counted by type alone, so a matching light without a generator keeps its index and
// yields null instead of passing the index on to the next light.
NiShadowMap* NthShadowMap(const NiDynamicEffectState& effects, uint8_t lightType, uint32_t n) {
  uint32_t count = 0;
  for (NiDynamicEffect* light : effects.GetLights()) {
    if (!light || light->GetEffectType() != lightType) continue;
    if (count++ != n) continue;
    NiShadowGenerator* generator = light->GetShadowGenerator();
    return generator ? generator->GetShadowMap(0) : nullptr;
  }
  return nullptr;
}

}  // namespace

bool NiFindEffectTexture(const NiDynamicEffectState& effects, uint32_t kind, uint32_t n,
                         NiEffectTexture& out) {
  // Cleared before any lookup, so each early return below leaves it empty.
  out = NiEffectTexture{};
  NiTextureEffect* effect = nullptr;
  switch (kind) {
    // n plays no part for the environment and fog maps.
    case NI_EFFECT_ENVIRONMENT:
      effect = AsSwitchedOnTextureEffect(effects.GetEnvironmentMap());
      break;
    case NI_EFFECT_FOG:
      effect = AsSwitchedOnTextureEffect(effects.GetFogMap());
      break;
    case NI_EFFECT_PROJECTED_SHADOW:
      effect = NthSwitchedOn(effects.GetProjShadows(), n);
      break;
    case NI_EFFECT_PROJECTED_LIGHT:
      effect = NthSwitchedOn(effects.GetProjLights(), n);
      break;
    case NI_EFFECT_POINT_SHADOW:
    case NI_EFFECT_DIR_SHADOW:
    case NI_EFFECT_SPOT_SHADOW:
      if (NiShadowMap* map =
              NthShadowMap(effects, kShadowLightTypes[kind - NI_EFFECT_POINT_SHADOW], n)) {
        out.texture = map->GetTexture();
        out.clamp = map->GetClampCode();
        out.filter = map->GetFilterCode();
        return true;
      }
      return false;
    default:
      return false;
  }
  if (!effect) return false;
  out.effect = effect;
  out.texture = effect->GetEffectTexture();
  out.clamp = effect->GetTextureClamp();
  out.filter = effect->GetTextureFilter();
  return true;
}

// A miss leaves map untouched, so the result must be tested first. "glow" matches entry 4.
bool NiFindTextureMapName(const char* name, uint32_t& map) {
  if (!name) return false;
  for (uint32_t i = 0; i < sizeof kMapNames / sizeof kMapNames[0]; ++i)
    if (strcasecmp(kMapNames[i], name) == 0) {
      map = i;
      return true;
    }
  return false;
}

bool NiFindEffectTextureName(const char* name, uint32_t& kind) {
  if (!name) return false;
  for (const NamedKind& entry : kEffectNames)
    if (strcasecmp(entry.name, name) == 0) {
      kind = entry.kind;
      return true;
    }
  return false;
}
