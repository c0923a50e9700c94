#include "render/screen_device.h"

#include <memory>

#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"

namespace gpu = plat::gpu;

namespace {

struct ScreenState {
  ScreenBackEnd backEnd = ScreenBackEnd::kNone;
  int32_t width = 640;
  int32_t height = 480;
  bool failed = false;  // the device could not be made: stop trying
  bool presented = false;
  std::unique_ptr<gpu::System> system;
  std::unique_ptr<gpu::Device> device;
  gpu::Handle quadDeclaration = 0;
};

ScreenState& S() {
  static ScreenState s;
  return s;
}

struct QuadVertex {
  float x, y, z, rhw;
  uint32_t colour;
};

std::unique_ptr<gpu::System> MakeSystem(ScreenBackEnd backEnd) {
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
      system = gpu::CreateGlSystemOnWindow(&why);
      break;
  }
  if (system) return system;
  plat::Log("screen: no %s device (%s); drawing to the recording device",
            ScreenBackEndName(backEnd), why.c_str());
  return gpu::CreateRecordingSystem();
}

gpu::Device* Device() {
  ScreenState& s = S();
  if (s.device || s.failed || s.backEnd == ScreenBackEnd::kNone) return s.device.get();
  s.system = MakeSystem(s.backEnd);
  gpu::PresentParams params;
  params.width = uint32_t(s.width > 0 ? s.width : 640);
  params.height = uint32_t(s.height > 0 ? s.height : 480);
  params.backBufferFormat = gpu::fmt::kA8R8G8B8;
  params.presentInterval = s.backEnd == ScreenBackEnd::kWindow ? 1 : 0;
  const gpu::Result r = gpu::CreateDeviceWithFallbacks(*s.system, 0, params, &s.device, nullptr);
  if (r != gpu::Result::kOk) {
    plat::Log("screen: no device %ux%u: %s", params.width, params.height, gpu::ResultName(r));
    s.failed = true;
    s.device.reset();
    s.system.reset();
    return nullptr;
  }
  s.device->SetViewport(0, 0, params.width, params.height);
  return s.device.get();
}

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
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

void SelectScreenBackEnd(ScreenBackEnd backEnd) {
  ResetScreenDevice();
  S().backEnd = backEnd;
}

ScreenBackEnd SelectedScreenBackEnd() { return S().backEnd; }

void SetScreenSize(int32_t width, int32_t height) {
  S().width = width;
  S().height = height;
}

gpu::Device* ScreenDevice() { return Device(); }

void ScreenClear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (gpu::Device* d = Device())
    d->Clear(gpu::clear::kTarget | gpu::clear::kZBuffer, Argb(r, g, b, a), 1.0f, 0);
}

void ScreenQuad(float left, float top, float right, float bottom, float spaceWidth,
                float spaceHeight, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  gpu::Device* d = Device();
  if (!d || !(spaceWidth > 0.0f) || !(spaceHeight > 0.0f) || a == 0) return;
  ScreenState& s = S();
  if (!s.quadDeclaration) {
    static constexpr gpu::VertexElement kElements[] = {
        {0, 0, gpu::decl::kFloat4, 0, gpu::decl::kPositionT, 0},
        {0, 16, gpu::decl::kColor, 0, gpu::decl::kColorUsage, 0}};
    if (d->CreateVertexDeclaration(kElements, &s.quadDeclaration) != gpu::Result::kOk) return;
  }
  const float sx = float(d->Params().width) / spaceWidth;
  const float sy = float(d->Params().height) / spaceHeight;
  const uint32_t c = Argb(r, g, b, a);
  const QuadVertex v[4] = {{left * sx, top * sy, 0.0f, 1.0f, c},
                           {right * sx, top * sy, 0.0f, 1.0f, c},
                           {left * sx, bottom * sy, 0.0f, 1.0f, c},
                           {right * sx, bottom * sy, 0.0f, 1.0f, c}};
  d->SetVertexDeclaration(s.quadDeclaration);
  d->SetProgram(gpu::Stage::kVertex, 0);
  d->SetProgram(gpu::Stage::kPixel, 0);
  d->SetTexture(0, 0);
  d->SetRenderState(gpu::rs::kZEnable, 0);
  d->SetRenderState(gpu::rs::kCullMode, gpu::cull::kNone);
  d->SetRenderState(gpu::rs::kLighting, 0);
  d->SetRenderState(gpu::rs::kAlphaBlendEnable, a == 255 ? 0 : 1);
  d->SetRenderState(gpu::rs::kSrcBlend, gpu::blend::kSrcAlpha);
  d->SetRenderState(gpu::rs::kDestBlend, gpu::blend::kInvSrcAlpha);
  // The vertex colour alone (argument 0 is the diffuse colour).
  d->SetTextureStageState(0, gpu::tss::kColorOp, gpu::tss::kSelectArg1);
  d->SetTextureStageState(0, gpu::tss::kColorArg1, 0);
  d->SetTextureStageState(0, gpu::tss::kAlphaOp, gpu::tss::kSelectArg1);
  d->SetTextureStageState(0, gpu::tss::kAlphaArg1, 0);
  d->BeginScene();
  d->DrawPrimitiveFromMemory(gpu::Primitive::kTriangleStrip, 2, v, sizeof(QuadVertex));
  d->EndScene();
}

void ScreenPresent() {
  if (gpu::Device* d = Device()) {
    if (d->TestCooperativeLevel() != gpu::Result::kOk) d->Reset(d->Params());
    S().presented = d->Present() == gpu::Result::kOk || S().presented;
  }
}

bool SaveScreenPicture(const std::string& path) {
  gpu::Device* d = S().device.get();
  if (!d || !S().presented) {
    plat::Log("screen: no frame was shown, so no picture for '%s'", path.c_str());
    return false;
  }
  gpu::Image image;
  const gpu::Result r = d->ReadBack(d->BackBuffer(), &image);
  if (r != gpu::Result::kOk) {
    plat::Log("screen: the last frame cannot be read back: %s", gpu::ResultName(r));
    return false;
  }
  return gpu::WritePng(image, path);
}

void ResetScreenDevice() {
  ScreenState& s = S();
  if (s.device && s.quadDeclaration) s.device->Release(s.quadDeclaration);
  s.device.reset();
  s.system.reset();
  s = ScreenState{};
}
