/*
 * Works in two phases. While a material is being built, passes are added and then filled by index
 * with programs, constant maps, blending and texture stages, and AddTextureStage encodes where
 * each sampler's texture comes from. At draw time UpdatePipeline decodes that source for every
 * slot through BindSlotTexture, before the base class updates the pipeline. The shadow-write class
 * steps in at PreProcessPipeline and changes the cull mode after the base class has run.
 */
#include "engine/d3d10/ni_d3d10_fragment_shader.h"

#include <cfloat>

#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_effect_texture.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"

NiClassRecord NiD3D10FragmentShader::ms_RTTI("NiD3D10FragmentShader", &NiD3D10Shader::ms_RTTI);
NiClassRecord NiD3D10ShadowWriteShader::ms_RTTI("NiD3D10ShadowWriteShader",
                                                &NiD3D10FragmentShader::ms_RTTI);

namespace {

// Kinds 2 to 9 stand for GetMap indices 0 to 7, 10 for decal maps and 11 for shader maps. The
// offset of two leaves 0 free to mean that a slot has no map.
constexpr uint32_t kMapKinds = 2, kDecalKind = 10, kShaderMapKind = 11;
// These cull values, and the blend operation below, follow D3D10's own numbering.
constexpr uint32_t kCullFront = 2, kCullBack = 3;
constexpr uint32_t kPixelStage = 1;
constexpr uint32_t kBlendTargets = 8, kBlendOpAdd = 1;

// Finds the map for a kind decoded from a slot's flags. The index counts only for decal and shader
// maps; kinds outside 2 to 11 give null.
const NiTexturingProperty::Map* PropertyMap(const NiTexturingProperty& texturing, uint32_t kind,
                                            uint32_t index) {
  if (kind == kDecalKind) {
    const uint32_t maps = texturing.GetMapCount();
    // The count is compared with DECAL_BASE first, because the unsigned subtraction would wrap on
    // a shorter list. Two maps past the base allow index 0 and 1.
    return maps > NiTexturingProperty::DECAL_BASE && index < maps - NiTexturingProperty::DECAL_BASE
               ? texturing.GetDecalMap(index)
               : nullptr;
  }
  if (kind == kShaderMapKind) return texturing.GetShaderMap(index);
  if (kind >= kMapKinds && kind < kDecalKind) return texturing.GetMap(kind - kMapKinds);
  return nullptr;
}

}  // namespace

NiD3D10FragmentShader::NiD3D10FragmentShader(const NiMaterialDescriptor& descriptor)
    : m_kDescriptor(descriptor) {}

NiD3D10FragmentShader::~NiD3D10FragmentShader() = default;

bool NiD3D10FragmentShader::Initialize() {
  // A repeated call succeeds at once and leaves the bone parameters as they are.
  if (IsInitialized()) return true;
  SetBoneParameters(true, 3, true);
  return NiD3D10Shader::Initialize();
}

NiShaderDeclaration* NiD3D10FragmentShader::CreateShaderDeclaration(uint32_t entries,
                                                                    uint32_t streams) {
  NiPointer<NiD3D10ShaderDeclaration> declaration;
  if (!NiD3D10ShaderDeclaration::Create(entries, streams, declaration)) return nullptr;
  // The local smart pointer lets go of its reference on return, so the declaration is handed to
  // the shader before the raw pointer goes back to the caller.
  NiD3D10ShaderInterface::SetShaderDeclaration(declaration);
  return declaration;
}

uint32_t NiD3D10FragmentShader::AddPass() {
  NiD3D10ShaderPassPtr pass;
  NiD3D10ShaderPass::Create(pass);
  // Read before the pass is added, so it is the index the new pass will have.
  const uint32_t index = GetPassCount();
  NiD3D10Shader::AddPass(pass);
  return index;
}

// Writes the blending of one pass into its render state group, which is created if missing.
// Factors of the previous pass are copied as they are now, so that pass has to be set up first;
// later changes to it do not carry over. Returns false only when the pass does not exist.
bool NiD3D10FragmentShader::SetAlphaOverride(uint32_t index, bool blend, bool usePreviousSource,
                                             uint32_t sourceMode, bool usePreviousDestination,
                                             uint32_t destinationMode) {
  NiD3D10ShaderPass* pass = GetPass(index);
  if (!pass) return false;
  NiD3D10RenderStateGroup* group = pass->GetRenderStateGroup();
  if (!group) {
    group = new NiD3D10RenderStateGroup;
    pass->SetRenderStateGroup(group);
  }
  for (uint32_t target = 0; target < kBlendTargets; ++target)
    group->SetBlendEnable(target, blend ? 1 : 0);
  // With blending off the factors don't matter, and those already in the group are left alone.
  if (!blend) return true;
  // The first pass has no predecessor, so asking it for previous factors ends in the clearing
  // branches below.
  NiD3D10ShaderPass* previous = index > 0 ? GetPass(index - 1) : nullptr;
  NiD3D10RenderStateGroup* before = previous ? previous->GetRenderStateGroup() : nullptr;
  uint32_t factor = 0;
  // Three outcomes: the given mode converted to D3D10, the previous pass's factor, or no factor
  // set when the previous pass has none. The destination factor below follows the same pattern.
  if (!usePreviousSource)
    group->SetSrcBlend(NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend(sourceMode));
  else if (before && before->GetSrcBlend(factor))
    group->SetSrcBlend(factor);
  else
    group->ClearSrcBlend();
  if (!usePreviousDestination)
    group->SetDestBlend(NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend(destinationMode));
  else if (before && before->GetDestBlend(factor))
    group->SetDestBlend(factor);
  else
    group->ClearDestBlend();
  group->SetBlendOp(kBlendOpAdd);
  return true;
}

// The program's dynamic type chooses the slot in the pass. A null program or one of another type
// changes neither the pass nor `stage`, yet the result is still true, because false only means
// that the pass is missing.
bool NiD3D10FragmentShader::SetPassProgram(uint32_t index, NiGPUProgram* program, uint32_t& stage) {
  NiD3D10ShaderPass* pass = GetPass(index);
  if (!pass) return false;
  if (auto* vertex = dynamic_cast<NiD3D10VertexShader*>(program)) {
    pass->SetVertexShader(vertex);
    stage = NiD3D10ShaderProgram::PROGRAM_VERTEX;
  } else if (auto* pixel = dynamic_cast<NiD3D10PixelShader*>(program)) {
    pass->SetPixelShader(pixel);
    stage = NiD3D10ShaderProgram::PROGRAM_PIXEL;
  } else if (auto* geometry = dynamic_cast<NiD3D10GeometryShader*>(program)) {
    pass->SetGeometryShader(geometry);
    stage = NiD3D10ShaderProgram::PROGRAM_GEOMETRY;
  }
  return true;
}

// Creates the stage's first map on demand. Later calls return the same map, so entries from
// several callers gather in it. An unknown stage or a missing pass gives null.
NiShaderConstantMap* NiD3D10FragmentShader::GetPassConstantMap(uint32_t index, uint32_t stage) {
  NiD3D10ShaderPass* pass = GetPass(index);
  if (!pass) return nullptr;
  switch (stage) {
    case NiD3D10ShaderProgram::PROGRAM_VERTEX:
      if (!pass->GetVertexConstantMap(0))
        pass->SetVertexConstantMap(0, new NiD3D10ShaderConstantMap(stage));
      return pass->GetVertexConstantMap(0);
    case NiD3D10ShaderProgram::PROGRAM_PIXEL:
      if (!pass->GetPixelConstantMap(0))
        pass->SetPixelConstantMap(0, new NiD3D10ShaderConstantMap(stage));
      return pass->GetPixelConstantMap(0);
    case NiD3D10ShaderProgram::PROGRAM_GEOMETRY:
      if (!pass->GetGeometryConstantMap(0))
        pass->SetGeometryConstantMap(0, new NiD3D10ShaderConstantMap(stage));
      return pass->GetGeometryConstantMap(0);
    default:
      return nullptr;
  }
}

bool NiD3D10FragmentShader::AddTextureStage(uint32_t index, uint32_t& sampler, const char* name,
                                            uint32_t, uint32_t instance) {
  NiD3D10ShaderPass* pass = GetPass(index);
  if (!pass) return false;
  sampler = pass->AllocateTextureSlot();
  // A sampler number of SLOTS or more means that the pass is full. The call still returns true, so
  // the caller has to look at the number.
  if (sampler >= NiD3D10ShaderPass::SLOTS) return true;
  uint32_t map = 0, kind = 0;
  // Property maps are looked up first. Map 3 becomes kind 5 and flags 0x500000. The instance is
  // kept only from DECAL_BASE upward, where several maps share one kind.
  if (NiFindTextureMapName(name, map)) {
    const bool indexed = map >= NiTexturingProperty::DECAL_BASE;
    pass->SetTexture(sampler, name, (map + kMapKinds) << kMapKindShift,
                     indexed ? instance & 0xFFFF : 0, 0);
  } else if (NiFindEffectTextureName(name, kind)) {
    // Packs the kind above the low byte: kind 3 with instance 1 gives 0x0301, which
    // BindSlotTexture splits again.
    pass->SetTexture(sampler, name, 0, 0, uint16_t(kind << 8 | (instance & 0xFF)));
  }
  // Set even for a name found in neither list; such a slot simply gets no texture source here.
  pass->SetSamplerName(sampler, name);
  return true;
}

void NiD3D10FragmentShader::BindSlotTexture(NiD3D10ShaderPass& pass, uint32_t slot,
                                            const DrawContext& context) {
  // Starting from null and zero means that a source which is missing for this draw replaces the
  // texture of the last draw instead of leaving it bound.
  NiTexture* texture = nullptr;
  uint32_t clamp = 0, filter = 0;
  const uint32_t flags = pass.GetTextureFlags(slot);
  const uint16_t value = pass.GetTextureValue(slot);
  // A non-zero value takes precedence over the map flags. If the effect is not found, the slot
  // stays without a texture and the flags are not tried.
  if (value != 0) {
    NiEffectTexture found;
    if (context.m_pkEffects &&
        NiFindEffectTexture(*context.m_pkEffects, value >> 8, value & 0xFF, found)) {
      texture = found.texture;
      clamp = found.clamp;
      filter = found.filter;
    }
  } else if (const uint32_t kind = (flags >> kMapKindShift) & 0xF; kind != 0) {
    // The cast relies on the TEXTURING entry holding a texturing property. A geometry without
    // properties or without that entry gives null and so no map.
    const auto* texturing = context.m_pkProperties
                                ? static_cast<const NiTexturingProperty*>(
                                      (*context.m_pkProperties)[NiProperty::TEXTURING])
                                : nullptr;
    if (const NiTexturingProperty::Map* map =
            texturing ? PropertyMap(*texturing, kind, flags & 0xFFFF) : nullptr) {
      texture = map->GetTexture();
      clamp = map->GetClampMode();
      filter = map->GetFilterMode();
    }
  }
  pass.SetPixelTexture(slot, texture);
  // The group belongs to the pass and is reused by later draws, so every sampler value below is
  // written each time, even without a texture.
  NiD3D10RenderStateGroup* group = pass.GetRenderStateGroup();
  if (!group) {
    group = new NiD3D10RenderStateGroup;
    pass.SetRenderStateGroup(group);
  }
  group->SetSamplerFilter(kPixelStage, slot,
                          NiD3D10RenderStateManager::ConvertGbFilterModeToD3D10Filter(filter));
  // A maximum level of 0 holds sampling to the largest mip level when the filter uses no mipmaps;
  // FLT_MAX leaves the range open.
  group->SetSamplerMaxLOD(
      kPixelStage, slot,
      NiD3D10RenderStateManager::ConvertGbFilterModeToMipmapEnable(filter) ? FLT_MAX : 0.0f);
  group->SetSamplerAddressU(kPixelStage, slot,
                            NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressU(clamp));
  group->SetSamplerAddressV(kPixelStage, slot,
                            NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressV(clamp));
}

// Textures and sampler states must be in the passes before the base class runs. Empty entries in
// the pass list are skipped.
uint32_t NiD3D10FragmentShader::UpdatePipeline(const DrawContext& context) {
  for (const NiD3D10ShaderPassPtr& pass : m_kPasses) {
    if (!pass) continue;
    for (uint32_t slot = 0; slot < pass->GetTextureCount(); ++slot)
      BindSlotTexture(*pass, slot, context);
  }
  return NiD3D10Shader::UpdatePipeline(context);
}

uint32_t NiD3D10ShadowWriteShader::PreProcessPipeline(const DrawContext& context) {
  // The base class runs first, so that the cull mode read below is the one it left. Its result is
  // returned on every path.
  const uint32_t result = NiD3D10FragmentShader::PreProcessPipeline(context);
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10RenderStateManager* states = renderer ? renderer->GetRenderStateManager() : nullptr;
  if (!NiD3D10Renderer::GetShadowCullReversal() || !states) return result;
  plat::gpu::rt::RasterizerDesc raster;
  states->GetRasterizerState(raster);
  // Only front (2) and back (3) are swapped; with culling off there is nothing to reverse.
  // CULL_MODE limits the write to that one field of the description.
  if (raster.cullMode == kCullFront || raster.cullMode == kCullBack) {
    raster.cullMode = raster.cullMode == kCullFront ? kCullBack : kCullFront;
    states->SetRasterizerState(raster, NiD3D10RenderStateManager::CULL_MODE);
  }
  return result;
}
