/*
 * Owns the choice of graphics back end and the renderer that draws to the screen, and offers
 * clearing, flat quads, presenting and saving the last picture on top of it. The renderer asks
 * LoadScreenSystem for its device system, which comes wrapped so that device calls are counted on
 * the way through. All state sits in one ScreenState that is reset in place. Installing the loader
 * and choosing the back end come before the renderer makes its device; SetScreenRenderer then
 * hands that renderer over. The remaining calls do nothing or answer failure when there is no
 * renderer.
 */
#include "render/screen_device.h"
#include "render/im2d.h"

#include <memory>

#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"
#include "platform/window.h"

namespace gpu = plat::gpu;

namespace {

// The counting devices hold a reference to `calls`, so this object may be overwritten but must not
// move.
struct ScreenState {
  ScreenBackEnd backEnd = ScreenBackEnd::kNone;
  // True once the present renderer has shown a picture. Until then the back buffer is not worth
  // reading back.
  bool presented = false;
  bool keepPicture = false;
  // A counted reference, so the renderer and its device last at least until another is set.
  NiPointer<NiDX9Renderer> renderer;
  gpu::Device* quadDevice = nullptr;  // where the quad declaration was made
  gpu::Handle quadDeclaration = 0;
  ScreenDeviceCalls calls;
  gpu::Image kept;  // the last frame of a renderer let go
  bool hasKept = false;
};

// Never destroyed: a renderer still held at exit would otherwise be let go
// after the engine objects it points at.
ScreenState& S() {
  static auto* s = new ScreenState;
  return *s;
}

// Every call the renderer makes of its device, counted on its way to the
// back end's device, so the figure does not depend on the back end.
// The compiler would otherwise guess that the inner device is another of
// these and test for it some eight times deep before each forwarded call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-devirtualize-speculatively")
#endif
// Calls that can change or use the device pass through N and are counted, failed ones included.
// The const queries are forwarded without counting.
class CountingDevice final : public gpu::Device {
 public:
  explicit CountingDevice(std::unique_ptr<gpu::Device> inner) : d_(std::move(inner)) {}
  // Lets ScreenBackEndDevice get past the wrapper to the real device.
  const gpu::Device& Inner() const { return *d_; }

  const gpu::Caps& GetCaps() const override { return d_->GetCaps(); }
  gpu::Result TestCooperativeLevel() override { return N(d_->TestCooperativeLevel()); }
  uint64_t AvailableTextureMemory() const override { return d_->AvailableTextureMemory(); }
  gpu::Result Reset(const gpu::PresentParams& p) override { return N(d_->Reset(p)); }
  const gpu::PresentParams& Params() const override { return d_->Params(); }
  gpu::Result SetRenderState(uint32_t s, uint32_t v) override {
    return N(d_->SetRenderState(s, v));
  }
  uint32_t GetRenderState(uint32_t s) const override { return d_->GetRenderState(s); }
  gpu::Result SetTextureStageState(uint32_t stage, uint32_t s, uint32_t v) override {
    return N(d_->SetTextureStageState(stage, s, v));
  }
  uint32_t GetTextureStageState(uint32_t stage, uint32_t s) const override {
    return d_->GetTextureStageState(stage, s);
  }
  gpu::Result SetSamplerState(uint32_t sampler, uint32_t s, uint32_t v) override {
    return N(d_->SetSamplerState(sampler, s, v));
  }
  uint32_t GetSamplerState(uint32_t sampler, uint32_t s) const override {
    return d_->GetSamplerState(sampler, s);
  }
  gpu::Result SetTransform(gpu::Transform w, const float m[16]) override {
    return N(d_->SetTransform(w, m));
  }
  gpu::Result SetLight(uint32_t i, const gpu::Light& l) override { return N(d_->SetLight(i, l)); }
  gpu::Result LightEnable(uint32_t i, bool on) override { return N(d_->LightEnable(i, on)); }
  gpu::Result SetMaterial(const gpu::Material& m) override { return N(d_->SetMaterial(m)); }
  gpu::Result SetConstants(gpu::ConstFile f, uint32_t start, const void* v,
                           uint32_t count) override {
    return N(d_->SetConstants(f, start, v, count));
  }
  gpu::Result GetConstants(gpu::ConstFile f, uint32_t start, void* v,
                           uint32_t count) const override {
    // A read through a const method, so it is not counted, unlike SetConstants.
    return d_->GetConstants(f, start, v, count);
  }
  gpu::Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, gpu::Pool pool,
                                 gpu::Handle* out) override {
    return N(d_->CreateVertexBuffer(bytes, usage, pool, out));
  }
  gpu::Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, gpu::Format f, gpu::Pool pool,
                                gpu::Handle* out) override {
    return N(d_->CreateIndexBuffer(bytes, usage, f, pool, out));
  }
  gpu::Result LockBuffer(gpu::Handle b, uint32_t offset, uint32_t bytes, uint32_t flags,
                         void** out) override {
    return N(d_->LockBuffer(b, offset, bytes, flags, out));
  }
  gpu::Result UnlockBuffer(gpu::Handle b) override { return N(d_->UnlockBuffer(b)); }
  gpu::Result SetStreamSource(uint32_t stream, gpu::Handle b, uint32_t offset,
                              uint32_t stride) override {
    return N(d_->SetStreamSource(stream, b, offset, stride));
  }
  gpu::Result SetIndices(gpu::Handle b) override { return N(d_->SetIndices(b)); }
  gpu::Result CreateVertexDeclaration(std::span<const gpu::VertexElement> e,
                                      gpu::Handle* out) override {
    return N(d_->CreateVertexDeclaration(e, out));
  }
  gpu::Result SetVertexDeclaration(gpu::Handle d) override {
    return N(d_->SetVertexDeclaration(d));
  }
  gpu::Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, gpu::Format f,
                            gpu::Pool pool, gpu::Handle* out) override {
    return N(d_->CreateTexture(w, h, levels, usage, f, pool, out));
  }
  gpu::Result LockTexture(gpu::Handle t, uint32_t level, const gpu::Rect* rect, uint32_t flags,
                          gpu::LockedRect* out) override {
    return N(d_->LockTexture(t, level, rect, flags, out));
  }
  gpu::Result UnlockTexture(gpu::Handle t, uint32_t level) override {
    return N(d_->UnlockTexture(t, level));
  }
  gpu::Result GetSurfaceLevel(gpu::Handle t, uint32_t level, gpu::Handle* out) override {
    return N(d_->GetSurfaceLevel(t, level, out));
  }
  gpu::Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, gpu::Format f,
                                gpu::Pool pool, gpu::Handle* out) override {
    return N(d_->CreateCubeTexture(edge, levels, usage, f, pool, out));
  }
  gpu::Result GetCubeMapSurface(gpu::Handle c, uint32_t face, uint32_t level,
                                gpu::Handle* out) override {
    return N(d_->GetCubeMapSurface(c, face, level, out));
  }
  gpu::Result CreateRenderTarget(uint32_t w, uint32_t h, gpu::Format f, uint32_t ms,
                                 gpu::Handle* out) override {
    return N(d_->CreateRenderTarget(w, h, f, ms, out));
  }
  gpu::Result CreateDepthStencil(uint32_t w, uint32_t h, gpu::Format f, uint32_t ms,
                                 gpu::Handle* out) override {
    return N(d_->CreateDepthStencil(w, h, f, ms, out));
  }
  gpu::Handle BackBuffer() const override { return d_->BackBuffer(); }
  gpu::Handle DepthStencilSurface() const override { return d_->DepthStencilSurface(); }
  gpu::Result GetSurfaceDesc(gpu::Handle s, gpu::SurfaceDesc* out) const override {
    return d_->GetSurfaceDesc(s, out);
  }
  gpu::Result SetRenderTarget(uint32_t i, gpu::Handle s) override {
    return N(d_->SetRenderTarget(i, s));
  }
  gpu::Result SetDepthStencil(gpu::Handle s) override { return N(d_->SetDepthStencil(s)); }
  gpu::Result SetTexture(uint32_t sampler, gpu::Handle t) override {
    // Raised in addition to the total, and also when the bound texture is 0.
    ++calls_.textureBinds;
    return N(d_->SetTexture(sampler, t));
  }
  gpu::Result ReadBack(gpu::Handle s, gpu::Image* out) override { return N(d_->ReadBack(s, out)); }
  gpu::Result StretchRect(gpu::Handle src, const gpu::Rect* srcRect, gpu::Handle dst,
                          const gpu::Rect* dstRect, uint32_t filter) override {
    return N(d_->StretchRect(src, srcRect, dst, dstRect, filter));
  }
  gpu::Result CompileProgram(const gpu::ProgramText& text, std::vector<uint8_t>* blob,
                             std::string* errors) override {
    return N(d_->CompileProgram(text, blob, errors));
  }
  gpu::Result CreateProgram(std::span<const uint8_t> blob, gpu::Handle* out) override {
    return N(d_->CreateProgram(blob, out));
  }
  gpu::Result SetProgram(gpu::Stage s, gpu::Handle p) override { return N(d_->SetProgram(s, p)); }
  gpu::Result BeginScene() override { return N(d_->BeginScene()); }
  gpu::Result EndScene() override { return N(d_->EndScene()); }
  gpu::Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    return N(d_->Clear(flags, argb, z, stencil));
  }
  gpu::Result SetScissorRect(const gpu::Rect& rect) override { return N(d_->SetScissorRect(rect)); }
  uint64_t UploadedBytes() const override { return d_->UploadedBytes(); }
  gpu::Result ClearRect(const gpu::Rect& rect, uint32_t flags, uint32_t argb, float z,
                        uint32_t stencil) override {
    return N(d_->ClearRect(rect, flags, argb, z, stencil));
  }
  gpu::Result SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override {
    return N(d_->SetViewport(x, y, w, h));
  }
  gpu::Result DrawPrimitive(gpu::Primitive k, uint32_t start, uint32_t count) override {
    // The three draw methods share this figure. One call counts once, however many primitives it
    // draws.
    ++calls_.draws;
    return N(d_->DrawPrimitive(k, start, count));
  }
  gpu::Result DrawIndexedPrimitive(gpu::Primitive k, int32_t base, uint32_t minIndex,
                                   uint32_t vertices, uint32_t startIndex,
                                   uint32_t count) override {
    ++calls_.draws;
    return N(d_->DrawIndexedPrimitive(k, base, minIndex, vertices, startIndex, count));
  }
  gpu::Result DrawPrimitiveFromMemory(gpu::Primitive k, uint32_t count, const void* v,
                                      uint32_t stride) override {
    ++calls_.draws;
    return N(d_->DrawPrimitiveFromMemory(k, count, v, stride));
  }
  gpu::Result Present() override { return N(d_->Present()); }
  gpu::Result Release(gpu::Handle r) override { return N(d_->Release(r)); }
  uint32_t LiveResources() const override { return d_->LiveResources(); }

 private:
  // Counts one call; the result passes through.
  gpu::Result N(gpu::Result r) {
    // Runs after the inner call has returned, as the call is the argument.
    ++calls_.total;
    return r;
  }
  // Owned: the back end's device goes when the wrapper does.
  std::unique_ptr<gpu::Device> d_;
  // The state is never destroyed: its counts are found once, not at each call.
  ScreenDeviceCalls& calls_ = S().calls;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// The back end's device system, its devices wrapped in the count.
class CountingSystem final : public gpu::System {
 public:
  explicit CountingSystem(std::unique_ptr<gpu::System> inner) : s_(std::move(inner)) {}
  const char* Name() const override { return s_->Name(); }
  uint32_t AdapterCount() const override { return s_->AdapterCount(); }
  gpu::Result GetAdapterInfo(uint32_t a, gpu::AdapterInfo* out) const override {
    return s_->GetAdapterInfo(a, out);
  }
  uint32_t ModeCount(uint32_t a, gpu::Format f) const override { return s_->ModeCount(a, f); }
  gpu::Result GetMode(uint32_t a, gpu::Format f, uint32_t i, gpu::DisplayMode* out) const override {
    return s_->GetMode(a, f, i, out);
  }
  gpu::Result CurrentMode(uint32_t a, gpu::DisplayMode* out) const override {
    return s_->CurrentMode(a, out);
  }
  gpu::Result GetDeviceCaps(uint32_t a, gpu::DeviceKind k, gpu::Caps* out) const override {
    return s_->GetDeviceCaps(a, k, out);
  }
  gpu::Result CheckFormat(uint32_t a, gpu::DeviceKind k, gpu::Format display,
                          gpu::ResourceKind what, gpu::Format f) const override {
    return s_->CheckFormat(a, k, display, what, f);
  }
  gpu::Result CheckDepthStencilMatch(uint32_t a, gpu::DeviceKind k, gpu::Format display,
                                     gpu::Format target, gpu::Format depth) const override {
    return s_->CheckDepthStencilMatch(a, k, display, target, depth);
  }
  gpu::Result CheckMultiSample(uint32_t a, gpu::DeviceKind k, gpu::Format f, bool windowed,
                               uint32_t samples, uint32_t* levels) const override {
    return s_->CheckMultiSample(a, k, f, windowed, samples, levels);
  }
  gpu::Result QueryVideoMemory(uint32_t a, uint64_t* total) const override {
    return s_->QueryVideoMemory(a, total);
  }
  gpu::Result CreateDevice(uint32_t a, gpu::DeviceKind k, gpu::VertexProcessing p,
                           const gpu::PresentParams& params,
                           std::unique_ptr<gpu::Device>* out) override {
    // The result is stored through `out`, so null is refused before a device is made.
    if (!out) return gpu::Result::kInvalidCall;
    std::unique_ptr<gpu::Device> device;
    const gpu::Result r = s_->CreateDevice(a, k, p, params, &device);
    // Only a successful creation is wrapped. On failure `out` keeps what it held and the back
    // end's result goes back unchanged.
    if (r == gpu::Result::kOk) *out = std::make_unique<CountingDevice>(std::move(device));
    return r;
  }

 private:
  std::unique_ptr<gpu::System> s_;
};

// Null means no system for now: either no back end is chosen or the main window is still to come.
// A GL back end that cannot start gives the recording system instead, so the program runs on
// without a picture.
std::unique_ptr<gpu::System> MakeSystem(ScreenBackEnd backEnd) {
  // Filled by the GL creators with their reason, for the log line below.
  std::string why;
  std::unique_ptr<gpu::System> system;
  switch (backEnd) {
    case ScreenBackEnd::kNone:
      return nullptr;
    case ScreenBackEnd::kRecording:
      return gpu::CreateRecordingSystem();
    case ScreenBackEnd::kOffscreen:
      system = gpu::CreateGlSystem(&why);
      break;
    case ScreenBackEnd::kWindow:
      // The settings ask the device system before the main window exists;
      // no system yet, so the renderer's own request finds the window.
      if (plat::window::System() && plat::window::Main() == 0) return nullptr;
      system = gpu::CreateGlSystemOnWindow(&why);
      break;
  }
  // Reached with a null system only when a GL back end failed; the other cases have returned.
  if (system) return system;
  plat::Log("screen: no %s device (%s); drawing to the recording device",
            ScreenBackEndName(backEnd), why.c_str());
  return gpu::CreateRecordingSystem();
}

// Reads the chosen back end when the renderer asks, not when the loader is installed, so a choice
// made in between counts. Null passes through unwrapped.
std::unique_ptr<gpu::System> LoadScreenSystem() {
  std::unique_ptr<gpu::System> system = MakeSystem(S().backEnd);
  if (!system) return nullptr;
  return std::make_unique<CountingSystem>(std::move(system));
}

// Red 16, green 32, blue 48 and alpha 255 give 0xFF102030, the vertex colour's layout.
uint32_t Argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// True in the states where the renderer already has a scene open, so ScreenQuad must not begin
// another.
bool InsideFrame(const NiDX9Renderer& r) {
  const uint32_t state = r.GetFrameState();
  return state == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
         state == NiRenderer::FRAMESTATE_INSIDE_OFFSCREEN_FRAME ||
         state == NiRenderer::FRAMESTATE_INTERNAL_FRAME;
}

// Uses the device that made the declaration, which need not be the present one. Both fields are
// cleared, so a second call does nothing and the next quad makes a new declaration.
void ReleaseQuadDeclaration() {
  ScreenState& s = S();
  if (s.quadDevice && s.quadDeclaration) s.quadDevice->Release(s.quadDeclaration);
  s.quadDevice = nullptr;
  s.quadDeclaration = 0;
}

// The back buffer as it is, outside the renderer's frame.
bool PresentBackBuffer(NiDX9Renderer& r) {
  // Answers false without a device, on a lost one, or when the present itself fails.
  gpu::Device* d = r.GetD3DDevice();
  return d && !r.IsDeviceLost() && d->Present() == gpu::Result::kOk;
}

}  // namespace

const char* ScreenBackEndName(ScreenBackEnd backEnd) {
  switch (backEnd) {
    case ScreenBackEnd::kNone:
      return "none";
    case ScreenBackEnd::kRecording:
      return "recording";
    case ScreenBackEnd::kOffscreen:
      return "offscreen";
    case ScreenBackEnd::kWindow:
      return "window";
  }
  return "?";
}

// The reset comes first because it also puts the back end to none; the other way round the choice
// would be lost.
void SelectScreenBackEnd(ScreenBackEnd backEnd) {
  ResetScreenDevice();
  S().backEnd = backEnd;
}

ScreenBackEnd SelectedScreenBackEnd() { return S().backEnd; }

void InstallScreenDeviceSystem() { NiDX9Renderer::SetSystemLoader(&LoadScreenSystem); }

void SetScreenRenderer(NiDX9Renderer* renderer) {
  ScreenState& s = S();
  // Setting the same renderer again keeps its declaration and its shown mark.
  if (s.renderer == renderer) return;
  // Must run while the old renderer is still set, since the picture is read from its device. A
  // picture already kept is not replaced, so the first one stays until the reset.
  if (!s.hasKept) KeepScreenPicture();
  // The 2D renderer's objects belong to the old device.
  Im2DForgetDevice();
  // Before the assignment below, which may drop the last reference to the renderer and with it the
  // device.
  ReleaseQuadDeclaration();
  s.renderer = renderer;
  // The new renderer has shown nothing yet.
  s.presented = false;
}

NiDX9Renderer* ScreenRenderer() { return S().renderer; }

gpu::Device* ScreenDevice() { return S().renderer ? S().renderer->GetD3DDevice() : nullptr; }

const gpu::Device* ScreenBackEndDevice() {
  // Null when there is no device; a device that is not wrapped is answered as it is.
  const auto* d = dynamic_cast<const CountingDevice*>(ScreenDevice());
  return d ? &d->Inner() : ScreenDevice();
}

ScreenDeviceCalls GetScreenDeviceCalls() { return S().calls; }

// Begins only from outside a frame, so a second call is harmless. The state is set here, after the
// renderer has accepted; on a refusal it stays outside.
void ScreenBeginFrame() {
  NiDX9Renderer* r = S().renderer;
  if (r && r->GetFrameState() == NiRenderer::FRAMESTATE_OUTSIDE_FRAME && r->Do_BeginFrame())
    r->SetFrameState(NiRenderer::FRAMESTATE_INSIDE_FRAME);
}

void ScreenClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  NiDX9Renderer* renderer = S().renderer;
  if (!renderer) return;
  // The clear takes its colour from the renderer's background colour, which is therefore borrowed
  // and put back for the renderer's own clears.
  NiColorA kept;
  renderer->GetBackgroundColor(kept);
  // Brings bytes into the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
  const float k = 1.0f / 255.0f;
  renderer->SetBackgroundColor(NiColorA{float(r) * k, float(g) * k, float(b) * k, float(a) * k});
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
  renderer->SetBackgroundColor(kept);
}

// Draws one flat rectangle given in a coordinate space of any size, stretched over the back
// buffer. It changes the renderer's states and does not put them back.
void ScreenQuad(float left, float top, float right, float bottom, float spaceWidth,
                float spaceHeight, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  ScreenState& s = S();
  NiDX9Renderer* renderer = s.renderer;
  gpu::Device* d = ScreenDevice();
  NiDX9RenderStateManager* states = renderer ? renderer->GetRenderState() : nullptr;
  // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones. With
  // alpha 0 nothing would be seen.
  if (!d || !states || renderer->IsDeviceLost() || !(spaceWidth > 0.0f) || !(spaceHeight > 0.0f) ||
      a == 0)
    return;
  // A declaration is valid only on the device that made it. If making one fails, quadDevice stays
  // null and the next quad tries again.
  if (s.quadDevice != d) {
    ReleaseQuadDeclaration();
    static constexpr gpu::VertexElement kElements[] = {
        {0, 0, gpu::decl::kFloat4, 0, gpu::decl::kPositionT, 0},
        {0, 16, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0}};
    if (d->CreateVertexDeclaration(kElements, &s.quadDeclaration) != gpu::Result::kOk) return;
    s.quadDevice = d;
  }
  // Must match kElements: four floats fill bytes 0 to 15 and the colour starts at 16, for a stride
  // of 20.
  struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
  };
  // On a back buffer 1280 wide, a space 640 wide gives a scale of 2, so left = 100 lands on pixel
  // 200.
  const float sx = float(d->Params().width) / spaceWidth;
  const float sy = float(d->Params().height) / spaceHeight;
  const uint32_t c = Argb(r, g, b, a);
  // Strip order, top left, top right, bottom left, bottom right: the first three make one triangle
  // and the last three the other. The positions are already in pixels, so no transform applies.
  const QuadVertex v[4] = {{left * sx, top * sy, 0.0f, 1.0f, c},
                           {right * sx, top * sy, 0.0f, 1.0f, c},
                           {left * sx, bottom * sy, 0.0f, 1.0f, c},
                           {right * sx, bottom * sy, 0.0f, 1.0f, c}};
  // Through the renderer's state cache, so its next draw sends what differs.
  states->SetDeclaration(s.quadDeclaration);
  // No programs and no texture, so the fixed texture stages set below decide the colour.
  states->SetVertexShader(0);
  states->SetPixelShader(0);
  states->SetTexture(0, 0);
  // The rectangle covers what is there whatever its depth, and it shows even when a mirrored one
  // turns the winding round.
  states->SetRenderState(gpu::rs::kZEnable, 0);
  states->SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone);
  states->SetRenderState(gpu::rs::kLighting, 0);
  // An opaque quad needs no blending. The factors below are set either way but count only when it
  // is on.
  states->SetRenderState(gpu::rs::kAlphaBlendEnable, a == 255 ? 0 : 1);
  states->SetRenderState(gpu::rs::kSrcBlend, gpu::blend::kSrcAlpha);
  states->SetRenderState(gpu::rs::kDestBlend, gpu::blend::kInvSrcAlpha);
  // The vertex colour alone (argument 0 is the diffuse colour).
  states->SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kSelectArg1);
  states->SetTextureStageState(0, gpu::tss::kColorArg1, 0);
  states->SetTextureStageState(0, gpu::tss::kAlphaOp, gpu::tss::kSelectArg1);
  states->SetTextureStageState(0, gpu::tss::kAlphaArg1, 0);
  // Ends the chain after stage 0, so that stages left on by earlier drawing do not alter the
  // colour.
  states->SetTextureStageState(1, gpu::tss::kColorOp, gpu::tss::kDisable);
  // Inside the renderer's frame its scene is used and left open. Outside, the quad needs a scene
  // of its own, closed again after the draw.
  const bool ownScene = !InsideFrame(*renderer);
  if (ownScene && d->BeginScene() != gpu::Result::kOk) return;
  // 2 counts triangles, not vertices. The vertices are read from the local array during the call,
  // so no buffer is needed.
  d->DrawPrimitiveFromMemory(gpu::Primitive::kTriangleStrip, 2, v, sizeof(QuadVertex));
  if (ownScene) d->EndScene();
}

// Finishes whatever frame is open and shows it: target released, frame ended, picture presented,
// state back to outside. An off-screen or internal frame only loses its target and shows nothing.
void ScreenPresent() {
  ScreenState& s = S();
  NiDX9Renderer* r = s.renderer;
  if (!r || !r->GetD3DDevice()) return;
  if (r->IsRenderTargetGroupActive()) r->EndUsingRenderTargetGroup();
  // A frame that fails to end goes to outside, so the last branch below still tries to present the
  // back buffer, without raising the frame number.
  if (r->GetFrameState() == NiRenderer::FRAMESTATE_INSIDE_FRAME)
    r->SetFrameState(r->Do_EndFrame() ? NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY
                                      : NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  bool shown = false;
  if (r->GetFrameState() == NiRenderer::FRAMESTATE_WAITING_FOR_DISPLAY) {
    // A frame that bound no on-screen target still shows its back buffer.
    shown = r->GetPresentListCount() > 0 ? r->Do_DisplayFrame() : PresentBackBuffer(*r);
    // Set even if nothing could be shown, so that the next frame can begin.
    r->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
    if (shown) r->IncrementFrameID();
  } else if (r->GetFrameState() == NiRenderer::FRAMESTATE_OUTSIDE_FRAME) {
    // Serves pictures drawn with no renderer frame at all, such as quads that opened their own
    // scene.
    shown = PresentBackBuffer(*r);
  }
  // Once true it stays so: a later failed present does not take back that a picture was shown.
  s.presented = s.presented || shown;
}

// The presenting step alone. DisplayRendererFrame calls it and itself sees to the frame state and
// the frame number, which are not touched here.
bool ScreenDisplayFrame() {
  ScreenState& s = S();
  NiDX9Renderer* r = s.renderer;
  if (!r || !r->GetD3DDevice()) return false;
  const bool shown = r->GetPresentListCount() > 0 ? r->Do_DisplayFrame() : PresentBackBuffer(*r);
  s.presented = s.presented || shown;
  return shown;
}

void KeepScreenPictureAtRelease(bool keep) { S().keepPicture = keep; }

// Needs the keep flag, a frame already shown and a device; lacking any of these it leaves an
// earlier picture alone. A failed read back clears hasKept, so a partly filled image is not saved.
void KeepScreenPicture() {
  ScreenState& s = S();
  gpu::Device* d = ScreenDevice();
  if (!s.keepPicture || !s.presented || !d) return;
  s.hasKept = d->ReadBack(d->BackBuffer(), &s.kept) == gpu::Result::kOk;
}

bool SaveScreenPicture(const std::string& path) {
  ScreenState& s = S();
  // The kept picture comes first, even if a newer renderer has shown something since.
  if (s.hasKept) return gpu::WritePng(s.kept, path);
  gpu::Device* d = ScreenDevice();
  // Without a shown frame the back buffer has no picture to save, so the call logs that and fails.
  if (d && s.presented) {
    gpu::Image image;
    const gpu::Result r = d->ReadBack(d->BackBuffer(), &image);
    if (r != gpu::Result::kOk) {
      plat::Log("screen: the last frame cannot be read back: %s", gpu::ResultName(r));
      return false;
    }
    return gpu::WritePng(image, path);
  }
  plat::Log("screen: no frame was shown, so no picture for '%s'", path.c_str());
  return false;
}

void ResetScreenDevice() {
  ScreenState& s = S();
  // Turned off first, otherwise letting the renderer go would read back a picture that is thrown
  // away below.
  s.keepPicture = false;
  // The renderer goes before the device system it was made from is released.
  SetScreenRenderer(nullptr);
  NiDX9Renderer::ReleaseDirect3D();
  // Overwritten in place: the counts return to zero at the same address, and any kept picture and
  // the chosen back end are dropped.
  s = ScreenState{};
}
