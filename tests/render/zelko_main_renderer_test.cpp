// The application over the device renderer on the recording back end: the
// renderer it makes and the cleared frame it shows, its render frame over the
// scene roots, the close objects between two depth clears and the time
// cycle's colours in the frame's constants.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "render/zelko_material.h"
#include "services/gameplay_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace gpu = plat::gpu;

namespace {

class ZelkoRendererTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetZelkoMainState();
    InstallScreenDeviceSystem();
  }
  void TearDown() override {
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    ResetZelkoMainState();
    EngineTest::TearDown();
  }
};

TEST_F(ZelkoRendererTest, WithoutABackEndNoRendererIsMade) {
  SelectScreenBackEnd(ScreenBackEnd::kNone);
  ZelkoMain app;
  EXPECT_TRUE(app.CreateRenderer());
  EXPECT_EQ(app.GetRenderer(), nullptr);
  EXPECT_EQ(ScreenRenderer(), nullptr);
  app.Terminate();
}

// The screen targets follow the back buffer: a copy texture of its size and
// a group over it; both go with the application.
TEST_F(ZelkoRendererTest, TheScreenTargetsAreMadeAtTheBackBuffersSize) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  app.width = 320;
  app.height = 240;
  ASSERT_TRUE(app.CreateRenderer());
  NiRenderer* renderer = app.GetRenderer();
  ASSERT_NE(renderer, nullptr);
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  ASSERT_NE(back, nullptr);
  NiRenderedTexture* copy = GetScreenCopyTexture();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetWidth(), back->GetWidth());
  EXPECT_EQ(copy->GetHeight(), back->GetHeight());
  NiRenderTargetGroupPtr group = GetBackBufferRenderTargetGroup();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetBuffer(0), back);
  EXPECT_EQ(group->GetDepthStencilBuffer(), renderer->GetDefaultDepthStencilBuffer());
  group = nullptr;
  // The cleared frame was shown and nothing is left bound.
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
  EXPECT_EQ(GetRendererFrameCount(), 1u);
  app.Terminate();
  EXPECT_EQ(GetScreenCopyTexture(), nullptr);
  EXPECT_FALSE(GetBackBufferRenderTargetGroup());
}

// A narrow window gets a 4:3 back buffer; the renderer is black and has
// shown one cleared frame.
TEST_F(ZelkoRendererTest, TheRendererIsMadeOverTheScreenAndShowsOneClearedFrame) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  app.width = 200;
  app.height = 200;
  ASSERT_TRUE(app.CreateRenderer());
  auto* renderer = dynamic_cast<NiDX9Renderer*>(app.GetRenderer());
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(ScreenRenderer(), renderer);
  EXPECT_EQ(renderer->GetBackgroundColorARGB(), 0xFF000000u);
  gpu::Device* d = ScreenDevice();
  EXPECT_EQ(d->Params().width, 200u);
  EXPECT_EQ(d->Params().height, 150u);
  EXPECT_EQ(d->GetRenderState(181), 0x4D504F43u);
  const gpu::Device& back = *ScreenBackEndDevice();
  EXPECT_EQ(gpu::record::CallCount(back, "Present"), 1u);
  EXPECT_EQ(renderer->GetFrameID(), 1u);
  EXPECT_EQ(renderer->GetFrameState(), NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  app.Terminate();
  EXPECT_EQ(ScreenRenderer(), nullptr);
}

// The frame's steps are the shadow step and the main step; the main click
// clears everything and draws the four roots with the camera, culling the
// scene root with the game's culling process into its accumulator.
TEST_F(ZelkoRendererTest, TheRenderFrameDrawsTheRootsThroughTheMainClick) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  ASSERT_TRUE(app.CreateRenderer());
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  ASSERT_NE(app.GetRenderFrame(), nullptr);
  EXPECT_EQ(app.GetRenderFrame()->GetRenderSteps().GetSize(), 2u);
  QmZelkoMainViewRenderClick* click = app.GetMainViewClick();
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->GetCamera(), app.GetCamera());
  EXPECT_EQ(click->GetCloudsRoot(), GetSceneRoot(SceneRoot::kClouds));
  EXPECT_EQ(click->GetSceneRoot(), app.GetScene());
  EXPECT_EQ(click->GetRenderLastRoot(), GetSceneRoot(SceneRoot::kRenderLast));
  EXPECT_EQ(click->GetRenderCloseRoot(), GetSceneRoot(SceneRoot::kRenderClose));
  ASSERT_NE(click->GetCullingProcess(), nullptr);
  EXPECT_EQ(click->GetAccumulator(), app.GetAccumulator());

  const gpu::Device& back = *ScreenBackEndDevice();
  const uint64_t clears = gpu::record::CallCount(back, "Clear");
  ScreenBeginFrame();
  app.RenderFrame();
  // The click bound the back buffer and cleared it inside the game's frame.
  EXPECT_TRUE(app.GetRenderer()->IsRenderTargetGroupActive());
  EXPECT_EQ(app.GetRenderer()->GetFrameState(), NiRenderer::FRAMESTATE_INSIDE_FRAME);
  EXPECT_EQ(gpu::record::CallCount(back, "Clear"), clears + 1);
  ScreenPresent();
  EXPECT_EQ(app.GetRenderer()->GetFrameID(), 2u);
  app.Terminate();
}

// The frame's and each step's callbacks run around the steps; a refusing
// pre-processing callback ends the frame or skips its step.
TEST_F(ZelkoRendererTest, TheRenderFrameCallsTheFrameAndStepCallbacks) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  ASSERT_TRUE(app.CreateRenderer());
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  NiRenderFrame* frame = app.GetRenderFrame();
  ASSERT_NE(frame, nullptr);
  NiRenderStep* first = frame->GetRenderSteps().GetAt(0);
  NiRenderStep* second = frame->GetRenderSteps().GetAt(1);
  ASSERT_NE(second, nullptr);
  struct Log {
    std::string calls;
    bool frameGoes = true, stepGoes = true;
  } log;
  frame->SetPreProcessingCallback(
      [](NiRenderFrame*, void* d) {
        static_cast<Log*>(d)->calls += "F<";
        return static_cast<Log*>(d)->frameGoes;
      },
      &log);
  frame->SetPostProcessingCallback(
      [](NiRenderFrame*, void* d) { static_cast<Log*>(d)->calls += "F>"; }, &log);
  first->SetPreProcessingCallback(
      [](NiRenderStep*, void* d) {
        static_cast<Log*>(d)->calls += "1<";
        return static_cast<Log*>(d)->stepGoes;
      },
      &log);
  first->SetPostProcessingCallback(
      [](NiRenderStep*, void* d) { static_cast<Log*>(d)->calls += "1>"; }, &log);
  second->SetPostProcessingCallback(
      [](NiRenderStep*, void* d) { static_cast<Log*>(d)->calls += "2>"; }, &log);
  struct Case {
    bool frameGoes, stepGoes;
    const char* calls;
  };
  for (const Case& c :
       {Case{true, true, "F<1<1>2>F>"}, Case{true, false, "F<1<2>F>"}, Case{false, true, "F<"}}) {
    SCOPED_TRACE(c.calls);
    log = {"", c.frameGoes, c.stepGoes};
    ScreenBeginFrame();
    app.RenderFrame();
    ScreenPresent();
    EXPECT_EQ(log.calls, c.calls);
  }
  app.Terminate();
}

TEST_F(ZelkoRendererTest, CloseObjectsSitBetweenTwoDepthClears) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  ASSERT_TRUE(app.CreateRenderer());
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  const gpu::Device& back = *ScreenBackEndDevice();
  // Outside a bound target nothing is cleared.
  const uint64_t before = gpu::record::CallCount(back, "Clear");
  app.RenderCloseObjects();
  EXPECT_EQ(gpu::record::CallCount(back, "Clear"), before);
  ScreenBeginFrame();
  app.RenderFrame();
  const uint64_t drawn = gpu::record::CallCount(back, "Clear");
  app.RenderCloseObjects();
  EXPECT_EQ(gpu::record::CallCount(back, "Clear"), drawn + 2);
  // Depth alone (the device's depth flag).
  const std::string frame = gpu::record::CurrentFrame(back);
  EXPECT_NE(frame.rfind("Clear 2 "), std::string::npos) << frame;
  ScreenPresent();
  app.Terminate();
}

void ExpectConstant(const char* name, const float (&want)[4]) {
  uint32_t size = 0;
  const void* data = nullptr;
  ASSERT_TRUE(NiShaderFactory::GetGlobalShaderConstant(NiFixedString(name), size, data)) << name;
  ASSERT_EQ(size, 16u) << name;
  const float* got = static_cast<const float*>(data);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << name << " " << i;
}

TEST_F(ZelkoRendererTest, TheFogAndSkyConstantsAreTheTimeCyclesColours) {
  NiPointer<NiShaderFactory> factory = new NiShaderFactory;
  UpdateFrameConstants(nullptr);
  ExpectConstant("cFog", {0.0f, 0.0f, 0.0f, 1.0f});
  struct TimeCycle : GameplayService {
    void TimeCycleColours(FrameColours& c) override {
      c.fog[0] = 255, c.fog[1] = 51, c.fog[2] = 0;
      c.skyTop[2] = 255;
      c.skyBottom[0] = c.skyBottom[1] = c.skyBottom[2] = 102;
    }
  } timeCycle;
  ScopedService<GameplayService> guard{&timeCycle};
  UpdateFrameConstants(nullptr);
  ExpectConstant("cFog", {1.0f, 0.2f, 0.0f, 1.0f});
  ExpectConstant("cSkyTop", {0.0f, 0.0f, 1.0f, 1.0f});
  ExpectConstant("cSkyBottom", {0.4f, 0.4f, 0.4f, 1.0f});
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(NiFixedString("cFog")), 1u);
}

}  // namespace

// The world's effect family is what geometry without a material of its own
// draws with, and every light kind's shadow casters draw with its depth
// technique through one swap processor.
TEST_F(ZelkoRendererTest, ZelkoDefIsTheDefaultMaterialAndTheShadowSwapsUseIt) {
  ASSERT_TRUE(NiShadowManager::Initialize());
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  {
    ZelkoMain app;
    ASSERT_TRUE(app.CreateRenderer());
    NiMaterial* material = app.GetRenderer()->GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName().c_str(), "ZelkoDef");
    auto* zelko = dynamic_cast<QmZelkoMaterial*>(material);
    ASSERT_NE(zelko, nullptr);
    ASSERT_TRUE(app.CreateScene());
    NiShadowManager* shadows = NiShadowManager::GetShadowManager();
    auto* swap = dynamic_cast<QmZelkoMaterialSwapProcessor*>(shadows->GetMaterialSwapProcessor(0));
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(shadows->GetMaterialSwapProcessor(1), swap);
    EXPECT_EQ(shadows->GetMaterialSwapProcessor(2), swap);
    app.Terminate();
  }
  NiShadowManager::Shutdown();
}

// The game's main camera is the main view's; a shown view stands in for it
// for one frame only.
TEST_F(ZelkoRendererTest, TheMainCameraIsTheViewUnlessAViewIsShownForTheFrame) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ZelkoMain app;
  ASSERT_TRUE(app.CreateRenderer());
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  RwCamera* main = RwCamera::Create();
  ASSERT_NE(main, nullptr);
  RwCamera* const saved = g_pMainCamera;
  g_pMainCamera = main;
  NiPointer<NiCamera> shown = new NiCamera;
  app.ShowViewFrom(shown);
  ScreenBeginFrame();
  app.RenderFrame();
  ScreenPresent();
  EXPECT_EQ(app.GetMainViewClick()->GetCamera(), shown.Get());
  EXPECT_EQ(app.GetCamera(), main);
  ScreenBeginFrame();
  app.RenderFrame();
  ScreenPresent();
  EXPECT_EQ(app.GetMainViewClick()->GetCamera(), main);
  g_pMainCamera = saved;
  app.Terminate();
  RwCamera::Destroy(main);
}
