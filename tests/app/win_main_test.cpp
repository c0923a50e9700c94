/*
 * Runs the shell's start-up and teardown headless and checks what they leave behind: the order of
 * steps, the system's settings, the error boxes, the exit code and the state hash. Some tests run
 * WinMain for a few frames, others arrange a failure first so that it stops at a chosen point, and
 * the rest call single parts such as the command-line splitter, the event dispatch, the allocator
 * or the fixed-name table. Settings and failures must be in place before start-up begins. A test
 * that brings the engine up by hand also has to take it down, engine first and memory heaps last.
 */
#include "tests/support/case_names.h"
#include "render/render_services_test_control.h"
#include "render/zelko_main_test_control.h"
#include "render/display_settings.h"
#include "render/screen_device.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "platform/clock_control.h"
#include "platform/system_control.h"
#include "platform/window_control.h"
#include "platform/faults.h"
#include "app/win_main.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/movie_player.h"
#include "world/streaming/streaming.h"
#include "world/entities/world.h"
#include "world/entities/surface_effect_table.h"
#include "world/collision/col_model.h"
#include "world/loading/file_loader.h"
#include "world/models/model_info.h"
#include "app/loading_screen.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "engine/app/ni_application.h"
#include "app/core/file_buffer.h"
#include "app/core/memory_heap.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_init.h"
#include "engine/entity/ni_entity_library.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/rw_camera.h"
#include "render/zelko_main.h"
#include "render/zelko_material.h"
#include "expected_calls.h"
#include "shell_harness.h"
#include "tests/support/call_sequence.h"

namespace {
using shelltest::Contains;
using shelltest::CountOf;
using shelltest::IndexOf;
using shelltest::ShellTest;

// --- Whole runs ---------------------------------------------------------------------

TEST_F(ShellTest, StartUpRunsInOrder) {
  // The run goes inside the function passed in, because only steps taken while that function runs
  // are returned.
  const auto steps = shelltest::ShellStepsOf([] { shelltest::RunWinMain(3); });
  const auto& calls = steps;
  // Up to the first frame's pre-frame step.
  const size_t firstFrame = IndexOf(steps, "RenderPreFrame");
  // The slice below reaches one past this index, so a run without a pre-frame step has to stop the
  // test here.
  ASSERT_LT(firstFrame, steps.size());
  const std::vector<std::string> startUp(steps.begin(),
                                         steps.begin() + static_cast<long>(firstFrame) + 1);
  EXPECT_TRUE(SameCalls(startUp, shelltest::kStartUpSteps));
  // The 18 standard hierarchies are registered as groups.
  EXPECT_EQ(CountOf(calls, "CStreaming::RegisterAnimPackage"), 18u);
  EXPECT_EQ(CountOf(calls, "CGame::Initialise"), 1u);
  EXPECT_EQ(HeadlessFramesRun(), 3u);
}

TEST_F(ShellTest, ShutDownRunsInOrderAndRestoresTheSystem) {
  // Sticky is 0xD with its lowest bit set, so the run leaves it alone. Toggle 0xC and filter 0x4
  // lose those bits while the game runs and must have them back at the end.
  plat::accessibility::SetSystemFlags(0x1 | 0xC, 0xC, 0x4);
  const auto steps = shelltest::ShellStepsOf([] { shelltest::RunWinMain(2); });
  const size_t end = IndexOf(steps, "CGame::ShutDown");
  ASSERT_LT(end, steps.size());
  // The tail starts with CGame::ShutDown itself and runs to the last step, so an extra step after
  // the expected ones is a failure too.
  const std::vector<std::string> tail(steps.begin() + static_cast<long>(end), steps.end());
  EXPECT_TRUE(SameCalls(tail, shelltest::kShutDownSteps));
  // This is the total slept over the whole run, so a sleep added or dropped anywhere in start-up,
  // the frames or the teardown changes it.
  EXPECT_EQ(plat::clock::SleepTotalMs(), 250u);
  EXPECT_EQ(g_pMainCamera, nullptr);
  // Restored as they were: the sticky keys that were on were never touched.
  uint32_t sticky, toggle, filter;
  plat::accessibility::SystemFlags(&sticky, &toggle, &filter);
  EXPECT_EQ(sticky, 0xDu);
  EXPECT_EQ(toggle, 0xCu);
  EXPECT_EQ(filter, 0x4u);
}

TEST_F(ShellTest, TwoRunsGiveTheSameStateHash) {
  shelltest::RunWinMain(20);
  const uint64_t first = HashAllGameState();
  shelltest::ResetEverything();
  shelltest::RunWinMain(20);
  EXPECT_EQ(HashAllGameState(), first);
  // One frame more must give another hash. Without this the equal hashes above could come from a
  // hash that takes in nothing that changes.
  shelltest::ResetEverything();
  shelltest::RunWinMain(21);
  EXPECT_NE(HashAllGameState(), first);
}

TEST_F(ShellTest, TheRunStartsAndStopsTheEntityLibraryOnce) {
  // The counts run on for the whole process, so the test looks at how far they move and not at
  // their values.
  const uint32_t starts = NiEntityLibraryStartCount();
  const uint32_t stops = NiEntityLibraryStopCount();
  shelltest::RunWinMain(2);
  EXPECT_EQ(NiEntityLibraryStartCount(), starts + 1);
  EXPECT_EQ(NiEntityLibraryStopCount(), stops + 1);
  EXPECT_FALSE(NiEntityLibraryIsInitialised());
}

TEST_F(ShellTest, HeadlessFramesAdvanceTheFakeClock) {
  shelltest::RunWinMain(30);
  // 30 active frames of 1/30 s; game time advances in each frame's update.
  EXPECT_GE(CFrameTimer::m_gameTimeMs, 990u);
  // Thirty frames of 1/30 s make 1000 ms. Cut to whole milliseconds a frame is 33, and 30 x 33
  // gives the lower bound of 990; the upper bound leaves room for about three more frames.
  EXPECT_LE(CFrameTimer::m_gameTimeMs, 1100u);
}

// --- Accessibility ------------------------------------------------------------------

struct AccessCase {
  // The lowest bit says the feature is on. When it is clear, start-up takes away the bits 0x4 and
  // 0x8 and keeps the others: 0x1C runs as 0x10, while 0xD stays 0xD.
  uint32_t sticky, toggle, filter;           // at start
  uint32_t stickyRun, toggleRun, filterRun;  // while running
};
class AccessibilityTest : public ShellTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessibilityTest, HotKeysOffWhileRunningOnlyForFeaturesThatAreOff) {
  const AccessCase& c = GetParam();
  plat::accessibility::SetSystemFlags(c.sticky, c.toggle, c.filter);
  // A missing program path stops start-up right after the hot-keys are set,
  // with nothing given back.
  plat::ArmFault(plat::Fault::kModuleFileName);
  char line[] = "";
  EXPECT_EQ(WinMain(1, 0, line, 1), 0);
  uint32_t s, t, f;
  plat::accessibility::SystemFlags(&s, &t, &f);
  EXPECT_EQ(s, c.stickyRun);
  EXPECT_EQ(t, c.toggleRun);
  EXPECT_EQ(f, c.filterRun);
  // Without NiInit among the calls, the stop is known to have come before the engine was started.
  EXPECT_FALSE(Contains(plat::RecordedCalls(), "NiInit"));
  // WinMain returned early without restoring anything, so the test gives the hot-keys back itself.
  // This also shows that the values from before the change were kept and are not worked out again.
  SetAccessibilityHotKeys(true);
  plat::accessibility::SystemFlags(&s, &t, &f);
  EXPECT_EQ(s, c.sticky);
  EXPECT_EQ(t, c.toggle);
  EXPECT_EQ(f, c.filter);
}

// The last row shows that each feature is judged by its own bit: sticky 0xD and filter 0x5 are on
// and stay, toggle 0x8 is off and drops to 0.
INSTANTIATE_TEST_SUITE_P(Table, AccessibilityTest,
                         ::testing::Values(AccessCase{0xC, 0xC, 0xC, 0x0, 0x0, 0x0},
                                           AccessCase{0xD, 0xD, 0xD, 0xD, 0xD, 0xD},
                                           AccessCase{0x1C, 0x4, 0x0, 0x10, 0x0, 0x0},
                                           AccessCase{0xD, 0x8, 0x5, 0xD, 0x0, 0x5}),
                         CaseName());

// --- Command line -------------------------------------------------------------------

struct SplitCase {
  const char* line;
  std::vector<std::string> args;
};
class SplitCommandLineTest : public ShellTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitCommandLineTest, Splits) {
  const SplitCase& c = GetParam();
  // The splitter takes a writable line, so the literal is copied into a buffer; the + 1 takes its
  // closing zero along.
  std::vector<char> buffer(c.line, c.line + std::strlen(c.line) + 1);
  char* argv[kArgumentSlots];
  // The slots start with a non-null address that is never read, so the null expected after the
  // last argument must have been written by the splitter.
  for (char*& a : argv) a = reinterpret_cast<char*>(0x1);
  int count = 0;
  SplitCommandLine(buffer.data(), &count, argv);
  ASSERT_EQ(count, static_cast<int>(c.args.size()));
  for (int i = 0; i < count; ++i) EXPECT_EQ(std::string(argv[i]), c.args[static_cast<size_t>(i)]);
  EXPECT_EQ(argv[count], nullptr);
}

// Quotes hold words together and are dropped from the argument. An unclosed quote runs to the end
// of the line, so a "b c gives a and b c, and an empty pair still counts as an argument.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}},
                      SplitCase{"--SKIPmoviesASAP", {"--SKIPmoviesASAP"}},
                      SplitCase{"a \"b c\" d", {"a", "b c", "d"}},
                      SplitCase{"a \"b c", {"a", "b c"}}, SplitCase{" \tx\ty  z ", {"x", "y", "z"}},
                      SplitCase{"\"\" e", {"", "e"}},
                      SplitCase{"--skipMoviesASAP=1 d3d10", {"--skipMoviesASAP=1", "d3d10"}}),
    CaseName());

TEST_F(ShellTest, SplitCommandLineIgnoresArgumentsPastTheTable) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += "arg" + std::to_string(i) + " ";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  // Four slots more than the table has are set to a known address, so a write past the table's end
  // shows up as a changed slot.
  char* slots[kArgumentSlots + 4];
  char sentinel = 0;
  for (char*& s : slots) s = &sentinel;
  int count = 0;
  const size_t logsBefore = plat::LogLineCount();
  SplitCommandLine(buffer.data(), &count, slots);
  EXPECT_EQ(count, kMaxArguments);
  EXPECT_STREQ(slots[78], "arg78");
  // The closing null has a slot of its own after the last argument kept, so the table must be
  // larger than kMaxArguments.
  EXPECT_EQ(slots[kMaxArguments], nullptr);
  for (int i = kArgumentSlots; i < kArgumentSlots + 4; ++i) EXPECT_EQ(slots[i], &sentinel);
  // The overflow is logged once for the line, not once for each argument dropped.
  EXPECT_EQ(plat::LogLineCount(), logsBefore + 1);
}

// A null line returns without writing the count, so a caller has to set it beforehand.
TEST_F(ShellTest, SplitCommandLineNullLeavesCountUnchanged) {
  char* argv[kArgumentSlots] = {};
  int count = 3;
  SplitCommandLine(nullptr, &count, argv);
  EXPECT_EQ(count, 3);
}

TEST_F(ShellTest, EngineGetsTheWholeCommandLine) {
  // The game's own option first must not hide the engine's options after it.
  const auto steps =
      shelltest::ShellStepsOf([] { shelltest::RunWinMain(1, "--skipMoviesASAP d3d10 \"full\""); });
  // The text arrives with its quotes still in it: the engine is given the raw line and not the
  // arguments the splitter made.
  EXPECT_EQ(NiApplication::GetCommandLine(), "--skipMoviesASAP d3d10 \"full\"");
  EXPECT_IN_ORDER(steps, {"NiApplication::SetCommandLine", "NiApplication::ParseCommandLine"});
}

struct SkipCase {
  const char* arg;
  bool skip;
};
class SkipMoviesTest : public ShellTest, public ::testing::WithParamInterface<SkipCase> {};
TEST_P(SkipMoviesTest, OptionSetsTheFlag) {
  // Creation fails so start-up stops before the logo movie clears the flag.
  SetInterimApplicationFaults(true, false);
  // The option stands between two other arguments, so it has to be found wherever it is on the
  // line.
  std::string line = std::string("first ") + GetParam().arg + " last";
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  EXPECT_EQ(WinMain(1, 0, buffer.data(), 1), 0);
  EXPECT_EQ(g_bSkipMovies, GetParam().skip ? 1 : 0);
}
// The option must match as a whole argument, in capitals or small letters. Quotes round it are
// gone once the line is split, but an added =1 or a single dash makes it a different argument.
INSTANTIATE_TEST_SUITE_P(Table, SkipMoviesTest,
                         ::testing::Values(SkipCase{"--SKIPmoviesASAP", true},
                                           SkipCase{"--skipmoviesasap", true},
                                           SkipCase{"\"--skipMoviesASAP\"", true},
                                           SkipCase{"--skipMoviesASAP=1", false},
                                           SkipCase{"-skipMoviesASAP", false}),
                         CaseName());

// --- Early initialisation -----------------------------------------------------------

// The six display values of adapter 0: no anti-aliasing, no vertical sync,
// the lowest shader detail.
void StoreDisplaySettings(int width, int height, int windowed) {
  // The values go straight into the settings store under adapter 0, so this must be called before
  // the display settings are first read.
  const std::string key = std::string(kDisplaySettingsKey) + "/A0/";
  plat::settings::SetInt(key + "RESW", width);
  plat::settings::SetInt(key + "RESH", height);
  plat::settings::SetInt(key + "AA", 1);
  plat::settings::SetInt(key + "VS", 0);
  plat::settings::SetInt(key + "SHA", 0);
  plat::settings::SetInt(key + "WIN", windowed);
}

struct WideCase {
  int width, height;
  bool wide;
  const char* picture;
};
class WidescreenTest : public ShellTest, public ::testing::WithParamInterface<WideCase> {};
TEST_P(WidescreenTest, FlagFollowsTheDisplayShape) {
  const WideCase& c = GetParam();
  // Windowed, so only the shape is checked against the recording adapter.
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  StoreDisplaySettings(c.width, c.height, 1);
  shelltest::StartUpWithoutLoop();
  EXPECT_EQ(g_bWidescreen, c.wide ? 1 : 0);
  EXPECT_EQ(IsWidescreen(), c.wide);
  EXPECT_EQ(std::string(CurrentLoadingPictureName()), c.picture);
  // 853 and 640 are the widths of a screen 480 high at 16:9 and at 4:3. The exact shape does not
  // count beyond wide or not: 1500 by 1000 is 3:2 and gets 853 too.
  EXPECT_EQ(GetFrontEndScreenWidth(), c.wide ? 853 : 640);
  shelltest::ShutDownHarness();
  ResetScreenDevice();
}
// The limit lies between 640 / 480, about 1.33 and not wide, and 1500 / 1000, which is 1.5 and
// wide. A height of 0 gives no ratio and has to count as not wide.
INSTANTIATE_TEST_SUITE_P(Table, WidescreenTest,
                         ::testing::Values(WideCase{1280, 1024, false, "loadscam"},
                                           WideCase{1280, 720, true, "wloadscn"},
                                           WideCase{1280, 0, false, "loadscam"},
                                           WideCase{640, 480, false, "loadscam"},
                                           WideCase{1500, 1000, true, "wloadscn"}),
                         CaseName());

// A leading w marks the wide picture and the number picks the ending. 8 and -1 get the same
// pictures the widescreen table expects: loadscam, or wloadscn when wide.
TEST_F(ShellTest, LoadingPictureNames) {
  EXPECT_STREQ(GetLoadingPictureName(2, true), "wloadsde");
  EXPECT_STREQ(GetLoadingPictureName(7, false), "loadscjp");
  EXPECT_STREQ(GetLoadingPictureName(5, false), "loadscbr");
  EXPECT_STREQ(GetLoadingPictureName(8, false), "loadscam");
  EXPECT_STREQ(GetLoadingPictureName(-1, true), "wloadscn");
}

// --- Application events -------------------------------------------------------------

struct EventCase {
  int kind;
  int result;
};
class DispatchAppEventTest : public ShellTest, public ::testing::WithParamInterface<EventCase> {};
TEST_P(DispatchAppEventTest, Result) {
  // No second argument is passed, so each kind in the table has to cope with the default one.
  EXPECT_EQ(DispatchAppEvent(GetParam().kind), GetParam().result);
}
// The numbers 99 and -1 are answered with 2, as 2 and 5 are, so a kind outside the usual range
// still gets a defined result.
INSTANTIATE_TEST_SUITE_P(Table, DispatchAppEventTest,
                         ::testing::Values(EventCase{23, 0}, EventCase{5, 2}, EventCase{9, 1},
                                           EventCase{1, 0}, EventCase{3, 0}, EventCase{10, 0},
                                           EventCase{37, 0}, EventCase{2, 2}, EventCase{99, 2},
                                           EventCase{-1, 2}, EventCase{24, 1}),
                         CaseName());

TEST_F(ShellTest, ProjectionEventUsesHalfTheFieldOfView) {
  RwCamera camera;
  TheCamera.fieldOfView = 90.0f;
  EXPECT_EQ(DispatchAppEvent(kAppEventProjection, &camera), 1);
  // The view window: the half angle's tangent across, that over the aspect down.
  EXPECT_NEAR(camera.viewWindow[0], 1.0f, 1e-6f);
  EXPECT_NEAR(camera.viewWindow[1], 0.75f, 1e-6f);
  // The ordinary field of view is still 90 here, so the tangent of 30 degrees can only come from
  // the zoom's own 60.
  TheCamera.zoomMode = 1;
  TheCamera.zoomFieldOfView = 60.0f;
  EXPECT_EQ(DispatchAppEvent(kAppEventProjection, &camera), 1);
  EXPECT_NEAR(camera.viewWindow[0], std::tan(30.0 * 3.14159265358979 / 180.0), 1e-6);
}

// --- Failure paths ------------------------------------------------------------------

TEST_F(ShellTest, ApplicationThatCannotBeMadeStopsStartUp) {
  SetInterimApplicationFaults(true, false);
  const auto calls = shelltest::ShellStepsOf([] {
    char line[] = "";
    EXPECT_EQ(WinMain(1, 0, line, 1), 0);
  });
  const auto boxes = plat::ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(boxes[0].text), "The game window could not be created.");
  EXPECT_EQ(plat::ToUtf8(boxes[0].title), "Error");
  // This failure comes after the engine has been started, so start-up shuts the engine down again
  // before it returns 0.
  EXPECT_TRUE(Contains(calls, "NiShutdown"));
  EXPECT_FALSE(Contains(calls, "RunGameSession"));
  EXPECT_FALSE(Contains(calls, "ConstructCameraManager"));
}

struct ExitCase {
  bool shaderModel3;
  bool initialiseFails;
  const char* text;
};
class StartUpExitTest : public ShellTest, public ::testing::WithParamInterface<ExitCase> {};
// Unlike the failed creation above, which returns from WinMain, these two failures leave through
// the exit handler, and that handler throws here.
TEST_P(StartUpExitTest, ShowsTheBoxAndExits) {
  // The settings are read once, here from an adapter of shader model 2.0.
  if (!GetParam().shaderModel3) {
    // The order matters. Direct3D is released so that the new loader is used, the settings are
    // read once from the weaker adapter, and then the usual system is put back. WinMain so runs
    // with the usual system but finds the settings already read.
    NiDX9Renderer::ReleaseDirect3D();
    NiDX9Renderer::SetSystemLoader(
        [] { return plat::gpu::CreateRecordingSystem(plat::gpu::Profile::kShaderModel2); });
    GetDisplaySettings(nullptr);
    NiDX9Renderer::ReleaseDirect3D();
    InstallScreenDeviceSystem();
  }
  SetInterimApplicationFaults(false, GetParam().initialiseFails);
  char line[] = "";
  try {
    WinMain(1, 0, line, 1);
    // Reached only if WinMain returns, which means that the exit handler was not called.
    ADD_FAILURE() << "start-up went on";
  } catch (const shelltest::ExitCalled& e) {
    EXPECT_EQ(e.code, -1);
  }
  const auto boxes = plat::ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The demo archive's texts of the key and of "SYS_ERROR".
  EXPECT_EQ(plat::ToUtf8(boxes[0].text), GetParam().text);
  EXPECT_EQ(plat::ToUtf8(boxes[0].title), "Error");
  // The whole list is compared, so the exit must be asked for exactly once.
  EXPECT_EQ(plat::ExitCalls(), std::vector<int>{-1});
}
INSTANTIATE_TEST_SUITE_P(Table, StartUpExitTest,
                         ::testing::Values(ExitCase{false, false,
                                                    "This graphics card cannot draw the game."},
                                           ExitCase{true, true, "The game could not start."}),
                         CaseName());

TEST_F(ShellTest, MissingMainCameraFailsTheOnceOnlyInitialisation) {
  SetInterimCameraCreateFails(true);
  char line[] = "";
  EXPECT_EQ(WinMain(1, 0, line, 1), 0);
  // This failure is silent: WinMain returns 0 with no box shown, so the missing RunGameSession
  // below is the sign that start-up stopped.
  EXPECT_TRUE(plat::ErrorBoxes().empty());
  EXPECT_FALSE(Contains(plat::RecordedCalls(), "RunGameSession"));
  SetInterimCameraCreateFails(false);  // later tests' runs make their camera
  // The failed start returns with the engine's libraries up, as the game's
  // process would before it exits; later runs start them afresh.
  shelltest::ShutDownHarness();
  // The check keeps the library from being shut down a second time if it is already closed.
  if (NiEntityLibraryIsInitialised()) NiEntityLibraryShutdown();
}

TEST_F(ShellTest, WindowIsRegisteredAndCreatedFromTheSettings) {
  // The last argument is the windowed setting. Its 0 asks for the full screen, which the creation
  // call below reports as full:1.
  StoreDisplaySettings(800, 600, 0);
  shelltest::RunWinMain(1);
  const plat::WindowClass* cls = plat::window::RegisteredClass("Zuridoze Application");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->style, 3u);
  EXPECT_EQ(cls->iconResource, 101);
  EXPECT_EQ(cls->menuResource, 0);
  EXPECT_IN_ORDER(plat::window::Calls(),
                  {"register:Zuridoze Application", "create:800x600:full:1"});
}

TEST_F(ShellTest, BadDisplaySettingsFallBackToDefaults) {
  StoreDisplaySettings(-5, 600, 1);
  // This replaces the valid 600 just stored. A negative width and a height that is text are both
  // turned down, and the call still succeeds with 800 by 600.
  plat::settings::SetString(std::string(kDisplaySettingsKey) + "/A0/RESH", "tall");
  DisplaySettings d;
  ASSERT_TRUE(GetDisplaySettings(&d));
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
}

// --- Engine allocator ---------------------------------------------------------------

void* FailingAllocate(size_t) { return nullptr; }

TEST_F(ShellTest, EngineAllocatorReallocates) {
  QmNiOverrideAllocator& a = GetEngineAllocator();
  size_t size = 8, align = 16;
  auto* block = static_cast<char*>(a.Allocate(size, align, NI_MALLOC, false, nullptr, 0, nullptr));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcdefgh", 8);
  // The engine often does not know the old size: the block remembers it.
  size_t bigger = 16;
  auto* grown = static_cast<char*>(a.Reallocate(block, bigger, align, NI_REALLOC, false,
                                                NI_MEM_UNKNOWN_SIZE, nullptr, 0, nullptr));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "abcdefgh", 8), 0);
  size_t smaller = 4;
  auto* shrunk = static_cast<char*>(
      a.Reallocate(grown, smaller, align, NI_REALLOC, false, 16, nullptr, 0, nullptr));
  ASSERT_NE(shrunk, nullptr);
  // Shrinking from 16 to 4 bytes keeps only what fits, so no more than the first four letters may
  // be compared.
  EXPECT_EQ(std::memcmp(shrunk, "abcd", 4), 0);

  // No new block: null, and the old block is still ours and intact.
  QmNiOverrideAllocator::s_allocate = &FailingAllocate;
  size_t huge = 64;
  EXPECT_EQ(a.Reallocate(shrunk, huge, align, NI_REALLOC, false, 4, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(std::memcmp(shrunk, "abcd", 4), 0);
  ResetStartupState();
  a.Deallocate(shrunk, NI_FREE, NI_MEM_UNKNOWN_SIZE);
  // A null block is accepted when freeing, and the check below accepts a null address as well.
  a.Deallocate(nullptr, NI_FREE, NI_MEM_UNKNOWN_SIZE);
  EXPECT_TRUE(a.VerifyAddress(nullptr));
}

}  // namespace

namespace {
TEST_F(ShellTest, GameFixedNamesArePooledInTheEnginesTable) {
  static char commandLine[] = "";
  InitialiseEarly(commandLine);
  // The table is emptied so that CreateFixedNames has only this test's slot to fill.
  ClearFixedNameTable();
  const char* slot = nullptr;
  ASSERT_EQ(RegisterFixedName(&slot, "Reflection"), 0);
  CreateFixedNames();
  {
    // The handle has a block of its own so that it gives back its reference before NiShutdown
    // below.
    NiFixedString same("Reflection");
    // Addresses are compared, not letters: the slot must point at the engine's one pooled copy of
    // the text.
    EXPECT_EQ(slot, same.c_str());
    EXPECT_EQ(same.GetRefCount(), 3u);  // the table, the slot and this handle
    ReleaseFixedNames();
    EXPECT_EQ(slot, nullptr);
    // Releasing takes away the slot's reference alone, 3 - 1 = 2, and the text stays pooled for
    // this handle.
    EXPECT_EQ(same.GetRefCount(), 2u);
  }
  // The slot is this test's own: the table (kept across application
  // objects) forgets it.
  ClearFixedNameTable();
  // The engine goes down before the heaps, since its own shutdown may still free blocks that came
  // from them.
  NiShutdown();
  ShutdownMemoryHeaps();
}

TEST_F(ShellTest, TheApplicationObjectHoldsTheFixedNamesForItsLife) {
  static char commandLine[] = "";
  InitialiseEarly(commandLine);
  ClearFixedNameTable();
  const char* slot = nullptr;
  ASSERT_EQ(RegisterFixedName(&slot, "Reflection"), 0);
  // CreateFixedNames is not called here: making the application object has to fill the slot, and
  // deleting it has to empty the slot again.
  ZelkoMain* app = ZelkoMain::Create();
  ASSERT_NE(app, nullptr);
  {
    NiFixedString same("Reflection");
    EXPECT_EQ(slot, same.c_str());
    delete app;
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(same.GetRefCount(), 2u);  // the table and this handle
  }
  // The slot is this test's own: the table (kept across application
  // objects) forgets it.
  ClearFixedNameTable();
  NiShutdown();
  ShutdownMemoryHeaps();
  // Blocks come from the system once the heaps are shut, so streaming that
  // asks for room afterwards is not told there is none.
  EXPECT_GT(MainHeapLargestFreeBlockSize(), 1u << 20);
}
}  // namespace

namespace {
// The rendering code's shared names are engine names for each application
// object's life, the second object's as much as the first's.
TEST_F(ShellTest, EveryApplicationObjectMakesTheRenderingCodesNames) {
  static char commandLine[] = "";
  InitialiseEarly(commandLine);
  // Emptied first, so the count after registering must be exactly that of the rendering code's
  // names.
  ClearFixedNameTable();
  RegisterDeferredFixedStrings();
  EXPECT_EQ(GetFixedNameCount(), kDeferredFixedStringCount);
  // The second round shows that deleting an object empties the slots but keeps their registration,
  // so the next object can fill them again.
  for (int round = 0; round < 2; ++round) {
    ZelkoMain* app = ZelkoMain::Create();
    ASSERT_NE(app, nullptr);
    for (int i = 0; i < kDeferredFixedStringCount; ++i) {
      NiFixedString same(DeferredFixedStringText(i));
      // Equal addresses prove that the slot holds the engine's pooled name; a separate copy of the
      // same text would fail.
      EXPECT_EQ(DeferredFixedString(i), same.c_str()) << "round " << round << ": " << same.c_str();
    }
    // Names are fetched by number, so these two pin the order of the list: an entry put in or
    // taken out before them would shift them.
    EXPECT_STREQ(DeferredFixedString(9), "cFog");
    EXPECT_STREQ(DeferredFixedString(36), "cSkyBottom");
    delete app;
    EXPECT_EQ(DeferredFixedString(9), nullptr);
  }
  NiShutdown();
  ShutdownMemoryHeaps();
}
}  // namespace
