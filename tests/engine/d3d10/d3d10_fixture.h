#pragma once
// A second renderer with no swap chain on the recording run-time, made and
// let go around each test, the engine up for the whole suite.
#include <gtest/gtest.h>

#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "platform/gpu_runtime_control.h"

namespace d3d10_test {

class RendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NiInit(nullptr); }
  static void TearDownTestSuite() { NiShutdown(); }
  void SetUp() override {
    plat::gpu::rt::record::Reset();
    NiD3D10CreateErrorRecord();
    ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  }
  void TearDown() override {
    renderer = nullptr;
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    plat::gpu::rt::record::Reset();
  }
  NiD3D10RendererPtr renderer;
};

}  // namespace d3d10_test
