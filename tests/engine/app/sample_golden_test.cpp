// The engine sample's last frame: the demo tree's engine scene with the two
// performance trackers over it, run with the option "test" over OpenGL
// offscreen (Mesa's software rasteriser here) and compared with a picture
// kept under tests/golden. Skips where the machine has no OpenGL.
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
#include "engine/dx9/ni_dx9_library.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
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

TEST(EngineSampleGolden, TheLastFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!plat::gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                     ("engine_sample_golden_" + std::to_string(::getpid()));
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
      plat::window::Reset();
    }
  } restore;
  plat::SetDataRoot((root / "data").string());
  std::filesystem::current_path(root);
  const std::string shot = (root / "last.png").string();
  setenv("GAME_SCREENSHOT", shot.c_str(), 1);
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  plat::window::Reset();
  testing::internal::CaptureStdout();
  // The engine as the program starts it, its libraries started by hand: a
  // registration would outlive this test and change every later start.
  const uint32_t liveBefore = NiRefObject::GetTotalObjectCount();
  NiInit(nullptr);
  NiAnimationLibraryInit();
  NiMaterialLibraryInit();
  NiDX9LibraryInit();
  NiEntityLibraryInit();
  EXPECT_EQ(RunEngineSample("-test"), 0);
  NiEntityLibraryShutdown();
  NiDX9LibraryShutdown();
  NiMaterialLibraryShutdown();
  NiAnimationLibraryShutdown();
  NiShutdown();
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveBefore) << "engine objects outlived the run";
  const std::string line = testing::internal::GetCapturedStdout();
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
  EXPECT_TRUE(std::filesystem::exists(root / "Screenshots" / "EngineSample_0.png"));
  EXPECT_TRUE(std::filesystem::exists(root / "Screenshots" / "EngineSample_4.png"));
  plat::gpu::Image frame;
  ASSERT_TRUE(golden::ReadPng(shot, &frame)) << "no last frame at " << shot;
  golden::CompareOrRemake(frame, "engine_sample_last_frame.png");
  std::filesystem::current_path(restore.folder);
  std::filesystem::remove_all(root);
#endif
}

}  // namespace
