/*
 * Builds the fixed-function passes that draw an object from its texturing, alpha and fog
 * properties and the texture effects acting on it. UpdatePasses sorts the effects, then lays down
 * lighting, surface, decals, shadows, environment map, glow and fog maps in that order. A group
 * opens a pass with NewPass, fills it through the stage builders and ends it with ClosePass, or
 * joins the pass still open when the blending suits. The budgets in m_uiRemainingStages and
 * m_uiRemainingTextures count for the open pass only. When fog meets several passes,
 * FogAcrossPasses changes their fog and adds a last one.
 */
#include "engine/dx9/ni_d3d_default_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"

NiClassRecord NiD3DDefaultShader::ms_RTTI("NiD3DDefaultShader", &NiD3DShader::ms_RTTI);
// Initialize copies what it needs from these bits, so a change made later does not reach a shader
// that is already initialized.
uint32_t NiD3DDefaultShader::ms_uiTextureOpCaps = NiD3DDefaultShader::TEXOPCAPS_BLENDTEXTUREALPHA;

namespace {

// Texture operations, arguments and blend values as the device numbers them.
constexpr uint32_t kSelectArg1 = 2, kSelectArg2 = 3, kModulate = 4, kModulate2x = 5, kAdd = 7,
                   kBlendTextureAlpha = 13, kBumpEnvMap = 22, kBumpEnvMapLuminance = 23;
constexpr uint32_t kDiffuse = 0, kCurrent = 1, kTexture = 2, kTFactor = 3, kAlphaReplicate = 0x20;
constexpr uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kInvSrcColor = 4, kSrcAlpha = 5,
                   kInvSrcAlpha = 6, kDestColor = 9;
constexpr uint32_t kCount2 = 2, kCount3 = 3, kProjected = 256;
// These go into TEXCOORDINDEX, where the high word picks coordinates generated by the device and
// the low word a vertex coordinate set.
constexpr uint32_t kCameraSpaceNormal = 0x10000, kCameraSpacePosition = 0x20000,
                   kCameraSpaceReflection = 0x30000, kSphereMap = 0x40000;
constexpr uint32_t kFormatWithoutAlpha = 22;

// Accepts null because the stage builders return null when a pass is full; callers can chain their
// settings without testing each unit.
void Stage(NiD3DTextureUnit* unit, uint32_t state, uint32_t value) {
  if (unit) unit->GetStateSet()->SetTextureStageState(state, value, false);
}

void Ops(NiD3DTextureUnit* unit, uint32_t colorOp, uint32_t alphaOp) {
  Stage(unit, d3dtss::COLOROP, colorOp);
  Stage(unit, d3dtss::ALPHAOP, alphaOp);
}

template <typename T>
const T* PropertyOf(const NiPropertyState* state, int32_t type) {
  return state ? static_cast<const T*>((*state)[type]) : nullptr;
}

// A map without a texture counts as absent, so it uses up no stage for a texture.
bool Present(const NiTexturingProperty::Map* map) { return map && map->GetTexture(); }

}  // namespace

NiD3DDefaultShader::NiD3DDefaultShader() {
  SetName("Default Shader From Zuridoze 2.1");
  SetIsMarked(true);
  // Properties, material sources and lights go first on every object.
  m_bUsesPropertyStates = true;
  m_bUsesLights = true;
}

NiD3DDefaultShader::~NiD3DDefaultShader() { ClearEffects(); }

bool NiD3DDefaultShader::Initialize() {
  if (IsInitialized()) return true;
  if (!NiD3DShader::Initialize()) return false;
  const uint32_t caps = ms_uiTextureOpCaps;
  m_uiTextureBlend = (caps & TEXOPCAPS_BLENDTEXTUREALPHA) ? 1 : 0;
  // The luminance form is preferred when both bump bits are set. UpdatePasses leaves out bump maps
  // while m_uiBumpOp is NO_BUMP_OP.
  if (caps & TEXOPCAPS_BUMPENVMAPLUMINANCE)
    m_uiBumpOp = kBumpEnvMapLuminance;
  else if (caps & TEXOPCAPS_BUMPENVMAP)
    m_uiBumpOp = kBumpEnvMap;
  return true;
}

void NiD3DDefaultShader::ClearEffects() {
  for (auto& list : m_akEffects) list.clear();
  m_spCachedEffects = nullptr;
  m_bHaveCachedEffects = false;
}

uint32_t NiD3DDefaultShader::PreProcessPipeline(const DrawContext& context) {
  const uint32_t result = NiD3DShader::PreProcessPipeline(context);
  // Saved only once the base class has succeeded, so that EndObject can put back the lighting
  // state the object started with.
  if (result == 0 && m_pkRenderState)
    m_uiSavedLighting = m_pkRenderState->GetRenderState(d3drs::LIGHTING);
  return result;
}

uint32_t NiD3DDefaultShader::EndObject(const DrawContext& context) {
  // Written back only when it differs, which spares a needless state change, and before the base
  // class ends the object.
  if (m_pkRenderState && m_pkRenderState->GetRenderState(d3drs::LIGHTING) != m_uiSavedLighting)
    m_pkRenderState->SetRenderState(d3drs::LIGHTING, m_uiSavedLighting);
  return NiD3DShader::EndObject(context);
}

void NiD3DDefaultShader::GatherEffects(const NiDynamicEffectState* effects) {
  // The lists are rebuilt only when another state pointer arrives or ClearEffects has run. The
  // separate flag is needed because null is a valid cached state: without it, no effects and
  // nothing cached yet would look the same.
  if (m_bHaveCachedEffects && effects == m_spCachedEffects) return;
  for (auto& list : m_akEffects) list.clear();
  m_spCachedEffects = const_cast<NiDynamicEffectState*>(effects);
  m_bHaveCachedEffects = true;
  if (!effects) return;
  NiDX9TexturePreparer* preparer =
      m_pkD3DRenderer ? m_pkD3DRenderer->GetTexturePreparer() : nullptr;
  auto take = [&](NiDynamicEffect* e) {
    auto* effect = NiDynamicCast<NiTextureEffect>(e);
    if (!effect || !effect->GetSwitch() || !effect->GetEffectTexture()) return;
    // Without a renderer there is no preparer, and the format test is skipped instead of rejecting
    // the effect.
    if (preparer && preparer->GetTextureFormat(effect->GetEffectTexture()) == kFormatWithoutAlpha)
      return;
    // Clipping splits only lights and shadows into separate lists, because a clipped one needs a
    // second stage and a set place in its pass. Environment and fog maps are listed whether they
    // clip or not.
    const bool clipped = effect->GetClippingPlaneEnable();
    switch (effect->GetTextureType()) {
      case NiTextureEffect::PROJECTED_LIGHT:
        m_akEffects[clipped ? LIGHTS_CLIPPED : LIGHTS].push_back(effect);
        break;
      case NiTextureEffect::PROJECTED_SHADOW:
        m_akEffects[clipped ? SHADOWS_CLIPPED : SHADOWS].push_back(effect);
        break;
      case NiTextureEffect::ENVIRONMENT_MAP:
        m_akEffects[ENVIRONMENT_MAPS].push_back(effect);
        break;
      case NiTextureEffect::FOG_MAP:
        m_akEffects[FOG_MAPS].push_back(effect);
        break;
      default:
        break;
    }
  };
  for (const auto& e : effects->GetProjLights()) take(e);
  for (const auto& e : effects->GetProjShadows()) take(e);
  take(effects->GetEnvironmentMap());
  take(effects->GetFogMap());
}

// ---- pass building ---------------------------------------------------------

void NiD3DDefaultShader::NewPass(uint32_t source, uint32_t destination, bool reserveBaseAlpha,
                                 bool firstDiffuse) {
  // A call while a pass is open changes nothing: blending, reserve and budgets stay those of the
  // open pass. The environment map step relies on this when it joins a pass.
  if (Building()) return;
  NiD3DShaderPass* pass = NiD3DShaderPass::CreateNewPass();
  AppendPass(pass, false);
  // Drops the reference from creation; the pass list keeps the pass from here on.
  pass->DecRefCount();
  // The first pass gets no blend factors here. CurrentPassBlends therefore does not match it, and
  // later layers that need a certain blend close it and start a new one.
  if (m_kPasses.size() > 1) {
    NiD3DRenderStateSet* states = pass->GetOrCreateRenderStateList();
    if (source == kOne && destination == kZero) {
      states->SetRenderState(d3drs::ALPHABLENDENABLE, 0, true);
    } else {
      states->SetRenderState(d3drs::SRCBLEND, source, false);
      states->SetRenderState(d3drs::DESTBLEND, destination, false);
      states->SetRenderState(d3drs::ALPHABLENDENABLE, 1, true);
    }
  }
  m_bReserveBaseAlpha = reserveBaseAlpha;
  m_bFirstStageDiffuseAlpha = firstDiffuse;
  m_uiRemainingStages = NiDX9RenderStateManager::GetTextureStageCount();
  m_uiRemainingTextures = NiDX9RenderStateManager::GetSimultaneousTextureCount();
  // Holds back one stage and one texture for the base map's alpha, which ClosePass adds last: with
  // 8 stages, 7 are left for layers. The min keeps an unsigned count of 0 from wrapping round.
  if (reserveBaseAlpha) {
    m_uiRemainingStages -= std::min(m_uiRemainingStages, 1u);
    m_uiRemainingTextures -= std::min(m_uiRemainingTextures, 1u);
  }
}

// Does nothing when no pass is open, so callers can close without asking. The base map matters
// only if the pass was opened with a reserve.
void NiD3DDefaultShader::ClosePass(const Map* base) {
  if (!Building()) return;
  if (m_bReserveBaseAlpha && Present(base)) {
    // The stage kept free when the pass began.
    ++m_uiRemainingStages;
    ++m_uiRemainingTextures;
    NiD3DTextureUnit* unit = MapStage(base);
    // Colour passes through unchanged, while alpha becomes base alpha times vertex alpha, so an
    // added layer blends or tests with the same outline as the surface.
    Ops(unit, kSelectArg2, kModulate);
    Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
  }
  ++m_uiPassCount;
  // With the budgets at zero, NewStage adds nothing more until NewPass fills them again.
  m_uiRemainingStages = m_uiRemainingTextures = 0;
}

bool NiD3DDefaultShader::CurrentPassBlends(uint32_t source, uint32_t destination) const {
  const NiD3DShaderPass* pass = BuildingPass();
  // No open pass counts as a match, since there is nothing to close. A caller that wants to add to
  // the pass must also ask Building, as the glow step does.
  if (!pass) return true;
  const NiD3DRenderStateSet* states = pass->GetRenderStateList();
  uint32_t s = 0, d = 0;
  bool saved = false;
  return states && states->GetRenderState(d3drs::SRCBLEND, s, saved) &&
         states->GetRenderState(d3drs::DESTBLEND, d, saved) && s == source && d == destination;
}

bool NiD3DDefaultShader::HasStageBefore() const {
  const NiD3DShaderPass* pass = BuildingPass();
  return pass && pass->GetStageCount() > 0;
}

// Gives the open pass one more stage, or returns null when there is no pass, no budget or SetStage
// refuses. The budget goes down only after the stage is in. `first` comes back true at most once
// in a pass, and only if NewPass asked for it; the stage then takes its alpha from the vertex.
NiD3DTextureUnit* NiD3DDefaultShader::NewStage(bool& first) {
  NiD3DShaderPass* pass = BuildingPass();
  if (!pass || m_uiRemainingStages == 0) return nullptr;
  NiD3DTextureUnit* unit = nullptr;
  NiD3DTextureUnit::Acquire(unit);
  if (pass->SetStage(pass->GetStageCount(), unit) != 0) {
    NiD3DTextureUnit::Release(unit);
    return nullptr;
  }
  // The pass holds the unit now, so the reference taken by Acquire is given up.
  unit->RemoveReference();
  --m_uiRemainingStages;
  first = m_bFirstStageDiffuseAlpha;
  m_bFirstStageDiffuseAlpha = false;
  Stage(unit, d3dtss::RESULTARG, kCurrent);
  return unit;
}

// Adds a stage that replaces the colour with the map's and lets the earlier alpha through; callers
// then change the operations to multiply, add or blend. Without a usable map the stage brings in
// the vertex colour instead, which is how UpdatePasses applies it on its own.
NiD3DTextureUnit* NiD3DDefaultShader::MapStage(const Map* map) {
  bool first = false;
  NiD3DTextureUnit* unit = NewStage(first);
  if (!unit) return nullptr;
  if (Present(map)) {
    unit->SetTexture(map->GetTexture());
    if (m_uiRemainingTextures) --m_uiRemainingTextures;
    // An index beyond the object's coordinate sets falls back to the last one: with 2 sets, a map
    // asking for set 3 uses set 1.
    Stage(unit, d3dtss::TEXCOORDINDEX, std::min(map->GetTextureIndex(), m_uiMaxTexCoordSet));
    Ops(unit, kSelectArg1, kSelectArg2);
    Stage(unit, d3dtss::COLORARG1, kTexture);
    Stage(unit, d3dtss::COLORARG2, kCurrent);
    Stage(unit, d3dtss::ALPHAARG1, kTexture);
    Stage(unit, d3dtss::ALPHAARG2, first ? kDiffuse : kCurrent);
    unit->SetClampMode(map->GetClampMode());
    unit->SetFilterMode(map->GetFilterMode());
    if (NiTextureTransform* transform = map->GetTextureTransform()) {
      Stage(unit, d3dtss::TEXTURETRANSFORMFLAGS, kCount2);
      const NiMatrix3& m = transform->GetMatrix();
      float* out = unit->GetTransformMatrix();
      std::fill(out, out + 16, 0.0f);
      // Column c of the matrix becomes row c of the device's, which multiplies row vectors.
      // Two-part coordinates enter as (u, v, 1), so entries (0,2) and (1,2) land in out[8] and
      // out[9] and act as the offset.
      for (int c = 0; c < 3; ++c) {
        out[c * 4 + 0] = m.GetEntry(0, c);
        out[c * 4 + 1] = m.GetEntry(1, c);
      }
      unit->SetTransformMode(NiD3DTextureUnit::SOURCE_OWN << NiD3DTextureUnit::kSourceShift);
      unit->SetTransformEnabled(true);
    } else {
      Stage(unit, d3dtss::TEXTURETRANSFORMFLAGS, 0);
      unit->SetTransformEnabled(false);
    }
  } else {
    if (m_uiRemainingTextures) --m_uiRemainingTextures;
    Ops(unit, kSelectArg1, first ? kSelectArg1 : kSelectArg2);
    Stage(unit, d3dtss::COLORARG1, kDiffuse);
    Stage(unit, d3dtss::COLORARG2, kCurrent);
    Stage(unit, d3dtss::ALPHAARG1, kDiffuse);
    Stage(unit, d3dtss::ALPHAARG2, kCurrent);
  }
  return unit;
}

// The bump operation shifts the coordinates of the stage that follows, so the environment map has
// to be the very next stage added.
NiD3DTextureUnit* NiD3DDefaultShader::BumpStage(const NiTexturingProperty::BumpMap* map) {
  NiD3DTextureUnit* unit = MapStage(map);
  if (!unit || !map) return unit;
  Stage(unit, d3dtss::COLOROP, m_uiBumpOp);
  // Stage states take 32-bit integers, so a float is passed by its bit pattern: 1.0f goes in as
  // 0x3F800000. A plain conversion would pass 1.
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  Stage(unit, d3dtss::BUMPENVMAT00, bits(map->m_fBumpMat[0][0]));
  Stage(unit, d3dtss::BUMPENVMAT00 + 1, bits(map->m_fBumpMat[0][1]));
  Stage(unit, d3dtss::BUMPENVMAT00 + 2, bits(map->m_fBumpMat[1][0]));
  Stage(unit, d3dtss::BUMPENVMAT11, bits(map->m_fBumpMat[1][1]));
  Stage(unit, d3dtss::BUMPENVLSCALE, bits(map->m_fLumaScale));
  Stage(unit, d3dtss::BUMPENVLOFFSET, bits(map->m_fLumaOffset));
  return unit;
}

// Like MapStage, it starts by replacing the colour and keeping the earlier alpha, but its
// coordinates are generated and not read from the vertices.
NiD3DTextureUnit* NiD3DDefaultShader::EffectStage(const NiTextureEffect* effect) {
  bool first = false;
  NiD3DTextureUnit* unit = NewStage(first);
  if (!unit || !effect) return unit;
  unit->SetTexture(effect->GetEffectTexture());
  if (m_uiRemainingTextures) --m_uiRemainingTextures;
  Stage(unit, d3dtss::TEXCOORDINDEX, 1);
  Ops(unit, kSelectArg1, kSelectArg2);
  Stage(unit, d3dtss::COLORARG1, kTexture);
  Stage(unit, d3dtss::COLORARG2, kCurrent);
  Stage(unit, d3dtss::ALPHAARG1, kTexture);
  Stage(unit, d3dtss::ALPHAARG2, first ? kDiffuse : kCurrent);
  // Coordinates generated from camera space, mapped through the effect's
  // world projection.
  uint32_t index = kCameraSpacePosition, kind = 1, flags = kCount2;
  switch (effect->GetTextureCoordGen()) {
    case NiTextureEffect::WORLD_PERSPECTIVE:
      kind = 2;
      // Three coordinates are made and the device divides by the third, which gives the
      // perspective of a projector.
      flags = kCount3 | kProjected;
      break;
    case NiTextureEffect::SPHERE_MAP:
      index = kSphereMap;
      kind = 4;
      break;
    case NiTextureEffect::SPECULAR_CUBE_MAP:
      index = kCameraSpaceReflection;
      kind = 3;
      flags = kCount3;
      break;
    case NiTextureEffect::DIFFUSE_CUBE_MAP:
      index = kCameraSpaceNormal;
      kind = 3;
      flags = kCount3;
      break;
    default:
      break;
  }
  Stage(unit, d3dtss::TEXCOORDINDEX, index);
  Stage(unit, d3dtss::TEXTURETRANSFORMFLAGS, flags);
  const NiMatrix3& p = effect->GetWorldProjectionMatrix();
  const NiPoint3& t = effect->GetWorldProjectionTranslation();
  float* m = unit->GetTransformMatrix();
  std::fill(m, m + 16, 0.0f);
  // Rows and columns change places for the device's row vectors, which also puts the translation
  // in the fourth row, m[12] to m[14].
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r * 4 + c] = p.GetEntry(c, r);
  m[12] = t.x;
  m[13] = t.y;
  m[14] = t.z;
  m[15] = 1.0f;
  unit->SetTransformMode(NiD3DTextureUnit::SOURCE_OWN_GENERATED << NiD3DTextureUnit::kSourceShift |
                         kind);
  unit->SetTransformEnabled(true);
  unit->SetFilterMode(effect->GetTextureFilter());
  unit->SetClampMode(effect->GetTextureClamp());
  return unit;
}

// Multiplies the colour so far by the clip texture, so it must directly follow the effect it
// clips, before other layers are added. Alpha passes through.
NiD3DTextureUnit* NiD3DDefaultShader::ClipStage(const NiTextureEffect* effect) {
  bool first = false;
  NiD3DTextureUnit* unit = NewStage(first);
  if (!unit || !effect) return unit;
  unit->SetTexture(m_pkD3DRenderer ? m_pkD3DRenderer->GetDefaultTwoTexelTexture() : nullptr);
  if (m_uiRemainingTextures) --m_uiRemainingTextures;
  Stage(unit, d3dtss::TEXCOORDINDEX, kCameraSpacePosition);
  Stage(unit, d3dtss::TEXTURETRANSFORMFLAGS, kCount2);
  Ops(unit, kModulate, kSelectArg2);
  Stage(unit, d3dtss::COLORARG1, kTexture);
  Stage(unit, d3dtss::COLORARG2, kCurrent);
  Stage(unit, d3dtss::ALPHAARG2, kCurrent);
  unit->SetClampMode(0);
  unit->SetFilterMode(0);
  // Camera-space position to the signed distance from the clipping plane,
  // shifted so the plane falls between the clip texture's two texels.
  const NiPlane& plane = effect->GetWorldClippingPlane();
  // A shadow uses the plane turned round, because UpdatePasses adds its clip stage where a light's
  // is multiplied.
  const float sign = effect->GetTextureType() == NiTextureEffect::PROJECTED_SHADOW ? -1.0f : 1.0f;
  const NiPoint3 n = plane.m_kNormal * sign;
  const float c = plane.m_fConstant * sign;
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float* v = m_pkD3DRenderer ? m_pkD3DRenderer->GetInverseViewMatrix() : kIdentity;
  float* m = unit->GetTransformMatrix();
  std::fill(m, m + 16, 0.0f);
  // The inverse view matrix takes the position back to the world, where n dot p - c is the
  // distance from the plane. With 0.5 added, a point 0.3 in front gets coordinate 0.8 and one 0.3
  // behind gets 0.2, on either side of the texel border at 0.5. Without a renderer the identity is
  // used.
  for (int r = 0; r < 3; ++r) m[r * 4] = n.x * v[r * 4] + n.y * v[r * 4 + 1] + n.z * v[r * 4 + 2];
  m[12] = v[12] * n.x + v[13] * n.y + v[14] * n.z + 0.5f - c;
  unit->SetTransformMode(NiD3DTextureUnit::SOURCE_OWN << NiD3DTextureUnit::kSourceShift);
  unit->SetTransformEnabled(true);
  return unit;
}

// ---- the object's passes ---------------------------------------------------

uint32_t NiD3DDefaultShader::UpdatePasses(const DrawContext& context) {
  // The old passes go before the tests below, so a failed call leaves the object without passes
  // and not with stale ones.
  ReleasePasses();
  m_kPassFog.clear();
  const auto* buffer = static_cast<const NiDX9GeometryRendererData*>(context.m_pvBufferData);
  const NiGeometry* geometry = context.m_pkGeometry;
  if (!buffer) return 0xFFFFFFFFu;
  // Without a geometry the buffer and the properties are the only sources, so both must be
  // complete.
  if (!geometry && (!buffer->AllStreamsValid() || !context.m_pkProperties)) return 0xFFFFFFFFu;
  GatherEffects(context.m_pkEffects);

  const uint32_t maxStages = NiDX9RenderStateManager::GetTextureStageCount();
  const uint32_t maxTextures = NiDX9RenderStateManager::GetSimultaneousTextureCount();
  const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  uint32_t sets = 0;
  if (!data || (data->GetNormalBinormalTangentMethod() >> 12) == 4)
    sets = buffer->GetVertexFlags() >> 24;
  else
    sets = data->GetTextureSets();
  sets = std::min(sets, maxStages);
  m_uiMaxTexCoordSet = sets ? sets - 1 : 0;

  const auto* texturing =
      PropertyOf<NiTexturingProperty>(context.m_pkProperties, NiProperty::TEXTURING);
  const auto* alpha = PropertyOf<NiAlphaProperty>(context.m_pkProperties, NiProperty::ALPHA);
  const auto* fog = PropertyOf<NiFogProperty>(context.m_pkProperties, NiProperty::FOG);
  const uint32_t applyMode =
      texturing ? texturing->GetApplyMode() : uint32_t(NiTexturingProperty::APPLY_MODULATE);
  // Without coordinate sets each map slot reads as empty, and the object is drawn from vertex
  // colour and effects alone.
  auto map = [&](uint32_t slot) -> const Map* {
    const Map* m = texturing && sets ? texturing->GetMap(slot) : nullptr;
    return Present(m) ? m : nullptr;
  };
  const Map* base = map(NiTexturingProperty::BASE_INDEX);
  const Map* dark = map(NiTexturingProperty::DARK_INDEX);
  const Map* detail = map(NiTexturingProperty::DETAIL_INDEX);
  const Map* gloss = map(NiTexturingProperty::GLOSS_INDEX);
  const Map* glow = map(NiTexturingProperty::GLOW_INDEX);
  std::vector<const Map*> decals;
  if (texturing && sets)
    for (uint32_t i = 0; i < texturing->GetDecalMapCount(); ++i)
      if (const Map* d = map(NiTexturingProperty::DECAL_BASE + i)) decals.push_back(d);
  const NiTextureEffect* environment =
      m_akEffects[ENVIRONMENT_MAPS].empty() ? nullptr : m_akEffects[ENVIRONMENT_MAPS][0];
  const auto* bump = static_cast<const NiTexturingProperty::BumpMap*>(
      environment && environment->GetTextureCoordGen() == NiTextureEffect::SPHERE_MAP &&
              m_uiBumpOp != NO_BUMP_OP
          ? map(NiTexturingProperty::BUMP_INDEX)
          : nullptr);
  // Tested before use, because BumpStage reads the matrix and luminance fields that only a BumpMap
  // has.
  if (bump && bump->GetMapType() != 1) bump = nullptr;

  // Alpha: how the object blends decides which passes keep its alpha.
  const bool blending = alpha && alpha->GetAlphaBlending();
  const bool testing = alpha && alpha->GetAlphaTesting();
  auto alphaFunction = [](uint32_t f) { return f >= NiAlphaProperty::ALPHA_SRCALPHA; };
  const bool blendByAlpha = blending && (alphaFunction(alpha->GetSrcBlendMode()) ||
                                         alphaFunction(alpha->GetDestBlendMode()));
  bool reserve = false, vertexAlpha = false;
  // Alpha matters only when the object blends by it or tests it. Base alpha is then kept for added
  // passes except in decal mode, and vertex alpha except in replace mode.
  if (blendByAlpha || testing) {
    reserve = base && applyMode != NiTexturingProperty::APPLY_DECAL;
    vertexAlpha = applyMode != NiTexturingProperty::APPLY_REPLACE;
  }
  // True while the vertex colour has still to be multiplied in. The first step able to do so
  // clears it, so that the colour is not applied twice.
  bool colourPending = applyMode != NiTexturingProperty::APPLY_REPLACE;
  // Layers added to a blended object are scaled by the same source factor as the object, so they
  // fade along with it.
  const uint32_t alphaSource = blendByAlpha && m_pkRenderState
                                   ? m_pkRenderState->GetD3DBlend(alpha->GetSrcBlendMode())
                                   : kOne;

  // Lighting layers, then the surface.
  const std::vector<NiTextureEffect*>& clipped = m_akEffects[LIGHTS_CLIPPED];
  const std::vector<NiTextureEffect*>& lights = m_akEffects[LIGHTS];
  size_t nextClipped = 0, nextLight = 0;
  bool darkPending = dark != nullptr;
  const uint32_t lightingInAll = uint32_t(clipped.size() + lights.size()) + (dark ? 1 : 0);
  const uint32_t surfaceLayers = (base ? 1 : 0) + (detail ? 1 : 0);
  bool surfaceDone = false;
  auto lightingLeft = [&] {
    return uint32_t(clipped.size() - nextClipped + lights.size() - nextLight) +
           (darkPending ? 1 : 0);
  };
  // A lighting layer as the pass's first stage takes the vertex colour in.
  auto lightingStage = [&](NiD3DTextureUnit* unit, bool stageBefore) {
    if (!unit) return;
    if (stageBefore) {
      Stage(unit, d3dtss::COLOROP, kAdd);
    } else if (colourPending && lightingInAll <= 1) {
      Ops(unit, kModulate, kSelectArg2);
      Stage(unit, d3dtss::COLORARG2, kDiffuse);
      Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
      colourPending = false;
    }
  };
  // Lights and the dark map are summed first, over several passes if needed, and the surface then
  // multiplies the sum. The surface shares the first pass if all of it fits; otherwise it waits
  // for a pass of its own after the last lighting layer.
  while (lightingLeft() > 0 || !surfaceDone) {
    const uint32_t left = lightingLeft();
    uint32_t surfaceStages = surfaceLayers + (colourPending ? 1 : 0);
    // A lone lighting layer, or the first surface map if there is none, takes in the vertex colour
    // and saves a stage. With 4 textures, a dark map, base and detail need 1 + 2 and fit. One
    // light more makes 2 + 3, and the surface moves to the next pass.
    if (colourPending && nextClipped == clipped.size() && left <= 1 && surfaceLayers > 0)
      --surfaceStages;
    bool fits = m_uiPassCount == 0 ? clipped.size() <= 1 && left + surfaceStages <= maxTextures
                                   : left == 0 && surfaceStages <= maxTextures;
    // Nothing can spill further once no lighting is left: the surface goes
    // in with what the pass has room for.
    if (left == 0) fits = true;
    if (left > 0)
      NewPass(blendByAlpha ? alphaSource : kOne, kOne, !fits && reserve, !fits && vertexAlpha);
    else
      NewPass(kZero, kSrcColor, false, false);
    // Goes in first, and at most once a pass, because its clip stage multiplies whatever colour is
    // there; an earlier light would be clipped as well.
    if (nextClipped < clipped.size() && Room(1, 1)) {
      const NiTextureEffect* light = clipped[nextClipped++];
      EffectStage(light);
      if (Room(1, 1)) ClipStage(light);
    }
    if (darkPending && Room(1, 1)) {
      const bool before = HasStageBefore();
      lightingStage(MapStage(dark), before);
      darkPending = false;
    }
    while (nextLight < lights.size() && Room(1, 1)) {
      const bool before = HasStageBefore();
      lightingStage(EffectStage(lights[nextLight++]), before);
    }
    if (fits) {
      if (base) {
        const bool before = HasStageBefore();
        NiD3DTextureUnit* unit = MapStage(base);
        if (before) {
          // While the vertex colour is pending, alpha is the base map's alone, and the vertex
          // stage below brings in the rest.
          Ops(unit, kModulate, vertexAlpha && !colourPending ? kModulate : kSelectArg1);
        } else if (colourPending) {
          Ops(unit, kModulate, kModulate);
          Stage(unit, d3dtss::COLORARG2, kDiffuse);
          Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
          colourPending = false;
        } else {
          Ops(unit, kSelectArg1, kSelectArg1);
        }
      }
      if (detail) {
        const bool before = HasStageBefore();
        NiD3DTextureUnit* unit = MapStage(detail);
        // The doubling makes a detail value of 0.5 neutral: 2 x 0.5 = 1 leaves the colour as it
        // was, and brighter or darker values raise or lower it.
        Stage(unit, d3dtss::COLOROP, kModulate2x);
        if (!before) {
          Stage(unit, d3dtss::COLORARG2, kDiffuse);
          Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
          Stage(unit, d3dtss::ALPHAOP, kModulate2x);
          colourPending = false;
        }
      }
      // Reached when no map or lighting layer could take in the vertex colour. For an object
      // without either, this is its only stage.
      if (colourPending) {
        const bool before = HasStageBefore();
        NiD3DTextureUnit* unit = MapStage(nullptr);
        const uint32_t op =
            before && applyMode == NiTexturingProperty::APPLY_MODULATE ? kModulate : kSelectArg1;
        Ops(unit, op, op);
        colourPending = false;
      }
      // The pass stays open, so that decals, shadows or fog maps can still join it.
      surfaceDone = true;
    } else {
      ClosePass(base);
      // A pass that took no lighting layer would be made again and again.
      if (lightingLeft() == left) break;
    }
  }

  // Decals: into the first pass where texture alpha can blend them there.
  size_t nextDecal = 0;
  // Decals share the first pass only in replace mode. In the other modes each must be multiplied
  // by the vertex colour, which the passes below do for one decal at a time.
  if (!decals.empty()) {
    if (m_uiTextureBlend && m_uiPassCount == 0 && Building() && !blendByAlpha && !testing &&
        applyMode == NiTexturingProperty::APPLY_REPLACE) {
      while (nextDecal < decals.size() && Room(1, 1))
        Stage(MapStage(decals[nextDecal++]), d3dtss::COLOROP, kBlendTextureAlpha);
      ClosePass(nullptr);
    } else {
      ClosePass(base);
    }
    while (nextDecal < decals.size()) {
      NewPass(kSrcAlpha, kInvSrcAlpha, false, false);
      NiD3DTextureUnit* unit = MapStage(decals[nextDecal++]);
      if (m_uiTextureBlend && applyMode == NiTexturingProperty::APPLY_REPLACE) {
        Stage(unit, d3dtss::COLOROP, kModulate);
        Stage(unit, d3dtss::COLORARG2, kTexture | kAlphaReplicate);
        Stage(unit, d3dtss::ALPHAOP, kSelectArg1);
        // Only in this branch does a pass take more than one decal.
        while (nextDecal < decals.size() && Room(1, 1))
          Ops(MapStage(decals[nextDecal++]), kBlendTextureAlpha, kAdd);
      } else if (applyMode != NiTexturingProperty::APPLY_REPLACE) {
        Ops(unit, kModulate, kModulate);
        Stage(unit, d3dtss::COLORARG2, kDiffuse);
        Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
      } else {
        Stage(unit, d3dtss::ALPHAOP, kSelectArg1);
      }
      ClosePass(nullptr);
    }
  }

  // Projected shadows multiply what is there.
  const std::vector<NiTextureEffect*>& clippedShadows = m_akEffects[SHADOWS_CLIPPED];
  const std::vector<NiTextureEffect*>& shadows = m_akEffects[SHADOWS];
  if (!clippedShadows.empty() || !shadows.empty()) {
    // A surface pass that already multiplies the frame can take shadows as further stages. A
    // clipped shadow must be the first layer of its pass, so it forces a new one.
    if (!clippedShadows.empty() || !CurrentPassBlends(kZero, kSrcColor)) ClosePass(base);
    size_t nextClippedShadow = 0, nextShadow = 0;
    while (nextClippedShadow < clippedShadows.size() || nextShadow < shadows.size()) {
      const size_t before = nextClippedShadow + nextShadow;
      if (!Building()) {
        NewPass(kZero, kSrcColor, reserve, vertexAlpha);
        if (nextClippedShadow < clippedShadows.size()) {
          const NiTextureEffect* shadow = clippedShadows[nextClippedShadow++];
          EffectStage(shadow);
          // Added and not multiplied: where the clip texture is white the sum saturates at 1, and
          // multiplying the frame by 1 leaves no shadow there.
          Stage(ClipStage(shadow), d3dtss::COLOROP, kAdd);
        }
      }
      while (nextShadow < shadows.size() && Room(1, 1)) {
        const bool stageBefore = HasStageBefore();
        NiD3DTextureUnit* unit = EffectStage(shadows[nextShadow++]);
        if (stageBefore) Stage(unit, d3dtss::COLOROP, kModulate);
      }
      if (nextClippedShadow < clippedShadows.size() || nextShadow < shadows.size()) {
        ClosePass(base);
        // Stops when a round has placed no shadow; with no stage to be had, the loop would
        // otherwise not end.
        if (nextClippedShadow + nextShadow == before) break;
      }
    }
  }

  // The environment map, shaped by the gloss and bump maps.
  if (environment) {
    bool useGloss = gloss != nullptr, useBump = bump != nullptr;
    auto layers = [&] { return 1u + (useGloss ? 1 : 0) + (useBump ? 1 : 0); };
    const uint32_t reserved = reserve ? 1 : 0;
    // Gives up gloss first, then bump, while the layers exceed both limits. With 2 stages and 2
    // textures, environment, gloss, bump and a reserve make 4; dropping gloss leaves 3, and
    // dropping bump leaves 2.
    while ((useGloss || useBump) && layers() + reserved > maxStages &&
           layers() + reserved > maxTextures) {
      if (useGloss)
        useGloss = false;
      else
        useBump = false;
    }
    // Gloss multiplies the whole colour built up in its pass, so the environment map must then
    // start a fresh one, or earlier layers would be dimmed too.
    if (useGloss || !CurrentPassBlends(kOne, kOne) || !Room(layers(), layers())) ClosePass(base);
    const bool wasOpen = Building();
    // Has no effect if the pass was left open, which is why wasOpen is read first: the environment
    // map is then added to what is there.
    NewPass(blendByAlpha ? alphaSource : kOne, kOne, reserve, vertexAlpha);
    if (useBump && Room(2, 2)) BumpStage(bump);
    NiD3DTextureUnit* unit = EffectStage(environment);
    if (wasOpen) Stage(unit, d3dtss::COLOROP, kAdd);
    if (useGloss) Stage(MapStage(gloss), d3dtss::COLOROP, kModulate);
  }

  // The glow map adds its light.
  if (glow) {
    // Can follow the environment map in one pass even after gloss, because the glow stage comes
    // later and is not multiplied by it.
    if (!(CurrentPassBlends(kOne, kOne) && Building() && Room(1, 1))) ClosePass(base);
    if (Building()) {
      Stage(MapStage(glow), d3dtss::COLOROP, kAdd);
    } else {
      NewPass(blendByAlpha ? alphaSource : kOne, kOne, reserve, vertexAlpha);
      Stage(MapStage(glow), d3dtss::COLOROP, kSelectArg1);
    }
  }

  // Fog maps blend by their alpha.
  const std::vector<NiTextureEffect*>& fogMaps = m_akEffects[FOG_MAPS];
  size_t nextFog = 0;
  // With texture-alpha blending the maps are mixed over the surface inside the first pass. Those
  // that do not fit there get a pass each below.
  if (m_uiTextureBlend && m_uiPassCount == 0 && Building())
    while (nextFog < fogMaps.size() && Room(1, 1))
      Stage(EffectStage(fogMaps[nextFog++]), d3dtss::COLOROP, kBlendTextureAlpha);
  for (; nextFog < fogMaps.size(); ++nextFog) {
    if (!(Building() && CurrentPassBlends(kSrcAlpha, kInvSrcAlpha) && Room(1, 1))) ClosePass(base);
    NewPass(kSrcAlpha, kInvSrcAlpha, reserve, vertexAlpha);
    Stage(EffectStage(fogMaps[nextFog]), d3dtss::ALPHAOP, kSelectArg1);
    ClosePass(base);
  }

  // Whatever pass the last group left open must be counted before m_uiPassCount is tested.
  ClosePass(base);

  // A single pass needs no change: fog is applied once to its finished colour.
  if (m_uiPassCount > 1 && fog && fog->GetFog())
    FogAcrossPasses(base, blending || testing, applyMode, alpha ? alpha->GetSrcBlendMode() : 0);
  return 0;
}

// Fogging each pass with the real colour would add that colour several times. The passes fade to
// black instead, and one last pass adds the fog colour once. For a light pass, a base pass that
// multiplies and a glow pass that adds, m_kPassFog becomes 1, 0, 1.
void NiD3DDefaultShader::FogAcrossPasses(const Map* base, bool blendOrTest, uint32_t applyMode,
                                         uint32_t source) {
  const uint32_t passes = m_uiPassCount;
  m_kPassFog.assign(passes, 1);
  // Starts at 1 because the first pass has no earlier ones to combine with.
  for (uint32_t p = 1; p < passes; ++p) {
    uint32_t s = 0, d = 0;
    bool saved = false;
    if (const NiD3DRenderStateSet* states = m_kPasses[p]->GetRenderStateList()) {
      states->GetRenderState(d3drs::SRCBLEND, s, saved);
      states->GetRenderState(d3drs::DESTBLEND, d, saved);
    }
    if (s == kSrcColor || s == kInvSrcColor || d == kInvSrcColor || d == kDestColor) continue;
    if (s == kZero || s == kDestColor) {
      // This pass only scales the frame. Fading it to black would darken what the earlier passes
      // have already faded.
      m_kPassFog[p] = 0;
    } else if (d == kZero || d == kSrcColor) {
      for (uint32_t q = 0; q < p; ++q) m_kPassFog[q] = 0;
    }
  }
  for (uint32_t p = 0; p < passes; ++p) {
    NiD3DRenderStateSet* states = m_kPasses[p]->GetOrCreateRenderStateList();
    states->SetRenderState(d3drs::FOGENABLE, m_kPassFog[p], true);
    if (m_kPassFog[p]) states->SetRenderState(d3drs::FOGCOLOR, 0xFF000000u, true);
  }
  // One more pass adds the fog colour where the others faded to black.
  NewPass(m_pkRenderState ? m_pkRenderState->GetD3DBlend(source) : kSrcAlpha, kOne, false, false);
  const bool withBase = blendOrTest && base && applyMode != NiTexturingProperty::APPLY_DECAL;
  // The base map is needed only for its alpha, so that the fog covers the same outline as a
  // blended or tested surface.
  NiD3DTextureUnit* unit = MapStage(withBase ? base : nullptr);
  Ops(unit, kSelectArg1, kSelectArg1);
  // The colour is the black texture factor set below, so only fog shows. At a fog factor of 0.25
  // the earlier passes keep a quarter of their colour, and this one adds three quarters of the fog
  // colour.
  Stage(unit, d3dtss::COLORARG1, kTFactor);
  if (blendOrTest && applyMode != NiTexturingProperty::APPLY_REPLACE) {
    Stage(unit, d3dtss::ALPHAOP, withBase ? kModulate : kSelectArg2);
    Stage(unit, d3dtss::ALPHAARG2, kDiffuse);
  }
  if (NiD3DShaderPass* pass = BuildingPass()) {
    NiD3DRenderStateSet* states = pass->GetOrCreateRenderStateList();
    states->SetRenderState(d3drs::TEXTUREFACTOR, 0xFF000000u, true);
    states->SetRenderState(d3drs::FOGENABLE, 1, true);
    states->SetRenderState(d3drs::FOGCOLOR,
                           m_pkRenderState ? m_pkRenderState->GetRenderState(d3drs::FOGCOLOR) : 0,
                           true);
  }
  // Counts the fog pass as well, so m_uiPassCount ends one higher than the size of m_kPassFog.
  ClosePass(nullptr);
}
