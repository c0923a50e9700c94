// The application's frame: OnIdle and its phases, the frame clock with its
// rate cap and fixed step, screenshots, the render frame and the default
// performance trackers.
#include <cfloat>
#include <cstdio>

#include "engine/app/ni_application.h"
#include "engine/app/ni_frame_rate.h"
#include "engine/app/ni_visual_tracker.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_system.h"

namespace {
// True in the three states in which RenderFrame may draw without a render frame object; in any
// other state, such as after a failed Do_BeginFrame, it returns before touching a render target.
bool InFrame(uint32_t state) {
  return state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
         state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
         state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
}
}  // namespace

NiVisualTrackerRenderClick* NiApplication::GetVisualTrackerClick() const {
  return m_spVisualTrackerClick;
}

// Takes ownership of the display and deletes the former one. The early return matters: passing the
// installed pointer again would otherwise delete the object being kept.
void NiApplication::SetFrameRate(NiFrameRate* display) {
  if (display == m_pkFrameRate) return;
  // The old display's element leaves the view before the delete, since the view's list is what
  // RenderScreenItems draws from.
  if (m_pkFrameRate && m_spScreenElementsView)
    m_spScreenElementsView->RemoveScreenElement(m_pkFrameRate->GetElement());
  delete m_pkFrameRate;
  m_pkFrameRate = display;
  if (display && m_bShowFrameRate) SetShowFrameRate(true);
}

// The flag is stored even when there is no tracker click; trackers are changed only if they are in
// the list at the time of the call.
void NiApplication::SetVisualTrackersVisible(bool visible) {
  m_bTrackersShown = visible;
  if (!m_spVisualTrackerClick) return;
  NiRefList<NiVisualTracker>& list = m_spVisualTrackerClick->GetTrackers();
  for (uint32_t i = 0; i < list.GetSize(); ++i)
    if (NiVisualTracker* t = list.GetAt(i)) t->SetShown(visible);
}

// --- The frame step ---------------------------------------------------------------

void NiApplication::OnIdle() {
  // A refused time step skips the whole frame, so neither input, drawing nor the frame count moves
  // until enough time has passed.
  if (!MeasureTime()) return;
  ResetFrameTimings();
  BeginUpdate();
  UpdateFrame();
  EndUpdate();
  BeginFrame();
  RenderFrame();
  EndFrame();
  DisplayFrame();
  UpdateVisualTrackers();
  Reserved2();
  // Counted only after the phases, because the fixed-step clock derives this frame's end from
  // m_iFrameCount + 1.
  ++m_iFrameCount;
  // FLT_MAX stands for no quit time. The test comes last, so the frame that reaches the limit is
  // still drawn and displayed.
  if (m_fQuitTime != FLT_MAX && m_fQuitTime <= m_fAccumTime) QuitApplication();
}

bool NiApplication::MeasureTime() {
  if (m_bFixedStep) {
    // The time at this frame's end: n fixed frames make exactly n steps.
    m_fCurrentTime += m_fFixedFrameTime;
    // Multiplying the count instead of summing steps keeps rounding errors from piling up: at 1/60
    // s, count 0 gives 1/60 and count 59 gives 1.0.
    m_fAccumTime = float(m_iFrameCount + 1) * m_fFixedFrameTime;
    m_fFrameTime = m_fAccumTime - m_fLastFrameEnd;
    m_fLastFrameEnd = m_fAccumTime;
    return true;
  }
  // -1 marks a clock that has not started. The first call sets the base here, so its delta is
  // close to zero and the default 0.01 s period normally refuses that first frame.
  if (m_fLastTime == -1.0f) {
    m_fLastTime = NiGetElapsedSeconds();
    m_iFrameCount = 0;
    m_fAccumTime = 0.0f;
  }
  const float t = NiGetElapsedSeconds();
  m_fCurrentTime = t;
  float delta = t - m_fLastTime;
  // An exactly unchanged clock still yields a frame in this mode, past the rate cap; m_fAccumTime
  // and m_fFrameTime keep their previous values.
  if (m_bNVPerfHUD && delta == 0.0f) return true;
  // A clock that steps back adds no time, yet m_fLastTime takes the new reading, so counting
  // resumes from there.
  if (delta < 0.0f) delta = 0.0f;
  m_fLastTime = t;
  m_fAccumTime += delta;
  // Too soon: the time is kept and counts in the next accepted frame.
  if (m_fLastFrameEnd + m_fMinFramePeriod > m_fAccumTime) return false;
  // Measured from the last accepted frame, not the last call. With a 0.01 s period and the last
  // end at 1.000, a call at 1.004 is refused and one at 1.011 gives a frame time of 0.011.
  m_fFrameTime = m_fAccumTime - m_fLastFrameEnd;
  m_fLastFrameEnd = m_fAccumTime;
  return true;
}

// The End methods add to these sums, so they must be cleared once per frame or they would grow
// without limit.
void NiApplication::ResetFrameTimings() { m_fCullTime = m_fRenderTime = m_fUpdateTime = 0.0f; }

void NiApplication::BeginUpdate() { m_fUpdateStart = NiGetElapsedSeconds(); }
void NiApplication::EndUpdate() {
  m_fUpdateTime += NiGetElapsedSeconds() - m_fUpdateStart;
  m_fUpdateStart = 0.0f;
}
void NiApplication::BeginCull() { m_fCullStart = NiGetElapsedSeconds(); }
void NiApplication::EndCull() {
  m_fCullTime += NiGetElapsedSeconds() - m_fCullStart;
  m_fCullStart = 0.0f;
}
void NiApplication::BeginRender() { m_fRenderStart = NiGetElapsedSeconds(); }
void NiApplication::EndRender() {
  m_fRenderTime += NiGetElapsedSeconds() - m_fRenderStart;
  m_fRenderStart = 0.0f;
}

void NiApplication::UpdateFrame() {
  UpdateInput();
  ProcessInput();
  if (m_bShowFrameRate && m_pkFrameRate) {
    m_pkFrameRate->UpdateFrameRateCounter();
    m_pkFrameRate->DrawFrameRateCounter();
  }
  // A zero frame time (the first fixed step) leaves the last rate.
  if (m_fFrameTime > 0.0f) m_fFrameRate = 1.0f / m_fFrameTime;
}

// Opens the frame only from the outside state. If Do_BeginFrame fails the state stays as it was,
// and RenderFrame, EndFrame and DisplayFrame then each skip their work by checking it.
void NiApplication::BeginFrame() {
  if (m_bUseRenderFrame || !m_spRenderer) return;
  if (m_spRenderer->GetFrameState() == NiRenderer::FRAMESTATE_OUTSIDE_FRAME &&
      m_spRenderer->Do_BeginFrame())
    m_spRenderer->SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
}

void NiApplication::RenderFrame() {
  // The render frame path hands over the current sorter and camera on every call, so a replaced
  // m_spCamera reaches the processor, the shadow manager and the main view without rebuilding the
  // frame.
  if (m_bUseRenderFrame) {
    if (m_spAccumulatorProcessor) {
      m_spAccumulatorProcessor->SetAccumulator(NiGetRendererSorter());
      m_spAccumulatorProcessor->SetCamera(m_spCamera);
    }
    if (m_spCamera) {
      if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
        shadows->SetSceneCamera(m_spCamera);
      if (m_spMainSceneView) m_spMainSceneView->SetCamera(m_spCamera);
    }
    if (!m_spFrame) return;
    m_spFrame->Draw();
    m_uiObjectsDrawn = m_spFrame->GetNumObjectsDrawn();
    // Cull and render times are taken from the steps here, as this path goes through neither
    // CullFrame nor BeginRender and EndRender.
    m_fCullTime = m_fRenderTime = 0.0f;
    NiRefList<NiRenderStep>& steps = m_spFrame->GetRenderSteps();
    for (uint32_t i = 0; i < steps.GetSize(); ++i)
      if (NiRenderStep* step = steps.GetAt(i)) {
        m_fCullTime += step->GetCullTime();
        m_fRenderTime += step->GetRenderTime();
      }
    return;
  }
  if (!m_spRenderer || !InFrame(m_spRenderer->GetFrameState())) return;
  const uint32_t state = m_spRenderer->GetFrameState();
  // A group already active in an ordinary frame is kept and not cleared; with none active, or in
  // an internal frame, the default group is begun with a full clear.
  if (!m_spRenderer->IsRenderTargetGroupActive() || state == NiRenderer::FRAMESTATE_INTERNAL_FRAME)
    m_spRenderer->BeginUsingRenderTargetGroup(m_spRenderer->GetDefaultRenderTargetGroup(),
                                              NiRenderer::CLEAR_ALL);
  CullFrame();
  // Started after CullFrame has closed its own timing, so cull time is not counted again as render
  // time.
  BeginRender();
  m_uiObjectsDrawn = DrawVisibleObjects(m_spCamera, m_kVisible);
  RenderScreenItems();
  EndRender();
  // Drawn after EndRender, which keeps the trackers' own cost out of the render time they plot,
  // but before the target group is released.
  RenderVisualTrackers();
  if (m_spRenderer->IsRenderTargetGroupActive()) m_spRenderer->EndUsingRenderTargetGroup();
}

// Fills m_kVisible, which RenderFrame then draws. Without a culling process the array keeps its
// former contents.
void NiApplication::CullFrame() {
  BeginCull();
  if (m_spCuller) CullSceneIntoArray(m_spCamera, m_spScene, *m_spCuller, m_kVisible, true);
  EndCull();
}

void NiApplication::RenderScreenItems() {
  if (!m_spRenderer || !NiScreenSpaceDrawingReady(*m_spRenderer)) return;
  m_spRenderer->SetScreenSpaceCameraData(nullptr);
  if (m_spScreenElementsView) {
    NiRefList<NiGeometry>& elements = m_spScreenElementsView->GetScreenElements();
    for (uint32_t i = 0; i < elements.GetSize(); ++i)
      if (NiGeometry* e = elements.GetAt(i)) e->RenderImmediate(m_spRenderer);
  }
  if (m_spScreenTextureClick) {
    NiRefList<NiScreenTexture>& textures = m_spScreenTextureClick->GetScreenTextures();
    for (uint32_t i = 0; i < textures.GetSize(); ++i)
      NiRenderScreenTexture(m_spRenderer, textures.GetAt(i));
  }
}

void NiApplication::RenderVisualTrackers() {
  if (!m_spVisualTrackerClick) return;
  NiRefList<NiVisualTracker>& list = m_spVisualTrackerClick->GetTrackers();
  for (uint32_t i = 0; i < list.GetSize(); ++i)
    if (NiVisualTracker* t = list.GetAt(i)) t->Draw();
}

// Success leads to the waiting state that DisplayFrame requires. Failure goes straight back to
// outside, so nothing is displayed and the next BeginFrame can try again.
void NiApplication::EndFrame() {
  if (m_bUseRenderFrame || !m_spRenderer) return;
  if (m_spRenderer->GetFrameState() != NiRenderer::FRAMESTATE_INSIDE_FRAME) return;
  m_spRenderer->SetFrameState(m_spRenderer->Do_EndFrame()
                                  ? NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY
                                  : NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
}

void NiApplication::UpdateAutoScreenshot() {
  if (!m_bAutoScreenshot || m_fScreenshotPeriod == -FLT_MAX) return;
  // -FLT_MAX as the last time means none taken yet, so the first shot comes at once. With a period
  // of 5 and a first shot at 0.02, the next falls on the first frame at or after 5.02.
  if (m_fLastScreenshotTime == -FLT_MAX ||
      m_fAccumTime >= m_fScreenshotPeriod + m_fLastScreenshotTime) {
    SaveScreenshot();
    // Set whether or not the save succeeded, so a failure waits a full period instead of retrying
    // every frame.
    m_fLastScreenshotTime = m_fAccumTime;
  }
}

void NiApplication::DisplayFrame() {
  // Runs before the finished frame is displayed, in both paths.
  UpdateAutoScreenshot();
  if (m_bUseRenderFrame) {
    if (m_spFrame) m_spFrame->Display();
    return;
  }
  if (!m_spRenderer || m_spRenderer->GetFrameState() != NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY)
    return;
  const bool shown = m_spRenderer->Do_DisplayFrame();
  // Reset even when the display call fails, otherwise BeginFrame would never open another frame;
  // the frame ID advances only for frames really shown.
  m_spRenderer->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  if (shown) m_spRenderer->IncrementFrameID();
}

void NiApplication::UpdateVisualTrackers() {
  if (!m_spVisualTrackerClick) return;
  NiRefList<NiVisualTracker>& list = m_spVisualTrackerClick->GetTrackers();
  for (uint32_t i = 0; i < list.GetSize(); ++i)
    if (NiVisualTracker* t = list.GetAt(i)) t->Update(m_fAccumTime);
}

void NiApplication::UpdateStatusFrameRate() {
  // Works once per m_iStatusFrameRatePeriod calls. The period must be at least 1, because only a
  // countdown reaching exactly 0 gets past this line.
  if (--m_iStatusFrameRateCountdown != 0) return;
  if (m_fAccumTime <= 0.0f) {
    m_fFrameRate = 0.0f;
  } else if (m_fAccumTime > m_fLastRateSampleTime) {
    // Averages over the frames since the last sample: 30 frames in 0.5 s give "fps: 60.0". If no
    // time has passed since then, the old rate stays and no division by zero occurs.
    m_fFrameRate =
        float(m_iFrameCount - m_iLastRateSampleFrameCount) / (m_fAccumTime - m_fLastRateSampleTime);
  }
  char text[32];
  std::snprintf(text, sizeof text, "fps: %.1f", double(m_fFrameRate));
  SetStatusText(0, text);
  m_fLastRateSampleTime = m_fAccumTime;
  m_iLastRateSampleFrameCount = m_iFrameCount;
  m_iStatusFrameRateCountdown = m_iStatusFrameRatePeriod;
}

// --- Screenshots ------------------------------------------------------------------

bool NiApplication::SaveScreenshot() {
  const uint32_t format = ms_uiScreenshotFormat;
  const char* extension = format == 0 ? ".tga" : format == 1 ? ".png" : format == 2 ? ".jpg" : "";
  char name[260];
  MakeScreenshotName(name, sizeof name, extension);
  const bool saved = m_spRenderer && m_spRenderer->SaveScreenShot(name, format);
  // Only a successful save advances the number, so a failed one leaves its name for the next
  // attempt.
  if (saved) ++m_iScreenshotCount;
  return saved;
}

// Caption "Demo", count 3 and ".png" give "Screenshots/Demo_3.png". A result too long for the
// buffer is cut off but still terminated.
void NiApplication::MakeScreenshotName(char* buffer, size_t size, const char* extension) {
  if (!buffer || !size) return;
  std::snprintf(buffer, size, "Screenshots/%s_%d%s", m_kWindow.caption.c_str(),
                int(m_iScreenshotCount), extension ? extension : "");
}

// --- The render frame -------------------------------------------------------------

namespace {
// Rebuilds the step's clicks from the shadow manager on each run; without RemoveAll they would
// pile up. The cast relies on CreateFrame installing this callback only on a
// NiDefaultClickRenderStep. With no manager the step is left empty.
bool RefreshShadowStep(NiRenderStep* step, void*) {
  auto* clicks = static_cast<NiDefaultClickRenderStep*>(step);
  clicks->GetRenderClicks().RemoveAll();
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    for (const NiRenderClickPtr& click : shadows->GenerateRenderClicks())
      clicks->AppendRenderClick(click);
  return true;
}
}  // namespace

// Builds the steps in the order shadows, main scene, screen space. The scene, camera, culling
// process, screen elements view, and the texture and tracker clicks are used as they stand, so
// they have to be created beforehand.
bool NiApplication::CreateFrame() {
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager()) {
    shadows->SetActiveShadowClickGenerator("NiDefaultShadowClickGenerator");
    shadows->SetSceneCamera(m_spCamera);
    shadows->SetCullingProcess(m_spCuller);
  }
  NiPointer<NiDefaultClickRenderStep> shadowStep = new NiDefaultClickRenderStep;
  shadowStep->SetName(m_akNames[kShadowStepName]);
  shadowStep->SetPreProcessingCallback(&RefreshShadowStep, nullptr);

  m_spMainSceneView = new Ni3DRenderView(m_spCamera, m_spCuller);
  m_spMainSceneView->SetName(m_akNames[kMainSceneViewName]);
  if (m_spScene) m_spMainSceneView->AppendScene(m_spScene);

  NiViewRenderClickPtr mainClick = new NiViewRenderClick;
  mainClick->SetName(m_akNames[kMainSceneClickName]);
  mainClick->AppendRenderView(m_spMainSceneView);
  if (m_spCamera) mainClick->SetViewport(m_spCamera->GetViewPort());
  mainClick->SetClearFlags(NiRenderer::CLEAR_ALL);

  // Starts without an accumulator; RenderFrame supplies the sorter and the camera before each
  // Draw.
  m_spAccumulatorProcessor = new NiAccumulatorProcessor(nullptr, true);
  mainClick->SetProcessor(m_spAccumulatorProcessor);
  mainClick->SetProcessorData(nullptr);

  NiViewRenderClickPtr elementsClick = new NiViewRenderClick;
  elementsClick->SetName(m_akNames[kScreenElementsClickName]);
  elementsClick->AppendRenderView(m_spScreenElementsView);

  NiPointer<NiDefaultClickRenderStep> mainStep = new NiDefaultClickRenderStep;
  mainStep->SetName(m_akNames[kMainSceneStepName]);
  mainStep->AppendRenderClick(mainClick);

  NiPointer<NiDefaultClickRenderStep> screenStep = new NiDefaultClickRenderStep;
  screenStep->SetName(m_akNames[kScreenSpaceStepName]);
  // Elements, then screen textures, then trackers: the same order as the path without a render
  // frame.
  screenStep->AppendRenderClick(elementsClick);
  screenStep->AppendRenderClick(m_spScreenTextureClick);
  screenStep->AppendRenderClick(m_spVisualTrackerClick);

  m_spFrame = new NiRenderFrame;
  m_spFrame->SetName(m_akNames[kRenderFrameName]);
  m_spFrame->AppendRenderStep(shadowStep);
  m_spFrame->AppendRenderStep(mainStep);
  m_spFrame->AppendRenderStep(screenStep);
  return true;
}

bool NiApplication::CreateVisualTrackers() {
  struct GraphRow {
    const char* name;
    NiColor color;
    NiVisualTrackerSource* source;
  };
  const NiColor red{1, 0, 0}, yellow{1, 1, 0}, blue{0, 0, 1};
  // The visible count comes from wherever the chosen path leaves it: the total RenderFrame stores
  // in m_uiObjectsDrawn, or the array CullFrame fills.
  NiVisualTrackerSource* visible =
      m_bUseRenderFrame
          ? static_cast<NiVisualTrackerSource*>(new NiScaledUnsignedSource(1.0f, &m_uiObjectsDrawn))
          : new NiArrayCountSource(&m_kVisible);
  struct TrackerRow {
    const char* name;
    float maximum;
    float rect[4];
    std::vector<GraphRow> graphs;
  };
  // The sources are given the addresses of this object's fields, so the application must outlive
  // the trackers. The two rectangles share 0.05 to 0.95 and differ in the second pair, 0.15 to 0.4
  // and 0.425 to 0.675, which keeps them from overlapping.
  const TrackerRow table[2] = {
      {"Performance",
       m_fPerformanceMax,
       {0.05f, 0.95f, 0.15f, 0.4f},
       {{"Frame-Rate", red, new NiFloatSource(&m_fFrameRate)}, {"Vis Objects", yellow, visible}}},
      {"Time (ms)",
       m_fTimeMax,
       {0.05f, 0.95f, 0.425f, 0.675f},
       {{"Update", red, new NiScaledFloatSource(0.001f, &m_fUpdateTime)},
        {"Cull", yellow, new NiScaledFloatSource(0.001f, &m_fCullTime)},
        {"Render", blue, new NiScaledFloatSource(0.001f, &m_fRenderTime)}}}};
  for (const TrackerRow& row : table) {
    NiVisualTrackerPtr tracker =
        new NiVisualTracker(row.maximum, 0, row.rect[0], row.rect[1], row.rect[2], row.rect[3],
                            row.name, true, uint32_t(row.graphs.size()));
    // Hidden at first, matching the default of m_bTrackersShown; SetVisualTrackersVisible changes
    // both together.
    tracker->SetShown(false);
    for (const GraphRow& g : row.graphs)
      tracker->AddGraph(g.source, g.name, g.color, 100, 0.1f, true);
    m_spVisualTrackerClick->AppendTracker(tracker);
  }
  return true;
}
