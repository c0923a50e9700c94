#include "engine/core/ni_screen_filling_render_view.h"

#include <atomic>
#include <mutex>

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
    std::lock_guard<std::recursive_mutex> hold(g_sharedLock);
    if (!g_sharedData) {
      g_sharedData = new NiScreenElementsData(false, false, 1, 1, 1, 4, 4, 2, 2);
      const int32_t polygon = g_sharedData->Insert(4);
      g_sharedData->SetRectangle(polygon, 0.0f, 0.0f, 1.0f, 1.0f);
      g_sharedData->SetTextures(polygon, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    data = g_sharedData;
    m_spQuad = new NiScreenElements(data);
  }
  ++g_liveViews;
  m_spQuad->Update(0.0f);
}

NiScreenFillingRenderView::~NiScreenFillingRenderView() {
  if (--g_liveViews <= 0) {
    std::lock_guard<std::recursive_mutex> hold(g_sharedLock);
    g_sharedData = nullptr;
    g_liveViews = 0;
  }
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
  if (inFrame &&
      (renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME))
    renderer->Do_SetScreenSpaceCameraData(&viewport);
}

void NiScreenFillingRenderView::AttachProperty(NiProperty* property) {
  if (!property) return;
  m_spQuad->AddProperty(property);
  m_bPropertiesChanged = true;
}

void NiScreenFillingRenderView::CalculatePVGeometry() {
  if (m_bPropertiesChanged) {
    m_spQuad->UpdateProperties();
    m_bPropertiesChanged = false;
  }
  m_kCachedPVGeometry.Add(*m_spQuad);
}
