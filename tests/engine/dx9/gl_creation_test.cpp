/*
 * Runs the renderer on the OpenGL back end and checks real pixels read back from its back buffer.
 * Each test first drops the current system, installs the OpenGL loader and asks for the system
 * again, skipping itself when that fails. One test clears a single frame; the other goes through a
 * device loss, a reset and a change of size before it clears.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

using dx9_test::Dx9Test;

// The same creation on the OpenGL back end, and a frame that clears the
// picture to the background colour.
TEST_F(Dx9Test, OnOpenGlCreationRunsAndTheFrameClears) {
  // The order matters: the old system must go before the loader is set, so that the next
  // GetDirect3D call loads through it. A result of 0 means success.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(96, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  renderer->SetBackgroundColor(1.0f, 0.0f, 1.0f);
  ASSERT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_ALL));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  ASSERT_TRUE(renderer->Do_EndFrame());
  plat::gpu::Device* device = renderer->GetD3DDevice();
  plat::gpu::Image image;
  // The picture is read before Do_DisplayFrame, as a back buffer need not keep its contents once
  // shown.
  ASSERT_EQ(device->ReadBack(device->BackBuffer(), &image), plat::gpu::Result::kOk);
  ASSERT_EQ(image.width, 96u);
  ASSERT_EQ(image.height, 64u);
  // First, middle and last pixel. For 96 by 64 at 4 bytes each the size is 24576, giving offsets
  // 0, 12288 and 24572, all multiples of 4 and so on a red byte.
  for (size_t i : {size_t(0), image.rgba.size() / 2, image.rgba.size() - 4}) {
    EXPECT_EQ(image.rgba[i + 0], 255) << i;
    EXPECT_EQ(image.rgba[i + 1], 0) << i;
    EXPECT_EQ(image.rgba[i + 2], 255) << i;
  }
  EXPECT_TRUE(renderer->Do_DisplayFrame());
}

// A lost context on the OpenGL back end runs the same loss and reset, and
// new presentation settings take the window's new size.
TEST_F(Dx9Test, OnOpenGlLossAndResizeRunTheResetPath) {
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(96, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  // The destructor disarms the fault on every way out, including an assertion that returns early.
  // Declared after the renderer, it runs before the renderer is let go.
  struct Disarm {
    ~Disarm() { plat::DisarmFault(plat::Fault::kGpuDeviceLost); }
  } disarm;
  // A single loss is armed. The frame that meets it still begins and ends with true and only marks
  // the device lost; the next Do_BeginFrame does the reset, so the counter reads 1.
  plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
  EXPECT_TRUE(renderer->Do_BeginFrame());
  EXPECT_TRUE(renderer->IsDeviceLost());
  EXPECT_TRUE(renderer->Do_EndFrame());
  ASSERT_TRUE(renderer->Do_BeginFrame());
  EXPECT_FALSE(renderer->IsDeviceLost());
  EXPECT_EQ(renderer->GetResetCounter(), 1u);
  ASSERT_TRUE(renderer->Do_EndFrame());

  ASSERT_EQ(renderer->Recreate(128, 80, 0, 0, 0, 0, 0, 0, 0, 1, 0), 2u);
  EXPECT_EQ(renderer->GetDefaultBackBuffer()->GetWidth(), 128u);
  renderer->SetBackgroundColor(0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_ALL));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  ASSERT_TRUE(renderer->Do_EndFrame());
  plat::gpu::Device* device = renderer->GetD3DDevice();
  plat::gpu::Image image;
  ASSERT_EQ(device->ReadBack(device->BackBuffer(), &image), plat::gpu::Result::kOk);
  EXPECT_EQ(image.width, 128u);
  EXPECT_EQ(image.height, 80u);
  // Checked first because size() - 3 would wrap round on an empty picture.
  ASSERT_FALSE(image.rgba.empty());
  // The green byte of the last pixel: 128 * 80 * 4 is 40960, so index 40957. That pixel lies
  // outside the old 96 by 64 area.
  EXPECT_EQ(image.rgba[image.rgba.size() - 3], 255) << "the new size clears";
}

}  // namespace
