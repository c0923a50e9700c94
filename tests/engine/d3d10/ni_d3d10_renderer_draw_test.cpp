// Shapes drawn by the second renderer: a shape without a usable shader goes
// through the error shader and reaches the device as an indexed draw, each
// skin instance of a geometry gets its own data, and shapes without a
// property state or vertices are not drawn.
#include <gtest/gtest.h>

#include "engine/core/ni_property_state.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/d3d10/ni_d3d10_error_shader.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace d3d10_test {
namespace {

namespace rec = plat::gpu::rt::record;

class RendererDrawTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The renderer was made before the factory: compile its error shader now.
    ASSERT_TRUE(renderer->GetErrorShader()->SetupPrograms());
    shape = NewTriangleShape();
    shape->Update(0.0f);
  }
  void TearDown() override {
    renderer->SetStates(nullptr, nullptr);
    shape = nullptr;
    ProgramTest::TearDown();
  }
  NiPointer<NiTriShape> shape;
  NiPropertyState state;
};

TEST_F(RendererDrawTest, AShapeWithoutAShaderDrawsWithTheErrorShader) {
  renderer->SetStates(&state, nullptr);
  const uint64_t before = rec::DrawCount(Device());
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(renderer->GetErrorShaderDraws(), 1u);
  EXPECT_EQ(rec::DrawCount(Device()), before + 1);
  EXPECT_NE(rec::CallText(Device()).find("DrawIndexed 3 0 0"), std::string::npos);
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(rec::DrawCount(Device()), before + 2);
}

TEST_F(RendererDrawTest, NoPropertyStateOrNoVerticesDrawsNothing) {
  const uint64_t before = rec::DrawCount(Device());
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(rec::DrawCount(Device()), before);
  renderer->SetStates(&state, nullptr);
  shape->GetModelData()->SetActiveVertexCount(0);
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(rec::DrawCount(Device()), before);
  EXPECT_EQ(renderer->GetErrorShaderDraws(), 0u);
}

TEST_F(RendererDrawTest, EachSkinInstanceGetsItsOwnData) {
  NiD3D10GeometryData* plain = renderer->FindOrCreateGeometryData(shape);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetTopology(), plat::gpu::rt::topology::kTriangleList);
  EXPECT_EQ(renderer->FindOrCreateGeometryData(shape), plain);
  NiPointer<NiTriShape> other = new NiTriShape(static_cast<NiTriShapeData*>(shape->GetModelData()));
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  other->SetSkinInstance(skin);
  NiD3D10GeometryData* skinned = renderer->FindOrCreateGeometryData(other);
  ASSERT_NE(skinned, nullptr);
  EXPECT_NE(skinned, plain);
  EXPECT_EQ(plain->GetNext(), skinned) << "one chain per model data";
  other->SetSkinInstance(nullptr);
}

TEST_F(RendererDrawTest, ABatchSharesItsFirstMaterial) {
  renderer->SetStates(&state, nullptr);
  NiMaterial* current = renderer->GetDefaultMaterial();
  ASSERT_NE(current, nullptr);
  renderer->Do_BatchRenderShape(shape);
  EXPECT_EQ(renderer->GetBatchMaterial(), current) << "no material of its own: the renderer's";
  NiPointer<NiTriShape> second = NewTriangleShape();
  second->Update(0.0f);
  renderer->Do_BatchRenderShape(second);
  EXPECT_EQ(second->GetActiveMaterial(), current);
  EXPECT_EQ(renderer->GetBatchMaterial(), current);
  renderer->EndBatch();
  EXPECT_EQ(renderer->GetBatchMaterial(), nullptr);
}

TEST_F(RendererDrawTest, PrecachingPacksWithoutDrawing) {
  const uint64_t before = rec::DrawCount(Device());
  EXPECT_TRUE(renderer->PrecacheGeometry(shape));
  EXPECT_EQ(rec::DrawCount(Device()), before);
  NiD3D10GeometryData* data = renderer->FindOrCreateGeometryData(shape);
  ASSERT_NE(data, nullptr);
  EXPECT_GT(data->GetVertexBufferCount(), 0u);
  EXPECT_EQ(data->GetIndexCount(0), 3u);
  EXPECT_NE(shape->GetShaderDecl(), nullptr);
  EXPECT_FALSE(renderer->PrecacheGeometry(nullptr));
}

}  // namespace
}  // namespace d3d10_test
