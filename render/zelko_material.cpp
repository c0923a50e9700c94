/*
 * Turns a geometry's render state into a shader in three steps: FillMaterialDescriptor packs the
 * state into a descriptor, DescriptorToTechniqueBits reduces that to a bit mask, and the material
 * resolves the mask by name through the shader factory and caches the answer. Plain materials skip
 * all three and keep a single shader. The material library holds named materials between its
 * create and destroy calls, and the swap processor raises a file-wide depth flag that replaces the
 * descriptor step while it draws. The shared engine names are registered separately, during static
 * initialisation.
 */
#include "render/zelko_material.h"

#include <cstring>

#include "app/core/file_buffer.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_d3d_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "render/technique_bits.h"

// FlushZelkoMaterials compares against the address of this record to pick out the materials whose
// caches it may drop.
NiClassRecord QmZelkoMaterial::ms_RTTI("QmZelkoMaterial", &NiMaterial::ms_RTTI);

namespace {
QmZelkoMaterialLibrary* g_library = nullptr;
bool g_depthPass = false;
// Shared by all materials, so the count is a total over every technique map, not a figure for one
// material.
uint32_t g_techniquesResolved = 0;
constexpr size_t kTechniqueBuckets = 1031;
constexpr const char* kDefaultName = "ZelkoDef";
}  // namespace

bool IsDepthPass() { return g_depthPass; }

// --- the shared names --------------------------------------------------------------

namespace {
// The position is the index that DeferredFixedString and DeferredFixedStringText take, so
// inserting or reordering an entry shifts what callers get. The array bound rejects extra entries
// at compile time, but a missing one would leave a null text at the end.
constexpr const char* kDeferredTexts[kDeferredFixedStringCount] = {"ZelkoSprite2d",
                                                                   "ZelkoSprite2dNoTex",
                                                                   "RwTexRaster",
                                                                   "ZelkoSky",
                                                                   "ZelkoSkyNoTex",
                                                                   "cMaterial",
                                                                   "ZelkoRwIm3D",
                                                                   "ZelkoRwIm3DNoTex",
                                                                   "QmMaterialDescriptor",
                                                                   "cFog",
                                                                   "vFogNearFar",
                                                                   "BoneIdx",
                                                                   "fAlpha_Material",
                                                                   "bHadAlpha",
                                                                   "bAlphaBlend",
                                                                   "iSrcBlend",
                                                                   "iDestBlend",
                                                                   "bAlphaTest",
                                                                   "iTestMode",
                                                                   "iTestRef",
                                                                   "Zbias",
                                                                   "fNBias",
                                                                   "UserPropBuffer",
                                                                   "cBeamColor",
                                                                   "ZelkoBeam",
                                                                   "ZelkoMirror",
                                                                   "vUVAnim",
                                                                   "vShadowParams",
                                                                   "NoShadowCast",
                                                                   "NoCast",
                                                                   "RenderClose",
                                                                   "bAlphaBlending",
                                                                   "iColorWriteEnable",
                                                                   "vTime",
                                                                   "vTimeSinCos",
                                                                   "cSkyTop",
                                                                   "cSkyBottom"};
const char* g_deferredStrings[kDeferredFixedStringCount];

// Static initialisation registers every name before the engine exists.
const bool g_deferredRegistered = [] {
  // g_deferredStrings has static storage and starts out zeroed, so its addresses can be handed
  // over here before any engine object exists.
  RegisterDeferredFixedStrings();
  return true;
}();
}  // namespace

void RegisterDeferredFixedStrings() {
  for (int i = 0; i < kDeferredFixedStringCount; ++i)
    RegisterDeferredFixedString(&g_deferredStrings[i], kDeferredTexts[i]);
}

int RegisterDeferredFixedString(const char** global, const char* text) {
  return RegisterFixedName(global, text);
}

const char* DeferredFixedStringText(int i) {
  return i >= 0 && i < kDeferredFixedStringCount ? kDeferredTexts[i] : nullptr;
}

const char* DeferredFixedString(int i) {
  (void)g_deferredRegistered;
  // An index outside 0 to 36 gives null, the same answer as an entry whose name is not set at the
  // moment, so callers can't tell the two apart by the result.
  return i >= 0 && i < kDeferredFixedStringCount ? g_deferredStrings[i] : nullptr;
}

// --- the descriptor --------------------------------------------------------------

bool QmMaterialDescriptor::AddLight(uint8_t kind, bool shadow) {
  // Both kinds share one array in arrival order, so the sum of the two counters is the next free
  // index. With 2 of kind one and 1 of kind two, the new light goes to lights[3]. The counters
  // must therefore change together with the array.
  const uint32_t count = kindOneLights + kindTwoLights;
  if (count >= kMaxLights) return false;
  lights[count] = Light{kind, shadow};
  (kind == 1 ? kindOneLights : kindTwoLights) += 1;
  return true;
}

namespace {

bool CastsShadow(const NiDynamicEffect* light) {
  // A generator that is attached but inactive counts as no shadow.
  const NiShadowGenerator* generator = light->GetShadowGenerator();
  return generator && generator->GetActive();
}

// The texture-effect field of an environment map's coordinate mode.
uint32_t TextureEffectField(uint32_t coordinateMode) {
  // The last two entries are deliberately not in ascending order: mode 3 gives field 5 and mode 4
  // gives field 4. Modes from 5 up give 0, which means no texture effect.
  static constexpr uint32_t kFields[] = {1, 2, 3, 5, 4};
  return coordinateMode < 5 ? kFields[coordinateMode] : 0;
}

}  // namespace

bool FillMaterialDescriptor(const NiGeometry* geometry, bool skinned,
                            const NiPropertyState* properties, const NiDynamicEffectState* effects,
                            QmMaterialDescriptor& out) {
  // Resetting first means a caller that reuses a descriptor sees defaults, not the previous
  // geometry's values, even when the function returns false.
  out = QmMaterialDescriptor{};
  if (!properties) return false;
  out.SetField(0, 2, skinned ? 1 : 0);
  const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  const bool hasNormals = data && data->GetNormals();
  const bool tangents = hasNormals && data->GetNormalBinormalTangentMethod() != 0;
  // Tangent space needs both normals and a tangent method; a method without normals still gives 0.
  // A normal map can raise this field to 2 further down.
  out.SetField(2, 2, tangents ? 2 : hasNormals ? 1 : 0);

  // Vertex colours count only if the geometry data carries them and a vertex-colour property is
  // present. Otherwise fields 6 and 8 stay 0, and the technique gets no light bits.
  if (data && data->GetColors()) {
    if (auto* colours =
            static_cast<const NiVertexColorProperty*>((*properties)[NiProperty::VERTEX_COLOR])) {
      const uint32_t source = colours->GetSourceMode();
      out.SetField(6, 2, source == 1 || source == 2 ? source : 0);
      out.SetField(8, 1, colours->GetLightingMode());
    }
  }
  const auto* specular =
      static_cast<const NiSpecularProperty*>((*properties)[NiProperty::SPECULAR]);
  const bool specularOn = specular && specular->GetSpecular();
  out.SetField(4, 1, specularOn ? 1 : 0);
  // Test mode 0 is treated as no alpha test, even with testing switched on.
  if (const auto* alpha = static_cast<const NiAlphaProperty*>((*properties)[NiProperty::ALPHA]))
    out.SetField(5, 1, alpha->GetAlphaTesting() && alpha->GetTestMode() != 0 ? 1 : 0);
  if (const NiProperty* shade = (*properties)[NiProperty::SHADE])
    out.SetField(9, 2, static_cast<const NiShadeProperty*>(shade)->GetFlags() & 3u);

  const NiDynamicEffect* environment = effects ? effects->GetEnvironmentMap() : nullptr;
  // envMap ends up non-null only for an environment effect that is switched on and has the
  // environment-map type. Besides the texture-effect field, it decides whether bump and gloss maps
  // count below.
  const auto* envMap = environment && environment->GetSwitch()
                           ? static_cast<const NiTextureEffect*>(environment)
                           : nullptr;
  if (envMap && envMap->GetTextureType() != NiTextureEffect::ENVIRONMENT_MAP) envMap = nullptr;

  const auto* texturing =
      static_cast<const NiTexturingProperty*>((*properties)[NiProperty::TEXTURING]);
  // Stays true without a texturing property, so such a geometry collects no lights below.
  bool replace = true;
  if (texturing) {
    replace = texturing->GetApplyMode() == NiTexturingProperty::APPLY_REPLACE;
    out.SetField(11, 1, replace ? 0 : 1);
    const uint32_t sets = data ? data->GetTextureSets() : 0;
    // The field has three bits, so the count is clamped before it is stored. Unclamped, 8 sets
    // would be masked to 0 and read as none.
    out.SetField(12, 3, sets > 7 ? 7 : sets);
    if (sets > 0) {
      // A map that asks for a set the geometry lacks gets the last one: index 3 with 2 sets gives
      // 1. The enclosing test for sets above 0 keeps sets - 1 from wrapping.
      auto setOf = [sets](const NiTexturingProperty::Map* map) {
        const uint32_t set = map->GetTextureIndex();
        return uint8_t(set < sets ? set : sets - 1);
      };
      // Has a side effect: besides reporting whether the map has a texture, it records the map's
      // coordinate set. Where a call sits behind a condition, as for bump and gloss, a false
      // condition skips the call and leaves that mapSets entry at 0.
      auto used = [&](uint32_t index) {
        const NiTexturingProperty::Map* map = texturing->GetMap(index);
        const bool on = map && map->GetTexture();
        if (on && index < 8) out.mapSets[index] = setOf(map);
        return on;
      };
      out.SetField(15, 1, used(NiTexturingProperty::PARALLAX_INDEX));
      out.SetField(16, 1, used(NiTexturingProperty::BASE_INDEX));
      if (used(NiTexturingProperty::NORMAL_INDEX)) {
        out.SetField(17, 1, 1);
        // Overrides the value taken from the geometry data: a normal map forces tangent-space
        // normals, which also keeps the lights from being dropped at the end of the function.
        out.SetField(2, 2, 2);
      }
      out.SetField(18, 1, used(NiTexturingProperty::DARK_INDEX));
      out.SetField(19, 1, used(NiTexturingProperty::DETAIL_INDEX));
      out.SetField(20, 1, envMap && used(NiTexturingProperty::BUMP_INDEX));
      out.SetField(23, 1, (specularOn || envMap) && used(NiTexturingProperty::GLOSS_INDEX));
      out.SetField(24, 1, used(NiTexturingProperty::GLOW_INDEX));
      uint32_t decals = 0;
      // Decals without a texture are skipped and the rest are packed together. If decal 0 has no
      // texture but 1 and 2 do, their sets land in decalSets[0] and [1] and the count is 2. The
      // limit of 3 fits both the array and the two-bit field.
      for (uint32_t i = 0; i < texturing->GetDecalMapCount() && decals < 3; ++i) {
        const NiTexturingProperty::Map* decal = texturing->GetDecalMap(i);
        if (decal && decal->GetTexture()) out.decalSets[decals++] = setOf(decal);
      }
      out.SetField(21, 2, decals);
      uint32_t shaderMaps = 0;
      // Unlike the decals, a shader map counts as soon as its entry exists, with or without a
      // texture. Null entries are skipped, so positions in shaderMapSets can differ from the map
      // indices.
      for (uint32_t i = 0; i < texturing->GetShaderMapCount() && shaderMaps < 5; ++i)
        if (const NiTexturingProperty::Map* map = texturing->GetShaderMap(i))
          out.shaderMapSets[shaderMaps++] = setOf(map);
      out.shaderMaps = shaderMaps;
    }
  }

  // Lights only reach a geometry whose textures do not replace its colour:
  // point lights, then directional, then spot lights.
  if (effects && !replace) {
    // Each pass accepts two effect type values and walks the whole light list, so the descriptor's
    // order goes by type first and list order second. That order decides which lights survive the
    // limit of 8: 6 point and 4 directional lights leave room for only 2 directional ones, and
    // spot lights get none.
    static constexpr uint8_t kPasses[3][2] = {{2, 5}, {3, 6}, {4, 7}};
    for (const auto& pass : kPasses)
      for (const NiPointer<NiDynamicEffect>& light : effects->GetLights()) {
        if (!light) continue;
        const uint8_t type = light->GetEffectType();
        if (type != pass[0] && type != pass[1]) continue;
        const uint8_t kind = (type == 3 || type == 6) ? 2 : 1;
        // The result is ignored on purpose of the limit: once the descriptor is full, further
        // lights simply have no effect.
        out.AddLight(kind, CastsShadow(light));
      }
  }
  if (envMap) out.SetField(25, 3, TextureEffectField(envMap->GetTextureCoordGen()));
  if (effects) {
    uint32_t projected = 0;
    // Counts only projected lights with an active shadow generator, up to 3, whereas the shadow
    // count below takes the size of its list, also up to 3.
    for (const NiPointer<NiDynamicEffect>& light : effects->GetProjLights())
      if (light && projected < 3 && CastsShadow(light)) ++projected;
    out.projectedLights = projected;
    out.projectedShadows =
        uint32_t(effects->GetProjShadows().size() > 3 ? 3 : effects->GetProjShadows().size());
  }
  // Must run last, since a normal map may have set the normals field above. Without normals the
  // lights go, and so do texture effects 3 to 5, while 1 and 2 stay. Only the light counters are
  // cleared; the array entries remain but lie beyond the count.
  if (out.Field(2, 2) == 0) {
    out.kindOneLights = out.kindTwoLights = 0;
    const uint32_t effect = out.Field(25, 3);
    if (effect >= 3 && effect <= 5) out.SetField(25, 3, 0);
  }
  return true;
}

uint32_t DescriptorToTechniqueBits(const QmMaterialDescriptor& d, bool kindIsZelkoDef) {
  using namespace technique;
  // The skin bit is set for either kind of material, before the early return below, so unlit
  // skinned geometry still gets a skinned technique.
  uint32_t bits = d.Field(0, 2) == 1 ? kSkin : 0u;
  // Map, specular and reflection bits are reserved for the default-named material. For any other
  // name these fields do not affect the technique, so geometries that differ only in them share a
  // shader.
  if (kindIsZelkoDef) {
    if (d.Field(17, 1)) bits |= kNormalMap;
    if (d.Field(4, 1)) bits |= kSpecular;
    if (d.Field(23, 1)) bits |= kGlossMap;
    if (d.Field(24, 1)) bits |= kGlowMap;
    if (d.Field(25, 3) == 5) bits |= kReflection;
  }
  // Anything but lit vertex colours (value 2) ends here, so no light bits are ever combined with
  // kVertexColourNotLit.
  if (d.Field(6, 2) != 2) return bits | kVertexColourNotLit;
  // Each kind fills its own slots from 0. A point light, a shadowed directional light and a second
  // point light give kPointSlots[0], kShadowedSlots[0] and kPointSlots[1]. A fifth light of one
  // kind adds nothing, and the shadow flag matters only for kind 2.
  uint32_t points = 0, others = 0;
  const uint32_t count = d.kindOneLights + d.kindTwoLights;
  for (uint32_t i = 0; i < count && i < QmMaterialDescriptor::kMaxLights; ++i) {
    const QmMaterialDescriptor::Light& light = d.lights[i];
    if (light.kind == 1) {
      if (points < 4) bits |= kPointSlots[points++];
    } else if (light.kind == 2) {
      if (others < 4) {
        bits |= light.shadow ? kShadowedSlots[others] : kUnshadowedSlots[others];
        ++others;
      }
    }
  }
  return bits;
}

// --- the material --------------------------------------------------------------

QmZelkoMaterial::Kind QmZelkoMaterial::KindOfName(const char* name) {
  // The length test comes first, so "Qm1" is plain while "Qm12" is kQm. Comparison is
  // case-sensitive.
  if (!name || std::strlen(name) <= 3) return kPlain;
  if (std::strcmp(name, kDefaultName) == 0) return kZelkoDef;
  if (name[0] == 'Q' && name[1] == 'm') return kQm;
  return kPlain;
}

QmZelkoMaterial::QmZelkoMaterial(const NiFixedString& name) : NiMaterial(name) {}

QmZelkoMaterial::~QmZelkoMaterial() { UnloadShaders(); }

NiShader* RetrieveUsableShader(const char* name) {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory || !name) return nullptr;
  NiShader* shader = factory->RetrieveShader(name, 0xFFFFFFFFu, true);
  if (!shader) return nullptr;
  // Initialises a shader on first need. One that fails yields null, which callers treat like a
  // missing shader and follow with their own fallback.
  return shader->IsInitialized() || shader->Initialize() ? shader : nullptr;
}

NiShader* GetDefaultShader(bool skinned) {
  return RetrieveUsableShader(skinned ? "ZelkoDef_skin" : kDefaultName);
}

void QmZelkoMaterial::MakeCaches() {
  // The kind is worked out from the name once and survives UnloadShaders; only the caches are
  // rebuilt.
  if (m_eKind == kUndecided) m_eKind = KindOfName(GetName().c_str());
  // Either cache being present means the work is done. The map is created for plain materials too,
  // so one whose two lookups both failed does not ask the factory again until UnloadShaders runs.
  if (m_pkTechniques || m_spPlainShader) return;
  if (m_eKind == kPlain) {
    NiShader* plain = RetrieveUsableShader(GetName().c_str());
    m_spPlainShader = plain ? plain : RetrieveUsableShader(kDefaultName);
  }
  m_pkTechniques = new std::unordered_map<uint32_t, NiShaderPtr>(kTechniqueBuckets);
}

NiShader* QmZelkoMaterial::GetCurrentShader(const NiGeometry* geometry, const NiSkinInstance* skin,
                                            const NiPropertyState* props,
                                            const NiDynamicEffectState* effects, uint32_t) {
  MakeCaches();
  // Comes before the depth test, so a plain material draws with its own shader in the depth pass
  // as well.
  if (m_eKind == kPlain) return m_spPlainShader;
  const bool skinned = skin != nullptr;
  uint32_t bits = 0;
  if (g_depthPass) {
    // Properties and lights are not read in the depth pass; skinning is the only thing that varies
    // the technique.
    bits = skinned ? technique::kSkin | technique::kDepth : technique::kDepth;
  } else {
    QmMaterialDescriptor descriptor;
    if (FillMaterialDescriptor(geometry, skinned, props, effects, descriptor))
      bits = DescriptorToTechniqueBits(descriptor, m_eKind == kZelkoDef);
    else
      bits = skinned ? technique::kSkin : 0u;
  }
  return GetShaderForBits(bits);
}

NiShader* QmZelkoMaterial::FindShaderForBits(uint32_t bits) {
  MakeCaches();
  auto found = m_pkTechniques->find(bits);
  if (found == m_pkTechniques->end()) {
    // Falls back from the exact technique to simpler ones, then to the default shader. The result
    // is stored under the bits first asked for, so the search runs once per mask. A null result is
    // stored too, which means a shader that becomes available later is not found until
    // UnloadShaders empties the map. Only non-null results raise the counter, the default shader
    // included.
    NiShader* shader = CreateTechniqueShader(bits);
    if (!shader) shader = GetDefaultShader((bits & technique::kSkin) != 0);
    found = m_pkTechniques->emplace(bits, shader).first;
    if (shader) ++g_techniquesResolved;
  }
  // The map's entry holds the shader for as long as the map stands.
  m_akRecent[RecentSlot(bits)] = {bits, true, found->second.Get()};
  return found->second;
}

uint32_t ZelkoTechniquesResolved() { return g_techniquesResolved; }
void ClearZelkoTechniquesResolved() { g_techniquesResolved = 0; }

NiShader* QmZelkoMaterial::CreateTechniqueShader(uint32_t bits) {
  char technique[technique::kMaxTechniqueName];
  std::string name;
  // Joins the material's name and the technique name for the given bits, then asks for a usable
  // shader. The buffer and string are reused between attempts.
  auto lookUp = [&](uint32_t b) {
    BuildTechniqueName(b, technique);
    name = GetName().c_str();
    name += technique;
    return RetrieveUsableShader(name.c_str());
  };
  if (NiShader* shader = lookUp(bits)) return shader;
  // Bits are dropped cumulatively from the highest droppable one down and are never put back. Once
  // the loop reaches bit 4, a mask of 7 is tried as 3, then 1, then 0. A bit that was not set
  // leaves the mask unchanged and repeats the same lookup.
  for (uint32_t bit = technique::kHighestDroppable; bit != 0; bit >>= 1) {
    bits &= ~bit;
    if (NiShader* shader = lookUp(bits)) return shader;
  }
  return nullptr;
}

bool QmZelkoMaterial::IsShaderCurrent(NiShader* shader, const NiGeometry* geometry,
                                      const NiSkinInstance* skin, const NiPropertyState* props,
                                      const NiDynamicEffectState* effects, uint32_t extraData) {
  // With no caches, as after UnloadShaders, no shader counts as current, so an old pointer is not
  // accepted once its map is gone.
  if (!shader || (!m_pkTechniques && !m_spPlainShader)) return false;
  if (m_eKind == kPlain) return true;
  // Recomputes the technique from the present state, so this costs as much as GetCurrentShader and
  // may resolve and cache a new shader.
  return GetCurrentShader(geometry, skin, props, effects, extraData) == shader;
}

uint32_t QmZelkoMaterial::QueryCurrentShader(const NiGeometry*, const NiSkinInstance* skin,
                                             const NiPropertyState*, const NiDynamicEffectState*,
                                             uint32_t, uint32_t value) {
  MakeCaches();
  NiShader* shader =
      m_eKind == kPlain ? m_spPlainShader.Get() : GetShaderForBits(skin ? technique::kSkin : 0u);
  // The cast gives null both for a missing shader and for one without the Direct3D interface;
  // either way the answer is 0.
  auto* device = dynamic_cast<NiD3DShaderInterface*>(shader);
  return device ? device->Query(value) : 0u;
}

void QmZelkoMaterial::UnloadShaders() {
  // The recent entries are raw pointers kept valid by the map's references, so they are cleared
  // together with it. Left behind, they would let GetShaderForBits return a shader the map no
  // longer holds.
  for (RecentTechnique& recent : m_akRecent) recent = RecentTechnique{};
  delete m_pkTechniques;
  m_pkTechniques = nullptr;
  m_spPlainShader = nullptr;
}

NiMaterial* CreateZelkoMaterial(const NiFixedString& name) {
  if (NiMaterial* found = NiMaterial::FindByName(name)) return found;
  return new QmZelkoMaterial(name);
}

// --- the library --------------------------------------------------------------

namespace {
// Holds a reference to each material handed out by name. It exists only between
// CreateZelkoMaterialLibrary and DestroyZelkoMaterialLibrary.
std::unordered_map<std::string, NiMaterialPtr>* g_materials = nullptr;
}

QmZelkoMaterialLibrary::QmZelkoMaterialLibrary() : NiMaterialLibrary("QmZelkoMaterialLibrary") {}
QmZelkoMaterialLibrary::~QmZelkoMaterialLibrary() = default;

NiMaterial* QmZelkoMaterialLibrary::GetMaterial(const NiFixedString& name) {
  return CreateMaterial(name.Exists() ? name.c_str() : nullptr);
}

NiMaterial* QmZelkoMaterialLibrary::CreateMaterial(const char* name) {
  // The map test covers a library object that someone still references after
  // DestroyZelkoMaterialLibrary: it makes no more materials.
  if (!name || !*name || !g_materials) return nullptr;
  auto found = g_materials->find(name);
  if (found != g_materials->end()) return found->second;
  NiMaterial* material = CreateZelkoMaterial(NiFixedString(name));
  (*g_materials)[name] = material;
  return material;
}

NiShaderDescriptionBase* QmZelkoMaterialLibrary::Describe() {
  NiShaderFactory* factory = NiShaderFactory::GetInstance();
  if (!factory) return nullptr;
  // Searches for a library only when none is chosen; later calls reuse the choice and just read at
  // the current index. Libraries with no descriptions are passed over.
  if (!m_pkDescribed) {
    m_uiDescIndex = 0;
    // The renderer's factory keeps its libraries itself.
    auto* d3d = dynamic_cast<NiD3DShaderFactory*>(factory);
    auto first = [&] { return d3d ? d3d->FirstLibrary() : factory->GetFirstLibrary(); };
    auto next = [&] { return d3d ? d3d->NextLibrary() : factory->GetNextLibrary(); };
    for (NiShaderLibrary* library = first(); library; library = next()) {
      NiShaderLibraryDesc* desc = library->GetShaderLibraryDesc();
      if (desc && desc->GetShaderDescCount() > 0) {
        m_pkDescribed = library;
        break;
      }
    }
  }
  if (!m_pkDescribed) return nullptr;
  NiShaderLibraryDesc* desc = m_pkDescribed->GetShaderLibraryDesc();
  return desc ? desc->GetShaderDesc(m_uiDescIndex) : nullptr;
}

NiShaderDescriptionBase* QmZelkoMaterialLibrary::GetFirstMaterialDesc() {
  // Forgetting the chosen library forces a new search and sets the index back to 0.
  m_pkDescribed = nullptr;
  return Describe();
}

NiShaderDescriptionBase* QmZelkoMaterialLibrary::GetNextMaterialDesc() {
  // Without a successful GetFirstMaterialDesc there is nothing to continue from. The walk stays
  // within the one chosen library and does not move on to the next.
  if (!m_pkDescribed) return nullptr;
  ++m_uiDescIndex;
  return Describe();
}

void CreateZelkoMaterialLibrary() {
  if (g_library) return;
  g_materials = new std::unordered_map<std::string, NiMaterialPtr>(67);
  g_library = new QmZelkoMaterialLibrary;
  // Takes this file's own reference, which DestroyZelkoMaterialLibrary gives back.
  g_library->IncRefCount();
}

void DestroyZelkoMaterialLibrary() {
  // Deleting the map releases its material references. Both globals end up null, so a second call
  // does nothing and the library can be created again.
  delete g_materials;
  g_materials = nullptr;
  if (g_library) g_library->DecRefCount();
  g_library = nullptr;
}

QmZelkoMaterialLibrary* GetZelkoMaterialLibrary() { return g_library; }

void FlushZelkoMaterials() {
  NiMaterial::MaterialPos pos = NiMaterial::GetFirstMaterialPos();
  while (pos) {
    NiMaterial* material = NiMaterial::GetNextMaterial(pos);
    // An exact match on the class record: materials of other classes, derived ones included, are
    // left alone.
    if (material && material->GetClassRecord() == &QmZelkoMaterial::ms_RTTI)
      material->UnloadShaders();
  }
}

// --- the swap processor ------------------------------------------------------------

void QmZelkoMaterialSwapProcessor::PreProcessList(const NiVisibleArray* input, NiVisibleArray&,
                                                  void*) {
  if (!input) return;
  // The flag must span the whole loop, because GetCurrentShader reads it as each object draws. It
  // is cleared afterwards so that normal drawing goes back to full techniques.
  g_depthPass = true;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  for (uint32_t i = 0; i < input->GetCount(); ++i) input->GetAt(i).RenderImmediate(renderer);
  g_depthPass = false;
}

void ResetZelkoMaterialState() {
  DestroyZelkoMaterialLibrary();
  g_depthPass = false;
}
