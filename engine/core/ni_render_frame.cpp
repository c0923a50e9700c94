/*
 * Draws a frame through nested levels: a frame runs its steps, a click step its clicks, and a view
 * click its views, whose visible geometry goes to a list processor. Draw opens and closes the
 * renderer's frame around the steps, and Display then presents it. The renderer's frame state
 * links the two, so a Draw can begin a new frame only once Display has put the state back to
 * outside. The frame ID, moved on by Display, tells views when their cached geometry is out of
 * date.
 */
#include "engine/core/ni_render_frame.h"

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"

// Each record names a class and its parent's record, null for a root; RenderClicks relies on this
// chain to recognise shadow clicks before casting.
NiClassRecord NiRenderStep::ms_RTTI("NiRenderStep", nullptr);
NiClassRecord NiClickRenderStep::ms_RTTI("NiClickRenderStep", &NiRenderStep::ms_RTTI);
NiClassRecord NiDefaultClickRenderStep::ms_RTTI("NiDefaultClickRenderStep",
                                                &NiClickRenderStep::ms_RTTI);
NiClassRecord NiRenderClick::ms_RTTI("NiRenderClick", nullptr);
NiClassRecord NiRenderClickValidator::ms_RTTI("NiRenderClickValidator", nullptr);
NiClassRecord NiViewRenderClick::ms_RTTI("NiViewRenderClick", &NiRenderClick::ms_RTTI);
NiClassRecord NiShadowRenderClick::ms_RTTI("NiShadowRenderClick", &NiViewRenderClick::ms_RTTI);
uint32_t NiShadowRenderClick::ms_uiMapsWritten = 0;
NiClassRecord NiRenderView::ms_RTTI("NiRenderView", nullptr);
NiClassRecord Ni3DRenderView::ms_RTTI("Ni3DRenderView", &NiRenderView::ms_RTTI);

// --- Frames -----------------------------------------------------------------------

void NiRenderFrame::RenderSteps() {
  for (uint32_t i = 0; i < m_kSteps.GetSize(); ++i) {
    NiRenderStep* step = m_kSteps.GetAt(i);
    if (!step || !step->GetActive()) continue;
    // A pre-callback that returns false skips the step and its post-callback as well.
    if (step->m_pfnPre && !step->m_pfnPre(step, step->m_pvPreData)) continue;
    step->Render();
    if (step->m_pfnPost) step->m_pfnPost(step, step->m_pvPostData);
  }
}

void NiRenderFrame::Draw() {
  if (!CallPreProcessing()) return;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  // The steps run even if no frame could be begun; the state then stays as it was and no frame is
  // ended below.
  if (renderer && renderer->GetFrameState() == NiRenderer::FRAMESTATE_OUTSIDE_FRAME &&
      renderer->Do_BeginFrame())
    renderer->SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
  RenderSteps();
  if (renderer) {
    // Clicks leave their target group bound so the next can share it, which makes the frame
    // responsible for closing the last one before it ends.
    if (renderer->IsRenderTargetGroupActive()) renderer->EndUsingRenderTargetGroup();
    if (renderer->GetFrameState() == NiRenderer::FRAMESTATE_INSIDE_FRAME)
      renderer->SetFrameState(renderer->Do_EndFrame() ? NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY
                                                      : NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  }
  CallPostProcessing();
}

void NiRenderFrame::Display() {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer || renderer->GetFrameState() != NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY) return;
  const bool ok = renderer->Do_DisplayFrame();
  // The state goes back to outside even when presenting fails, so the next Draw can begin a frame,
  // but the frame ID then stays the same.
  renderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  if (ok) renderer->IncrementFrameID();
}

uint32_t NiRenderFrame::GetNumObjectsDrawn() const {
  uint32_t total = 0;
  for (uint32_t i = 0; i < m_kSteps.GetSize(); ++i)
    if (NiRenderStep* s = m_kSteps.GetAt(i)) total += s->GetNumObjectsDrawn();
  return total;
}

// --- Steps ------------------------------------------------------------------------

bool NiClickRenderStep::SetOutputRenderTargetGroup(NiRenderTargetGroup* group) {
  NiRefList<NiRenderClick>& clicks = GetRenderClicks();
  if (!clicks.GetSize()) return false;
  // The last click's target counts as the step's output, since that click draws last.
  clicks.GetAt(clicks.GetSize() - 1)->SetRenderTargetGroup(group);
  return true;
}

NiRenderTargetGroup* NiClickRenderStep::GetOutputRenderTargetGroup() {
  NiRefList<NiRenderClick>& clicks = GetRenderClicks();
  if (!clicks.GetSize()) return nullptr;
  if (NiRenderTargetGroup* g = clicks.GetAt(clicks.GetSize() - 1)->GetRenderTargetGroup()) return g;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  return renderer ? renderer->GetDefaultRenderTargetGroup() : nullptr;
}

void NiClickRenderStep::RenderClicks(NiRefList<NiRenderClick>& clicks) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  const uint32_t frameID = renderer ? renderer->GetFrameID() : 0;
  // Totals cover this call alone; clicks that are inactive or refused by their validator add
  // nothing.
  m_uiNumObjectsDrawn = 0;
  m_fCullTime = m_fRenderTime = 0.0f;
  for (uint32_t i = 0; i < clicks.GetSize(); ++i) {
    NiRenderClick* click = clicks.GetAt(i);
    if (!click || !click->GetActive()) continue;
    if (click->GetValidator() && !click->GetValidator()->ValidateClick(click, frameID)) continue;
    click->Render(frameID);
    // A drawn map's click clears its pending bit; a click that kept it drew nothing.
    if (click->GetClassRecord()->IsKindOf(&NiShadowRenderClick::ms_RTTI) &&
        !(static_cast<NiShadowRenderClick*>(click)->GetShadowFlags() &
          NiShadowRenderClick::RENDER_PENDING))
      ++NiShadowRenderClick::ms_uiMapsWritten;
    m_uiNumObjectsDrawn += click->GetNumObjectsDrawn();
    m_fCullTime += click->GetCullTime();
    m_fRenderTime += click->GetRenderTime();
  }
}

// --- Clicks -----------------------------------------------------------------------

void NiRenderClick::Render(uint32_t frameID) {
  if (m_pfnPre && !m_pfnPre(this, m_pvPreData)) return;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (renderer) {
    // A click without a group of its own draws to the renderer's default one.
    NiRenderTargetGroup* target = m_spRenderTargetGroup ? m_spRenderTargetGroup.Get()
                                                        : renderer->GetDefaultRenderTargetGroup();
    const bool bound =
        renderer->IsRenderTargetGroupActive() && renderer->GetCurrentRenderTargetGroup() == target;
    // With the target already bound and nothing to clear there is no setup to do, and the
    // background colour is left alone because it matters just to clearing.
    if (!bound || m_uiClearFlags) {
      NiColorA saved;
      // Without either flag the click's colour is set for the clear and then put back.
      // PERSIST_BG_COLOR sets it and leaves it set; USE_RENDERER_BG_COLOR never touches the
      // renderer's colour.
      const bool restore = !(m_uiFlags & USE_RENDERER_BG_COLOR) && !(m_uiFlags & PERSIST_BG_COLOR);
      if (!(m_uiFlags & USE_RENDERER_BG_COLOR)) {
        if (restore) renderer->GetBackgroundColor(saved);
        renderer->SetBackgroundColor(m_kBackgroundColor);
      }
      if (bound) {
        renderer->ClearBuffer(&m_kViewport, m_uiClearFlags);
      } else {
        // The group in use has to be ended before another begins.
        if (renderer->IsRenderTargetGroupActive()) renderer->EndUsingRenderTargetGroup();
        renderer->BeginUsingRenderTargetGroup(target, m_uiClearFlags);
      }
      if (restore) renderer->SetBackgroundColor(saved);
    }
  }
  PerformRendering(frameID);
  if (m_pfnPost) m_pfnPost(this, m_pvPostData);
}

void NiViewRenderClick::PerformRendering(uint32_t frameID) {
  if (!m_kViews.GetSize()) return;
  NiRenderListProcessor* processor =
      m_spProcessor ? m_spProcessor.Get() : NiRenderListProcessor::GetDefault();
  m_uiNumObjectsDrawn = 0;
  m_fCullTime = m_fRenderTime = 0.0f;
  for (uint32_t i = 0; i < m_kViews.GetSize(); ++i) {
    NiRenderView* view = m_kViews.GetAt(i);
    if (!view) continue;
    // Needs the target group that NiRenderClick::Render has just bound, as a 3D view sets no
    // camera without one outside an internal frame.
    view->SetCameraData(m_kViewport);
    float t = NiGetElapsedSeconds();
    NiVisibleArray& visible = view->GetPVGeometry(frameID);
    float now = NiGetElapsedSeconds();
    // Time up to here counts as culling; the same reading starts the render time, so nothing
    // between the two is lost.
    m_fCullTime += now - t;
    m_uiNumObjectsDrawn += visible.GetCount();
    if (m_kProcessorOutput.GetAllocatedSize() < visible.GetCount())
      m_kProcessorOutput.SetAllocatedSize(visible.GetCount());
    t = now;
    if (processor) {
      // A processor may draw objects itself or put them in the output for the loop below to draw,
      // but not both, or they would be drawn twice. The default one draws all of them here and
      // leaves the output empty.
      processor->PreProcessList(&visible, m_kProcessorOutput, m_pvProcessorData);
      NiRenderer* renderer = NiRenderer::GetRenderer();
      for (uint32_t k = 0; k < m_kProcessorOutput.GetCount(); ++k)
        m_kProcessorOutput.GetAt(k).RenderImmediate(renderer);
      processor->PostProcessList(m_kProcessorOutput, m_pvProcessorData);
    }
    // Emptied for the next view, which would otherwise draw this view's objects again.
    m_kProcessorOutput.RemoveAll();
    m_fRenderTime += NiGetElapsedSeconds() - t;
  }
}

// --- Views ------------------------------------------------------------------------

NiVisibleArray& NiRenderView::GetPVGeometry(uint32_t frameID) {
  // Clicks that share a view within one frame share its list, so scene changes made between them
  // do not show. The ID 0xFFFFFFFF forces a new list every time.
  if (frameID != m_uiLastFrameID || frameID == 0xFFFFFFFFu) {
    m_kCachedPVGeometry.RemoveAll();
    CalculatePVGeometry();
    m_uiLastFrameID = frameID;
  }
  return m_kCachedPVGeometry;
}

void Ni3DRenderView::SetCameraData(const NiRect& viewport) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return;
  const uint32_t state = renderer->GetFrameState();
  const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                       state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                       state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
  // Camera data is set only inside a frame with a target group bound; an internal frame needs no
  // group.
  if (!inFrame ||
      !(renderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME))
    return;
  // Without a camera the view is drawn in screen space over the click's viewport.
  if (!m_spCamera) {
    renderer->Do_SetScreenSpaceCameraData(&viewport);
    return;
  }
  const NiCamera& c = *m_spCamera;
  renderer->Do_SetCameraData(c.GetWorldTranslate(), c.GetWorldDirection(), c.GetWorldUpVector(),
                             c.GetWorldRightVector(), c.GetViewFrustum(),
                             m_bAlwaysUseCameraViewport ? c.GetViewPort() : viewport);
}

// Every geometry below the scene, hidden ones too: this path makes no test.
void Ni3DRenderView::AddGeometryDirectly(NiAVObject* object) {
  if (!object) return;
  // Geometry is collected depth first in child order; an object that is neither geometry nor a
  // node is passed over.
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) {
    m_kCachedPVGeometry.Add(*geometry);
  } else if (auto* node = NiDynamicCast<NiNode>(object)) {
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) AddGeometryDirectly(node->GetAt(i));
  }
}

void Ni3DRenderView::CalculatePVGeometry() {
  for (uint32_t i = 0; i < m_kScenes.GetSize(); ++i) {
    NiAVObject* scene = m_kScenes.GetAt(i);
    if (!scene) continue;
    // Culling needs both a camera and a culling process; lacking either, the whole scene is added.
    // Each scene appends to the list that GetPVGeometry has emptied.
    if (m_spCamera && m_spCullingProcess)
      m_spCullingProcess->Process(m_spCamera, scene, &m_kCachedPVGeometry);
    else
      AddGeometryDirectly(scene);
  }
}

// --- Render-list processors -------------------------------------------------------

namespace {
NiRenderListProcessor* g_defaultProcessor;
}

// Made on first use with one reference held here; after ReleaseDefault, the next call makes a new
// one.
NiRenderListProcessor* NiRenderListProcessor::GetDefault() {
  if (!g_defaultProcessor) {
    g_defaultProcessor = new NiRenderListProcessor;
    g_defaultProcessor->IncRefCount();
  }
  return g_defaultProcessor;
}

void NiRenderListProcessor::ReleaseDefault() {
  if (g_defaultProcessor) g_defaultProcessor->DecRefCount();
  g_defaultProcessor = nullptr;
}

void NiRenderListProcessor::PreProcessList(const NiVisibleArray* input, NiVisibleArray&, void*) {
  if (!input) return;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  for (uint32_t i = 0; i < input->GetCount(); ++i) input->GetAt(i).RenderImmediate(renderer);
}

void NiMaterialSwapProcessor::PreProcessList(const NiVisibleArray* input, NiVisibleArray& output,
                                             void*) {
  if (!input) return;
  if (!m_pkMaterial) {
    // With no material to swap in, the objects are passed on and the click draws them with their
    // own.
    for (uint32_t i = 0; i < input->GetCount(); ++i) output.Add(input->GetAt(i));
    return;
  }
  NiRenderer* renderer = NiRenderer::GetRenderer();
  for (uint32_t i = 0; i < input->GetCount(); ++i) {
    NiGeometry& g = input->GetAt(i);
    // Held by a counted pointer so the material outlives the swap even if the geometry drops its
    // last other reference; it is put back after the draw.
    NiMaterialPtr remembered = const_cast<NiMaterial*>(g.GetActiveMaterial());
    g.ApplyAndSetActiveMaterial(m_pkMaterial, m_uiExtra);
    g.RenderImmediate(renderer);
    g.ApplyAndSetActiveMaterial(remembered);
  }
}
