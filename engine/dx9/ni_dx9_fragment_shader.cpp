/*
 * Lets generated materials assemble a shader pass by pass, then finds the texture of each stage at
 * draw time. The set-up calls take the index that AddPass returns, and AddTextureStage packs a
 * texture name into the stage's flag word or source word. For each draw UpdatePipeline hands the
 * stages to AssignStageTexture, which decodes those words against the geometry's effects or
 * texturing property. Skinned geometry takes its own route through SetupTransformations, and the
 * shadow-write shader replaces only the cull mode.
 */
#include "engine/dx9/ni_dx9_fragment_shader.h"

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_effect_texture.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_texture_effect.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_d3d_texture_effect_coords.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiClassRecord NiFragmentShaderInstanceDescriptor::ms_RTTI("NiFragmentShaderInstanceDescriptor",
                                                          nullptr);
NiClassRecord NiDX9FragmentShader::ms_RTTI("NiDX9FragmentShader", &NiD3DShader::ms_RTTI);
NiClassRecord NiDX9ShadowWriteShader::ms_RTTI("NiDX9ShadowWriteShader",
                                              &NiDX9FragmentShader::ms_RTTI);

namespace {

constexpr uint32_t kCullNone = 1, kCullCW = 2, kCullCCW = 3;

}  // namespace

NiDX9FragmentShader::NiDX9FragmentShader(const NiMaterialDescriptor& descriptor) {
  m_kDescriptor.m_kDescriptor.Clear();
  m_kDescriptor.m_kDescriptor = descriptor;
}

NiDX9FragmentShader::~NiDX9FragmentShader() = default;

// Checks against the pass count, not the array size, because slots past the count may be empty or
// hold an old pass. Callers turn the null into their own failure result.
NiD3DShaderPass* NiDX9FragmentShader::PassAt(uint32_t index) const {
  return index < m_uiPassCount ? GetPass(index) : nullptr;
}

NiShaderDeclaration* NiDX9FragmentShader::CreateShaderDeclaration(uint32_t entries,
                                                                  uint32_t streams) {
  NiDX9Renderer* renderer = m_pkD3DRenderer;
  // Materials may ask for a declaration before this shader has a renderer, so the global one is
  // tried. The cast gives null for a renderer of another kind, and then no declaration is made or
  // stored.
  if (!renderer) renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
  NiShaderDeclaration* declaration =
      renderer ? renderer->CreateShaderDeclaration(entries, streams) : nullptr;
  if (declaration) SetShaderDecl(declaration);
  return declaration;
}

uint32_t NiDX9FragmentShader::AddPass() {
  NiD3DShaderPass* pass = NiD3DShaderPass::CreateNewPass();
  const uint32_t index = m_uiPassCount;
  // The pass array keeps empty slots past the count; fill the first one.
  if (index < m_kPasses.size()) {
    // With two passes counted in an array of four slots, slot 2 is filled and the count becomes 3.
    // A pass left in that slot is released first, or its reference would leak.
    if (m_kPasses[index]) m_kPasses[index]->DecRefCount();
    // The creation reference passes to the array here, so unlike the append branch there is no
    // release.
    m_kPasses[index] = pass;
    ++m_uiPassCount;
  } else {
    AppendPass(pass);
    pass->DecRefCount();  // the array holds the only reference
  }
  return index;
}

bool NiDX9FragmentShader::SetPassAlphaBlending(uint32_t index, bool enable, bool keepSource,
                                               uint32_t source, bool keepDestination,
                                               uint32_t destination) {
  NiD3DShaderPass* pass = PassAt(index);
  if (!pass) return false;
  NiD3DRenderStateSet* list = pass->GetOrCreateRenderStateList();
  if (!enable) {
    // Turning blending off leaves blend factors already in the list untouched.
    list->SetRenderState(d3drs::ALPHABLENDENABLE, 0, false);
    return true;
  }
  list->SetRenderState(d3drs::ALPHABLENDENABLE, 1, false);
  // The shader's own state manager is preferred, then the renderer's. It translates engine blend
  // codes to Direct3D ones, and without either the code is stored as given.
  NiDX9RenderStateManager* cache = m_pkRenderState;
  if (!cache && m_pkD3DRenderer) cache = m_pkD3DRenderer->GetRenderState();
  auto blend = [&](uint32_t state, bool keep, uint32_t function) {
    // Keeping means taking the state out of this pass's list, so the pass no longer sets a factor
    // of its own.
    if (keep)
      list->RemoveRenderState(state);
    else
      list->SetRenderState(state, cache ? cache->GetD3DBlend(function) : function, false);
  };
  blend(d3drs::SRCBLEND, keepSource, source);
  blend(d3drs::DESTBLEND, keepDestination, destination);
  return true;
}

// True says only that the pass exists. A program that is null or of neither kind leaves both the
// pass and `type` as they were, so the caller should set `type` beforehand.
bool NiDX9FragmentShader::SetPassProgram(uint32_t index, NiGPUProgram* program, uint32_t& type) {
  NiD3DShaderPass* pass = PassAt(index);
  if (!pass) return false;
  if (auto* vertex = dynamic_cast<NiD3DVertexShader*>(program)) {
    pass->SetVertexShader(vertex);
    type = 0;
  } else if (auto* pixel = dynamic_cast<NiD3DPixelShader*>(program)) {
    pass->SetPixelShader(pixel);
    type = 1;
  }
  return true;
}

// Type 0 is the vertex map and 1 the pixel map. Each is made on first request, and later calls
// return the one the pass holds.
NiShaderConstantMap* NiDX9FragmentShader::GetPassConstantMap(uint32_t index, uint32_t type) {
  NiD3DShaderPass* pass = PassAt(index);
  if (!pass || type > 1) return nullptr;
  NiDX9Renderer* renderer = m_pkD3DRenderer;
  if (!renderer) renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
  if (type == 0) {
    if (!pass->GetVertexConstantMap())
      pass->SetVertexConstantMap(new NiD3DShaderConstantMap(renderer, 0));
    return pass->GetVertexConstantMap();
  }
  if (!pass->GetPixelConstantMap())
    pass->SetPixelConstantMap(new NiD3DShaderConstantMap(renderer, 1));
  return pass->GetPixelConstantMap();
}

bool NiDX9FragmentShader::AddTextureStage(uint32_t index, uint32_t& stageIndex, const char* name,
                                          uint32_t, uint32_t instance) {
  NiD3DShaderPass* pass = PassAt(index);
  if (!pass) return false;
  NiD3DTextureUnit* stage = nullptr;
  NiD3DTextureUnit::Acquire(stage);
  if (!stage) return false;
  // The new stage goes after the existing ones. A nonzero result means the pass refused it, so the
  // unit is released here.
  if (pass->SetStage(pass->GetStageCount(), stage) != 0) {
    NiD3DTextureUnit::Release(stage);
    return false;
  }
  stage->RemoveReference();  // the pass holds it now
  stageIndex = pass->GetStagesSet() - 1;
  if (!name) return true;
  uint32_t map = 0, kind = 0;
  // The first standard map, number 0, is stored as code 2, giving 0x00200000 in the map field.
  // Decal 1 sets selector 1 and index 1, giving 0x01000001. A name found in neither table leaves
  // the stage without a new source, and the call still succeeds.
  if (NiFindTextureMapName(name, map)) {
    uint32_t flags = stage->GetStageFlags();
    // Codes 2-9 are the eight standard maps; decal and shader maps carry
    // their number in the low 16 bits.
    if (map < NiTexturingProperty::DECAL_BASE)
      flags = (flags & ~(0xFu << kMapCodeShift)) | ((map + 2) << kMapCodeShift);
    else
      flags = (flags & ~((0xFu << kSelectorShift) | 0xFFFFu)) |
              ((map == NiTexturingProperty::DECAL_BASE ? 1u : 2u) << kSelectorShift) |
              (instance & 0xFFFFu);
    stage->SetStageFlags(flags);
  } else if (NiFindEffectTextureName(name, kind)) {
    // Kind 12 with instance 1 becomes 0x0C01. Only the low eight bits of the instance fit, so 256
    // would read back as 0.
    stage->SetSourceWord(uint16_t((kind << 8) | (instance & 0xFF)));
  }
  return true;
}

// An effect kind in the source word takes precedence over the flag word. A source that cannot be
// resolved leaves a null texture with clamp and filter 0, and these are still written at the end
// so that nothing from the previous draw stays on the stage.
void NiDX9FragmentShader::AssignStageTexture(NiD3DTextureUnit& stage, const DrawContext& context) {
  NiTexture* texture = nullptr;
  uint32_t clamp = 0, filter = 0;
  const uint32_t flags = stage.GetStageFlags();
  const bool coordsFromSource = (flags >> kCoordsFromSourceShift) == 1;
  const uint32_t kind = stage.GetSourceWord() >> 8;
  const uint32_t n = stage.GetSourceWord() & 0xFF;
  if (kind >= SOURCE_ENVIRONMENT && kind <= SOURCE_SPOT_SHADOW) {
    NiEffectTexture found;
    if (context.m_pkEffects && NiFindEffectTexture(*context.m_pkEffects, kind, n, found)) {
      texture = found.texture;
      clamp = found.clamp;
      filter = found.filter;
      // A projected effect supplies its own matrix and translation for generating coordinates. If
      // its generation mode has no function, the stage's coordinate set-up is left alone.
      if (found.effect && coordsFromSource)
        if (NiD3DCoordGenFunction generate =
                NiD3DTextureEffectCoords::Get(found.effect->GetTextureCoordGen()))
          generate(found.effect->GetWorldProjectionMatrix(),
                   found.effect->GetWorldProjectionTranslation(), stage, false,
                   NiD3DTextureUnit::GetRenderer());
    }
  } else if (const NiPropertyState* props = context.m_pkProperties) {
    const auto* texturing =
        static_cast<const NiTexturingProperty*>((*props)[NiProperty::TEXTURING]);
    const uint32_t selector = (flags >> kSelectorShift) & 0xF;
    const uint32_t code = (flags >> kMapCodeShift) & 0xF;
    const NiTexturingProperty::Map* map = nullptr;
    if (texturing) {
      const uint32_t index = flags & 0xFFFF;
      const uint32_t maps = texturing->GetMapCount();
      if (selector == 1) {
        // The count must exceed DECAL_BASE before the subtraction, since the unsigned result would
        // otherwise wrap and let a bad index through. With DECAL_BASE + 2 maps, decals 0 and 1 are
        // accepted.
        if (maps > NiTexturingProperty::DECAL_BASE &&
            index < maps - NiTexturingProperty::DECAL_BASE)
          map = texturing->GetDecalMap(index);
      } else if (selector == 2) {
        if (index < texturing->GetShaderMapCount()) map = texturing->GetShaderMap(index);
      } else if (code >= 2 && code <= 9) {
        map = texturing->GetMap(code - 2);
      }
    }
    if (map) {
      texture = map->GetTexture();
      clamp = map->GetClampMode();
      filter = map->GetFilterMode();
      if (coordsFromSource) {
        uint32_t current = 0;
        bool saved = false;
        // The upper 16 bits of TEXCOORDINDEX select Direct3D's coordinate generation and are kept;
        // only the set number below them changes. So 0x00020000 with set 3 becomes 0x00020003. The
        // saved flag is read and passed back with it.
        stage.GetStateSet()->GetTextureStageState(d3dtss::TEXCOORDINDEX, current, saved);
        stage.GetStateSet()->SetTextureStageState(
            d3dtss::TEXCOORDINDEX, (current & 0xFFFF0000u) | map->GetTextureIndex(), saved);
      }
    }
  }
  stage.SetTexture(texture);
  stage.SetClampMode(clamp);
  stage.SetFilterMode(filter);
}

uint32_t NiDX9FragmentShader::UpdatePipeline(const DrawContext& context) {
  // Walks the whole array, including slots past the pass count, hence the null check. Textures are
  // assigned before the base class continues the pipeline.
  for (NiD3DShaderPass* pass : m_kPasses) {
    if (!pass) continue;
    for (uint32_t i = 0; i < pass->GetStagesSet(); ++i)
      if (NiD3DTextureUnit* stage = pass->GetStage(i)) AssignStageTexture(*stage, context);
  }
  return NiShader::UpdatePipeline(context);
}

uint32_t NiDX9FragmentShader::SetupTransformations(const DrawContext& context) {
  const auto* partition = static_cast<const NiSkinPartition::Partition*>(context.m_pvPartition);
  if (!partition) return NiD3DShader::SetupTransformations(context);
  // The bone palette is computed on the first pass only and serves the later passes of the same
  // draw.
  if (m_uiCurrentPass == 0 && m_pkD3DRenderer && context.m_pkWorld)
    m_pkD3DRenderer->ComputeBonePalette(context.m_pkSkin, *context.m_pkWorld, true, 3, true);
  if (m_pkRenderState) {
    const uint32_t blend = m_pkRenderState->GetVertexBlend(partition->m_usBonesPerVertex);
    // The state is written only when it differs, which spares a redundant change.
    if (m_pkRenderState->GetRenderState(d3drs::VERTEXBLEND) != blend)
      m_pkRenderState->SetRenderState(d3drs::VERTEXBLEND, blend);
  }
  if (m_pkD3DRenderer && context.m_pkWorld)
    m_pkD3DRenderer->ApplyWorldTransform(*context.m_pkWorld, false);
  return 0;
}

// The mask keeps the row in range, so mode 5 reads row 1. Mode 2 gives clockwise culling normally
// and counter-clockwise when mirrored; mode 3 culls nothing in either view.
uint32_t NiDX9ShadowWriteShader::GetShadowWriteCullMode(uint32_t drawMode, bool mirrored) {
  // The opposite of the normal cull table for modes 0-2.
  static const uint32_t kTable[4][2] = {
      {kCullCCW, kCullCW}, {kCullCCW, kCullCW}, {kCullCW, kCullCCW}, {kCullNone, kCullNone}};
  return kTable[drawMode & 3][mirrored ? 1 : 0];
}

uint32_t NiDX9ShadowWriteShader::PreProcessPipeline(const DrawContext& context) {
  // The usual set-up runs first so that the cull mode written below is the one that stands.
  // Without the flag, a state manager or a stencil property, its cull mode is kept.
  const uint32_t result = NiDX9FragmentShader::PreProcessPipeline(context);
  if (!NiDX9Renderer::GetShadowWriteCullFlag() || !m_pkRenderState || !context.m_pkProperties)
    return result;
  const auto* stencil =
      static_cast<const NiStencilProperty*>((*context.m_pkProperties)[NiProperty::STENCIL]);
  if (stencil)
    m_pkRenderState->SetRenderState(
        d3drs::CULLMODE,
        GetShadowWriteCullMode(stencil->GetDrawMode(), m_pkRenderState->GetLeftRightSwap()));
  return result;
}
