/*
 * Draws a scene in two steps: a cull fills a visible array, and the array then goes to an
 * accumulator or is drawn entry by entry. The accumulator for immediate drawing sits in file-wide
 * state beside the renderer it was set for, and each lookup compares that renderer with the
 * current one. The processor does the same work for a view click's list, but with an accumulator
 * and camera of its own. Screen elements and screen textures skip the cull: the 2D view adds its
 * elements straight to its geometry array, and the click hands its textures to the renderer one
 * after another.
 */
#include "engine/app/ni_draw_scene_utility.h"

#include <vector>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_system.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiClassRecord NiAccumulatorProcessor::ms_RTTI("NiAccumulatorProcessor", nullptr);
NiClassRecord Ni2DRenderView::ms_RTTI("Ni2DRenderView", &NiRenderView::ms_RTTI);
NiClassRecord NiScreenTextureRenderClick::ms_RTTI("NiScreenTextureRenderClick",
                                                  &NiRenderClick::ms_RTTI);

namespace {
NiPointer<NiAccumulator> g_sorter;
// Only compared with the current renderer, never dereferenced.
const NiRenderer* g_sorterOwner = nullptr;
}  // namespace

NiAccumulator* NiGetRendererSorter() {
  // The test for a renderer matters: an accumulator set while there was none has a null owner,
  // which would otherwise match a null current renderer.
  return NiRenderer::GetRenderer() && NiRenderer::GetRenderer() == g_sorterOwner ? g_sorter.Get()
                                                                                 : nullptr;
}

void NiSetRendererSorter(NiAccumulator* sorter) {
  g_sorter = sorter;
  // An accumulator set before a renderer exists is stored but not handed out later, so it has to
  // be set again once the renderer is there.
  g_sorterOwner = sorter ? NiRenderer::GetRenderer() : nullptr;
}

void NiRenderScreenTexture(NiRenderer* renderer, NiScreenTexture* texture) {
  if (!texture) return;
  // The draw call is reached through the concrete type. A null renderer fails both casts and draws
  // nothing.
  if (auto* device = dynamic_cast<NiDX9Renderer*>(renderer))
    device->Do_RenderScreenTexture(texture);
  else if (auto* second = dynamic_cast<NiD3D10Renderer*>(renderer))
    second->Do_RenderScreenTexture(texture);
}

uint32_t CullSceneIntoArray(NiCamera* camera, NiAVObject* scene, NiCullingProcess& culler,
                            NiVisibleArray& visible, bool reset) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer || !camera || !scene) return 0;
  renderer->SetCameraData(camera);
  if (reset) visible.RemoveAll();
  // Counted after the optional reset, so an array that keeps 5 entries and grows to 8 returns 3.
  const uint32_t before = visible.GetCount();
  culler.Process(camera, scene, &visible);
  return visible.GetCount() - before;
}

uint32_t SubmitVisibleObjects(NiVisibleArray& visible) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return 0;
  // Neither starts nor finishes the accumulator; DrawVisibleObjects puts those calls around this
  // one.
  if (NiPointer<NiAccumulator> sorter = NiGetRendererSorter()) {
    sorter->RegisterObjectArray(visible);
  } else {
    for (uint32_t i = 0; i < visible.GetCount(); ++i) visible.GetAt(i).RenderImmediate(renderer);
  }
  return visible.GetCount();
}

uint32_t DrawVisibleObjects(NiCamera* camera, NiVisibleArray& visible) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer || !camera) return 0;
  NiPointer<NiAccumulator> sorter = NiGetRendererSorter();
  if (sorter) sorter->StartAccumulating(camera);
  SubmitVisibleObjects(visible);
  if (sorter) sorter->FinishAccumulating();
  return visible.GetCount();
}

void ExpandCompactValues(const int16_t* values, uint32_t, float offset, float halfRange,
                         float* output, uint32_t count) {
  if (!values || !output) return;
  // With offset 10 and halfRange 2, the value 32767 gives 12, 0 gives 10 and -32767 gives 8;
  // -32768 lands slightly below 8.
  for (uint32_t i = 0; i < count; ++i)
    output[i] = offset + halfRange * (float(values[i]) / 32767.0f);
}

// --- The accumulator processor ------------------------------------------------------

void NiAccumulatorProcessor::PreProcessList(const NiVisibleArray* input, NiVisibleArray& output,
                                            void*) {
  if (!input) return;
  for (uint32_t i = 0; i < input->GetCount(); ++i) output.Add(input->GetAt(i));
  if (m_spAccumulator) {
    if (NiRenderer* renderer = NiRenderer::GetRenderer(); renderer && m_spCamera)
      renderer->SetCameraData(m_spCamera);
    // An accumulator that is already running is continued, so several clicks can feed one pass
    // when only the last of them has m_bFinish set.
    if (!m_spAccumulator->IsAccumulating()) m_spAccumulator->StartAccumulating(m_spCamera);
    // Registers the whole output, including entries the caller had put there before the copy.
    m_spAccumulator->RegisterObjectArray(output);
    if (m_bFinish) m_spAccumulator->FinishAccumulating();
    output.RemoveAll();
  }
  // Without an accumulator the click draws the list itself.
}

// --- The 2D view ------------------------------------------------------------------

void Ni2DRenderView::SetCameraData(const NiRect& viewport) {
  if (NiRenderer* renderer = NiRenderer::GetRenderer())
    renderer->SetScreenSpaceCameraData(&viewport);
}

bool Ni2DRenderView::HasScreenElement(const NiGeometry* element) const {
  for (uint32_t i = 0; i < m_kScreenElements.GetSize(); ++i)
    if (m_kScreenElements.GetAt(i) == element) return true;
  return false;
}

bool Ni2DRenderView::RemoveScreenElement(NiGeometry* element) {
  if (!element || !HasScreenElement(element)) return false;
  // Counted pointers keep the remaining elements alive while the list is emptied and rebuilt in
  // its old order. Removing A from A, B, A leaves B.
  std::vector<NiPointer<NiGeometry>> kept;
  for (uint32_t i = 0; i < m_kScreenElements.GetSize(); ++i)
    if (NiGeometry* e = m_kScreenElements.GetAt(i); e != element) kept.emplace_back(e);
  m_kScreenElements.RemoveAll();
  for (const NiPointer<NiGeometry>& e : kept) m_kScreenElements.AddTail(e);
  return true;
}

void Ni2DRenderView::CalculatePVGeometry() {
  // Adds without emptying the array, so a second gather before it is cleared lists each element
  // twice.
  for (uint32_t i = 0; i < m_kScreenElements.GetSize(); ++i)
    if (NiGeometry* element = m_kScreenElements.GetAt(i)) m_kCachedPVGeometry.Add(*element);
}

// --- The screen-texture click -----------------------------------------------------

bool NiScreenSpaceDrawingReady(const NiRenderer& renderer) {
  const uint32_t state = renderer.GetFrameState();
  const bool inFrame = state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
                       state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
                       state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
  return inFrame &&
         (renderer.IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME);
}

void NiScreenTextureRenderClick::PerformRendering(uint32_t) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  // Only the camera setup depends on the frame state; the textures below are handed over either
  // way.
  if (renderer && NiScreenSpaceDrawingReady(*renderer))
    renderer->SetScreenSpaceCameraData(&m_kViewport);
  const float start = NiGetElapsedSeconds();
  if (renderer)
    for (uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i)
      if (NiScreenTexture* texture = m_kScreenTextures.GetAt(i))
        NiRenderScreenTexture(renderer, texture);
  // Counts list entries, null ones included, whether or not a renderer was there to draw them.
  m_uiNumObjectsDrawn = m_kScreenTextures.GetSize();
  m_fRenderTime = NiGetElapsedSeconds() - start;
}
