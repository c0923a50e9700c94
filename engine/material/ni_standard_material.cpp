/*
 * Condenses a geometry, its properties and the effects on it into a packed bit descriptor, and
 * lays out vertex input to match. GenerateDescriptor writes the words in a set order, because
 * later decisions read earlier fields back: the map choice depends on specular and the environment
 * map, and the closing lighting rules depend on normals, maps and lights. InitializeShader then
 * works from the descriptor alone, so its vertex declaration follows whatever was recorded there.
 * Texture slots are read back through NiStandardMaterialDescriptorGetTextureSlot, which the shadow
 * writers use too.
 */
#include "engine/material/ni_standard_material.h"

#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"

NiClassRecord NiStandardMaterial::ms_RTTI("NiStandardMaterial", &NiFragmentMaterial::ms_RTTI);

// 16, 0 and 26 are the vertex, geometry and pixel program versions.
NiStandardMaterial::NiStandardMaterial(NiMaterialNodeLibrary* library)
    : NiStandardMaterial("NiStandardMaterial", library, 16, 0, 26) {}

NiStandardMaterial::NiStandardMaterial(const NiFixedString& name, NiMaterialNodeLibrary* library,
                                       uint32_t vertexVersion, uint32_t geometryVersion,
                                       uint32_t pixelVersion, const NiFixedString& descriptorName)
    : NiFragmentMaterial(name, vertexVersion, geometryVersion, pixelVersion, descriptorName,
                         library) {}

namespace {

// The material descriptor's fields: word, first bit, width.
struct Field {
  int word, shift, width;
};
constexpr Field kTransform{0, 0, 2}, kNormals{0, 2, 2}, kSpecular{0, 4, 1}, kColors{0, 5, 1},
    kSourceMode{0, 6, 2}, kLightingMode{0, 8, 1}, kApplyMode{0, 9, 1}, kFog{0, 10, 2},
    kUVSets{0, 12, 3}, kEnvMap{0, 25, 3}, kDecals{1, 1, 2}, kPerVertex{1, 3, 1},
    kPointLights{1, 4, 4}, kSpotLights{1, 8, 4}, kDirLights{1, 12, 4}, kShadowBits{1, 16, 8},
    kProjLights{1, 24, 2}, kProjShadows{2, 0, 2}, kAlphaTest{3, 30, 1};

// Widths must stay below 32, as shifting 1u by 32 is undefined.
uint32_t Get(const NiMaterialDescriptor& d, Field f) {
  return (d.m_aulWords[f.word] >> f.shift) & ((1u << f.width) - 1u);
}
// Neighbouring bits are kept and a value too wide for the field is cut: 8 in a three-bit field
// would store 0. Callers therefore clamp counts before storing them.
void Set(NiMaterialDescriptor& d, Field f, uint32_t v) {
  const uint32_t mask = ((1u << f.width) - 1u) << f.shift;
  d.m_aulWords[f.word] = (d.m_aulWords[f.word] & ~mask) | ((v << f.shift) & mask);
}

// The maps in descriptor order, with their presence bits (word 0, except
// custom map 4 in word 1).
enum MapKind { PARALLAX, BASE, NORMAL, DARK, DETAIL, BUMP, GLOSS, GLOW };
// MapKind indexes both this table and kMapIndex, so all three must keep the same order.
constexpr Field kMapBits[] = {{0, 15, 1}, {0, 16, 1}, {0, 17, 1}, {0, 20, 1},
                              {0, 21, 1}, {0, 22, 1}, {0, 23, 1}, {0, 24, 1}};
constexpr uint32_t kMapIndex[] = {
    NiTexturingProperty::PARALLAX_INDEX, NiTexturingProperty::BASE_INDEX,
    NiTexturingProperty::NORMAL_INDEX,   NiTexturingProperty::DARK_INDEX,
    NiTexturingProperty::DETAIL_INDEX,   NiTexturingProperty::BUMP_INDEX,
    NiTexturingProperty::GLOSS_INDEX,    NiTexturingProperty::GLOW_INDEX};
constexpr Field kCustomBits[] = {{0, 28, 1}, {0, 29, 1}, {0, 30, 1}, {0, 31, 1}, {1, 0, 1}};

bool HasTexture(const NiTexturingProperty::Map* map) { return map && map->GetTexture(); }

// The type check is what makes the static_cast valid; null and other effects give null.
NiTextureEffect* TextureEffectOf(NiDynamicEffect* effect) {
  return effect && effect->GetEffectType() == NiDynamicEffect::TEXTURE_EFFECT
             ? static_cast<NiTextureEffect*>(effect)
             : nullptr;
}

}  // namespace

// Each slot takes four bits: the set in the low three, the transform flag in the fourth. Slots 0
// to 5 start at bit 8 of word 2, slots 6 to 11 at bit 0 of word 3. Slot 7 is thus bits 4 to 7 of
// word 3, and a value of 10 there means set 2 with a transform. A slot above 11 leaves both
// outputs untouched, so callers must initialise them.
void NiStandardMaterialDescriptorGetTextureSlot(const NiMaterialDescriptor& d, uint32_t slot,
                                                uint32_t& set, bool& transform) {
  if (slot > 11) return;
  const Field f = slot < 6 ? Field{2, 8 + 4 * int(slot), 4} : Field{3, 4 * int(slot - 6), 4};
  const uint32_t v = Get(d, f);
  set = v & 7u;
  transform = (v & 8u) != 0;
}

bool NiStandardMaterial::GenerateDescriptor(const NiGeometry* geometry, const NiSkinInstance* skin,
                                            const NiPropertyState* props,
                                            const NiDynamicEffectState* effects,
                                            NiMaterialDescriptor& d) {
  if (!props) return false;
  d.m_kName = GetDescriptorName();
  const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;

  // The first partition speaks for all of them: 1 means weights with bone indices, 2 weights
  // alone. A skin without a partition leaves the field as it came.
  if (const NiSkinPartition* partition = skin ? skin->GetSkinPartition() : nullptr) {
    const bool indices = partition->GetPartitionCount() > 0 && partition->GetPartitions() &&
                         partition->GetPartitions()[0].m_pucBonePalette.present;
    Set(d, kTransform, indices ? 1 : 2);
  }
  const bool normals = data && data->GetNormals();
  // 0 is no normals, 1 normals alone, 2 normals with binormals and tangents.
  Set(d, kNormals, normals && data->GetNormalBinormalTangentMethod() != 0 ? 2 : normals ? 1 : 0);
  Set(d, kUVSets, 0);
  const bool colors = data && data->GetColors();
  Set(d, kColors, colors);

  if (auto* vc = static_cast<const NiVertexColorProperty*>((*props)[NiProperty::VERTEX_COLOR])) {
    // Source mode 3 is folded into 0, and without vertex colours no source mode is recorded.
    if (colors) Set(d, kSourceMode, vc->GetSourceMode() == 3 ? 0 : vc->GetSourceMode());
    Set(d, kLightingMode, vc->GetLightingMode());
  }
  // Must come before the maps, since the gloss map's filter reads this bit.
  if (auto* spec = static_cast<const NiSpecularProperty*>((*props)[NiProperty::SPECULAR]))
    Set(d, kSpecular, spec->GetSpecular());
  // Stored one higher than the function, so that 0 can mean no fog.
  if (auto* fog = static_cast<const NiFogProperty*>((*props)[NiProperty::FOG]))
    if (fog->GetFog() && fog->GetFogFunction() < 2) Set(d, kFog, fog->GetFogFunction() + 1);
  if (auto* alpha = static_cast<const NiAlphaProperty*>((*props)[NiProperty::ALPHA]))
    Set(d, kAlphaTest, alpha->GetAlphaTesting() && alpha->GetTestMode() != 0);

  // Settled before the maps because bump and gloss maps depend on it. An effect of another texture
  // type counts as no environment map.
  NiTextureEffect* envMap = effects ? TextureEffectOf(effects->GetEnvironmentMap()) : nullptr;
  if (envMap && envMap->GetTextureType() != NiTextureEffect::ENVIRONMENT_MAP) envMap = nullptr;

  if (auto* tex = static_cast<const NiTexturingProperty*>((*props)[NiProperty::TEXTURING])) {
    const uint32_t sets = data ? data->GetTextureSets() : 0;
    Set(d, kApplyMode, tex->GetApplyMode() != 0);
    if (sets > 0) {
      // Position in this list becomes the texture slot, so slots have no gaps: a base map and a
      // glow map alone take slots 0 and 1. A map that is filtered out gets neither a presence bit
      // nor a slot.
      std::vector<const NiTexturingProperty::Map*> present;  // in map order
      for (int kind = PARALLAX; kind <= GLOW; ++kind) {
        const NiTexturingProperty::Map* map = tex->GetMap(kMapIndex[kind]);
        if (!HasTexture(map)) continue;
        if (kind == BUMP && !envMap) continue;
        if (kind == GLOSS && !Get(d, kSpecular) && !envMap) continue;
        Set(d, kMapBits[kind], 1);
        // A normal map needs the tangent frame, so this overrides the value derived from the
        // geometry.
        if (kind == NORMAL) Set(d, kNormals, 2);
        present.push_back(map);
      }
      for (uint32_t i = 0; i < 5 && i < tex->GetShaderMapCount(); ++i)
        if (HasTexture(tex->GetShaderMap(i))) {
          Set(d, kCustomBits[i], 1);
          present.push_back(tex->GetShaderMap(i));
        }
      uint32_t decals = 0;
      // Decals without a texture do not use up the limit of three, which is the most the two-bit
      // count can hold.
      for (uint32_t i = 0; i < tex->GetDecalMapCount() && decals < 3; ++i)
        if (HasTexture(tex->GetDecalMap(i))) {
          ++decals;
          present.push_back(tex->GetDecalMap(i));
        }
      Set(d, kDecals, decals);
      for (uint32_t slot = 0; slot < present.size() && slot < 12; ++slot) {
        const uint32_t set = present[slot]->GetTextureIndex();
        d.SetTextureSlot(slot, set > sets ? sets : set, present[slot]->GetTextureTransform());
      }
    }
    Set(d, kUVSets, sets > 7 ? 7 : sets);
  }

  if (effects) {
    if (Get(d, kApplyMode)) {
      static const uint8_t kSweeps[3][2] = {
          {NiDynamicEffect::POINT_LIGHT, NiDynamicEffect::SHADOWPOINT_LIGHT},
          {NiDynamicEffect::DIR_LIGHT, NiDynamicEffect::SHADOWDIR_LIGHT},
          {NiDynamicEffect::SPOT_LIGHT, NiDynamicEffect::SHADOWSPOT_LIGHT}};
      // The index runs on across the sweeps, so lights are numbered point, then directional, then
      // spot, whatever their list order. A list of spot, point, point gives the points 0 and 1 and
      // the spot 2.
      uint32_t index = 0;
      for (const auto& sweep : kSweeps)
        for (NiDynamicEffect* light : effects->GetLights()) {
          if (!light || (light->GetEffectType() != sweep[0] && light->GetEffectType() != sweep[1]))
            continue;
          if (index < NiMaterialDescriptor::kMaxLights) d.AddLight(light, index, geometry);
          ++index;
        }
    }
    if (envMap) {
      // Maps coordinate generation modes 0 to 4 onto 1, 2, 3, 5 and 4, leaving 0 for no
      // environment map. A higher mode records nothing.
      static const uint32_t kEnvTypes[] = {1, 2, 3, 5, 4};
      const uint32_t gen = envMap->GetTextureCoordGen();
      if (gen < 5) Set(d, kEnvMap, kEnvTypes[gen]);
    }
    const struct {
      const NiDynamicEffectState::EffectList& list;
      uint32_t type;
      Field count;
      bool lights;
    } projected[] = {
        {effects->GetProjLights(), NiTextureEffect::PROJECTED_LIGHT, kProjLights, true},
        {effects->GetProjShadows(), NiTextureEffect::PROJECTED_SHADOW, kProjShadows, false}};
    for (const auto& p : projected) {
      uint32_t n = 0;
      for (NiDynamicEffect* effect : p.list) {
        NiTextureEffect* te = TextureEffectOf(effect);
        // Skipped effects do not advance n, so accepted ones are numbered without gaps, up to
        // three per list.
        if (n >= 3 || !te || te->GetTextureType() != p.type || te->GetTextureCoordGen() > 1)
          continue;
        // The type bit says perspective.
        const uint32_t mode = te->GetTextureCoordGen() == 1 ? 0 : 1;
        if (p.lights)
          d.SetProjectedLightMap(n, te->GetClippingPlaneEnable(), mode);
        else
          d.SetProjectedShadowMap(n, te->GetClippingPlaneEnable(), mode);
        ++n;
      }
      Set(d, p.count, n);
    }
  }

  const uint32_t lights = Get(d, kPointLights) + Get(d, kSpotLights) + Get(d, kDirLights);
  const bool bumpy = Get(d, kMapBits[PARALLAX]) || Get(d, kMapBits[NORMAL]);
  // Per-vertex lighting is dropped for shadowed lights, or when lights meet a parallax or normal
  // map. Two unshadowed lights on a plain surface keep it; add a normal map and it goes.
  Set(d, kPerVertex, !(Get(d, kShadowBits) != 0 || (lights > 0 && bumpy)));
  // Without normals there is nothing to light, so the light counts are zeroed. This runs after the
  // per-vertex choice, which still sees the original counts. Environment map types 1 and 2
  // survive, while 3 and above are removed.
  if (Get(d, kNormals) == 0) {
    Set(d, kPointLights, 0);
    Set(d, kSpotLights, 0);
    Set(d, kDirLights, 0);
    if (Get(d, kEnvMap) >= 3) Set(d, kEnvMap, 0);
  }
  return true;
}

bool NiStandardMaterial::GetVertexInputSemantics(NiGeometry* geometry, uint32_t extraData,
                                                 NiShaderElementList& list) {
  if (!geometry) return NiFragmentMaterial::GetVertexInputSemantics(geometry, extraData, list);
  list = NiShaderSemantics::GetDefaultSemantics(*geometry);
  return true;
}

// Without a suitable shader, renderer or declaration this still returns true and the shader simply
// gets no declaration from here. Entries are numbered as they are added: bone-indexed skinning,
// normals of kind 2 and one texture set, without colours, give kinds 0, 1, 2, 3, 5, 14, 13 in
// entries 0 to 6.
bool NiStandardMaterial::InitializeShader(NiShader* shader, const NiMaterialDescriptor& d,
                                          const NiRenderPassDescriptor*, uint32_t) {
  auto* target = dynamic_cast<NiGeneratedProgramShader*>(shader);
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!target || !renderer) return true;
  NiPointer<NiShaderDeclaration> declaration = renderer->CreateShaderDeclaration(15, 1);
  if (!declaration) return true;
  uint32_t entry = 0;
  auto add = [&](uint32_t kind, uint32_t type) { declaration->SetEntry(entry++, kind, type, 0); };
  add(0, NiShaderElement::TYPE_FLOAT3);
  const uint32_t transform = Get(d, kTransform);
  if (transform != 0) add(1, 3);  // four floats
  if (transform == 1) add(2, NiShaderElement::TYPE_UBYTE4);
  if (Get(d, kNormals) != 0) add(3, NiShaderElement::TYPE_FLOAT3);
  if (Get(d, kColors)) add(4, NiShaderElement::TYPE_D3DCOLOR);
  // The three-bit count stops at 7, so these kinds run from 5 to 11 at most and cannot meet 13 or
  // 14 below.
  for (uint32_t i = 0; i < Get(d, kUVSets); ++i) add(5 + i, NiShaderElement::TYPE_FLOAT2);
  if (Get(d, kNormals) == 2) {
    add(14, NiShaderElement::TYPE_FLOAT3);
    add(13, NiShaderElement::TYPE_FLOAT3);
  }
  target->SetShaderDeclaration(declaration);
  return true;
}

NiStandardMaterial::ShaderFactory NiStandardMaterial::ms_pfnShaderFactory = nullptr;

// Null until a factory is set and a renderer exists, so callers must allow for no shader.
NiShader* NiStandardMaterial::CreateShader(const NiMaterialDescriptor& descriptor) {
  return ms_pfnShaderFactory && NiRenderer::GetRenderer() ? ms_pfnShaderFactory(descriptor)
                                                          : nullptr;
}
