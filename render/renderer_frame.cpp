/*
 * Steers a frame through its states and refuses steps taken out of order. A shown frame goes from
 * none to begun, to waiting for display and back to none; an off-screen one returns to none with
 * nothing presented. Targets are bound and released while a frame is being drawn, one at a time,
 * and batched 2D quads are flushed before a target goes. The state lives in the application's
 * renderer when there is one and in `g` otherwise. Binding the screen target also applies the
 * render-state preset; immediate drawing walks the scene graph without asking for the frame state.
 */
#include "render/renderer_frame.h"
#include "render/im2d.h"

#include "engine/app/ni_application.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/log.h"
#include "render/geometry_params.h"
#include "render/objects/render_states.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "services/gameplay_service.h"

namespace {

// Nothing here is copied to a renderer that appears later: from then on its own state, target and
// count are read. The screen targets, the keep flag and the coverage values serve with or without
// a renderer.
struct FrameKeep {
  // Stand for the renderer's own while there is none.
  int32_t state = kFrameNone;
  bool inUse = false;
  uint32_t presented = 0;
  bool keepContents = false;
  // The device's alpha-to-coverage values last sent (0 = never).
  uint32_t coverage181 = 0;
  uint32_t coverage154 = 0;
  NiRenderedTexturePtr screenCopy;
  NiRenderTargetGroupPtr backBuffer;
};
FrameKeep g;

// A frame waiting for display does not count, so between its end and its presentation no target
// can be bound.
bool Drawing(int32_t state) {
  return state == kFrameBegun || state == kFrameOffscreen || state == kFrameInternal;
}

void SetState(int32_t state) {
  if (NiRenderer* r = GetFrameRenderer())
    r->SetFrameState(uint32_t(state));
  else
    g.state = state;
}

bool RendererBeginFrame() {
  NiRenderer* r = GetFrameRenderer();
  return !r || r->Do_BeginFrame();
}

// Without a renderer even a null group is accepted, because BeginDefaultRenderTarget has no group
// to pass then. The null test must therefore stay below that branch.
bool Bind(NiRenderTargetGroup* group, uint32_t clearMask) {
  NiRenderer* r = GetFrameRenderer();
  if (!r) {
    g.inUse = true;
    return true;
  }
  if (!group) {
    plat::Log(
        "NiRenderer::BeginUsingRenderTargetGroup> Failed - NULL pointer for render target. Call "
        "BeginUsingDefaultRenderTargetGroup if you intended to use the backbuffer instead.");
    return false;
  }
  // The engine takes the renderer's lock and lets it go again on a refusal.
  return r->BeginUsingRenderTargetGroup(group, clearMask);
}

// `cached` is the caller's slot for this one state, so a repeated value ends here without a device
// call. A value sent by another route would leave the slot out of step.
void SendDeviceState(uint32_t state, uint32_t value, uint32_t& cached) {
  if (cached == value) return;
  cached = value;
  if (auto* dx9 = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer()))
    if (NiDX9RenderStateManager* states = dx9->GetRenderState())
      states->SetRenderState(state, value);
}

}  // namespace

int32_t GetRendererFrameState() {
  NiRenderer* r = GetFrameRenderer();
  return r ? int32_t(r->GetFrameState()) : g.state;
}

// The state is tested first, so a group still active in the renderer after the frame has ended is
// not reported as in use.
bool IsRenderTargetInUse() {
  if (!Drawing(GetRendererFrameState())) return false;
  NiRenderer* r = GetFrameRenderer();
  return r ? r->IsRenderTargetGroupActive() : g.inUse;
}

uint32_t GetRendererFrameCount() {
  NiRenderer* r = GetFrameRenderer();
  return r ? r->GetFrameID() : g.presented;
}

// The state moves only after the renderer has accepted, so a refused begin leaves no frame and may
// be tried again.
bool BeginRendererFrame() {
  if (GetRendererFrameState() != kFrameNone || !RendererBeginFrame()) return false;
  SetState(kFrameBegun);
  return true;
}

bool BeginRendererOffscreenFrame() {
  if (GetRendererFrameState() != kFrameNone || !RendererBeginFrame()) return false;
  SetState(kFrameOffscreen);
  return true;
}

// Quads are flushed while their target is still bound. If the renderer fails to end the frame, the
// state drops to none instead of waiting, so nothing is presented and the next begin is allowed.
bool EndRendererFrame() {
  if (GetRendererFrameState() != kFrameBegun) return false;
  if (IsRenderTargetInUse()) Im2DFlushQuads();
  NiRenderer* r = GetFrameRenderer();
  const bool ended = !r || r->Do_EndFrame();
  SetState(ended ? kFrameWaitingForDisplay : kFrameNone);
  return ended;
}

// Goes straight back to none whatever the renderer answers: there is nothing to present and the
// frame count stays.
bool EndRendererOffscreenFrame() {
  if (GetRendererFrameState() != kFrameOffscreen) return false;
  if (NiRenderer* r = GetFrameRenderer()) r->Do_EndFrame();
  SetState(kFrameNone);
  return true;
}

int32_t DisplayRendererFrame() {
  const int32_t state = GetRendererFrameState();
  if (state != kFrameWaitingForDisplay) return kFrameWaitingForDisplay;
  NiRenderer* r = GetFrameRenderer();
  bool shown = true;
  if (r) {
    // The screen's own renderer also shows a frame that bound no on-screen
    // target; any other presents through the engine alone.
    shown = r == static_cast<NiRenderer*>(ScreenRenderer()) ? ScreenDisplayFrame()
                                                            : r->Do_DisplayFrame();
  }
  // The state is cleared even when presenting failed, otherwise no later frame could begin. Only a
  // shown frame raises the count.
  SetState(kFrameNone);
  if (shown) {
    if (r)
      r->IncrementFrameID();
    else
      ++g.presented;
  }
  return state;
}

// From a begun frame this releases the target, then goes 1, 3, 0. From an off-screen or internal
// frame only the target is released and the state stays. A frame already waiting is left alone,
// since 3 is not a drawing state.
void EndAndDisplayFrame() {
  const int32_t state = GetRendererFrameState();
  if (!Drawing(state)) return;
  if (IsRenderTargetInUse()) EndScreenRenderTarget();
  if (state == kFrameBegun) EndRendererFrame();
  if (GetRendererFrameState() == kFrameWaitingForDisplay) DisplayRendererFrame();
}

bool BeginScreenRenderTarget(uint32_t clearMask) {
  if (!Drawing(GetRendererFrameState()) || IsRenderTargetInUse()) return false;
  NiRenderer* r = GetFrameRenderer();
  // The copy comes before the bind because the bind's clear could wipe the picture being copied.
  // Its result is not checked: the target is bound either way.
  if (r && g.screenCopy) {
    NiRenderTargetGroup* current = r->GetDefaultRenderTargetGroup();
    if (Ni2DBuffer* source = current ? current->GetBuffer(0) : nullptr)
      r->FastCopy(source, g.screenCopy->GetBuffer(), nullptr, 0, 0);
  }
  if (!Bind(g.backBuffer, g.keepContents ? 0u : clearMask)) return false;
  SetDefaultRenderStates();
  // Set after the preset so that these three values have the last word.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsCullMode, 1);
  return true;
}

bool EndScreenRenderTarget() {
  if (!Drawing(GetRendererFrameState()) || !IsRenderTargetInUse()) return false;
  // Batched 2D quads reach the target before it goes.
  Im2DFlushQuads();
  NiRenderer* r = GetFrameRenderer();
  if (!r) {
    g.inUse = false;
    return true;
  }
  return r->EndUsingRenderTargetGroup();
}

bool BeginDefaultRenderTarget(uint32_t clearMask) {
  if (!Drawing(GetRendererFrameState()) || IsRenderTargetInUse()) return false;
  NiRenderer* r = GetFrameRenderer();
  return Bind(r ? r->GetDefaultRenderTargetGroup() : nullptr, clearMask);
}

bool BeginRenderTarget(NiRenderTargetGroup* group, uint32_t clearMask) {
  if (!Drawing(GetRendererFrameState()) || IsRenderTargetInUse()) return false;
  return Bind(group, clearMask);
}

// The result of the begin needs no test: if it was refused the state is still none and
// BeginDefaultRenderTarget answers false. A target already in use gives true without rebinding,
// whichever group it is.
bool BeginFrameAndBackBuffer() {
  if (GetRendererFrameState() == kFrameNone) BeginRendererFrame();
  if (IsRenderTargetInUse()) return true;
  return BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL);
}

namespace {
// A target may be worked on while one is in use or in the internal frame.
// `r` is the frame's renderer, found once by the caller: every 2D draw asks.
bool TargetOperationsAllowed(NiRenderer* r) {
  const int32_t state = r ? int32_t(r->GetFrameState()) : g.state;
  const bool inUse = Drawing(state) && (r ? r->IsRenderTargetGroupActive() : g.inUse);
  return inUse || state == kFrameInternal;
}
}  // namespace

// True means the clear was allowed; without a renderer nothing is cleared.
bool ClearRenderTarget(uint32_t mask) {
  NiRenderer* r = GetFrameRenderer();
  if (!TargetOperationsAllowed(r)) return false;
  if (r) r->ClearBuffer(nullptr, mask);
  return true;
}

bool SetScreenSpaceCamera() {
  NiRenderer* r = GetFrameRenderer();
  if (!TargetOperationsAllowed(r)) return false;
  if (r) r->SetScreenSpaceCameraData(nullptr);
  return true;
}

// Looks at no frame state, and unlike the calls above it fails without a renderer, since there is
// nothing to copy with.
bool CopyTargetToTexture(NiRenderTargetGroup* group, NiRenderedTexture* texture) {
  NiRenderer* r = GetFrameRenderer();
  Ni2DBuffer* source = group ? group->GetBuffer(0) : nullptr;
  Ni2DBuffer* target = texture ? texture->GetBuffer() : nullptr;
  if (!r || !source || !target) return false;
  return r->FastCopy(source, target, nullptr, 0, 0);
}

bool SetCameraDataIfRendering(const NiCamera* camera) {
  if (!camera || !IsRenderTargetInUse()) return false;
  if (NiRenderer* r = GetFrameRenderer()) r->SetCameraData(camera);
  return true;
}

// A null copy turns off the copying in BeginScreenRenderTarget. A null back buffer makes that call
// fail once there is a renderer.
void SetScreenTargets(NiRenderedTexture* copy, NiRenderTargetGroup* backBuffer) {
  g.screenCopy = copy;
  g.backBuffer = backBuffer;
}

NiRenderedTexture* GetScreenCopyTexture() { return g.screenCopy; }

NiRenderTargetGroupPtr GetBackBufferRenderTargetGroup() { return g.backBuffer; }

void SetKeepScreenContents(bool keep) { g.keepContents = keep; }
bool GetKeepScreenContents() { return g.keepContents; }

void SetDefaultRenderStates() {
  // Fog colour as R | G << 8 | B << 16 with 255 on top.
  FrameColours colours;
  svc::Gameplay().TimeCycleColours(colours);
  // Red 16, green 32 and blue 48 give 0xFF302010.
  const uint32_t fog = uint32_t(colours.fog[0]) | uint32_t(colours.fog[1]) << 8 |
                       uint32_t(colours.fog[2]) << 16 | 0xFF000000u;
  // Pairs of render state and value, sent in this order.
  static constexpr int kPreset[][2] = {{2, 1}, {5, 1},  {6, 1},  {8, 1},  {7, 2},
                                       {9, 2}, {12, 0}, {10, 5}, {11, 6}, {14, 0}};
  for (const auto& s : kPreset) RwSetRenderState(s[0], s[1]);
  RwSetRenderState(kRsFogColour, int(fog));
  RwSetRenderState(kRsFogType, 1);
  SetAlphaToCoverage(false);
  for (int state : {2, 3, 4}) RwSetRenderState(state, 1);
  auto* dx9 = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer());
  NiDX9RenderStateManager* states = dx9 ? dx9->GetRenderState() : nullptr;
  // The sampler settings below go to the engine's DX9 state manager, so without one only the
  // states above are set.
  if (!states) return;
  constexpr uint32_t kAnisotropic = 3, kMaxAnisotropy = 10;
  for (uint32_t stage = 0; stage < 8; ++stage) {
    states->SetSamplerState(stage, plat::gpu::ss::kMinFilter, kAnisotropic);
    // kMaxAnisotropy is the number of the sampler state and 4 the value it gets, while
    // kAnisotropic above is itself a value.
    states->SetSamplerState(stage, kMaxAnisotropy, 4);
    states->SetSamplerState(stage, plat::gpu::ss::kMagFilter, plat::gpu::filter::kLinear);
    states->SetSamplerState(stage, plat::gpu::ss::kMipFilter, plat::gpu::filter::kLinear);
    states->SetSamplerState(stage, plat::gpu::ss::kAddressU, plat::gpu::address::kWrap);
    states->SetSamplerState(stage, plat::gpu::ss::kAddressV, plat::gpu::address::kWrap);
    states->SetSamplerState(stage, plat::gpu::ss::kAddressW, plat::gpu::address::kWrap);
  }
}

// Starting from cleared slots, a first switch-off sends only A2M0 to state 154, as 181 was never
// set. Switching on then sends ATOC and A2M1, and the next switch-off sends 0 and A2M0. With fewer
// than 2 samples, switching on changes nothing.
void SetAlphaToCoverage(bool enable) {
  if (enable) {
    DisplaySettings display;
    GetDisplaySettings(&display);
    if (display.AA < 2) return;
    SendDeviceState(kRenderStateAdaptiveTess, kFourCcAtoc, g.coverage181);
    SendDeviceState(kRenderStatePointSize, kFourCcA2M1, g.coverage154);
    return;
  }
  if (g.coverage181 != 0) SendDeviceState(kRenderStateAdaptiveTess, 0, g.coverage181);
  SendDeviceState(kRenderStatePointSize, kFourCcA2M0, g.coverage154);
}

// Also drops the two target references and forgets the coverage values, so the next ones are sent
// again. A renderer's own frame state is not touched.
void ResetRendererFrameState() { g = FrameKeep{}; }

uint32_t DrawObjectImmediate(NiAVObject* object) {
  if (!object || object->GetAppCulled()) return 0;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!object->m_kGeometryBelow.empty()) {
    uint32_t handled = 0;
    // The list replaces the walk through the children. The loop's `g` hides the file's frame state
    // here.
    for (NiGeometry* g : object->m_kGeometryBelow) {
      if (!g) continue;
      g->RenderImmediate(renderer);
      ++handled;
    }
    return handled;
  }
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) {
    geometry->RenderImmediate(renderer);
    return 1;
  }
  uint32_t handled = 0;
  // Nodes add nothing themselves, only what lies below them: a node with three geometry children,
  // one of them hidden, answers 2.
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      handled += DrawObjectImmediate(node->GetAt(i));
  return handled;
}

uint32_t DrawNodeChildrenImmediate(NiNode* node) {
  if (!node) return 0;
  uint32_t handled = 0;
  // Every marked child is drawn after the rest: holding back only the last
  // of several would leave the earlier ones undrawn.
  bool heldBack = false;
  // With children A (marked), B and C (marked), this pass draws B and the second draws A, then C.
  // The mark is read on geometry only, so a marked node is drawn here in its turn.
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiAVObject* child = node->GetAt(i);
    if (!child) continue;
    if (child->IsKindOf(&NiGeometry::ms_RTTI) && (child->m_uiRenderFlags & kRenderBitDrawLast)) {
      heldBack = true;
      continue;
    }
    handled += DrawObjectImmediate(child);
  }
  if (!heldBack) return handled;
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i) {
    NiAVObject* child = node->GetAt(i);
    if (child && child->IsKindOf(&NiGeometry::ms_RTTI) &&
        (child->m_uiRenderFlags & kRenderBitDrawLast))
      handled += DrawObjectImmediate(child);
  }
  return handled;
}
