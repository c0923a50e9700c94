// The application base: the command line and its engine options, the media
// path, construction defaults, the creation order of Initialize, the
// renderer's creation over a recording device system, the camera, the window
// record, the window procedure and the message pump.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu_runtime_control.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/engine/app/card_system.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

// The renderer comes from a recording device system.
class ApplicationTest : public dx9_test::Dx9Test {
 protected:
  // The current application, command line and media path are static, so they are reset before and
  // after each test. The base fixture is set up first and torn down last, which keeps the
  // recording device system present throughout.
  void SetUp() override {
    Dx9Test::SetUp();
    plat::window::Reset();
    ResetEngineApplicationState();
  }
  void TearDown() override {
    ResetEngineApplicationState();
    plat::window::Reset();
    Dx9Test::TearDown();
  }
};

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> arguments;  // from argument 1
};

class CommandSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandSplitTest, Tokens) {
  NiCommand command(GetParam().line);
  // The count is one higher than the listed arguments because index 0 is already taken; the loop
  // below shifts by one for the same reason.
  ASSERT_EQ(command.GetArgumentCount(), int(GetParam().arguments.size()) + 1);
  for (size_t i = 0; i < GetParam().arguments.size(); ++i)
    EXPECT_STREQ(command.GetArgument(int(i) + 1), GetParam().arguments[i].c_str()) << i;
  // Asking for the index just past the last argument gives null, so a caller can walk the
  // arguments until null.
  EXPECT_EQ(command.GetArgument(command.GetArgumentCount()), nullptr);
}

// Quotes are stripped and protect the blanks inside them, and a missing closing quote runs to the
// end of the line. Runs of blanks between tokens count as one separator: a, two spaces, a tab and
// b give two arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandSplitTest,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"One", "-full", {"-full"}},
                      SplitCase{"Blanks", "a  \tb", {"a", "b"}},
                      SplitCase{"QuotedKeepsBlanks", "\"a b\" -test", {"a b", "-test"}},
                      SplitCase{"UnclosedQuote", "\"a b", {"a b"}},
                      SplitCase{"LeadingBlankGivesAnEmptyToken", " x", {"", "x"}},
                      SplitCase{"LineBreaksAreBlanks", "a\r\nb", {"a", "b"}}),
    CaseName());

// The arguments are 1 -FULL, 2 -fullscreen, 3 full, 4 -full and 5 -full. Case, the minus sign and
// the full length must all match, so the first hit is 4.
TEST(CommandOption, MatchesExactlyAndOnce) {
  NiCommand command("-FULL -fullscreen full -full -full");
  EXPECT_EQ(command.FindOption("full"), 4);
  EXPECT_EQ(command.FindOption("full"), 5) << "each argument matches once";
  EXPECT_EQ(command.GetLastError(), nullptr);
  // Both matches are used up by now, so the third search returns 0 and sets the error text. 0 can
  // mean "not found" because the options start at index 1.
  EXPECT_EQ(command.FindOption("full"), 0);
  EXPECT_STREQ(command.GetLastError(), "option not found");
  EXPECT_EQ(command.FindOption(nullptr), 0);
}

// The bools are the expected flags after parsing. The last one, test, stands for four settings
// that the -test option changes together.
struct OptionCase {
  const char* name;
  const char* line;
  bool d3d10, full, dialog, refrast, swvertex, nvperf, test;
};

class ParseOptionsTest : public ApplicationTest,
                         public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ParseOptionsTest, SetsTheApplicationsFlags) {
  const OptionCase& c = GetParam();
  // Parsing writes into the current application, so the object has to exist before
  // ParseCommandLine is called.
  NiApplication app("t", 64, 48);
  NiApplication::SetCommandLine(c.line);
  NiApplication::ParseCommandLine();
  EXPECT_EQ(app.m_bD3D10, c.d3d10);
  EXPECT_EQ(app.m_bFullscreen, c.full);
  EXPECT_EQ(app.m_bShowDeviceDialog, c.dialog);
  EXPECT_EQ(app.m_bRefRast, c.refrast);
  EXPECT_EQ(app.m_bSWVertex, c.swvertex);
  EXPECT_EQ(app.m_bNVPerfHUD, c.nvperf);
  EXPECT_EQ(app.m_bFixedStep, c.test);
  EXPECT_EQ(app.m_bAutoScreenshot, c.test);
  // Comparing the equality with the flag covers both directions: with -test the value must be 10,
  // without it the value must be something else.
  EXPECT_EQ(app.m_fQuitTime == 10.0f, c.test);
  EXPECT_EQ(app.m_fScreenshotPeriod == 2.0f, c.test);
}

// Full screen also turns the device dialog off, as the Full row shows. When -refrast and -swvertex
// are both given, the reference rasterizer wins and the software vertex flag stays false, even
// though -swvertex comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsTest,
    ::testing::Values(
        OptionCase{"None", "", false, false, true, false, false, false, false},
        OptionCase{"D3d10", "-d3d10", true, false, true, false, false, false, false},
        OptionCase{"Full", "-full", false, true, false, false, false, false, false},
        OptionCase{"FullUpperCase", "-FULL", false, false, true, false, false, false, false},
        OptionCase{"RefrastHidesSwvertex", "-swvertex -refrast", false, false, true, true, false,
                   false, false},
        OptionCase{"Swvertex", "-swvertex", false, false, true, false, true, false, false},
        OptionCase{"Nvperf", "-nvperf", false, false, true, false, false, true, false},
        OptionCase{"QuotedThenTest", "\"a b\" -test", false, false, true, false, false, false,
                   true},
        OptionCase{"NoMinus", "full test", false, false, true, false, false, false, false}),
    CaseName());

TEST_F(ApplicationTest, ParseWithoutAnApplicationDoesNothing) {
  NiApplication::SetCommandLine("-full");
  NiApplication::ParseCommandLine();
  // The command line is still stored at this point, so the false flag also shows that construction
  // does not parse it.
  NiApplication app("t", 64, 48);
  EXPECT_FALSE(app.m_bFullscreen);
}

TEST_F(ApplicationTest, MediaPath) {
  EXPECT_STREQ(NiApplication::MakeMediaPath("Shaders/Common"), ".\\..\\..\\Data\\Shaders\\Common");
  const char* first = NiApplication::MakeMediaPath("a");
  const char* second = NiApplication::MakeMediaPath("b");
  // Each call overwrites the text of the previous one, so first now reads as the path for b. Copy
  // the result if it has to outlive the next call.
  EXPECT_EQ(first, second) << "one buffer";
  EXPECT_STREQ(first, ".\\..\\..\\Data\\b");
  NiApplication::SetMediaPath("root/");
  // Forward slashes become backslashes and doubled ones collapse. The slash that ends the root
  // does not add a second separator either.
  EXPECT_STREQ(NiApplication::MakeMediaPath("x//y"), "root\\x\\y");
  // A path that is too long is cut, not refused: 400 characters plus the root come back as 259,
  // which makes 260 with the terminator.
  EXPECT_EQ(std::string(NiApplication::MakeMediaPath(std::string(400, 'z').c_str())).size(), 259u);
}

TEST_F(ApplicationTest, ConstructionDefaults) {
  {
    // The arguments after the size are the render frame switch, the menu (7), the number of status
    // panes (2) and the bit depth (0, which leaves the application windowed).
    NiApplication app(nullptr, 320, 200, false, 7, 2, 0);
    EXPECT_EQ(NiApplication::GetApplication(), &app);
    EXPECT_EQ(app.GetWindowRecord().caption, "Zuridoze Application");
    EXPECT_EQ(app.GetWindowRecord().style, 0x00CA0000u);
    EXPECT_EQ(app.GetWindowRecord().renderWidth, 320u);
    EXPECT_EQ(app.GetWindowRecord().clientHeight, 200u);
    EXPECT_FALSE(app.m_bFullscreen);
    EXPECT_TRUE(app.m_bShowDeviceDialog);
    EXPECT_EQ(app.m_uiMenu, 7u);
    EXPECT_EQ(app.m_fLastTime, -1.0f);
    EXPECT_EQ(app.m_fMinFramePeriod, 0.01f);
    EXPECT_EQ(app.m_fFixedFrameTime, 1.0f / 60.0f);
    EXPECT_EQ(app.m_iStatusFrameRatePeriod, 30);
    EXPECT_EQ(app.m_fSecondMax, 10000.0f);
    EXPECT_STREQ(app.GetName(NiApplication::kRenderFrameName), "NiApplication Render Frame");
    EXPECT_STREQ(app.GetName(NiApplication::kVisualTrackerClickName),
                 "NiApplication Visual Tracker Render Click");
  }
  // Leaving the block destroyed the application, and its destructor clears the current-application
  // pointer.
  EXPECT_EQ(NiApplication::GetApplication(), nullptr);
  NiApplication empty("", 1, 1, false, 0, 0, 16);
  EXPECT_EQ(empty.GetWindowRecord().caption, "Zuridoze Application");
  EXPECT_TRUE(empty.m_bFullscreen) << "a bit depth means full screen";
}

// Logs the creation steps; one of them can fail.
class StepApp : public NiApplication {
 public:
  StepApp(bool renderFrame, const std::string& failing)
      : NiApplication("steps", 800, 600, renderFrame), failing_(failing) {}
  // The base result is an argument, so the base creation has already run when the name is logged.
  // A step chosen to fail therefore still does its real work and leaves objects for Terminate to
  // release.
  bool Step(const char* name, bool base) {
    log.push_back(name);
    return failing_ != name && base;
  }
  bool CreateRenderer() override { return Step("renderer", NiApplication::CreateRenderer()); }
  bool CreateCamera() override { return Step("camera", NiApplication::CreateCamera()); }
  // The real input creation needs a window, and this test makes none, so the step is logged and
  // reported as successful.
  bool CreateInputSystem() override { return Step("input", true); }
  bool CreateScene() override { return Step("scene", NiApplication::CreateScene()); }
  bool CreateFrame() override { return Step("frame", true); }
  bool CreateVisualTrackers() override { return Step("trackers", true); }
  std::vector<std::string> log;
  std::string failing_;
};

// The steps are the expected log. A failing step is the last entry in it, because its name is
// logged before the failure is returned.
struct InitCase {
  const char* name;
  bool renderFrame;
  const char* failing;
  bool result;
  std::vector<std::string> steps;
};

class InitializeTest : public ApplicationTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitializeTest, CreatesInOrderAndStopsAtAFailure) {
  StepApp app(GetParam().renderFrame, GetParam().failing);
  EXPECT_EQ(app.Initialize(), GetParam().result);
  EXPECT_EQ(app.log, GetParam().steps);
  // Terminate is called after failed cases too, and has to cope with an application that is
  // created just in part.
  app.Terminate();
  EXPECT_EQ(app.GetRenderer(), nullptr);
  app.Terminate();  // twice releases nothing more
}

// The frame step appears on the render frame path alone, between the scene and the trackers. The
// trackers come last, so their result is also the result of Initialize.
INSTANTIATE_TEST_SUITE_P(
    Table, InitializeTest,
    ::testing::Values(
        InitCase{
            "Immediate", false, "", true, {"renderer", "camera", "input", "scene", "trackers"}},
        InitCase{"RenderFrame",
                 true,
                 "",
                 true,
                 {"renderer", "camera", "input", "scene", "frame", "trackers"}},
        InitCase{"RendererFails", false, "renderer", false, {"renderer"}},
        InitCase{"InputFails", false, "input", false, {"renderer", "camera", "input"}},
        InitCase{
            "FrameFails", true, "frame", false, {"renderer", "camera", "input", "scene", "frame"}},
        InitCase{"TrackersDecide",
                 false,
                 "trackers",
                 false,
                 {"renderer", "camera", "input", "scene", "trackers"}}),
    CaseName());

// The render-frame path owns the shadow manager from Initialize to
// Terminate; the renderer made in between tells it the shader versions.
TEST_P(InitializeTest, ShadowManagerLivesOnTheRenderFramePathOnly) {
  StepApp app(GetParam().renderFrame, GetParam().failing);
  // The result is ignored on purpose: in the FrameFails case Initialize returns false, yet the
  // shadow manager must exist until Terminate.
  app.Initialize();
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  ASSERT_EQ(shadows != nullptr, GetParam().renderFrame);
  if (shadows) {
    EXPECT_TRUE(shadows->AreShadowsSupported()) << "the recording device has shader model 3";
    EXPECT_TRUE(shadows->GetActive());
  }
  app.Terminate();
  EXPECT_EQ(NiShadowManager::GetShadowManager(), nullptr);
}

TEST_F(ApplicationTest, CameraAspectFollowsTheRendererThenTheWindow) {
  NiApplication app("t", 800, 400);
  // There is no renderer yet, so the aspect comes from the window: 800 / 400 = 2, which makes the
  // right edge of the frustum twice its top edge.
  ASSERT_TRUE(app.CreateCamera());
  // 0.17453294 radians is 10 degrees, half of the vertical field of view.
  const float t = std::tan(0.17453294f);
  EXPECT_FLOAT_EQ(app.GetCamera()->GetViewFrustum().m_fRight, t * 2.0f);
  EXPECT_FLOAT_EQ(app.GetCamera()->GetViewFrustum().m_fTop, t);
  EXPECT_FLOAT_EQ(app.GetCamera()->GetViewFrustum().m_fFar, 1000.0f);
  ASSERT_TRUE(app.CreateRenderer());
  // Read after the renderer has been created. The 23 below is the length of the expected ending: 5
  // for \Data, 8 for \Shaders and 10 for \Generated.
  const std::string folder = NiMaterial::GetGeneratedShaderDirectory();
  EXPECT_EQ(folder.substr(folder.size() - 23), "\\Data\\Shaders\\Generated") << folder;
  EXPECT_EQ(folder[0], '\\') << "made absolute";
  app.Terminate();
}

TEST_F(ApplicationTest, D3d10MakesTheSecondRenderer) {
  NiApplication app("t", 64, 48);
  // Set directly instead of through -d3d10, since CreateRenderer looks at this flag when it runs.
  app.m_bD3D10 = true;
  ASSERT_TRUE(app.CreateRenderer());
  auto* renderer = dynamic_cast<NiD3D10Renderer*>(app.GetRenderer());
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->GetDefaultBackBuffer(), nullptr);
  // The window's size snaps to the output's nearest display mode.
  EXPECT_EQ(renderer->GetDefaultBackBuffer()->GetWidth(), 640u);
  EXPECT_EQ(renderer->GetDefaultBackBuffer()->GetHeight(), 480u);
  NiColorA background;
  renderer->GetBackgroundColor(background);
  // The grey is kept as a float here and compares exactly, whereas the DX9 renderer needs a
  // tolerance for its byte colours.
  EXPECT_EQ(background.r, 0.5f);
  app.Terminate();
}

TEST_F(ApplicationTest, D3d10WithoutItsLibraryReportsAndFails) {
  // Static because the callback is a lambda without captures, which cannot reach a local variable.
  static std::string reported;
  SetEngineMessageCallback([](const char*, const char* caption, void*) { reported = caption; });
  // The missing library is recorded process-wide, so the Reset below has to undo it before another
  // test creates this renderer. The inner block destroys the application before that happens.
  plat::gpu::rt::record::SetLibraryMissing("DXGI.dll", true);
  {
    NiApplication app("t", 64, 64);
    app.m_bD3D10 = true;
    EXPECT_FALSE(app.CreateRenderer());
    EXPECT_EQ(app.GetRenderer(), nullptr);
  }
  plat::gpu::rt::record::Reset();
  EXPECT_EQ(reported, "D3D10 Renderer Creation Failed");
  SetEngineMessageCallback(nullptr);
}

// The three loaders are plain functions because SetSystemLoader is given a function pointer. The
// flag decides whether the card system offers the performance adapter.
std::unique_ptr<plat::gpu::System> LoadCard() {
  return std::make_unique<card_test::CardSystem>(false);
}
std::unique_ptr<plat::gpu::System> LoadPerfHud() {
  return std::make_unique<card_test::CardSystem>(true);
}
// A null system stands for a machine where the device system cannot be loaded.
std::unique_ptr<plat::gpu::System> LoadNothing() { return nullptr; }

// Main and render window told apart, as a host with a render child has them.
class CreationApp : public NiApplication {
 public:
  // The handles are written straight into the window record and no window is created. Their values
  // differ, so a test can tell which of the two reached the device.
  CreationApp(uint32_t bitDepth) : NiApplication("c", 640, 480, false, 0, 0, bitDepth) {
    m_kWindow.mainWindow = kMain;
    m_kWindow.renderWindow = kRender;
  }
  static constexpr plat::WindowHandle kMain = 11, kRender = 22;
};

// The first group holds the settings to apply, the second the values the renderer must have been
// created with. The rows below are positional, so a new field has to be added to each of them in
// the same place.
struct CreationCase {
  const char* name;
  uint32_t bitDepth;
  bool fullscreen, stencil, multithreaded, perfHud, refRast, swVertex, perfAdapter;
  // Expected creation values: flags, size, device and focus window, adapter, device type.
  uint32_t flags, width, height;
  plat::WindowHandle device, focus;
  uint32_t adapter, deviceType;
};

class RendererCreationTest : public ApplicationTest,
                             public ::testing::WithParamInterface<CreationCase> {};

TEST_P(RendererCreationTest, MakesTheDeviceAsTheSettingsAsk) {
  const CreationCase& c = GetParam();
  // The system already loaded is released first, so that creation goes through the loader chosen
  // for this case.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(c.perfAdapter ? &LoadPerfHud : &LoadCard);
  CreationApp app(c.bitDepth);
  // This overwrites what the constructor derived from the bit depth, so a row with a depth must
  // also state full screen itself, as Depth16 does.
  app.m_bFullscreen = c.fullscreen;
  app.m_bStencil = c.stencil;
  app.m_bMultithreaded = c.multithreaded;
  app.m_bNVPerfHUD = c.perfHud;
  app.m_bRefRast = c.refRast;
  app.m_bSWVertex = c.swVertex;
  // The direct path; the dialog's own creation loop is tested beside the dialog.
  app.m_bShowDeviceDialog = false;
  ASSERT_TRUE(app.CreateRenderer()) << NiDX9Renderer::GetLastErrorString();
  auto* renderer = NiDynamicCast<NiDX9Renderer>(app.GetRenderer());
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetCreationArg(2), c.flags);
  EXPECT_EQ(renderer->GetCreationArg(0), c.width);
  EXPECT_EQ(renderer->GetCreationArg(1), c.height);
  // A windowed device draws into the render window while the main window has the focus. In full
  // screen the main window takes both roles.
  EXPECT_EQ(renderer->GetDeviceWindow(), c.device);
  EXPECT_EQ(renderer->GetFocusWindow(), c.focus);
  EXPECT_EQ(renderer->GetCreationArg(5), c.adapter);
  EXPECT_EQ(renderer->GetCreationArg(6), c.deviceType);
  // Checks the adapter that is really in use, not just the one that was asked for.
  EXPECT_EQ(renderer->GetAdapter(), c.adapter);
  // Frame-buffer and depth formats chosen by the renderer, one back buffer.
  for (uint32_t i : {7u, 8u, 9u, 10u, 11u, 13u}) EXPECT_EQ(renderer->GetCreationArg(i), 0u) << i;
  EXPECT_EQ(renderer->GetCreationArg(12), 1u);
  NiColorA background;
  renderer->GetBackgroundColor(background);
  // Half of 255 is 127.5, which no byte can hold. The colour reads back as 127 / 255 or 128 / 255,
  // both within one step of 0.5.
  for (float channel : {background.r, background.g, background.b})
    EXPECT_NEAR(channel, 0.5f, 1.0f / 255.0f) << "grey, kept as bytes";
  app.Terminate();
}

constexpr plat::WindowHandle kMain = CreationApp::kMain, kRender = CreationApp::kRender;

// The flags add up from 4 for full screen, 8 for stencil, 0x10 for 16-bit depth and 0x20 for
// multithreading: Depth32Stencil gives 4 + 8 = 0xC. Windowed rows pass a size of 0 by 0. The
// reference and software vertex settings take effect just when the performance adapter is found:
// the device type is then 5 by default, 6 with software vertices and 4 with the reference setting,
// which wins when both are on.
INSTANTIATE_TEST_SUITE_P(Table, RendererCreationTest,
                         ::testing::Values(
                             // name, depth, full, stencil, mt, perf, ref, sw, perf adapter; flags,
                             // w, h, device, focus, adapter, type
                             CreationCase{"Windowed", 0, false, false, false, false, false, false,
                                          false, 0, 0, 0, kRender, kMain, 0, 0},
                             CreationCase{"WindowedStencilMultithreaded", 0, false, true, true,
                                          false, false, false, false, 0x28, 0, 0, kRender, kMain, 0,
                                          0},
                             CreationCase{"FullScreenFlag", 0, true, false, false, false, false,
                                          false, false, 4, 640, 480, kMain, kMain, 0, 0},
                             CreationCase{"Depth16", 16, true, false, false, false, false, false,
                                          false, 0x14, 640, 480, kMain, kMain, 0, 0},
                             CreationCase{"Depth32Stencil", 32, true, true, false, false, false,
                                          false, false, 0xC, 640, 480, kMain, kMain, 0, 0},
                             CreationCase{"RefRastAloneChangesNothing", 0, false, false, false,
                                          false, true, false, false, 0, 0, 0, kRender, kMain, 0, 0},
                             CreationCase{"SwVertexAloneChangesNothing", 0, false, false, false,
                                          false, false, true, false, 0, 0, 0, kRender, kMain, 0, 0},
                             CreationCase{"PerfHudWithoutItsAdapter", 0, false, false, false, true,
                                          false, false, false, 0, 0, 0, kRender, kMain, 0, 0},
                             CreationCase{"PerfHudAdapter", 0, false, false, false, true, false,
                                          false, true, 0, 0, 0, kRender, kMain, 1, 5},
                             CreationCase{"PerfHudAdapterSoftwareVertex", 0, false, false, false,
                                          true, false, true, true, 0, 0, 0, kRender, kMain, 1, 6},
                             CreationCase{"PerfHudAdapterReference", 32, true, false, false, true,
                                          true, true, true, 4, 640, 480, kMain, kMain, 1, 4}),
                         CaseName());

struct FailureCase {
  const char* name;
  bool noSystem;  // else every device creation runs out of memory
};

class RendererFailureTest : public ApplicationTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RendererFailureTest, ReportsAndFails) {
  static std::vector<std::string> reported;
  // The static list outlives a case, so it still holds the messages of the previous one.
  reported.clear();
  SetEngineMessageCallback([](const char* text, const char* caption, void*) {
    reported.push_back(std::string(caption) + "|" + text);
  });
  // Declared before the application, so it is destroyed after it. The fault and the callback stay
  // in place for the application's whole life and are gone before the next test starts.
  struct Disarm {
    ~Disarm() {
      plat::DisarmFault(plat::Fault::kGpuOutOfMemory);
      SetEngineMessageCallback(nullptr);
    }
  } disarm;
  // Without this release a system loaded earlier could be reused, and the null loader would not be
  // asked.
  NiDX9Renderer::ReleaseDirect3D();
  if (GetParam().noSystem)
    NiDX9Renderer::SetSystemLoader(&LoadNothing);
  else
    plat::ArmFault(plat::Fault::kGpuOutOfMemory);
  CreationApp app(0);
  EXPECT_FALSE(app.CreateRenderer());
  EXPECT_EQ(app.GetRenderer(), nullptr);
  // Compared before Initialize is called, because Initialize tries to create the renderer again.
  EXPECT_EQ(reported, std::vector<std::string>{
                          "DX9 Renderer Creation Failed|Unable to create a DX9 Renderer.\n"});
  EXPECT_FALSE(app.Initialize()) << "Initialize stops at the renderer";
}

INSTANTIATE_TEST_SUITE_P(Table, RendererFailureTest,
                         ::testing::Values(FailureCase{"NoDeviceSystem", true},
                                           FailureCase{"DeviceCreationFails", false}),
                         CaseName());

struct PaneCase {
  const char* name;
  uint32_t panes;
  uint32_t width;
  std::vector<uint32_t> edges;
};

class StatusBarTest : public ApplicationTest, public ::testing::WithParamInterface<PaneCase> {};

TEST_P(StatusBarTest, PaneEdgesAndRenderHeight) {
  NiApplication app("t", 100, 80, false, 0, GetParam().panes);
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  ASSERT_NE(app.CreateMainWindow(1), 0u);
  plat::window::SetWindowProc(&EngineWindowProc);
  // The size message packs the width into the low 16 bits and the height, 90, into the bits above.
  // It is dispatched directly to the window procedure, so no pump is needed.
  plat::window::Dispatch(plat::Message{app.GetWindowRecord().mainWindow, plat::kMsgSize, 0,
                                       int64_t(GetParam().width) | int64_t(90) << 16});
  EXPECT_EQ(app.GetWindowRecord().paneEdges, GetParam().edges);
  // The status bar takes 20 of the 90 rows, leaving 70 for rendering; without panes the full
  // height remains.
  EXPECT_EQ(app.GetWindowRecord().renderHeight, GetParam().panes ? 70u : 90u);
  EXPECT_EQ(app.GetWindowRecord().renderWidth, GetParam().width);
}

// An edge is the width times the pane's position divided by the number of panes, in whole numbers:
// 100 * 1 / 3 = 33, then 66. The last edge lands on the full width, so no remainder is left over.
INSTANTIATE_TEST_SUITE_P(Table, StatusBarTest,
                         ::testing::Values(PaneCase{"NoBar", 0, 100, {}},
                                           PaneCase{"ThreePanes", 3, 100, {33, 66, 100}},
                                           PaneCase{"OnePane", 1, 50, {50}}),
                         CaseName());

TEST_F(ApplicationTest, FullScreenHasNoStatusBar) {
  // Three panes are asked for, but the bit depth of 32 makes the application full screen, and that
  // takes precedence.
  NiApplication app("t", 100, 80, false, 0, 3, 32);
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  app.CreateMainWindow(1);
  EXPECT_FALSE(app.GetWindowRecord().statusBarExists);
  app.SetStatusText(0, "fps");  // dropped
  EXPECT_TRUE(app.GetWindowRecord().paneTexts.empty());
}

class QuitApp : public NiApplication {
 public:
  QuitApp() : NiApplication("q", 64, 64) {}
  bool OnWindowDestroy(uint32_t, uint32_t) override {
    destroyed = true;
    return false;
  }
  bool OnWindowMessage(const plat::Message& m) override {
    // Records ids in order of arrival, so the test can check what the hook received and when.
    seen.push_back(m.id);
    return true;
  }
  // Replaces the normal frame work with a counter, so an empty queue can be observed without a
  // renderer.
  void OnIdle() override { ++idles; }
  bool destroyed = false;
  std::vector<uint32_t> seen;
  int idles = 0;
};

TEST_F(ApplicationTest, WindowProcedureAndPumpEndOnQuit) {
  // The procedure is static and looks up the current application, so it must also cope with there
  // being none: it returns 0 and posts nothing.
  EXPECT_EQ(NiApplication::WindowProc(plat::Message{1, plat::kMsgDestroy, 0, 0}), 0)
      << "no application: nothing happens";
  EXPECT_EQ(plat::window::Pending(), 0u);
  QuitApp app;
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  app.CreateMainWindow(1);
  plat::window::SetWindowProc(&EngineWindowProc);
  EXPECT_TRUE(app.ProcessMessage());
  EXPECT_EQ(app.idles, 1) << "an empty queue runs a frame";
  // Posted ahead of the quit request to show that messages are handled one per call and in order.
  plat::window::Post(plat::Message{app.GetWindowRecord().mainWindow, plat::kMsgUser, 0, 0});
  app.QuitApplication();
  EXPECT_TRUE(app.ProcessMessage());
  EXPECT_EQ(app.seen, (std::vector<uint32_t>{plat::kMsgUser}));
  // This second call handles the destroy message, which leads to the quit message that the last
  // call finds.
  EXPECT_TRUE(app.ProcessMessage());
  EXPECT_TRUE(app.destroyed);
  EXPECT_FALSE(app.ProcessMessage()) << "the quit message ends the loop";
}

}  // namespace
