// Shapes drawn by the second renderer: a shape without a usable shader goes
// through the error shader and reaches the device as an indexed draw, each
// skin instance of a geometry gets its own data, and shapes without a
// property state or vertices are not drawn; screen textures draw their
// rectangles as quads of one reused shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/d3d10/ni_d3d10_error_shader.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace d3d10_test {
namespace {

namespace rec = plat::gpu::rt::record;

// Adds a one-triangle shape and an empty property state to the program fixture, which supplies the
// renderer and its device.
class RendererDrawTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The renderer was made before the factory: compile its error shader now.
    ASSERT_TRUE(renderer->GetErrorShader()->SetupPrograms());
    // The shape has three indices, which is where the 3 in the expected indexed draw comes from.
    shape = NewTriangleShape();
    shape->Update(0.0f);
  }
  void TearDown() override {
    // The renderer has been given the address of this fixture's state, so it must let go of it
    // before the fixture is destroyed. The shape is likewise released before the base class takes
    // the renderer down.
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
  // Proves that the draw went through the error shader; the device's draw count alone would not
  // tell which shader was used.
  EXPECT_EQ(renderer->GetErrorShaderDraws(), 1u);
  EXPECT_EQ(rec::DrawCount(Device()), before + 1);
  // Three indices, starting at index 0 with base vertex 0.
  EXPECT_NE(rec::CallText(Device()).find("DrawIndexed 3 0 0"), std::string::npos);
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(rec::DrawCount(Device()), before + 2);
}

TEST_F(RendererDrawTest, NoPropertyStateOrNoVerticesDrawsNothing) {
  const uint64_t before = rec::DrawCount(Device());
  // No state has been set yet, so this draw is refused for that reason alone. The next one has a
  // state but no active vertices, which separates the two conditions.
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
  // Looking up the same shape again must find the existing data rather than make a second one.
  EXPECT_EQ(renderer->FindOrCreateGeometryData(shape), plain);
  // Shares the first shape's model data, so the skin instance is all that tells the two apart.
  NiPointer<NiTriShape> other = new NiTriShape(static_cast<NiTriShapeData*>(shape->GetModelData()));
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  other->SetSkinInstance(skin);
  NiD3D10GeometryData* skinned = renderer->FindOrCreateGeometryData(other);
  ASSERT_NE(skinned, nullptr);
  EXPECT_NE(skinned, plain);
  // Data for the same model hangs together as a linked list, and the entry for the new skin
  // instance is reached from the plain one.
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
  // The second shape had no material of its own either, and joining the batch makes the shared one
  // its active material.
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
  // The lookup above could have made empty data by itself; vertex buffers and an index count show
  // that precaching really packed the geometry.
  EXPECT_GT(data->GetVertexBufferCount(), 0u);
  EXPECT_EQ(data->GetIndexCount(0), 3u);
  EXPECT_NE(shape->GetShaderDecl(), nullptr);
  EXPECT_FALSE(renderer->PrecacheGeometry(nullptr));
}

}  // namespace
TEST_F(RendererDrawTest, ScreenTexturesDrawTheirRectanglesAsQuads) {
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 8, NiPixelFormat::RGBA32, 1);
  auto* texturing = new NiTexturingProperty;
  texturing->SetMap(
      NiTexturingProperty::BASE_INDEX,
      new NiTexturingProperty::Map(NiSourceTexture::Create(pixels, NiTexture::FormatPrefs()), 0));
  NiPointer<NiScreenTexture> screen = new NiScreenTexture(texturing);
  const uint64_t before = rec::DrawCount(Device());
  // Neither a null texture nor one without rectangles may reach the device.
  renderer->Do_RenderScreenTexture(nullptr);
  renderer->Do_RenderScreenTexture(screen);
  EXPECT_EQ(rec::DrawCount(Device()), before) << "nothing without rectangles";
  // The rectangle is 2 by 4 texels and starts at column 1, row 4 of a 4 by 8 texture. U therefore
  // runs from 1/4 to 3/4 and V from 4/8 to 8/8.
  screen->AddNewScreenRect(0, 0, 2, 4, 4, 1, NiColorA{1, 0, 0, 1});
  renderer->Do_RenderScreenTexture(screen);
  EXPECT_EQ(rec::DrawCount(Device()), before + 1);
  EXPECT_EQ(screen->GetRevisionID(), 0u);
  // This pointer is used again after the second draw, so the shape has to keep the same data
  // object when it grows.
  auto* data =
      static_cast<NiScreenElementsData*>(renderer->GetScreenTextureShape()->GetModelData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetPolygonCount(), 1u);
  const NiPoint2* uv = data->GetPolygonTextures(0, 0);
  ASSERT_NE(uv, nullptr);
  // Each bound starts at the far end of the range, so the result does not depend on the order in
  // which the corners are stored.
  float lowU = 1, highU = 0, lowV = 1, highV = 0;
  for (int i = 0; i < 4; ++i) {
    lowU = std::min(lowU, uv[i].x), highU = std::max(highU, uv[i].x);
    lowV = std::min(lowV, uv[i].y), highV = std::max(highV, uv[i].y);
  }
  EXPECT_FLOAT_EQ(lowU, 0.25f);
  EXPECT_FLOAT_EQ(highU, 0.75f);
  EXPECT_FLOAT_EQ(lowV, 0.5f);
  EXPECT_FLOAT_EQ(highV, 1.0f);
  // More rectangles than the first draw made room for still all draw, and
  // the shape gives the default texturing back.
  for (int i = 0; i < 3; ++i) screen->AddNewScreenRect(0, 0, 1, 1, 0, 0, NiColorA{1, 1, 1, 1});
  renderer->Do_RenderScreenTexture(screen);
  // One old rectangle and three new ones make four polygons, and they still go out in a single
  // draw call.
  EXPECT_EQ(data->GetPolygonCount(), 4u);
  EXPECT_EQ(rec::DrawCount(Device()), before + 2);
  // Compares pointers: the slot must hold the shared default property itself, so the screen
  // texture's own property is not left behind on the reused shape.
  EXPECT_EQ((*renderer->GetScreenTextureShape()->GetPropertyState())[NiProperty::TEXTURING],
            NiPropertyState::GetDefaultProperty(NiProperty::TEXTURING));
}

}  // namespace d3d10_test
