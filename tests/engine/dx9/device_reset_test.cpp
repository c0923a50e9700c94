/*
 * Puts the renderer through device loss and reset on a device that records its calls, and checks
 * who is told, what is made again and which sizes end up in force. A test arms a fault that makes
 * the device answer lost, then draws whole frames or calls the restore functions directly. The
 * notification functions and the test buffer write to one shared event log, so their order across
 * the renderer can be compared as a list. The fixture empties that log and creates a new renderer
 * before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_light_manager.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::Result;

// The list is static and outlives a test, so SetUp must clear it or events from an earlier test
// would show up in the comparisons.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A default-pool vertex buffer, as the renderer's other files keep them.
class DefaultPoolBuffer final : public NiDX9DeviceResource {
 public:
  // Creates the buffer but does not register it. The test registers it by address, and must
  // unregister it before the local goes out of scope, because the renderer lives on until
  // TearDown.
  explicit DefaultPoolBuffer(NiDX9Renderer& renderer) { Make(renderer); }
  void OnDeviceLost(NiDX9Renderer& renderer) override {
    Events().push_back("buffer lost");
    // The handle has to be released here: a default-pool buffer still alive makes the device
    // refuse the reset.
    if (m_uiBuffer) renderer.GetD3DDevice()->Release(m_uiBuffer);
    // Zero keeps a second loss from releasing the same handle twice, and lets a non-zero Buffer()
    // after the reset prove that a new one was made.
    m_uiBuffer = 0;
  }
  bool OnDeviceReset(NiDX9Renderer& renderer) override {
    Events().push_back("buffer made");
    return Make(renderer);
  }
  void OnFrameBegin(NiDX9Renderer&) override { ++m_iFrames; }
  int m_iFrames = 0;
  plat::gpu::Handle Buffer() const { return m_uiBuffer; }

 private:
  bool Make(NiDX9Renderer& renderer) {
    return renderer.GetD3DDevice()->CreateVertexBuffer(256, 0, plat::gpu::Pool::kDefault,
                                                       &m_uiBuffer) == Result::kOk;
  }
  plat::gpu::Handle m_uiBuffer = 0;
};

// The data pointer must be a C string that outlives the registration. Returning true lets the
// functions added later be told as well.
bool LostNote(void* data) {
  Events().push_back(std::string("lost ") + static_cast<const char*>(data));
  return true;
}
// Logs before it refuses, so a test can count how often it was asked.
bool LostRefuses(void*) {
  Events().push_back("lost refuses");
  return false;
}
// Called twice for one reset, with before true and then false, so a reset with data "A" logs
// "before A" and later "after A".
bool ResetNote(bool before, void* data) {
  Events().push_back(std::string(before ? "before " : "after ") + static_cast<const char*>(data));
  return true;
}
// Refuses before the reset while its counter lasts.
bool ResetRefusesBefore(bool before, void* data) {
  // The counter belongs to the test and is changed through the pointer. Starting at 1, the first
  // call before a reset refuses and leaves 0, and the next one passes; calls after a reset never
  // use it up.
  int& refusals = *static_cast<int*>(data);
  if (before && refusals > 0) {
    --refusals;
    return false;
  }
  return true;
}
// Hands back the flag itself: true before the reset, false after it, so the device does get reset
// but the notification still fails.
bool ResetRefusesAfter(bool before, void*) { return before; }

class DeviceReset : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    Events().clear();
    renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT, or arms the fault without a count, can leave it armed,
    // and the next test's device would then start out lost.
    plat::DisarmFault(plat::Fault::kGpuDeviceLost);
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // A step that returns false ends the chain. Steps on a lost device still return true, so true
  // does not mean that anything was drawn; tests look at IsDeviceLost or the BeginScene count for
  // that.
  bool Frame() {
    return renderer->Do_BeginFrame() &&
           renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                 NiRenderer::CLEAR_ALL) &&
           renderer->EndUsingRenderTargetGroup() && renderer->Do_EndFrame() &&
           renderer->Do_DisplayFrame();
  }

  NiDX9RendererPtr renderer;
  // Borrowed from the renderer and fetched once; a reset keeps the same device object, so the
  // pointer stays good for the whole test.
  plat::gpu::Device* device = nullptr;
};

// Lost three times, then ready for a reset: three frames skipped, the lost
// functions told once, then one reset that lets go of the default pool and
// makes it again.
TEST_F(DeviceReset, AScriptedLossGivesOneReset) {
  DefaultPoolBuffer buffer(*renderer);
  renderer->RegisterDeviceResource(&buffer, NiDX9DeviceResource::STEP_TEXTURES);
  char name[] = "A";
  renderer->AddLostDeviceNotificationFunc(&LostNote, name);
  renderer->AddResetNotificationFunc(&ResetNote, name);
  renderer->AddResetNotificationFunc(nullptr, nullptr);  // skipped
  // A second depth buffer beside the default one, to show that a reset also remakes surfaces the
  // renderer did not create for itself.
  Ni2DBufferPtr extra = new NiDepthStencilBuffer(64, 64);
  NiPixelFormat d24s8;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::D24S8, d24s8);
  ASSERT_TRUE(renderer->CreateDepthStencilRendererData(extra, &d24s8, 256));
  auto* extraData = static_cast<NiDX92DBufferData*>(extra->GetRendererData());
  ASSERT_NE(extraData->GetSurface(), 0u);

  // One drawn frame before the loss brings m_iFrames to 1, so the later check shows that the three
  // skipped frames added nothing.
  ASSERT_TRUE(Frame());
  const uint32_t resets = renderer->GetResetCounter();
  // The count is how many times the device answers lost: frames one to three are skipped, and the
  // fourth finds it ready, resets it and draws.
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 3);
  const uint64_t scenes = Calls("BeginScene");
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(Frame()) << "a skipped frame is no failure";
    EXPECT_TRUE(renderer->IsDeviceLost());
    EXPECT_EQ(renderer->GetResetCounter(), resets);
  }
  EXPECT_EQ(Calls("BeginScene"), scenes);
  EXPECT_EQ(Calls("Reset"), 0u);
  EXPECT_EQ(buffer.m_iFrames, 1) << "told of drawn frames only";

  ASSERT_TRUE(Frame());
  EXPECT_FALSE(renderer->IsDeviceLost());
  EXPECT_EQ(renderer->GetResetCounter(), resets + 1);
  EXPECT_EQ(Calls("Reset"), 1u);
  EXPECT_EQ(Calls("BeginScene"), scenes + 1);
  // The buffer goes before the "before" call and is back before the "after" call, so an "after"
  // function can already use default-pool resources.
  const std::vector<std::string> expected = {"lost A", "buffer lost", "before A", "buffer made",
                                             "after A"};
  EXPECT_EQ(Events(), expected);
  EXPECT_NE(buffer.Buffer(), 0u);
  EXPECT_NE(extraData->GetSurface(), 0u) << "the additional depth surface is made again";
  // The back buffer and its depth surface are the device's new ones.
  auto* back = static_cast<NiDX92DBufferData*>(renderer->GetDefaultBackBuffer()->GetRendererData());
  EXPECT_EQ(back->GetSurface(), device->BackBuffer());
  EXPECT_NE(back->GetPixelFormat(), nullptr);
  auto* depth =
      static_cast<NiDX92DBufferData*>(renderer->GetDefaultDepthStencilBuffer()->GetRendererData());
  EXPECT_EQ(depth->GetSurface(), device->DepthStencilSurface());
  ASSERT_TRUE(Frame());
  renderer->UnregisterDeviceResource(&buffer);
  extra = nullptr;
}

// The renderer's own lights: each drawn frame starts with none on, a reset
// takes them off the device and they come back with new indices, and a light
// that goes takes its record with it.
TEST_F(DeviceReset, LightsFollowFramesResetsAndTheirOwnEnd) {
  NiDX9DeviceLightManager* lights = renderer->GetLightManager();
  ASSERT_NE(lights, nullptr);
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiVertexColorProperty> lit = new NiVertexColorProperty;
  lit->SetFlags(8);
  NiPointer<NiLight> a = static_cast<NiLight*>(NiPointLight::CreateObject());
  NiPointer<NiLight> b = static_cast<NiLight*>(NiPointLight::CreateObject());
  effects->AddEffect(a);
  effects->AddEffect(b);
  lights->SetState(effects, nullptr, lit);
  EXPECT_EQ(lights->GetEnabledCount(), 2u);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(lights->GetEnabledCount(), 0u) << "a frame starts with no light on";
  // The frame turned both lights off, so they are set again to have the loss find them in use.
  lights->SetState(effects, nullptr, lit);
  const uint32_t first = lights->GetEntry(a)->m_uiIndex;
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(lights->GetLightCount(), 0u) << "the reset took them off the device";
  lights->SetState(effects, nullptr, lit);
  // GetEntry gives null for a light without a record, so this must hold before the index is read.
  ASSERT_NE(lights->GetEntry(a), nullptr);
  // An index read before a reset must not be kept, since the same light comes back under another
  // one.
  EXPECT_NE(lights->GetEntry(a)->m_uiIndex, first);
  // The test still holds a reference to b, so its end is announced by hand; only b's record may
  // go.
  NiRenderer::PurgeEffect(b);
  EXPECT_EQ(lights->GetEntry(b), nullptr);
  EXPECT_NE(lights->GetEntry(a), nullptr);
}

// After a reset the device's lighting states are the light manager's, not the
// render-state defaults: lighting off and every material source the material,
// so a lit draw from material colours (which sets no source) is drawn so.
TEST_F(DeviceReset, LightingStatesAfterAResetAreTheLightManagers) {
  NiDX9DeviceLightManager* lights = renderer->GetLightManager();
  ASSERT_NE(lights, nullptr);
  NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
  NiPointer<NiVertexColorProperty> fromVertices = new NiVertexColorProperty;
  // 2 << 4 is 32, and with 8 the flags are 40.
  fromVertices->SetFlags(8 | 2 << 4);  // lit, ambient and diffuse from the vertices
  NiPointer<NiVertexColorProperty> fromMaterial = new NiVertexColorProperty;
  fromMaterial->SetFlags(8);
  lights->SetState(effects, nullptr, fromVertices);
  // The source must differ from 0 before the loss, or finding 0 after the reset would prove
  // nothing.
  ASSERT_EQ(device->GetRenderState(d3drs::DIFFUSEMATERIALSOURCE), 1u);
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  ASSERT_EQ(Calls("Reset"), 1u);

  const uint32_t states[] = {d3drs::LIGHTING, d3drs::EMISSIVEMATERIALSOURCE,
                             d3drs::AMBIENTMATERIALSOURCE, d3drs::DIFFUSEMATERIALSOURCE};
  for (uint32_t state : states) {
    EXPECT_EQ(device->GetRenderState(state), 0u) << "state " << state;
    // The renderer's own record is read beside the device, as the two could disagree after a
    // reset.
    EXPECT_EQ(renderer->GetRenderState()->GetRenderState(state), 0u) << "state " << state;
  }
  lights->SetState(effects, nullptr, fromMaterial);
  EXPECT_EQ(device->GetRenderState(d3drs::LIGHTING), 1u);
  for (uint32_t state :
       {d3drs::EMISSIVEMATERIALSOURCE, d3drs::AMBIENTMATERIALSOURCE, d3drs::DIFFUSEMATERIALSOURCE})
    EXPECT_EQ(device->GetRenderState(state), 0u) << "state " << state;
}

// A default-pool resource nobody lets go of makes the reset fail: frames
// stay skipped (no scene begun or ended) until it is gone.
TEST_F(DeviceReset, AFailedResetIsTriedAgainNextFrame) {
  // Created directly on the device, so the renderer does not know of it and cannot release it for
  // the reset.
  plat::gpu::Handle stray = 0;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, plat::gpu::Pool::kDefault, &stray), Result::kOk);
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  EXPECT_TRUE(Frame());  // lost
  const uint64_t ends = Calls("EndScene");
  const uint64_t refused = plat::gpu::record::RefusedCalls(*device);
  EXPECT_TRUE(Frame());  // reset refused
  EXPECT_TRUE(renderer->IsDeviceLost());
  EXPECT_EQ(renderer->GetResetCounter(), 0u);
  EXPECT_EQ(Calls("Reset"), 0u) << "a refused reset is not counted as done";
  // Exactly one more refusal: a frame tries the reset once and does not loop until it works.
  EXPECT_EQ(plat::gpu::record::RefusedCalls(*device), refused + 1);
  EXPECT_EQ(Calls("EndScene"), ends);
  // With the stray gone, the next frame resets and draws without a new loss, which takes the
  // EndScene count up by one.
  device->Release(stray);
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(renderer->IsDeviceLost());
  EXPECT_EQ(renderer->GetResetCounter(), 1u);
  EXPECT_EQ(Calls("EndScene"), ends + 1);
}

// While the device is still lost a reset can be asked for again and again:
// it answers false each time and changes nothing the game reads.
TEST_F(DeviceReset, ResettingALostDeviceWaits) {
  DefaultPoolBuffer buffer(*renderer);
  renderer->RegisterDeviceResource(&buffer, NiDX9DeviceResource::STEP_SHADERS);
  plat::ArmFault(plat::Fault::kGpuDeviceLost);  // lost until disarmed
  EXPECT_FALSE(renderer->LostDeviceRestore());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(renderer->ResetDevice());
  EXPECT_TRUE(renderer->IsDeviceLost());
  EXPECT_EQ(renderer->GetResetCounter(), 0u);
  // Disarming does not bring the device back at once: the next call still returns false, and the
  // one after it resets. A caller has to keep asking.
  plat::DisarmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_FALSE(renderer->LostDeviceRestore()) << "the last lost answer";
  EXPECT_TRUE(renderer->LostDeviceRestore());
  EXPECT_EQ(renderer->GetResetCounter(), 1u);
  EXPECT_NE(buffer.Buffer(), 0u);
  renderer->UnregisterDeviceResource(&buffer);
}

// Three refusals in turn on one renderer: before a reset, after a reset, and on a loss. Counters
// and registrations carry over from one part to the next.
TEST_F(DeviceReset, NotificationsThatRefuse) {
  int refusals = 1;
  renderer->AddResetNotificationFunc(&ResetRefusesBefore, &refusals);
  // No fault is armed here, so ResetDevice also works on a device that was never lost.
  EXPECT_FALSE(renderer->ResetDevice());
  EXPECT_EQ(Calls("Reset"), 0u) << "refused before the device is touched";
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::Recreate> Reset notification function failed before device reset "
               "- FAILING\n");
  EXPECT_TRUE(renderer->RemoveResetNotificationFunc(&ResetRefusesBefore, &refusals));
  EXPECT_EQ(renderer->GetResetNotificationFuncCount(), 1u) << "the shader system's own";

  renderer->AddResetNotificationFunc(&ResetRefusesAfter, nullptr);
  EXPECT_FALSE(renderer->ResetDevice()) << "usable, but the after-call refused";
  // The counter went up although ResetDevice returned false, so false alone does not mean that the
  // device was left as it was.
  EXPECT_EQ(renderer->GetResetCounter(), 1u);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::Recreate> Reset notification function failed after device reset "
               "- FAILING\n");

  char name[] = "B";
  // The order of adding matters: the refusing function comes first, so LostNote behind it must
  // stay silent.
  renderer->AddLostDeviceNotificationFunc(&LostRefuses, nullptr);
  renderer->AddLostDeviceNotificationFunc(&LostNote, name);
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 2);
  EXPECT_FALSE(renderer->LostDeviceRestore());
  EXPECT_FALSE(renderer->LostDeviceRestore()) << "still lost";
  const std::vector<std::string> expected = {"lost refuses"};
  EXPECT_EQ(Events(), expected) << "once per loss, none after the refusal";
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::LostDeviceRestore> Lost device notification function failed\n");
}

// One row of the table below, filled by position, so the order of the fields must match the rows.
struct RecreateCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  uint32_t width, height, useFlags;
  int refusals;  // the first resets a notification refuses
  // 2 when the new settings are in force, 1 when they failed and the old ones were restored, 0
  // when neither reset worked or the mode was turned down.
  uint32_t result;
  uint32_t finalWidth, finalHeight;
  // A try that a notification stops never reaches the device and is not counted:
  // NewFailsOldRecovers makes two tries and expects 1.
  uint64_t resets;  // device resets tried
};

class DeviceRecreate : public DeviceReset, public ::testing::WithParamInterface<RecreateCase> {};

TEST_P(DeviceRecreate, ResultsAndSizes) {
  const RecreateCase& c = GetParam();
  // A copy, because the notification counts it down and the parameter is const.
  int refusals = c.refusals;
  renderer->AddResetNotificationFunc(&ResetRefusesBefore, &refusals);
  EXPECT_EQ(renderer->Recreate(c.width, c.height, c.useFlags, 1, 0, 0, 0, 0, 0, 1, 0), c.result);
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  EXPECT_EQ(back->GetWidth(), c.finalWidth);
  EXPECT_EQ(back->GetHeight(), c.finalHeight);
  // The present parameters, back buffer and depth buffer must agree on the size, also after a fall
  // back to the old one.
  EXPECT_EQ(renderer->GetPresentParams()->BackBufferWidth, c.finalWidth);
  EXPECT_EQ(renderer->GetDefaultDepthStencilBuffer()->GetWidth(), c.finalWidth);
  EXPECT_EQ(Calls("Reset"), c.resets);
  EXPECT_EQ(renderer->GetCreationArg(0), 640u) << "the creation arguments stay";
}

// With one refusal, 800x600 is stopped, the counter drops to 0 and the return to 640x480 passes:
// result 1, one reset. With two, both tries are stopped: result 0, no reset. The unsupported
// 1234x567 is turned down before any reset, so its 640x480 setup stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRecreate,
    ::testing::Values(RecreateCase{"WindowedResize", 800, 600, 0, 0, 2, 800, 600, 1},
                      RecreateCase{"UnsupportedFullScreen", 1234, 567,
                                   NiDX9Renderer::USE_FULLSCREEN, 0, 0, 640, 480, 0},
                      RecreateCase{"SupportedFullScreen", 1024, 768, NiDX9Renderer::USE_FULLSCREEN,
                                   0, 2, 1024, 768, 1},
                      RecreateCase{"NewFailsOldRecovers", 800, 600, 0, 1, 1, 640, 480, 1},
                      RecreateCase{"NeitherResets", 800, 600, 0, 2, 0, 640, 480, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
