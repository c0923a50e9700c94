/*
 * Draws one direction of a tent blur over the base texture, using vertex and pixel programs
 * generated from library fragments. GenerateDescriptor packs the object's state into bit fields,
 * GenerateShaderDescArray unpacks them into a vertex and a pixel descriptor for a single pass, and
 * GenerateVertexProgram and GeneratePixelProgram read those to wire up a fragment graph. Writers
 * and readers must agree on the field positions and on the kernel being stored as size - 1.
 * CreateShader and InitializeShader supply the shader object and its vertex layout.
 */
#include "engine/material/ni_vsm_blur_material.h"

#include <cstdio>
#include <cstring>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/material/ni_generated_program_support.h"
#include "engine/material/ni_shadow_write_material.h"
#include "engine/material/ni_vsm_blur_library.h"

NiClassRecord NiVSMBlurMaterial::ms_RTTI("NiVSMBlurMaterial", &NiFragmentMaterial::ms_RTTI);

// The last string has the same text as kDescriptorName below; keep the two in step.
NiVSMBlurMaterial::NiVSMBlurMaterial(NiMaterialNodeLibrary* library)
    : NiStandardMaterial("NiVSMBlurMaterial", library, 1, 0, 1, "NiVSMBlurMaterialDescriptor") {}

NiMaterial* NiCreateVSMBlurMaterial() {
  // The smart pointer holds the library's first reference while the material is built and drops it
  // on return.
  NiMaterialNodeLibraryPtr library = CreateVSMBlurNodeLibrary();
  return new NiVSMBlurMaterial(library);
}

namespace {

using Res = NiMaterialResource*;
using VD = NiStandardVertexProgramDescriptor;
using PD = NiStandardPixelProgramDescriptor;
using namespace generated_program;

constexpr const char* kDescriptorName = "NiVSMBlurMaterialDescriptor";

}  // namespace

// Takes the blur size from the registered variance shadow technique and clamps it to 1 through 16,
// so a setting of 0 gives 1 and 20 gives 16. The upper limit matches the sixteen taps in the blur
// fragments.
uint32_t NiVSMBlurMaterial::GetKernelSize() {
  const NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  const NiShadowTechnique* t =
      shadows ? shadows->GetKnownShadowTechnique("NiVSMShadowTechnique") : nullptr;
  // The lookup is by name alone, so the class record is checked before the cast down.
  const auto* vsm = t && t->GetClassRecord()->IsKindOf(&NiVSMShadowTechnique::ms_RTTI)
                        ? static_cast<const NiVSMShadowTechnique*>(t)
                        : nullptr;
  // Without a shadow manager, or without a technique of the right class, the kernel is 4.
  if (!vsm) return 4;
  // The descriptor holds size - 1 in four bits.
  const uint32_t size = vsm->GetBlurSetting();
  return size < 1 ? 1 : size > 16 ? 16 : size;
}

bool NiVSMBlurMaterial::GenerateDescriptor(const NiGeometry*, const NiSkinInstance* skin,
                                           const NiPropertyState* props,
                                           const NiDynamicEffectState*, NiMaterialDescriptor& d) {
  if (!props) return false;
  d.m_kName = kDescriptorName;
  SetBits(d, 0, 0, 2, TransformKind(skin));
  if (const auto* tex = static_cast<const NiTexturingProperty*>((*props)[NiProperty::TEXTURING])) {
    // The apply mode is borrowed as the blur direction: 0 means horizontal and any other value
    // vertical. Without a texturing property neither this bit nor the texture slot is written.
    SetBits(d, 0, 9, 1, tex->GetApplyMode() != 0 ? 1 : 0);
    const NiTexturingProperty::Map* base = tex->GetBaseMap();
    d.SetTextureSlot(0, 0, base && base->GetTexture());
  }
  // A kernel of 4 is stored as 3, and 16 as 15, the largest value four bits can hold.
  SetBits(d, 1, 4, 4, GetKernelSize() - 1);
  return true;
}

bool NiVSMBlurMaterial::GetVertexInputSemantics(NiGeometry* geometry, uint32_t,
                                                NiShaderElementList& list) {
  list.clear();
  const NiSkinInstance* skin = geometry ? geometry->GetSkinInstance() : nullptr;
  AddPositionAndSkin(skin, list);
  const NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
  // Kind 5 is listed if either the geometry data or the skin supplies it, as skinned vertices may
  // come from the skin instead.
  if ((data && data->ContainsVertexData(5)) || (skin && skin->ContainsVertexData(5))) {
    NiShaderElement e;
    e.m_uiKind = 5;
    e.m_uiType = NiShaderElement::TYPE_FLOAT2;
    NiShaderSemantics::ForKind(5, e.m_kSemantic, e.m_uiUsageIndex);
    list.push_back(e);
  }
  // The list is closed by a marker element, which has to come last.
  NiShaderElement end;
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return true;
}

// Fills one pass from a descriptor that GenerateDescriptor named. With no room for a pass, or with
// another descriptor name, it returns 8 and leaves passCount at 0; success returns 0 with a count
// of 1.
uint32_t NiVSMBlurMaterial::GenerateShaderDescArray(const NiMaterialDescriptor& d,
                                                    NiRenderPassDescriptor* passes,
                                                    uint32_t capacity, uint32_t& passCount) {
  passCount = 0;
  if (!passes || capacity == 0 || !d.m_kName.Exists() ||
      std::strcmp(d.m_kName.c_str(), kDescriptorName) != 0)
    return 8;
  NiRenderPassDescriptor& pass = passes[0];
  pass.m_bUsesRendererState = true;
  pass.m_bAlphaOverride = true;
  pass.m_bAlphaBlend = false;
  pass.m_bResetObjectOffsets = true;
  pass.m_kVertexDesc.m_kName = "NiVSMBlurVertexProgramDescriptor";
  pass.m_kPixelDesc.m_kName = "NiVSMBlurPixelProgramDescriptor";
  VD v;
  PD p;
  v.Set(VD::TRANSFORM, Bits(d, 0, 0, 2));
  uint32_t set = 0;
  bool transform = false;
  NiStandardMaterialDescriptorGetTextureSlot(d, 0, set, transform);
  v.SetOutputUVUsage(0, set, transform ? 1 : 0);
  p.Set(PD::APPLYMODE, Bits(d, 0, 9, 1));
  // The point light count field is reused to carry the kernel size minus one, and APPLYMODE above
  // carries the direction. GeneratePixelProgram decodes both.
  p.Set(PD::POINTLIGHTCOUNT, Bits(d, 1, 4, 4));
  p.Set(PD::UVSETFORMAP00, 0);
  // An empty slot names technique 0.
  const NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  const NiShadowTechnique* technique =
      shadows ? shadows->GetActiveShadowTechniqueSlot(Bits(d, 3, 28, 2)) : nullptr;
  p.Set(PD::SHADOWTECHNIQUE, technique ? technique->GetTechniqueID() : 0);
  Store(v, pass.m_kVertexDesc);
  Store(p, pass.m_kPixelDesc);
  passCount = 1;
  return 0;
}

// Shares the shader factory registered with the shadow write material. The result is null if no
// factory is set or no renderer exists yet.
NiShader* NiVSMBlurMaterial::CreateShader(const NiMaterialDescriptor& descriptor) {
  NiShadowWriteMaterial::ShaderFactory factory =
      NiShadowWriteMaterial::GetShadowWriteShaderFactory();
  return factory && NiRenderer::GetRenderer() ? factory(descriptor) : nullptr;
}

bool NiVSMBlurMaterial::InitializeShader(NiShader* shader, const NiMaterialDescriptor& d,
                                         const NiRenderPassDescriptor*, uint32_t) {
  auto* target = dynamic_cast<NiGeneratedProgramShader*>(shader);
  NiPointer<NiShaderDeclaration> declaration =
      target ? target->CreateShaderDeclaration(15, 1) : nullptr;
  // Covers both a shader of another type and a declaration that could not be created.
  if (!declaration) return false;
  // The transform kind decides how many entries position and skin take, so the texture coordinate
  // goes at the index returned here and not at a fixed one.
  const uint32_t entry = DeclarePositionAndSkin(*declaration, Bits(d, 0, 0, 2));
  declaration->SetEntry(entry, 5, NiShaderElement::TYPE_FLOAT2, 0);
  target->SetShaderDeclaration(declaration);
  return true;
}

// Passes the coordinate straight through unless a transform is asked for; then it adds a
// TexTransformApply node and returns that node's output.
bool NiVSMBlurMaterial::HandleTextureUVSets(Ctx& c, Res coordinate, Res& result, const char*,
                                            bool transform) {
  if (!coordinate) return false;
  result = coordinate;
  if (!transform) return true;
  NiMaterialNode* node = AddFragment(c, "TexTransformApply");
  if (!Link(c, coordinate, node, "TexCoord") ||
      !Link(c, AddPredefined(c, "TexTransformBase"), node, "TexTransform"))
    return false;
  result = Out(node, "TexCoordOut");
  return result != nullptr;
}

// Takes the model position to world space and then to projected space, and binds the result to the
// program's position output. The normal and view outputs stay null even on success.
bool NiVSMBlurMaterial::SetupTransformPipeline(Ctx& c, Res posProjected,
                                               const NiMaterialDescriptor& d, bool, bool,
                                               Res& position, Res& viewPosition, Res& normal,
                                               Res& view) {
  position = viewPosition = normal = view = nullptr;
  Res world = nullptr, projected = nullptr;
  if (!HandleTransformPosition(c, Load<VD>(d).Get(VD::TRANSFORM), position, world) ||
      !NiStandardMaterial::HandleViewProjectionTransform(c, false, position, projected,
                                                         viewPosition) ||
      !projected || !posProjected)
    return false;
  return c.graph->AddBinding(projected, posProjected);
}

// Adds the named blur fragment and feeds it the base sampler and its constants. Only the
// coordinate link, the sampler link and the ColorOut lookup decide success after the node exists;
// results of the three constant links are not checked.
bool NiVSMBlurMaterial::InsertBlurSampler(Ctx& c, Res coordinate, Res& color,
                                          NiMaterialNode*& fragment, const char* name,
                                          uint32_t kernel) {
  color = nullptr;
  fragment = nullptr;
  Res sampler = NiFragmentMaterialGenerator::AddTextureSampler(c.uniforms, "Base", 0, 0, 0);
  if (!sampler) return false;
  fragment = AddFragment(c, name);
  const bool linked =
      Link(c, coordinate, fragment, "TexCoord") && Link(c, sampler, fragment, "Sampler");
  if (!fragment) return false;
  char size[32];
  // The size becomes shader literal text: 4 gives "(4.0)", which the fragment compares with 2.0,
  // 4.0 and so on.
  std::snprintf(size, sizeof(size), "(%u.0)", kernel);
  Link(c, AddStatic(c, "bool", "(false)"), fragment, "Saturate");
  Link(c, AddPredefined(c, "TexSizeBase"), fragment, "MapSize");
  Link(c, AddStatic(c, "float", size), fragment, "KernelSize");
  if (!linked) return false;
  color = Out(fragment, "ColorOut");
  return color != nullptr;
}

NiGPUProgram* NiVSMBlurMaterial::GenerateVertexProgram(const NiMaterialDescriptor& d,
                                                       NiMaterialResourceSet& uniforms) {
  ProgramLookUp look(*this, PROGRAM_VERTEX, d, uniforms);
  if (look.done) return look.found;
  ProgramGraph g(look, true);
  // Directions are seen from inside the graph: the output node's inputs are what the program
  // writes, and the input node's outputs are what it reads.
  Res posProjected = g.output->AddInputResource("float4", "Position", "World", "PosProjected");
  Res uvIn = g.input->AddOutputResource("float2", "TexCoord", "", "UVSet0");
  Res uvOut = g.output->AddInputResource("float2", "TexCoord", "", "UVSet0");
  Ctx& c = g.context;

  auto build = [&]() -> bool {
    uint32_t set = 0, flag = 0;
    Load<VD>(d).GetOutputUVUsage(0, set, flag);
    Res uv = nullptr;
    if (!HandleTextureUVSets(c, uvIn, uv, "Base", flag != 0) || !g.graph->AddBinding(uv, uvOut))
      return false;
    Res position = nullptr, viewPosition = nullptr, normal = nullptr, view = nullptr;
    return SetupTransformPipeline(c, posProjected, d, false, false, position, viewPosition, normal,
                                  view);
  };
  NiGPUProgram* program = build() ? g.graph->Generate(look.key, uniforms) : nullptr;
  // Reached when either the wiring or the generation fails. The failure is recorded for this
  // descriptor, unlike in the pixel path.
  if (!program) look.body->MarkProgramFailed(*this, PROGRAM_VERTEX, d);
  return program;
}

NiGPUProgram* NiVSMBlurMaterial::GeneratePixelProgram(const NiMaterialDescriptor& d,
                                                      NiMaterialResourceSet& uniforms) {
  ProgramLookUp look(*this, PROGRAM_PIXEL, d, uniforms);
  if (look.done) return look.found;
  const PD p = Load<PD>(d);
  ProgramGraph g(look, false);
  // Mirrors the order of the vertex program's outputs, position first and UVSet0 second, although
  // the blur reads only the coordinate.
  g.input->AddOutputResource("float4", "Position", "World", "PosProjected");
  Res color = g.AddPixelOutput();
  Res uv = g.input->AddOutputResource("float2", "TexCoord", "", "UVSet0");
  Ctx& c = g.context;

  // A set bit selects the vertical fragment, and the stored kernel value gets its one back in the
  // call below, so 3 becomes a kernel of 4.
  const char* name = p.Get(PD::APPLYMODE) ? "VertBlurSample" : "HorzBlurSample";
  Res blurred = nullptr;
  NiMaterialNode* fragment = nullptr;
  // Failures are not remembered: the pixel program is tried again.
  if (!InsertBlurSampler(c, uv, blurred, fragment, name, p.Get(PD::POINTLIGHTCOUNT) + 1) ||
      !g.graph->AddBinding(blurred, color))
    return nullptr;
  return g.graph->Generate(look.key, uniforms);
}
