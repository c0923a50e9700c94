/*
 * Builds a view around one unit quad and hands that quad over at each gathering. The first view
 * creates the quad's data; later ones wrap the same data in a shape of their own, so properties
 * and effects stay per view. Attaching or detaching records the change and raises a flag, and
 * CalculatePVGeometry brings the shape up to date before adding the quad.
 */
#include "engine/core/ni_screen_filling_render_view.h"

#include <atomic>
#include <mutex>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_property.h"

NiClassRecord NiScreenFillingRenderView::ms_RTTI("NiScreenFillingRenderView",
                                                 &NiRenderView::ms_RTTI);

namespace {
// The shared quad's data: the quads hold it; this only finds it for the next
// view, and forgets it when the last view goes.
NiScreenElementsData* g_sharedData = nullptr;
std::atomic<int32_t> g_liveViews{0};
std::recursive_mutex g_sharedLock;
}  // namespace

NiScreenFillingRenderView::NiScreenFillingRenderView() {
  NiPointer<NiScreenElementsData> data;
  {
    // Lookup, creation and the new quad's hold on the data share one lock, so two views built at
    // once cannot both create it.
    std::lock_guard<std::recursive_mutex> hold(g_sharedLock);
    if (!g_sharedData) {
      g_sharedData = new NiScreenElementsData(false, false, 1, 1, 1, 4, 4, 2, 2);
      // No triangle count is given, so the four vertices become a fan of two triangles, which
      // fills the room for 4 vertices and 2 triangles set above.
      const int32_t polygon = g_sharedData->Insert(4);
      g_sharedData->SetRectangle(polygon, 0.0f, 0.0f, 1.0f, 1.0f);
      g_sharedData->SetTextures(polygon, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    data = g_sharedData;
    m_spQuad = new NiScreenElements(data);
  }
  ++g_liveViews;
  m_spQuad->Update(0.0f);
  m_spEffectState = new NiDynamicEffectState;
}

NiScreenFillingRenderView::~NiScreenFillingRenderView() {
  if (--g_liveViews <= 0) {
    std::lock_guard<std::recursive_mutex> hold(g_sharedLock);
    g_sharedData = nullptr;
    g_liveViews = 0;
  }
  m_spEffectState = nullptr;
  m_kEffects.clear();
  m_spQuad = nullptr;
}

NiScreenElementsData* NiScreenFillingRenderView::GetSharedData() { return g_sharedData; }

void NiScreenFillingRenderView::SetCameraData(const NiRect& viewport) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return;
  const uint32_t state = renderer->GetFrameState();
  const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                       state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                       state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
  // An internal frame is accepted without an active target group; the other two states need one.
  if (inFrame &&
      (renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME))
    renderer->Do_SetScreenSpaceCameraData(&viewport);
}

void NiScreenFillingRenderView::AttachProperty(NiProperty* property) {
  if (!property) return;
  m_spQuad->AddProperty(property);
  m_bPropertiesChanged = true;
}

void NiScreenFillingRenderView::AttachEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  m_kEffects.push_back(effect);
  m_bEffectsChanged = true;
}

// Removes the first match only, so an effect attached twice needs two calls; an effect not in the
// list leaves the flag alone.
void NiScreenFillingRenderView::DetachEffect(NiDynamicEffect* effect) {
  for (auto it = m_kEffects.begin(); it != m_kEffects.end(); ++it) {
    if (*it != effect) continue;
    m_kEffects.erase(it);
    m_bEffectsChanged = true;
    return;
  }
}

void NiScreenFillingRenderView::CalculatePVGeometry() {
  if (m_bPropertiesChanged) {
    m_spQuad->UpdateProperties();
    m_bPropertiesChanged = false;
  }
  if (m_bEffectsChanged) {
    // A state rebuilt from the list, so a detached effect leaves it.
    m_spEffectState = new NiDynamicEffectState;
    for (const NiPointer<NiDynamicEffect>& effect : m_kEffects) m_spEffectState->AddEffect(effect);
    // With no effects left the quad gets null rather than an empty state.
    m_spQuad->UpdateEffectsDown(m_kEffects.empty() ? nullptr : m_spEffectState.Get());
    m_bEffectsChanged = false;
  }
  m_kCachedPVGeometry.Add(*m_spQuad);
}
