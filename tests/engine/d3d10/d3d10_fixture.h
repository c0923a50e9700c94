#pragma once
// A second renderer with no swap chain on the recording run-time, made and
// let go around each test, the engine up for the whole suite.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "platform/gpu_runtime_control.h"

namespace d3d10_test {

// One triangle whose data owns its arrays.
inline NiTriShape* NewTriangleShape() {
  auto* points = static_cast<NiPoint3*>(NiMemAlloc(3 * sizeof(NiPoint3)));
  const NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  std::memcpy(static_cast<void*>(points), corners, sizeof corners);
  auto* triangle = static_cast<uint16_t*>(NiMemAlloc(3 * sizeof(uint16_t)));
  const uint16_t order[3] = {0, 1, 2};
  std::memcpy(triangle, order, sizeof order);
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(3, points, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(1, triangle);
  return new NiTriShape(data);
}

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

// A vertex-stage constant map and a triangle to draw, on the renderer above.
class ConstantMapFixture : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    map = new NiD3D10ShaderConstantMap(0);
    shape = NewTriangleShape();
    args.geometry = shape;
  }
  void TearDown() override {
    map = nullptr;
    shape = nullptr;
    RendererTest::TearDown();
  }
  NiD3D10ShaderConstantMapPtr map;
  NiPointer<NiTriShape> shape;
  NiD3D10ShaderConstantMap::DrawArgs args;
};

}  // namespace d3d10_test
