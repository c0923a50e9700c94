// The engine sample's input: the application's built-in keys over the
// scripted input. A scripted Escape ends the sample before its quit time;
// START and SELECT held together on a pad end it too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/animation/ni_animation_library.h"
#include "engine/app/sample/engine_sample.h"
#include "engine/core/ni_init.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/material/ni_material_library.h"
#include "platform/environment_control.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/input_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "platform/window_control.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/ui_border_writer.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

// Runs the sample with the option "test" over the given input script and
// answers its summary line.
std::string RunWithScript(const std::string& name, const std::string& script) {
  // The process id too: other test runs on the machine share the folder.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "data" / "models");
  std::filesystem::create_directories(root / "data" / "Shaders");
  EXPECT_TRUE(BuildDemoScenes((root / "data").string()));
  EXPECT_TRUE(BuildDemoUI((root / "data").string()));
  const std::string scriptPath = (root / "input.txt").string();
  std::ofstream(scriptPath) << script;
  struct Restore {
    std::string dataRoot = plat::DataRoot();
    std::filesystem::path folder = std::filesystem::current_path();
    ~Restore() {
      std::filesystem::current_path(folder);
      plat::SetDataRoot(dataRoot);
      plat::environment::ClearOverride("GAME_INPUT_SCRIPT");
      NiDX9Renderer::SetSystemLoader(nullptr);
      plat::window::Reset();
      plat::input::ResetInput();
      NiInputSystem::ResetProcessState();
      plat::gpu::SetCallTextKept(true);
    }
  } restore;
  // As the sample's own program runs: no call text, which nothing reads.
  plat::gpu::SetCallTextKept(false);
  plat::SetDataRoot((root / "data").string());
  std::filesystem::current_path(root);
  plat::input::ResetInput();
  plat::environment::SetOverride("GAME_INPUT_SCRIPT", scriptPath);
  NiDX9Renderer::SetSystemLoader(&LoadRecording);
  plat::window::Reset();
  testing::internal::CaptureStdout();
  const uint32_t liveBefore = NiRefObject::GetTotalObjectCount();
  NiInit(nullptr);
  NiAnimationLibraryInit();
  NiMaterialLibraryInit();
  NiDX9LibraryInit();
  EXPECT_EQ(RunEngineSample("-test"), 0);
  NiDX9LibraryShutdown();
  NiMaterialLibraryShutdown();
  NiAnimationLibraryShutdown();
  NiShutdown();
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveBefore) << "engine objects outlived the run";
  std::string line = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(restore.folder);
  std::filesystem::remove_all(root);
  return line;
}

int Field(const std::string& line, const char* key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(key));
}

TEST(EngineSampleInput, WithoutEscapeTheSampleRunsToItsQuitTime) {
  const std::string line = RunWithScript("sample_no_escape", "# nothing\n");
  EXPECT_EQ(Field(line, "frames="), 600) << line;
  EXPECT_NE(line.find(" input=2/0 ui=5/0 "), std::string::npos) << line;
}

// The output log's window holds five elements; W held for half a second
// orbits the camera forward, one step a frame, each an emitted signal.
TEST(EngineSampleInput, HeldKeysDriveTheOrbitingCamera) {
  const std::string still = RunWithScript("sample_still", "# nothing\n");
  const std::string moved = RunWithScript("sample_orbit", "1000 key 17 down\n1500 key 17 up\n");
  const int signals = Field(moved, " ui=5/");
  EXPECT_GE(signals, 29) << moved;
  EXPECT_LE(signals, 32) << moved;
  EXPECT_NE(still.substr(still.find("state=")), moved.substr(moved.find("state=")));
}

TEST(EngineSampleInput, AScriptedEscapeEndsTheSampleEarly) {
  const std::string line = RunWithScript("sample_escape",
                                         "1000 key 57 down\n"
                                         "1500 key 57 up\n"
                                         "2000 key 1 down\n");
  const int frames = Field(line, "frames=");
  EXPECT_GT(frames, 100) << line;
  EXPECT_LT(frames, 140) << line;
  // The UI reads the devices themselves: no action map, no reports.
  EXPECT_NE(line.find(" input=2/0 "), std::string::npos) << line;
}

TEST(EngineSampleInput, StartAndSelectHeldOnAPadEndTheSample) {
  const std::string line = RunWithScript("sample_pad_quit",
                                         "0 pad 0 connect\n"
                                         "1000 pad 0 buttons 0x10\n"
                                         "3000 pad 0 buttons 0x30\n");
  const int frames = Field(line, "frames=");
  EXPECT_GT(frames, 160) << line;
  EXPECT_LT(frames, 200) << line;
  EXPECT_NE(line.find(" input=3/"), std::string::npos) << line;
}

}  // namespace
