/*
 * Turns a shadow caster into the shader programs that draw it into a shadow map.
 * GenerateDescriptor packs the caster's transform kind, alpha test and technique slot into a
 * descriptor. GenerateShaderDescArray makes one pass of it, swapping the slot for the technique's
 * ID, and the program generators then work from the pass's vertex and pixel descriptors, not the
 * material's. The two programs agree on interpolated values by order: projected position, view
 * vector, then texture sets. A change to that order on one side needs the same change on the
 * other. The light kind, fixed at construction, picks the write fragment in the pixel program.
 */
#include "engine/material/ni_shadow_write_material.h"

#include <cstring>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/material/ni_generated_program_support.h"
#include "engine/material/ni_shadow_write_library.h"

NiClassRecord NiPointShadowWriteMaterial::ms_RTTI("NiPointShadowWriteMaterial",
                                                  &NiFragmentMaterial::ms_RTTI);
NiClassRecord NiSpotShadowWriteMaterial::ms_RTTI("NiSpotShadowWriteMaterial",
                                                 &NiFragmentMaterial::ms_RTTI);
NiClassRecord NiDirectionalShadowWriteMaterial::ms_RTTI("NiDirectionalShadowWriteMaterial",
                                                        &NiFragmentMaterial::ms_RTTI);

// One factory serves all three light kinds, apart from the one NiStandardMaterial keeps. It starts
// null, so CreateShader yields nothing until SetShadowWriteShaderFactory has been called.
NiShadowWriteMaterial::ShaderFactory NiShadowWriteMaterial::ms_pfnWriteFactory = nullptr;

// 2, 0 and 3 are the vertex, geometry and pixel program versions, in that order; they are separate
// from the version of the fragment library.
NiShadowWriteMaterial::NiShadowWriteMaterial(const NiFixedString& name,
                                             NiMaterialNodeLibrary* library, uint32_t lightKind)
    : NiStandardMaterial(name, library, 2, 0, 3), m_uiLightKind(lightKind) {}

NiPointShadowWriteMaterial::NiPointShadowWriteMaterial(NiMaterialNodeLibrary* library)
    : NiShadowWriteMaterial("NiPointShadowWriteMat", library, NiShadowTechnique::POINT) {}

NiSpotShadowWriteMaterial::NiSpotShadowWriteMaterial(NiMaterialNodeLibrary* library)
    : NiShadowWriteMaterial("NiSpotShadowWriteMat", library, NiShadowTechnique::SPOT) {}

NiDirectionalShadowWriteMaterial::NiDirectionalShadowWriteMaterial(NiMaterialNodeLibrary* library)
    : NiShadowWriteMaterial("NiDirShadowWriteMat", library, NiShadowTechnique::DIRECTIONAL) {}

// Each case holds the new library in a smart pointer, which takes the first reference and lets go
// of it on return, after the material has been built over the library. An unknown light kind gives
// null, so the caller has to check.
NiMaterial* NiCreateShadowWriteMaterial(uint32_t lightKind) {
  switch (lightKind) {
    case NiShadowTechnique::DIRECTIONAL: {
      NiMaterialNodeLibraryPtr library = CreateDirectionalShadowWriteNodeLibrary();
      return new NiDirectionalShadowWriteMaterial(library);
    }
    case NiShadowTechnique::SPOT: {
      NiMaterialNodeLibraryPtr library = CreateSpotShadowWriteNodeLibrary();
      return new NiSpotShadowWriteMaterial(library);
    }
    case NiShadowTechnique::POINT: {
      NiMaterialNodeLibraryPtr library = CreatePointShadowWriteNodeLibrary();
      return new NiPointShadowWriteMaterial(library);
    }
    default:
      return nullptr;
  }
}

namespace {

using Res = NiMaterialResource*;
using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;
using namespace generated_program;

// The material descriptor's fields the shadow writers set: word, first bit,
// width.
struct Field {
  int word, shift, width;
};
// These positions must match the standard material's for the same fields, because
// NiStandardMaterialDescriptorGetTextureSlot reads the same words. The technique slot sits in bits
// 28 and 29 of word 3, above the texture slots, which end at bit 23, and below the alpha test at
// bit 30. Its two bits hold slots 0 to 3.
constexpr Field kTransform{0, 0, 2}, kApplyMode{0, 9, 1}, kUVSets{0, 12, 3}, kBaseMap{0, 16, 1},
    kTechniqueSlot{3, 28, 2}, kAlphaTest{3, 30, 1};

uint32_t Get(const NiMaterialDescriptor& d, Field f) { return Bits(d, f.word, f.shift, f.width); }
void Set(NiMaterialDescriptor& d, Field f, uint32_t v) { SetBits(d, f.word, f.shift, f.width, v); }

// The same descriptor type also carries vertex and pixel program layouts, so the name is what
// tells a material descriptor from those.
bool IsStandardDescriptor(const NiMaterialDescriptor& d) {
  return d.m_kName.Exists() && std::strcmp(d.m_kName.c_str(), "NiStandardMaterialDescriptor") == 0;
}

// The registered technique of that ID among the manager's active slots.
const NiShadowTechnique* TechniqueOfID(uint32_t id) {
  // The lowest matching slot wins. Null comes back both without a manager and without a match, and
  // either way GeneratePixelProgram gives up.
  const NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  if (!shadows) return nullptr;
  for (uint32_t slot = 0; slot < NiShadowManager::MAX_ACTIVE_TECHNIQUES; ++slot) {
    const NiShadowTechnique* t = shadows->GetActiveShadowTechniqueSlot(slot);
    if (t && t->GetTechniqueID() == id) return t;
  }
  return nullptr;
}

// Size of the coordinate arrays in both program generators; the pixel program also checks its map
// index against it.
constexpr uint32_t kMaxCoordinates = 12;

}  // namespace

// Nothing is cleared first, so a field whose source is absent keeps what the caller passed in.
// Texture facts are recorded for alpha-tested casters alone; two casters without the test that
// differ just in their textures therefore get the same descriptor.
bool NiShadowWriteMaterial::GenerateDescriptor(const NiGeometry* geometry,
                                               const NiSkinInstance* skin,
                                               const NiPropertyState* props,
                                               const NiDynamicEffectState* effects,
                                               NiMaterialDescriptor& d) {
  if (!props) return false;
  d.m_kName = GetDescriptorName();
  Set(d, kTransform, TransformKind(skin));

  const auto* alpha = static_cast<const NiAlphaProperty*>((*props)[NiProperty::ALPHA]);
  // Only "greater" survives into the shadow pass; any other test is off.
  if (alpha)
    Set(d, kAlphaTest,
        alpha->GetAlphaTesting() && alpha->GetTestMode() == NiAlphaProperty::TEST_GREATER);
  const auto* tex = static_cast<const NiTexturingProperty*>((*props)[NiProperty::TEXTURING]);
  // The alpha property is tested as well as the bit, because without that property the bit was not
  // written above and may be the caller's old value.
  if (tex && alpha && Get(d, kAlphaTest)) {
    const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    uint32_t n = 0;
    // Kinds 5 to 12 are the eight texture coordinate sets, numbered as in InitializeShader, which
    // declares set i as kind 5 + i. With kinds 5 and 6 present, n is 2.
    for (uint32_t kind = 5; kind <= 12; ++kind)
      if (data && data->ContainsVertexData(kind)) ++n;
    Set(d, kApplyMode, tex->GetApplyMode() != 0);
    const NiTexturingProperty::Map* base = tex->GetBaseMap();
    // Without coordinates or a base texture the map bit is not set here. GeneratePixelProgram
    // wants both the map and the test bit, so such a caster is drawn without rejecting pixels.
    if (n > 0 && base && base->GetTexture()) {
      Set(d, kBaseMap, 1);
      const uint32_t set = base->GetTextureIndex();
      d.SetTextureSlot(0, set > n ? n : set, base->GetTextureTransform() != nullptr);
    }
    // Eight sets do not fit the three bits; seven is recorded.
    Set(d, kUVSets, n > 7 ? 7 : n);
  }

  if (effects) {
    static const uint8_t kSweeps[3][2] = {
        {NiDynamicEffect::POINT_LIGHT, NiDynamicEffect::SHADOWPOINT_LIGHT},
        {NiDynamicEffect::DIR_LIGHT, NiDynamicEffect::SHADOWDIR_LIGHT},
        {NiDynamicEffect::SPOT_LIGHT, NiDynamicEffect::SHADOWSPOT_LIGHT}};
    // The highest technique slot among the lights wins, so neither sweep order nor list order
    // matters: lights in slots 0, 2 and 1 give 2. Slot 0 is also the result when no light has an
    // active shadow generator.
    uint32_t slot = 0;
    for (const auto& sweep : kSweeps)
      for (NiDynamicEffect* light : effects->GetLights()) {
        if (!light || (light->GetEffectType() != sweep[0] && light->GetEffectType() != sweep[1]))
          continue;
        const NiShadowGenerator* generator = light->GetShadowGenerator();
        const NiShadowTechnique* technique =
            generator && generator->GetActive() ? generator->GetShadowTechnique() : nullptr;
        if (technique && technique->GetActiveTechniqueSlot() > slot)
          slot = technique->GetActiveTechniqueSlot();
      }
    Set(d, kTechniqueSlot, slot);
  }
  return true;
}

bool NiShadowWriteMaterial::GetVertexInputSemantics(NiGeometry* geometry, uint32_t,
                                                    NiShaderElementList& list) {
  // A null geometry is treated as unskinned. The end marker goes in after the skin's elements,
  // whose number depends on the skin.
  list.clear();
  AddPositionAndSkin(geometry ? geometry->GetSkinInstance() : nullptr, list);
  NiShaderElement end;
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return true;
}

uint32_t NiShadowWriteMaterial::GenerateShaderDescArray(const NiMaterialDescriptor& d,
                                                        NiRenderPassDescriptor* passes,
                                                        uint32_t capacity, uint32_t& passCount) {
  // Cleared ahead of the checks, so a refused call still reports no passes.
  passCount = 0;
  if (!passes || capacity == 0 || !IsStandardDescriptor(d)) return 8;
  NiRenderPassDescriptor& pass = passes[0];
  pass.m_bUsesRendererState = true;
  pass.m_bAlphaOverride = true;
  pass.m_bAlphaBlend = false;
  pass.m_bResetObjectOffsets = true;
  pass.m_kVertexDesc.m_kName = "NiStandardVertexProgramDescriptor";
  pass.m_kPixelDesc.m_kName = "NiStandardPixelProgramDescriptor";
  VD v;
  PD p;
  p.Set(PD::APPLYMODE, Get(d, kApplyMode));
  p.Set(PD::BASEMAPCOUNT, Get(d, kBaseMap));
  p.Set(PD::ALPHATEST, Get(d, kAlphaTest));
  const NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  const NiShadowTechnique* technique =
      shadows ? shadows->GetActiveShadowTechniqueSlot(Get(d, kTechniqueSlot)) : nullptr;
  // The slot becomes an ID here because the pixel generator searches by ID. An empty slot, or no
  // manager, stores 0.
  p.Set(PD::SHADOWTECHNIQUE, technique ? technique->GetTechniqueID() : 0);
  v.Set(VD::TRANSFORM, Get(d, kTransform));
  // Both descriptors must be in the pass before AssignTextureCoordinates runs, since it is handed
  // the pass and not v or p. The pixel program later reads UVSETFORMAP00, which is not set on p
  // here.
  Store(v, pass.m_kVertexDesc);
  Store(p, pass.m_kPixelDesc);
  // The base map is the only texture slot a shadow writer fills.
  uint32_t sets[16], count = 0;
  bool transforms[16] = {};
  // All ones marks a slot without a set; count says how many leading entries are real, which is 0
  // or 1 here.
  for (uint32_t& s : sets) s = 0xFFFFFFFFu;
  if (Get(d, kBaseMap)) {
    NiStandardMaterialDescriptorGetTextureSlot(d, 0, sets[0], transforms[0]);
    count = 1;
  }
  AssignTextureCoordinates(sets, transforms, count, pass);
  ++passCount;
  return 0;
}

NiShader* NiShadowWriteMaterial::CreateShader(const NiMaterialDescriptor& descriptor) {
  return ms_pfnWriteFactory && NiRenderer::GetRenderer() ? ms_pfnWriteFactory(descriptor) : nullptr;
}

bool NiShadowWriteMaterial::InitializeShader(NiShader* shader, const NiMaterialDescriptor& d,
                                             const NiRenderPassDescriptor*, uint32_t) {
  // A shader of another class leaves the declaration null and ends in false, whereas
  // NiStandardMaterial::InitializeShader returns true in that case.
  auto* target = dynamic_cast<NiGeneratedProgramShader*>(shader);
  NiPointer<NiShaderDeclaration> declaration =
      target ? target->CreateShaderDeclaration(15, 1) : nullptr;
  if (!declaration) return false;
  // The helper returns the next free entry, and the texture sets carry on from it, so it has to
  // run first.
  uint32_t entry = DeclarePositionAndSkin(*declaration, Get(d, kTransform));
  // An alpha-tested caster's program reads its texture sets too.
  if (Get(d, kBaseMap))
    for (uint32_t i = 0; i < Get(d, kUVSets); ++i)
      declaration->SetEntry(entry++, 5 + i, NiShaderElement::TYPE_FLOAT2, 0);
  target->SetShaderDeclaration(declaration);
  return true;
}

// A tee splits the base class's projected position. Output1 feeds the pass-through coordinate, and
// Output2 replaces projected, which SetupTransformPipeline then binds to the position output.
// Adding the pass-through here makes it the first coordinate the vertex program writes, where the
// pixel program expects it.
bool NiShadowWriteMaterial::HandleViewProjectionTransform(Ctx& c, bool viewPosition, Res position,
                                                          Res& projected, Res& view) {
  projected = view = nullptr;
  if (!NiStandardMaterial::HandleViewProjectionTransform(c, viewPosition, position, projected,
                                                         view))
    return false;
  // The projected position goes out twice: as the position, and as a
  // coordinate the pixel program can read.
  Res passThrough =
      c.output->AddInputResource("float4", "TexCoord", "World", "PosProjectedPassThrough");
  NiMaterialNode* tee = AddFragment(c, "TeeFloat4");
  if (!Link(c, projected, tee, "Input") || !c.graph->AddBinding(Out(tee, "Output1"), passThrough))
    return false;
  projected = Out(tee, "Output2");
  return projected != nullptr;
}

// Works from world position and eye position alone; the normal, binormal, tangent and tangent flag
// are ignored, and no tangent-space vector is produced. The result is both returned in view and
// bound to an output the pixel program reads.
bool NiShadowWriteMaterial::HandleViewVector(Ctx& c, Res position, Res, Res, Res, bool, Res& view,
                                             Res& tangentViewOut) {
  tangentViewOut = nullptr;
  NiMaterialNode* node = AddFragment(c, "CalculateViewVector");
  if (!Link(c, position, node, "WorldPos") ||
      !Link(c, AddPredefined(c, "EyePos"), node, "CameraPos"))
    return false;
  view = Out(node, "WorldViewVector");
  if (!view) return false;
  Res out = c.output->AddInputResource("float3", "TexCoord", "World", "WorldViewVector");
  return c.graph->AddBinding(view, out);
}

// The order of calls fixes the order of the outputs: the projection adds the pass-through, then
// the view vector follows. The normal is never computed and stays null.
bool NiShadowWriteMaterial::SetupTransformPipeline(Ctx& c, Res posProjected,
                                                   const NiMaterialDescriptor& d, bool needView,
                                                   bool needViewPosition, Res& position,
                                                   Res& viewPosition, Res& normal, Res& view) {
  position = viewPosition = normal = view = nullptr;
  const VD v = Load<VD>(d);
  Res world = nullptr, projected = nullptr;
  if (!HandleTransformPosition(c, v.Get(VD::TRANSFORM), position, world)) return false;
  if (!HandleViewProjectionTransform(c, needViewPosition, position, projected, viewPosition) ||
      !projected || !posProjected)
    return false;
  Res unused = nullptr;
  if (needView && !HandleViewVector(c, position, normal, nullptr, nullptr, false, view, unused))
    return false;
  if (!c.graph->AddBinding(projected, posProjected)) return false;
  // GenerateShaderDescArray does not ask for this output. The pixel program declares no matching
  // input, so turning it on would push the texture sets that follow out of line.
  if (v.Get(VD::OUTPUTWORLDPOS)) {
    Res in = c.output->AddInputResource("float4", "TexCoord", "", "WorldPos");
    c.output->AddOutputResource("float4", "TexCoord", "", "WorldPos");
    if (!c.graph->AddBinding(position, in)) return false;
  }
  return true;
}

// Builds a graph when the look-up has not settled the matter. A failed step in the lambda and a
// failed Generate both end in the same place, where the failure is recorded.
NiGPUProgram* NiShadowWriteMaterial::GenerateVertexProgram(const NiMaterialDescriptor& d,
                                                           NiMaterialResourceSet& uniforms) {
  ProgramLookUp look(*this, PROGRAM_VERTEX, d, uniforms);
  if (look.done) return look.found;
  ProgramGraph g(look, true);
  Res posProjected = g.output->AddInputResource("float4", "Position", "World", "PosProjected");
  Ctx& c = g.context;

  auto build = [&]() -> bool {
    Res position = nullptr, viewPosition = nullptr, normal = nullptr, view = nullptr;
    if (!SetupTransformPipeline(c, posProjected, d, true, false, position, viewPosition, normal,
                                view))
      return false;
    Res coords[kMaxCoordinates] = {};
    uint32_t count = 0;
    if (!HandleTextureCoordinates(c, d, coords, kMaxCoordinates, count)) return false;
    // A null coordinate fails the whole build instead of being skipped, which would shift the
    // later sets down by one against the pixel program's inputs.
    for (uint32_t i = 0; i < count; ++i) {
      if (!coords[i]) return false;
      Res out = g.output->AddInputResource(coords[i]->GetType(), "TexCoord", "",
                                           NiFragmentMaterialGenerator::GetUVSetName(i));
      if (!g.graph->AddBinding(coords[i], out)) return false;
    }
    return true;
  };
  NiGPUProgram* program = build() ? g.graph->Generate(look.key, uniforms) : nullptr;
  if (!program) look.body->MarkProgramFailed(*this, PROGRAM_VERTEX, d);
  return program;
}

NiGPUProgram* NiShadowWriteMaterial::GeneratePixelProgram(const NiMaterialDescriptor& d,
                                                          NiMaterialResourceSet& uniforms) {
  // A missing pixel cache is refused here too rather than followed.
  ProgramLookUp look(*this, PROGRAM_PIXEL, d, uniforms);
  if (look.done) return look.found;
  const PD p = Load<PD>(d);
  const bool point = m_uiLightKind == NiShadowTechnique::POINT;
  ProgramGraph g(look, false);
  g.input->AddOutputResource("float4", "Position", "World", "PosProjected");
  // The point program reads the vertex program's pass-through too, so its
  // coordinates line up with what the shared vertex program writes.
  Res projected = g.input->AddOutputResource("float4", "TexCoord", "World", "WorldPosProjected");
  Res view = g.input->AddOutputResource("float3", "TexCoord", "World", "WorldViewVector");
  const uint32_t sets = p.GetRequiredUVSetCount();
  Res coords[kMaxCoordinates] = {};
  // Entries beyond the required sets stay null.
  for (uint32_t i = 0; i < sets && i < kMaxCoordinates; ++i)
    coords[i] = g.input->AddOutputResource("float2", "TexCoord", "",
                                           NiFragmentMaterialGenerator::GetUVSetName(i));
  Ctx& c = g.context;

  auto build = [&]() -> bool {
    if (p.Get(PD::ALPHATEST) && p.Get(PD::BASEMAPCOUNT)) {
      // This value indexes coords, so it is checked against the array size before use. Of the
      // sampled base map just the opacity is used; the colour goes nowhere.
      const uint32_t o = p.Get(PD::UVSETFORMAP00);
      Res color = nullptr, opacity = nullptr;
      if (o >= kMaxCoordinates ||
          !WireMapSample(c, 1, 0, 0, 0, coords[o], nullptr, nullptr, color, opacity) || !opacity)
        return false;
      NiMaterialNode* test = AddFragment(c, "ApplyAlphaTest");
      if (!Link(c, AddPredefined(c, "AlphaTestFunction"), test, "AlphaTestFunction") ||
          !Link(c, AddPredefined(c, "AlphaTestRef"), test, "AlphaTestRef") ||
          !Link(c, opacity, test, "AlphaTestValue"))
        return false;
    }
    Res color = g.AddPixelOutput();
    // The technique is looked up afresh for each build, so it must still be in an active slot at
    // that time, not merely when the descriptor was made.
    const NiShadowTechnique* technique = TechniqueOfID(p.Get(PD::SHADOWTECHNIQUE));
    if (!technique) return false;
    const NiFixedString& name = technique->GetWriteShaderName(m_uiLightKind);
    NiMaterialNode* write = name.Exists() ? AddFragment(c, name.c_str()) : nullptr;
    // The point light's fragment is given the view vector alone; the spot and directional ones
    // also take the projected position.
    if (!Link(c, view, write, "WorldViewVector") ||
        (!point && !Link(c, projected, write, "WorldPosProjected")))
      return false;
    return g.graph->AddBinding(Out(write, "OutputColor"), color);
  };
  // A failed pixel program is not remembered: the technique may change.
  return build() ? g.graph->Generate(look.key, uniforms) : nullptr;
}
