/*
 * Holds what a shadow technique is made of, and adds a blur for variance shadow maps. The base
 * technique stores its shader names and leaves finished maps alone. The variance technique queues
 * two screen-filling clicks with the shadow manager, one drawing the map into a blur texture and
 * one drawing that texture back into the map. The blur texture, its group and the material belong
 * to the technique and are shared by the maps it prepares, so they are made on first need and
 * replaced when a map outgrows them.
 */
#include "engine/core/ni_shadow_technique.h"

#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_filling_render_view.h"
#include "engine/core/ni_shadow_click_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_texturing_property.h"

NiClassRecord NiShadowTechnique::ms_RTTI("NiShadowTechnique", nullptr);
NiClassRecord NiVSMShadowTechnique::ms_RTTI("NiVSMShadowTechnique", &NiShadowTechnique::ms_RTTI);

// Both name arrays are filled in LightKind order (0 directional, 1 point, 2 spot), because the
// getters index them by kind.
NiShadowTechnique::NiShadowTechnique(const NiFixedString& name,
                                     const NiFixedString& readDirectional,
                                     const NiFixedString& readPoint, const NiFixedString& readSpot,
                                     const NiFixedString& writeDirectional,
                                     const NiFixedString& writePoint,
                                     const NiFixedString& writeSpot, bool flagA, bool flagB)
    : m_kName(name),
      m_akReadNames{readDirectional, readPoint, readSpot},
      m_akWriteNames{writeDirectional, writePoint, writeSpot},
      m_bFlagA(flagA),
      m_bFlagB(flagB) {}

void NiShadowTechnique::PrepareShadowMap(NiShadowMap*, NiShadowClickGenerator*) {}

void NiShadowTechnique::SetShadowMapFilter(NiShadowMap* map) {
  if (map) map->SetFilterCode(0);
}

NiVSMShadowTechnique::~NiVSMShadowTechnique() = default;

namespace {
// A blur pass draws the whole quad once: no depth test or write, both faces.
void PrepareBlurQuad(NiViewRenderClick* click, uint32_t applyMode, bool materialNeedsUpdate,
                     NiTexturingProperty*& texturing) {
  // The cast relies on the click's first view being a screen-filling one, so pass only clicks that
  // come from GetScreenFillingClick.
  auto* view = static_cast<NiScreenFillingRenderView*>(click->GetRenderViews().GetAt(0));
  NiScreenElements* quad = view->GetScreenFillingQuad();
  texturing = static_cast<NiTexturingProperty*>(quad->GetProperty(NiProperty::TEXTURING));
  if (texturing) texturing->SetApplyMode(applyMode);
  auto* depth = static_cast<NiZBufferProperty*>(quad->GetProperty(NiProperty::ZBUFFER));
  // Added only when the quad has none, so a quad that comes back for another pass does not collect
  // duplicates.
  if (!depth) quad->AddProperty(depth = new NiZBufferProperty);
  depth->SetZBufferTest(false);
  depth->SetZBufferWrite(false);
  auto* stencil = static_cast<NiStencilProperty*>(quad->GetProperty(NiProperty::STENCIL));
  if (!stencil) quad->AddProperty(stencil = new NiStencilProperty);
  stencil->SetDrawMode(3);
  if (materialNeedsUpdate) quad->SetMaterialNeedsUpdate(true);
  // Comes last so that the quad's property state takes in the properties attached above.
  quad->UpdateProperties();
}
}  // namespace

void NiVSMShadowTechnique::PrepareShadowMap(NiShadowMap* map, NiShadowClickGenerator* generator) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  // EnsureBlurTargets stands last because it may create textures; a cube map or a blur setting of
  // 0 never gets that far.
  if (!map || !generator || !manager || map->IsCubeMap() || m_uiBlurSetting == 0 ||
      !EnsureBlurTargets(map))
    return;
  NiShadowRenderClick* own = map->GetClick(0);
  NiRenderTargetGroup* mapGroup = own ? own->GetRenderTargetGroup() : nullptr;
  if (!mapGroup) return;
  // The share of the blur target this map covers, at most 1 since EnsureBlurTargets has grown the
  // target to fit. A 256 by 256 map in a 512 by 512 target gives u = v = 0.5, and the first
  // viewport becomes {0, 0.5, 1, 0.5}.
  const float u = float(map->GetWidth()) / m_fBlurWidth;
  const float v = float(map->GetHeight()) / m_fBlurHeight;
  NiTexturingProperty* texturing = nullptr;

  // Into the blur target, over the part of it the map covers.
  NiViewRenderClick* first =
      generator->GetScreenFillingClick(map->GetTexture(), m_spBlurGroup, m_spBlurMaterial);
  first->SetViewport(NiRect{0.0f, u, 1.0f, 1.0f - v});
  // The blur target is cleared to the far depth, as a map is: the second
  // pass's taps past the map's part of it then read empty space, not a
  // near caster along the map's edges.
  first->SetFlags(first->GetFlags() & ~NiRenderClick::USE_RENDERER_BG_COLOR);
  first->SetBackgroundColor(NiColorA{1.0f, 1.0f, 1.0f, 1.0f});
  PrepareBlurQuad(first, NiTexturingProperty::APPLY_REPLACE, m_bBlurMaterialNeedsUpdate, texturing);
  // Must be queued before the second click, which reads the texture this one fills.
  manager->AddRenderClick(first, false);

  // And back into the map, reading only that part of the blur texture.
  NiViewRenderClick* second =
      generator->GetScreenFillingClick(m_spBlurTexture, mapGroup, m_spBlurMaterial);
  second->SetViewport(NiRect{});
  PrepareBlurQuad(second, NiTexturingProperty::APPLY_MODULATE, m_bBlurMaterialNeedsUpdate,
                  texturing);
  if (NiTexturingProperty::Map* base = texturing ? texturing->GetBaseMap() : nullptr) {
    if (!base->GetTextureTransform()) base->SetTextureTransform(new NiTextureTransform);
    // For the 256 in 512 example the scale is (0.5, -0.5): the lookup spans half the texture each
    // way, with the v axis reversed.
    base->GetTextureTransform()->SetScale(NiPoint2{u, -v});
  }
  manager->AddRenderClick(second, false);
  ms_uiBlurPasses += 2;
  // Cleared only once both quads have been told; the early returns above leave the request
  // standing for a later map.
  m_bBlurMaterialNeedsUpdate = false;
}

NiVSMShadowTechnique::BlurMaterialFactory NiVSMShadowTechnique::ms_pfnBlurMaterialFactory = nullptr;
uint32_t NiVSMShadowTechnique::ms_uiBlurPasses = 0;

bool NiVSMShadowTechnique::EnsureBlurTargets(NiShadowMap* map) {
  if (m_bBlurDisabled || !map) return false;
  const float width = float(map->GetWidth()), height = float(map->GetHeight());
  // Either side being too small replaces both sizes and drops texture and group together, so a
  // 1024 by 1024 map turns the default 512 by 512 target into a 1024 by 1024 one below.
  if (width > m_fBlurWidth || height > m_fBlurHeight) {
    m_fBlurWidth = width;
    m_fBlurHeight = height;
    m_spBlurTexture = nullptr;
    m_spBlurGroup = nullptr;
  }
  // The material factory is asked only on a call that makes a new group, so it has to be
  // registered before the first blur.
  if (m_spBlurGroup) return true;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  m_spBlurTexture = NiRenderedTexture::Create(uint32_t(m_fBlurWidth), uint32_t(m_fBlurHeight),
                                              renderer, m_kFormatPrefs, 256);
  if (!m_spBlurTexture) return false;
  m_spBlurGroup = NiRenderTargetGroup::Create(m_spBlurTexture->GetBuffer(), renderer, false, false);
  if (!m_spBlurGroup) {
    // Texture and group exist as a pair; dropping both lets the next call start afresh.
    m_spBlurTexture = nullptr;
    return false;
  }
  // Made by the material library; without it the passes draw with the
  // renderer's own path.
  if (!m_spBlurMaterial && ms_pfnBlurMaterialFactory) {
    m_spBlurMaterial = ms_pfnBlurMaterialFactory();
    // Handed to the renderer for its program caches.
    if (m_spBlurMaterial) renderer->SetupDefaultGPUProgramCaches(m_spBlurMaterial);
  }
  return true;
}

// Variance maps are read with filter code 1 where the base technique sets 0.
void NiVSMShadowTechnique::SetShadowMapFilter(NiShadowMap* map) {
  if (map) map->SetFilterCode(1);
}
