#include "app/shell_trace.h"
#include "platform/clock_control.h"
#include "platform/system_control.h"
#include "platform/window_control.h"
#include "platform/settings_control.h"
#include "platform/paths_control.h"
#include "platform/faults.h"
#include "platform/input_control.h"
#include "shell_harness.h"

#include <unistd.h>

#include <filesystem>

#include <cstring>
#include <string>

#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/game_state.h"
#include "app/loading_screen.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "engine/app/ni_application.h"
#include "engine/core/ni_init.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/gpu_control.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/zelko_main.h"
#include "tools/lib/demo_data.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace shelltest {

namespace {
// The demo tree as the data builder writes it, made on first use and removed
// as the test program ends.
std::string PristinePath() {
  return ::testing::TempDir() + "shell_demo_pristine_" + std::to_string(getpid());
}

struct PristineTree {
  std::string path = PristinePath();
  PristineTree() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!BuildDemoDataTree(path)) path.clear();
  }
  ~PristineTree() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

const std::string& PristineDemoTree() {
  static const PristineTree tree;
  return tree.path;
}

// The working copy and the save folder a test process used, removed as it
// ends: ctest starts a process a test, and each left about 9 MB behind.
struct ProcessFolders {
  std::string data = ::testing::TempDir() + "shell_demo_data_" + std::to_string(getpid());
  std::string saves = ::testing::TempDir() + "shell_saves_" + std::to_string(getpid());
  ~ProcessFolders() {
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::remove_all(saves, ec);
  }
};

const ProcessFolders& Folders() {
  static const ProcessFolders folders;
  return folders;
}
}  // namespace

void RemoveProcessFolders() {
  std::error_code ec;
  std::filesystem::remove_all(PristinePath(), ec);
  std::filesystem::remove_all(Folders().data, ec);
  std::filesystem::remove_all(Folders().saves, ec);
}

RecordAsTheGame::RecordAsTheGame() {
  plat::SetCallNamesKept(false);
  plat::SetCallRecording(false);
  plat::gpu::SetCallTextKept(false);
}

// Back to the tests' defaults: every call recorded with its name, and text.
RecordAsTheGame::~RecordAsTheGame() {
  plat::gpu::SetCallTextKept(true);
  plat::SetCallRecording(true);
  plat::SetCallNamesKept(true);
}

void ResetEverything() {
  ResetStartupState();
  plat::clock::SetMode(plat::clock::Mode::Fake);
  plat::clock::Reset();
  plat::ClearRecordedCalls();
  plat::SetCallRecording(true);
  shell_trace::SetOn(false);
  shell_trace::Clear();
  plat::settings::SetMemoryOnly(true);
  plat::settings::Clear();
  plat::window::Reset();
  plat::accessibility::Reset();
  plat::ClearErrorBoxes();
  plat::ClearExitCalls();
  plat::SetExitHandler([](int code) { throw ExitCalled{code}; });
  plat::DisarmAllFaults();
  plat::input::ResetInput();
  plat::SetLogMuted(true);
  plat::ClearLog();
  // One tree per test process: ctest runs tests side by side. Each test
  // starts from an untouched copy of a tree made once: making it costs
  // seconds a test under the sanitizers.
  const std::string& root = Folders().data;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::copy(
      PristineDemoTree(), root,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  if (ec) BuildDemoDataTree(root);
  // The shell's call orders are checked without the start-up movies; the
  // movie tests write the movies they play.
  std::filesystem::remove(root + "/Movies/Halvorn.wmv");
  std::filesystem::remove(root + "/Movies/Intro.wmv");
  plat::SetDataRoot(root);
  // Controller settings are read from here, never from the user's own folder.
  plat::SetSaveFolder(Folders().saves);

  ResetAllGameState();
  plat::ClearRecordedCalls();
}

void StartUpWithoutLoop() {
  static char commandLine[] = "";
  InitialiseEarly(commandLine);
  DispatchAppEvent(kAppEventStartStreamingReader);
  CFrameTimer::Initialise();
  CreateTextDirectory();
  ASSERT_TRUE(CreateApplication());
  g_bApplicationCreated = 1;
  ConstructCameraManager();
  CGame::InitialiseOnceAfterRenderer();
  CGame::Initialise("Config\\world.dat");
  plat::ClearRecordedCalls();
}

void ShutDownHarness() {
  CGame::ShutDown();
  DispatchAppEvent(kAppEventReleaseStartupObjects);
  DispatchAppEvent(kAppEventStopStreamingReader);
  // As the game's own end: the application goes, then the engine, so a run
  // after this one starts the engine's libraries afresh.
  if (ZelkoMain* application = GetApplication()) application->Terminate();
  ResetStartupState();
  if (NiIsInitialised()) NiShutdown();
}

void RunWinMain(uint32_t frames, const char* commandLine) {
  SetHeadlessFrameLimit(frames);
  std::vector<char> buffer(commandLine, commandLine + std::strlen(commandLine) + 1);
  EXPECT_EQ(WinMain(1, 0, buffer.data(), 1), 0);
}

size_t FirstMissingInOrder(const std::vector<std::string>& calls,
                           const std::vector<std::string>& expected) {
  size_t at = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    while (at < calls.size() && calls[at] != expected[i]) ++at;
    if (at == calls.size()) return i;
    ++at;
  }
  return expected.size();
}

size_t CountOf(const std::vector<std::string>& calls, const std::string& name) {
  size_t n = 0;
  for (const auto& c : calls) n += c == name;
  return n;
}

bool Contains(const std::vector<std::string>& calls, const std::string& name) {
  return CountOf(calls, name) > 0;
}

size_t IndexOf(const std::vector<std::string>& calls, const std::string& name, size_t from) {
  for (size_t i = from; i < calls.size(); ++i)
    if (calls[i] == name) return i;
  return calls.size();
}

std::vector<std::string> ShellStepsOf(const std::function<void()>& run) {
  shell_trace::Clear();
  shell_trace::SetOn(true);
  run();
  shell_trace::SetOn(false);
  return shell_trace::Steps();
}

}  // namespace shelltest
