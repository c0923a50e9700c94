// The second renderer on the recording run-time: creation from settings,
// the default group over a swap chain, clears, presentation with occlusion
// and removal, and camera data.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texture.h"
#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// Makes no renderer in SetUp, because the tests differ in the settings they create it from.
class D3D10Renderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NiInit(nullptr); }
  static void TearDownTestSuite() { NiShutdown(); }
  void SetUp() override {
    rec::Reset();
    NiD3D10CreateErrorRecord();
  }
  void TearDown() override {
    // The renderer goes first, while the library and the error record it worked with still exist.
    renderer = nullptr;
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    rec::Reset();
  }
  // A false result does not mean a null renderer: after a failed creation the pointer can hold a
  // renderer without a device.
  bool MakeWindowed(uint32_t width = 800, uint32_t height = 600) {
    return NiD3D10Renderer::Create(NiD3D10RendererSettings(1, width, height), renderer);
  }
  std::string Calls() const { return rec::CallText(*renderer->GetD3D10Device()); }
  // Needs a default back buffer, so it is for windowed renderers only. The result is null when the
  // buffer's data does not belong to a swap chain.
  rt::SwapChain* Chain() const {
    auto* data = dynamic_cast<NiD3D10SwapChainBufferData*>(
        renderer->GetDefaultBackBuffer()->GetRendererData());
    return data ? data->GetSwapChain() : nullptr;
  }
  // Opens a frame and uses the default group once, but does not display it; tests call
  // Do_DisplayFrame themselves to check its result. A failed assertion here leaves only this
  // helper, and the calling test goes on.
  void Frame() {
    ASSERT_TRUE(renderer->Do_BeginFrame());
    ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                      NiRenderer::CLEAR_ALL));
    ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  }
  NiD3D10RendererPtr renderer;
};

TEST_F(D3D10Renderer, EmptySettingsGiveADeviceWithoutAGroup) {
  // Default settings name no window, so there is a device but no swap chain, and hence no default
  // group or buffers.
  ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  EXPECT_NE(renderer->GetD3D10Device(), nullptr);
  EXPECT_EQ(renderer->GetDefaultRenderTargetGroup(), nullptr);
  EXPECT_EQ(renderer->GetDefaultDepthStencilBuffer(), nullptr);
  EXPECT_EQ(renderer->GetDefaultBackBuffer(), nullptr);
  EXPECT_EQ(NiD3D10Renderer::GetRenderer(), renderer);
  EXPECT_TRUE(renderer->IsFormatSupported(28, rt::support::kDisplay));
  // Initialization works once for each renderer. A second attempt is refused with a warning.
  EXPECT_FALSE(renderer->Initialize(NiD3D10RendererSettings()));
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: Attempting to initialize renderer that is already "
               "initialized.\n");
}

TEST_F(D3D10Renderer, InitializationRecordsShaderVersionsAndTheDefaultFormat) {
  // The placeholder format is shared by the whole process. It is reset here so that the check
  // below sees what creation sets, and again at the end for the tests that follow.
  NiTexture::ResetPlaceholderPixelFormat();
  ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  // The high half tells the kind of shader, FFFE for vertex, FFFD for geometry and FFFF for pixel,
  // and the low half is version 4.0.
  EXPECT_EQ(renderer->GetVertexShaderVersion(), 0xFFFE0400u);
  EXPECT_EQ(renderer->GetGeometryShaderVersion(), 0xFFFD0400u);
  EXPECT_EQ(renderer->GetPixelShaderVersion(), 0xFFFF0400u);
  // Three words each for vertex, geometry and pixel shaders, then three zeros and a final 32.
  const uint32_t expected[NiD3D10Renderer::SHADER_VERSION_WORDS] = {
      0xFFFE0400u, 0xFFFE0101u, 0xFFFE0400u, 0xFFFD0400u, 0xFFFD0400u, 0xFFFD0400u, 0xFFFF0400u,
      0xFFFF0101u, 0xFFFF0400u, 0,           0,           0,           32};
  for (uint32_t i = 0; i < NiD3D10Renderer::SHADER_VERSION_WORDS; ++i)
    EXPECT_EQ(renderer->GetShaderVersionRecord()[i], expected[i]) << i;
  // The service objects come with the device.
  ASSERT_NE(renderer->GetDeviceState(), nullptr);
  ASSERT_NE(renderer->GetRenderStateManager(), nullptr);
  EXPECT_NE(renderer->GetConstantBufferBindings(), nullptr);
  EXPECT_TRUE(renderer->SetHorizontalMirror(true));
  // The mirror reaches the bound rasterizer state only when the states are committed.
  renderer->GetRenderStateManager()->CommitStates();
  EXPECT_FALSE(renderer->GetDeviceState()->GetRasterizerState()->GetDesc().frontCounterClockwise)
      << "the mirror turns the winding over";
  // The engine's default 32-bit format is 8-bit RGBA from now on.
  EXPECT_TRUE(NiTexture::GetPlaceholderPixelFormat() == *NiPixelFormat::GetStaticDXGIFormat(28));
  NiTexture::ResetPlaceholderPixelFormat();
}

// Counts the renderer-data releases it is asked for, in order.
class Owner : public NiNode {
 public:
  explicit Owner(std::string* order, char name) : order_(order), name_(name) {}
  // Releases nothing and only adds the owner's letter, so the string ends up spelling the order of
  // the calls.
  void PurgeRendererData(NiRenderer*) override { *order_ += name_; }

 private:
  // Not owned. The string has to outlive the node, so the test declares it before its owners.
  std::string* order_;
  char name_;
};

TEST_F(D3D10Renderer, RendererDataOwnersGoLastFirst) {
  ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  std::string order;
  NiPointer<Owner> a = new Owner(&order, 'a'), b = new Owner(&order, 'b');
  renderer->AddRendererDataOwner(a);
  renderer->AddRendererDataOwner(b);
  EXPECT_TRUE(renderer->FindRendererDataOwner(a));
  // Owners are purged from the last added to the first, and the list is emptied on the way, so a
  // can no longer be found.
  renderer->PurgeRendererDataOwners();
  EXPECT_EQ(order, "ba");
  EXPECT_FALSE(renderer->FindRendererDataOwner(a));
  // Set from the start, as the first renderer's shadow-write cull flag.
  EXPECT_TRUE(NiD3D10Renderer::GetShadowCullReversal());
  renderer->SetShadowCullReversal(false);
  EXPECT_FALSE(NiD3D10Renderer::GetShadowCullReversal());
  // The flag is read through a static getter and is not tied to this renderer, so it is put back
  // for later tests.
  renderer->SetShadowCullReversal(true);
}

TEST_F(D3D10Renderer, AdapterChoice) {
  NiD3D10RendererSettings settings;
  // An index of -1 asks for the reference driver and is kept as it is, rather than being replaced
  // by a real adapter's number.
  settings.m_iAdapterIndex = -1;
  ASSERT_TRUE(NiD3D10Renderer::Create(settings, renderer));
  EXPECT_EQ(renderer->GetAdapterIndex(), -1);
  EXPECT_EQ(renderer->GetD3D10Device()->GetDriverType(), rt::DriverType::kReference);
  // There is no adapter 5 on the recorded machine, so creation falls back to adapter 0 with the
  // hardware driver instead of failing.
  settings.m_iAdapterIndex = 5;
  ASSERT_TRUE(NiD3D10Renderer::Create(settings, renderer));
  EXPECT_EQ(renderer->GetAdapterIndex(), 0);
  EXPECT_EQ(renderer->GetD3D10Device()->GetDriverType(), rt::DriverType::kHardware);
}

TEST_F(D3D10Renderer, MissingLibrariesFailCreation) {
  rec::SetLibraryMissing("DXGI.dll", true);
  EXPECT_FALSE(MakeWindowed());
  // Creation failed, yet the renderer object exists and can be asked for its missing device.
  EXPECT_EQ(renderer->GetD3D10Device(), nullptr);
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: System enumeration failed; device cannot be created.\n");
  renderer = nullptr;
  rec::SetLibraryMissing("DXGI.dll", false);
  // The machine was listed while the library was whole; then it loses a name.
  NiD3D10SystemDescPtr listed;
  // Listing the machine now gets the second attempt past the enumeration step, so that it fails at
  // the loading step instead.
  NiD3D10SystemDesc::GetSystemDesc(listed);
  ASSERT_TRUE(listed->IsEnumerated());
  // Unloads the library, so the next creation has to look its entry points up again and notices
  // the missing one.
  NiD3D10ReleaseLibrary();
  // A single missing entry point is enough to make the whole library count as not loaded.
  rec::SetEntryMissing("D3D10ReflectShader", true);
  EXPECT_FALSE(MakeWindowed());
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: D3D10 library failed loading; device cannot be "
               "created.\n");
  // Without a device every device call warns and does nothing.
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ALL);
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: Can't call ClearBuffer without a valid device.\n");
}

TEST_F(D3D10Renderer, WindowGetsAGroupWithDepthAndPresentsOncePerFrame) {
  ASSERT_TRUE(MakeWindowed());
  NiRenderTargetGroup* group = renderer->GetDefaultRenderTargetGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(renderer->GetDefaultBackBuffer()->GetWidth(), 800u);
  ASSERT_NE(renderer->GetDefaultDepthStencilBuffer(), nullptr);
  EXPECT_EQ(renderer->GetDefaultDepthStencilBuffer()->GetHeight(), 600u);
  // No format asked: the renderer's choice for 32 depth and 8 stencil bits.
  EXPECT_EQ(NiD3D10GetDXGIFormat(
                *renderer->GetDefaultDepthStencilBuffer()->GetRendererData()->GetPixelFormat()),
            20u);
  EXPECT_TRUE(renderer->ValidateRenderTargetGroup(group));

  // The colour has no alpha of its own; the renderer stores it with alpha 1, which also appears in
  // the clear call below.
  renderer->SetBackgroundColor(NiColor{0.25f, 0.5f, 0.75f});
  NiColorA background;
  renderer->GetBackgroundColor(background);
  EXPECT_EQ(background.a, 1.0f);
  Frame();
  // The same chain touched by a second group in the frame is presented once.
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, 0));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  // Two uses of the group in one frame leave a single entry, because the list holds each chain
  // once.
  EXPECT_EQ(renderer->GetPresentListLength(), 1u);
  ASSERT_TRUE(renderer->Do_DisplayFrame());
  EXPECT_EQ(rec::PresentCount(*Chain()), 1u);
  const std::string calls = Calls();
  EXPECT_NE(calls.find("SetRenderTargets 1 depth"), std::string::npos);
  EXPECT_NE(calls.find("ClearRenderTargetView 0.250 0.500 0.750 1.000"), std::string::npos);
  // Flags 3 clear depth and stencil together, to depth 1 and stencil 0.
  EXPECT_NE(calls.find("ClearDepthStencilView 3 1.000 0"), std::string::npos);
}

TEST_F(D3D10Renderer, ClearFlagsChooseWhatIsCleared) {
  ASSERT_TRUE(MakeWindowed());
  // Flags 6 select depth and stencil without the back buffer, so opening the group clears only the
  // depth buffer.
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(), 6));
  EXPECT_EQ(rec::CallCount(*renderer->GetD3D10Device(), "ClearRenderTargetView"), 0u);
  EXPECT_EQ(rec::CallCount(*renderer->GetD3D10Device(), "ClearDepthStencilView"), 1u);
  // The clear for the back buffer adds one target clear and leaves the count of depth clears at 1.
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER);
  EXPECT_EQ(rec::CallCount(*renderer->GetD3D10Device(), "ClearRenderTargetView"), 1u);
  EXPECT_EQ(rec::CallCount(*renderer->GetD3D10Device(), "ClearDepthStencilView"), 1u);
  renderer->EndUsingRenderTargetGroup();
}

// The notification functions are plain function pointers, so they share their answer and counters
// with the tests through globals. Each test sets the ones it uses before it starts.
bool g_allowOcclusion = true;
uint32_t g_occlusionCalls = 0;
bool OnOcclusion(bool, void*) {
  ++g_occlusionCalls;
  // The return value decides whether the renderer may enter the occluded state.
  return g_allowOcclusion;
}
uint32_t g_lostCalls = 0;
bool OnLost(void*) {
  ++g_lostCalls;
  return true;
}

TEST_F(D3D10Renderer, OcclusionStopsFramesUntilTheWindowShowsAgain) {
  ASSERT_TRUE(MakeWindowed());
  renderer->AddOcclusionNotificationFunction(&OnOcclusion, nullptr);
  g_occlusionCalls = 0;
  g_allowOcclusion = false;
  Frame();
  rec::SetOccluded(*Chain(), true);
  // A refused occlusion makes the display fail and leaves the renderer running, so the next frame
  // can still begin.
  EXPECT_FALSE(renderer->Do_DisplayFrame());
  EXPECT_FALSE(renderer->IsOccluded()) << "the notification said no";
  g_allowOcclusion = true;
  Frame();
  // Once the notification agrees, the display counts as a success even though the window cannot be
  // seen.
  EXPECT_TRUE(renderer->Do_DisplayFrame());
  EXPECT_TRUE(renderer->IsOccluded());
  // While occluded, beginning a frame only tests whether the window is back. It fails without
  // another notification.
  EXPECT_FALSE(renderer->Do_BeginFrame());
  rec::SetOccluded(*Chain(), false);
  EXPECT_TRUE(renderer->Do_BeginFrame());
  EXPECT_FALSE(renderer->IsOccluded());
  // One call for the refusal, one for the accepted occlusion and one for the window's return.
  EXPECT_EQ(g_occlusionCalls, 3u);
}

TEST_F(D3D10Renderer, RemovalLosesTheDevice) {
  ASSERT_TRUE(MakeWindowed());
  renderer->AddDeviceLostNotificationFunction(&OnLost, nullptr);
  g_lostCalls = 0;
  Frame();
  // The device is removed between drawing and displaying, so the loss is first noticed by the
  // present call.
  rec::RemoveDevice(*renderer->GetD3D10Device(), rt::Status::kDeviceHung);
  EXPECT_FALSE(renderer->Do_DisplayFrame());
  EXPECT_TRUE(renderer->IsDeviceLost());
  EXPECT_EQ(g_lostCalls, 1u);
  // A position of 0 means that the warning begins with this text; whatever follows is left open.
  EXPECT_EQ(std::string(NiD3D10GetLastWarning())
                .find("NiD3D10Renderer WARNING: ID3D10Device::GetDeviceRemovedReason reports the "
                      "device has hung."),
            0u);
  EXPECT_EQ(renderer->GetPresentListLength(), 1u) << "what was not shown stays listed";
  EXPECT_FALSE(renderer->Do_BeginFrame());
  // An ordinary failure is reported as an error with its result code, 0x80004005, and does not run
  // the lost notification a second time.
  EXPECT_FALSE(renderer->HandlePresentResult(rt::Status::kFail));
  EXPECT_EQ(g_lostCalls, 1u);
  EXPECT_STREQ(NiD3D10GetLastErrorString(),
               "NiD3D10Renderer ERROR: Error displaying swap chain.Error HRESULT = 0x80004005.\n");
}

TEST_F(D3D10Renderer, DepthBuffersMustCoverTheColourBuffer) {
  ASSERT_TRUE(MakeWindowed(800, 600));
  Ni2DBuffer* colour = renderer->GetDefaultBackBuffer();
  // Format 45 has 24 bits of depth and 8 of stencil.
  const NiPixelFormat* d24 = NiD3D10GetPixelFormat(45);
  NiDepthStencilBufferPtr small = NiDepthStencilBuffer::Create(640, 480, renderer, d24, 256);
  NiDepthStencilBufferPtr large = NiDepthStencilBuffer::Create(1024, 768, renderer, d24, 256);
  ASSERT_TRUE(small && large);
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(colour, small));
  // Larger is fine: the depth buffer has to cover the colour buffer, not match its size.
  EXPECT_TRUE(renderer->IsDepthBufferCompatible(colour, large));
  // Going without a depth buffer is allowed.
  EXPECT_TRUE(renderer->IsDepthBufferCompatible(colour, nullptr));
  // A multisampled depth buffer does not pair with a single-sampled target.
  NiDepthStencilBufferPtr sampled = NiDepthStencilBuffer::Create(800, 600, renderer, d24, 0x0401);
  ASSERT_TRUE(sampled);
  // The size equals the colour buffer's, so the sampling is the only thing left that can make the
  // pair incompatible.
  EXPECT_EQ(sampled->GetRendererData()->GetMultiSample(), 0x0401);
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(colour, sampled));
}

TEST_F(D3D10Renderer, GroupsOfUnequalOrRepeatedBuffersFailValidation) {
  ASSERT_TRUE(MakeWindowed());
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  NiPointer<NiRenderTargetGroup> twice = NiRenderTargetGroup::Create(2, renderer);
  ASSERT_TRUE(twice);
  // The same buffer in both slots has matching sizes, so validation can fail only because of the
  // repetition.
  twice->AttachBuffer(back, 0);
  twice->AttachBuffer(back, 1);
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(twice));
  // A second chain of another width.
  rt::SwapChainDesc narrow;
  narrow.mode.width = 640;
  narrow.mode.height = 480;
  NiPointer<NiRenderTargetGroup> other = renderer->CreateRenderTargetGroupFromSwapChain(
      renderer->CreateSwapChain(narrow, 0), false, 0);
  ASSERT_TRUE(other);
  NiPointer<NiRenderTargetGroup> mixed = NiRenderTargetGroup::Create(2, renderer);
  mixed->AttachBuffer(back, 0);
  // Two different buffers this time, 800 by 600 and 640 by 480, so the unequal size is what fails.
  mixed->AttachBuffer(other->GetBuffer(0), 1);
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(mixed));
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(nullptr));
}

TEST_F(D3D10Renderer, ViewportsAreTruncatedFractionsOfTheTarget) {
  ASSERT_TRUE(MakeWindowed(800, 600));
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(), 0));
  const NiFrustum frustum(-0.5f, 0.5f, 0.4f, -0.4f, 1.0f, 100.0f, false);
  // The arguments are location L, direction D, up U and right R, then the frustum and the port as
  // left, right, top, bottom. The port counts upwards from the bottom, so y is (1 - 0.75) * 600 =
  // 150; x is 0.25 * 800 = 200, and the size is half the target, 400 by 300.
  renderer->Do_SetCameraData(NiPoint3(1, 2, 3), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1),
                             NiPoint3(1, 0, 0), frustum, NiRect{0.25f, 0.75f, 0.75f, 0.25f});
  EXPECT_NE(Calls().find("SetViewports 200,150 400x300"), std::string::npos);
  // 0.999 * 800 is 799.2, which is cut to 799 and not rounded up.
  renderer->Do_SetCameraData(NiPoint3(1, 2, 3), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1),
                             NiPoint3(1, 0, 0), frustum, NiRect{0.0f, 0.999f, 1.0f, 0.0f});
  EXPECT_NE(Calls().find("SetViewports 0,0 799x600"), std::string::npos);
  const float* view = renderer->GetViewMatrix();
  EXPECT_EQ(view[12], -1.0f);  // -(R . L)
  EXPECT_EQ(view[13], -3.0f);  // -(U . L)
  EXPECT_EQ(view[14], -2.0f);  // -(D . L)
  // The pointer leads to the renderer's own matrix, so the later checks read new values through it
  // after each camera change.
  const float* proj = renderer->GetProjectionMatrix();
  // 2 / (right - left) is 2. With near 1 and far 100 the depth terms are 100/99 and -100/99, which
  // map near to 0 and far to 1.
  EXPECT_FLOAT_EQ(proj[0], 2.0f);
  EXPECT_FLOAT_EQ(proj[10], 100.0f / 99.0f);
  EXPECT_FLOAT_EQ(proj[11], 1.0f);
  EXPECT_FLOAT_EQ(proj[14], -100.0f / 99.0f);
  NiPoint3 l, d, u, r;
  NiFrustum f;
  NiRect port;
  renderer->Do_GetCameraData(l, d, u, r, f, port);
  EXPECT_EQ(l.z, 3.0f);
  EXPECT_EQ(d.y, 1.0f);
  EXPECT_EQ(f.m_fFar, 100.0f);
  // The port comes back as it was given, not as the truncated viewport.
  EXPECT_EQ(port.m_right, 0.999f);

  // The mirror turns x over and the off-centre term's sign.
  const NiFrustum offCentre(-0.25f, 0.75f, 0.5f, -0.5f, 1.0f, 10.0f, false);
  // The mirror enters the projection when camera data is next set, so each change of it is
  // followed by a new call.
  renderer->SetHorizontalMirror(true);
  renderer->Do_SetCameraData(NiPoint3(), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 0),
                             offCentre, NiRect{});
  EXPECT_FLOAT_EQ(proj[0], -2.0f);
  // The off-centre term is -(right + left) / (right - left) = -(0.75 - 0.25) / 1 = -0.5, and the
  // mirror makes it 0.5.
  EXPECT_FLOAT_EQ(proj[8], 0.5f);
  renderer->SetHorizontalMirror(false);
  renderer->Do_SetCameraData(NiPoint3(), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 0),
                             offCentre, NiRect{});
  EXPECT_FLOAT_EQ(proj[0], 2.0f);
  EXPECT_FLOAT_EQ(proj[8], -0.5f);

  // Null selects the renderer's own screen camera: orthographic, centred on (0.5, 0.5) and using
  // the whole target.
  renderer->Do_SetScreenSpaceCameraData(nullptr);
  renderer->Do_GetCameraData(l, d, u, r, f, port);
  EXPECT_EQ(l.x, 0.5f);
  EXPECT_EQ(l.y, 0.5f);
  EXPECT_EQ(l.z, -1.0f);
  EXPECT_TRUE(f.m_bOrtho);
  // The frustum is shifted by half a pixel, which is 0.5 / 800 = 1/1600 of the target's width.
  EXPECT_FLOAT_EQ(f.m_fLeft, 1.0f / 1600.0f - 0.5f);
  EXPECT_EQ(f.m_fFar, 10000.0f);
  EXPECT_NE(Calls().find("SetViewports 0,0 800x600"), std::string::npos);
  renderer->EndUsingRenderTargetGroup();
}

TEST_F(D3D10Renderer, FogMaximumAndEmptyDraws) {
  ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  renderer->SetFogMaximum(0.0f);
  // Zero is raised to a small minimum, because the fog scale divides by the maximum. (1 - 0.00001)
  // / 0.00001 gives the 99999 below.
  EXPECT_EQ(renderer->GetFogMaximum(), 0.00001f);
  EXPECT_FLOAT_EQ(renderer->GetFogScale(), 99999.0f);
  // Nothing to draw: no draw and no error shader.
  renderer->Do_RenderShape(nullptr);
  renderer->Do_RenderLines(nullptr);
  EXPECT_EQ(renderer->GetErrorShaderDraws(), 0u);
}

// The back buffer's pixels as 8-bit RGBA (a wider format refused with a
// warning), and saved as the first renderer saves them: PNG or JPEG under
// the working folder.
TEST_F(D3D10Renderer, ScreenShotsReadTheBackBufferAndKeepToTheWorkingFolder) {
  // The order matters: 28 comes last because the renderer left over from the loop is used for the
  // saving tests, and format 24 cannot be read back.
  for (const rt::Format format : {rt::Format(24), rt::Format(29), rt::Format(28)}) {
    renderer = nullptr;
    NiD3D10RendererSettings settings(1, 4, 2);
    settings.m_kSwapChain.mode.format = format;
    ASSERT_TRUE(NiD3D10Renderer::Create(settings, renderer)) << format;
    auto* back =
        static_cast<NiD3D102DBufferData*>(renderer->GetDefaultBackBuffer()->GetRendererData());
    ASSERT_NE(back, nullptr);
    // A windowed chain snaps to the nearest mode: fill what it has.
    const rt::Texture2DDesc desc = back->GetTexture()->GetDesc();
    ASSERT_GE(desc.height, 2u);
    // Four bytes a pixel suit all three formats, since format 24 packs 10, 10, 10 and 2 bits into
    // 32.
    std::vector<uint8_t> pixels(size_t(desc.width) * desc.height * 4);
    for (uint32_t y = 0; y < desc.height; ++y)
      for (uint32_t x = 0; x < desc.width; ++x) {
        uint8_t* p = &pixels[(size_t(y) * desc.width + x) * 4];
        // The channels use different bases and depend on x or y, so swapped channels or a wrong
        // row length would show up in the pixel checked below.
        p[0] = uint8_t(10 * x);
        p[1] = uint8_t(100 + y);
        p[2] = uint8_t(200 + x);
        p[3] = 255;
      }
    ASSERT_EQ(renderer->GetD3D10Device()->UpdateSubresource(*back->GetTexture(), 0, pixels.data(),
                                                            desc.width * 4, 0),
              rt::Status::kOk);
    plat::gpu::Image image;
    if (format == 24) {
      EXPECT_FALSE(renderer->ReadBackBuffer(&image));
      EXPECT_STREQ(NiD3D10GetLastWarning(),
                   "NiD3D10Renderer WARNING: NiD3D10Renderer::SaveScreenShot> Cannot read a back "
                   "buffer of format 24\n");
      // The refusal is all there is to check for this format, as no image was read.
      continue;
    }
    ASSERT_TRUE(renderer->ReadBackBuffer(&image)) << format;
    ASSERT_EQ(image.width, desc.width);
    ASSERT_EQ(image.height, desc.height);
    const size_t at = (size_t(desc.width) + 1) * 4;  // the second row's second pixel
    // Pixel (1, 1) was written as 10 * 1, 100 + 1 and 200 + 1.
    EXPECT_EQ(image.rgba[at + 0], 10);
    EXPECT_EQ(image.rgba[at + 1], 101);
    EXPECT_EQ(image.rgba[at + 2], 201);
  }
  // The second argument chooses the image format, 1 for PNG and 2 for JPEG as used below; the file
  // name's extension does not rescue an unknown value.
  EXPECT_FALSE(renderer->SaveScreenShot("shot.tga", 0));
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: NiD3D10Renderer::SaveScreenShot> Unsupported image "
               "format 0\n");
  // The process number keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                     ("d3d10_screenshot_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  // Remembers the working folder when it is made, so it must exist before the folder is changed.
  // Its destructor goes back even if an assertion ends the test early.
  struct Restore {
    std::filesystem::path folder = std::filesystem::current_path();
    ~Restore() { std::filesystem::current_path(folder); }
  } restore;
  std::filesystem::current_path(root);
  // Backslashes count as folder separators, and the folders that do not exist yet are made on the
  // way.
  EXPECT_TRUE(renderer->SaveScreenShot("Shots\\New\\shot.jpg", 2)) << NiD3D10GetLastWarning();
  std::ifstream jpeg(root / "Shots" / "New" / "shot.jpg", std::ios::binary);
  std::vector<uint8_t> head(3);
  jpeg.read(reinterpret_cast<char*>(head.data()), 3);
  // JPEG data begins with these three bytes.
  EXPECT_EQ(head, std::vector<uint8_t>({0xFF, 0xD8, 0xFF})) << "a real JPEG";
  // Three ways out of the working folder: a parent step written with a backslash, an absolute
  // path, and parent steps hidden behind an existing folder. In the last, one step undoes Shots
  // and the other leaves the root.
  for (const char* name : {"..\\outside.png", "/tmp/outside.png", "Shots/../../outside.png"}) {
    EXPECT_FALSE(renderer->SaveScreenShot(name, 1)) << name;
    EXPECT_EQ(std::string(NiD3D10GetLastWarning()),
              std::string("NiD3D10Renderer WARNING: NiD3D10Renderer::SaveScreenShot> Refused the "
                          "name \"") +
                  name + "\"\n");
  }
  // Encoding one pixel first tells whether PNG output is available here; the PNG check is skipped
  // when it is not.
  plat::gpu::Image probe{1, 1, {0, 0, 0, 255}};
  if (!plat::gpu::EncodePng(probe).empty()) {
    EXPECT_TRUE(renderer->SaveScreenShot("Shots/shot.png", 1)) << NiD3D10GetLastWarning();
    EXPECT_TRUE(std::filesystem::exists(root / "Shots" / "shot.png"));
  }
  // The working folder is left before it is deleted, so the process does not stay in a folder that
  // is gone.
  std::filesystem::current_path(restore.folder);
  std::filesystem::remove_all(root);
  // Without a swap chain there is nothing to read.
  renderer = nullptr;
  ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  plat::gpu::Image none;
  EXPECT_FALSE(renderer->ReadBackBuffer(&none));
}

}  // namespace
