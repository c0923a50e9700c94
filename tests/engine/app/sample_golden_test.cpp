// The engine sample's last frame: the demo tree's engine scene with the two
// performance trackers over it, run with the option "test" over OpenGL
// offscreen (Mesa's software rasteriser here) and compared with a picture
// kept under tests/golden; the second renderer's run ("-d3d10") takes the
// same screenshots. Skips where the machine has no OpenGL.
//
// To make the picture again (after a deliberate change to what the sample
// draws), run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_engine_app --gtest_filter='EngineSampleGolden*'
// and look at tests/golden/engine_sample_last_frame.png before committing it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/sample/engine_sample.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_init.h"
#include "engine/material/ni_material_library.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_control.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "platform/window_control.h"
#include "tests/render/golden_picture.h"
#include "tools/lib/demo_actor.h"
#include "tools/lib/demo_gsa.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/ui_border_writer.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

#ifdef GAME_TEST_PNG
// One run of the sample with the option "test" and `options` in a fresh
// folder of the demo's data, on OpenGL offscreen for either renderer: its
// summary line and last frame. The folder stays for the caller to look in.
struct SampleRun {
  std::filesystem::path root;
  std::string line;
  plat::gpu::Image frame;
  bool framed = false;
};

void RunOnGl(const std::string& options, SampleRun* run) {
  run->root = std::filesystem::path(::testing::TempDir()) /
              ("engine_sample_golden_" + std::to_string(::getpid()));
  const std::filesystem::path& root = run->root;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "data" / "models");
  std::filesystem::create_directories(root / "data" / "Shaders");
  ASSERT_TRUE(BuildDemoScenes((root / "data").string()));
  ASSERT_TRUE(BuildDemoUI((root / "data").string()));
  // The scene file of entities, drawn through its own camera over the rest.
  ASSERT_TRUE(BuildDemoActor((root / "data").string()));
  ASSERT_TRUE(BuildDemoGsa((root / "data").string()));
  struct Restore {
    std::string dataRoot = plat::DataRoot();
    std::filesystem::path folder = std::filesystem::current_path();
    ~Restore() {
      std::filesystem::current_path(folder);
      plat::SetDataRoot(dataRoot);
      unsetenv("GAME_SCREENSHOT");
      NiDX9Renderer::SetSystemLoader(nullptr);
      plat::gpu::rt::SetLibraryLoader(nullptr);
      plat::window::Reset();
      plat::gpu::SetCallTextKept(true);
      plat::gpu::rt::record::SetCallTextKept(true);
    }
  } restore;
  // As the sample's own program runs: no call text, which nothing reads and
  // which a 600-frame run spends most of its time writing.
  plat::gpu::SetCallTextKept(false);
  plat::gpu::rt::record::SetCallTextKept(false);
  plat::SetDataRoot((root / "data").string());
  std::filesystem::current_path(root);
  const std::string shot = (root / "last.png").string();
  setenv("GAME_SCREENSHOT", shot.c_str(), 1);
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  plat::gpu::rt::SetLibraryLoader(&plat::gpu::rt::LoadGlLibrary);
  plat::window::Reset();
  testing::internal::CaptureStdout();
  // The engine as the program starts it, its libraries started by hand: a
  // registration would outlive this test and change every later start.
  const uint32_t liveBefore = NiRefObject::GetTotalObjectCount();
  NiInit(nullptr);
  NiAnimationLibraryInit();
  NiMaterialLibraryInit();
  NiDX9LibraryInit();
  const bool second = options.find("d3d10") != std::string::npos;
  if (second) NiD3D10LibraryInit();
  NiEntityLibraryInit();
  EXPECT_EQ(RunEngineSample(("-test" + options).c_str()), 0);
  NiEntityLibraryShutdown();
  if (second) NiD3D10LibraryShutdown();
  NiDX9LibraryShutdown();
  NiMaterialLibraryShutdown();
  NiAnimationLibraryShutdown();
  NiShutdown();
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveBefore) << "engine objects outlived the run";
  run->line = testing::internal::GetCapturedStdout();
  run->framed = golden::ReadPng(shot, &run->frame);
  EXPECT_TRUE(run->framed) << "no last frame at " << shot;
}

// What both renderers' runs show alike.
void ExpectTheSampleRan(const SampleRun& run) {
  const std::string& line = run.line;
  EXPECT_EQ(line.rfind("sample frames=600 shots=5 trackers=2 ", 0), 0u) << line;
  EXPECT_NE(line.find(" gsa=6/13/1 "), std::string::npos) << line;
  // Each reader read the demo's files: the skin and the cursor atlas twice
  // (made, then read for their sizes), the five image files once.
  EXPECT_NE(line.find(" img=9/4 "), std::string::npos) << line;
  // The scene drew on generated programs: the default material was asked for
  // descriptors, kept shaders and made programs.
  unsigned descriptors = 0, shaders = 0, programs = 0;
  const size_t mat = line.find(" mat=");
  ASSERT_NE(mat, std::string::npos) << line;
  ASSERT_EQ(std::sscanf(line.c_str() + mat, " mat=%u/%u/%u", &descriptors, &shaders, &programs), 3)
      << line;
  EXPECT_GT(descriptors, 0u);
  EXPECT_GE(descriptors, shaders);
  EXPECT_GT(shaders, 0u);
  EXPECT_GT(programs, 0u);
  // The periodic screenshots went to the working folder.
  EXPECT_TRUE(std::filesystem::exists(run.root / "Screenshots" / "EngineSample_0.png"));
  EXPECT_TRUE(std::filesystem::exists(run.root / "Screenshots" / "EngineSample_4.png"));
}
#endif

TEST(EngineSampleGolden, TheLastFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  SampleRun run;
  RunOnGl("", &run);
  ExpectTheSampleRan(run);
  EXPECT_NE(run.line.find(" gpu=dx9 "), std::string::npos) << run.line;
  if (run.framed) golden::CompareOrRemake(run.frame, "engine_sample_last_frame.png");
  std::filesystem::remove_all(run.root);
#endif
}

// The second renderer runs the same sample: its periodic screenshots are
// taken and its last frame matches the first renderer's picture.
TEST(EngineSampleGolden, TheSecondRendererTakesTheSameScreenshots) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  std::string why;
  if (!plat::gpu::rt::LoadGlLibrary("D3D10.dll", &why)) GTEST_SKIP() << "no OpenGL here: " << why;
  SampleRun run;
  RunOnGl(" -d3d10", &run);
  ExpectTheSampleRan(run);
  EXPECT_NE(run.line.find(" gpu=d3d10 "), std::string::npos) << run.line;
  EXPECT_EQ(run.frame.width, 640u);
  EXPECT_EQ(run.frame.height, 480u);
  if (run.framed) golden::ComparePicture(run.frame, "engine_sample_last_frame.png");
  std::filesystem::remove_all(run.root);
#endif
}

}  // namespace
