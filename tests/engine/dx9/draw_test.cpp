#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;

// Notes every pipeline call; `passes` passes.
class PassShader final : public NiShader {
 public:
  PassShader(const char* name, uint32_t passes, std::vector<std::string>* log)
      : NiShader(NiFixedString(name)), m_uiPasses(passes), m_pkLog(log) {}
  uint32_t PreProcessPipeline(const DrawContext&) override { return Note("pre", m_uiRefuse); }
  uint32_t UpdatePipeline(const DrawContext&) override { return Note("update"); }
  uint32_t FirstPass() override {
    m_uiLeft = m_uiPasses;
    return Note("first", m_uiPasses);
  }
  uint32_t SetupRenderingPass(const DrawContext&) override { return Note("pass"); }
  uint32_t SetupTransformations(const DrawContext&) override { return Note("transforms"); }
  void* PrepareGeometryForRendering(const DrawContext&) override {
    Note("prepare");
    return nullptr;
  }
  uint32_t SetupShaderPrograms(const DrawContext&) override { return Note("programs"); }
  uint32_t PostRender(const DrawContext&) override { return Note("post"); }
  uint32_t NextPass() override { return Note("next", m_uiLeft ? --m_uiLeft : 0); }
  uint32_t PostProcessPipeline(const DrawContext&) override { return Note("done"); }
  uint32_t m_uiRefuse = 0;

 private:
  uint32_t Note(const char* what, uint32_t result = 0) {
    if (m_pkLog) m_pkLog->push_back(what);
    return result;
  }
  uint32_t m_uiPasses, m_uiLeft = 0;
  std::vector<std::string>* m_pkLog;
};

NiDX9GeometryRendererData* g_pkPacked = nullptr;
int g_iPacks = 0;
NiDX9GeometryRendererData* Packer(NiDX9Renderer&, NiGeometry&, bool, bool) {
  ++g_iPacks;
  return g_pkPacked;
}

class Drawing : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(64, 64, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
    g_pkPacked = &buffer;
    g_iPacks = 0;
  }
  void TearDown() override {
    renderer->ReleaseBatch();
    g_pkPacked = nullptr;
    shapes.clear();
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  // A shape of `vertices` drawn by a shader of its own.
  NiTriShape* Shape(const char* shaderName, uint16_t vertices, uint32_t passes = 1) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->SetVertexCount(vertices);
    auto* shape = new NiTriShape(data);
    shapes.push_back(shape);
    if (shaderName) {
      NiShaderPtr shader = new PassShader(shaderName, passes, &log);
      shape->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true), 0);
    }
    return shape;
  }
  std::vector<std::string> DrawLines() const {
    std::vector<std::string> out;
    std::istringstream lines(plat::gpu::record::CurrentFrame(*device));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Draw", 0) == 0) out.push_back(line);
    return out;
  }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  NiDX9GeometryRendererData buffer;
  std::vector<NiPointer<NiTriShape>> shapes;
  std::vector<std::string> log;
};

TEST_F(Drawing, EveryPassEndsInOneDrawPerStrip) {
  NiTriShape* shape = Shape("TwoPasses", 9, 2);
  buffer.SetPrimitiveType(plat::gpu::Primitive::kTriangleStrip);
  buffer.SetIndexBuffer(77, 9);
  buffer.SetVertexCount(9);
  buffer.SetStripLengths({5, 4});
  renderer->DrawPrimitive(shape, shape->GetModelData(), nullptr, shape->GetWorldTransform(),
                          shape->GetWorldBound(), &buffer);
  const std::vector<std::string> pass = {"pass",     "transforms", "prepare",
                                         "programs", "post",       "next"};
  std::vector<std::string> expected = {"pre", "update", "first"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back("done");
  EXPECT_EQ(log, expected);
  const std::vector<std::string> draws = {
      "DrawIndexedPrimitive 5 0 0 9 0 3", "DrawIndexedPrimitive 5 0 0 9 5 2",
      "DrawIndexedPrimitive 5 0 0 9 0 3", "DrawIndexedPrimitive 5 0 0 9 5 2"};
  EXPECT_EQ(DrawLines(), draws);
  buffer.SetIndexBuffer(0, 0);
}

TEST_F(Drawing, ListsAndRefusals) {
  NiTriShape* shape = Shape("OnePass", 6);
  buffer.SetBaseVertexIndex(3);
  buffer.SetTriangleCount(2);
  renderer->DrawPrimitive(shape, shape->GetModelData(), nullptr, shape->GetWorldTransform(),
                          shape->GetWorldBound(), &buffer);
  const std::vector<std::string> one = {"DrawPrimitive 4 3 2"};
  EXPECT_EQ(DrawLines(), one);

  // A shader that refuses in its first step draws nothing.
  auto* shader = static_cast<PassShader*>(renderer->FindShaderFor(shape));
  ASSERT_NE(shader, nullptr);
  shader->m_uiRefuse = 1;
  renderer->DrawPrimitive(shape, shape->GetModelData(), nullptr, shape->GetWorldTransform(),
                          shape->GetWorldBound(), &buffer);
  EXPECT_EQ(DrawLines(), one);
}

TEST_F(Drawing, WithoutAShaderTheErrorShaderDraws) {
  NiTriShape* bare = Shape(nullptr, 3);
  renderer->SetDefaultMaterial(nullptr);
  buffer.SetTriangleCount(1);
  renderer->DrawPrimitive(bare, bare->GetModelData(), nullptr, bare->GetWorldTransform(),
                          bare->GetWorldBound(), &buffer);
  EXPECT_EQ(DrawLines().size(), 1u) << "the error shader the renderer made at its start";
  NiShaderPtr error = new PassShader("ErrorShaderForTest", 1, &log);
  renderer->SetErrorShader(error);
  bare->SetName(NiFixedString("Crate"));
  renderer->DrawPrimitive(bare, bare->GetModelData(), nullptr, bare->GetWorldTransform(),
                          bare->GetWorldBound(), &buffer);
  EXPECT_EQ(DrawLines().size(), 2u);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "DrawPrimitive> No shader found for object Crate!\nUsing Error Shader!\n");
}

TEST_F(Drawing, TrianglesGoThroughThePacker) {
  NiTriShape* empty = Shape("EmptyShape", 0);
  NiTriShape* shape = Shape("PackedShape", 3);
  buffer.SetTriangleCount(1);
  renderer->SetGeometryPacker(nullptr);
  renderer->Do_RenderShape(shape);
  EXPECT_TRUE(DrawLines().empty()) << "without a packer nothing packs";
  renderer->SetGeometryPacker(&Packer);
  renderer->Do_RenderShape(empty);
  EXPECT_EQ(g_iPacks, 0) << "no vertices: neither packed nor drawn";
  renderer->Do_RenderShape(shape);
  EXPECT_EQ(g_iPacks, 1);
  EXPECT_EQ(DrawLines().size(), 1u);
  renderer->SetGeometryPacker(nullptr);
}

TEST_F(Drawing, ABatchDrawsWithItsFirstShader) {
  renderer->SetGeometryPacker(&Packer);
  NiTriShape* first = Shape("BatchFirst", 3);
  NiTriShape* second = Shape("BatchSecond", 3);
  NiTriShape* empty = Shape("BatchEmpty", 0);
  renderer->Do_BeginBatch(nullptr, nullptr);
  renderer->Do_BatchRenderShape(first);
  renderer->Do_BatchRenderShape(second);
  renderer->Do_BatchRenderShape(empty);
  EXPECT_EQ(renderer->GetBatchNodeCount(), 2u);
  ASSERT_NE(renderer->GetBatchShader(), nullptr);
  EXPECT_EQ(renderer->GetBatchShader(), renderer->FindShaderFor(first));
  renderer->ReleaseBatch();
  EXPECT_EQ(renderer->GetBatchNodeCount(), 0u);

  renderer->SetDefaultMaterial(nullptr);
  NiTriShape* bare = Shape(nullptr, 3);
  bare->SetName(NiFixedString("Bare"));
  renderer->Do_BatchRenderShape(bare);
  EXPECT_EQ(renderer->GetBatchNodeCount(), 0u);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(), "AddToBatch> No shader found for object Bare!\n");
  renderer->SetGeometryPacker(nullptr);
}

TEST_F(Drawing, Precaching) {
  renderer->SetGeometryPacker(&Packer);
  NiPointer<NiLines> lines = new NiLines;
  EXPECT_FALSE(renderer->PrecacheGeometry(lines, 0, 0));
  EXPECT_FALSE(renderer->PrecacheGeometry(nullptr, 0, 0));
  NiTriShape* shape = Shape("PrecacheShape", 3);
  shape->GetModelData()->SetConsistency(NiGeometryData::VOLATILE);
  EXPECT_TRUE(renderer->PrecacheGeometry(shape, 0, 0));
  EXPECT_EQ(g_iPacks, 0) << "volatile data has nothing to precache";
  shape->GetModelData()->SetConsistency(0);
  EXPECT_TRUE(renderer->PrecacheGeometry(shape, 0, 0));
  EXPECT_EQ(g_iPacks, 0) << "precached data is queued, not packed";
  EXPECT_EQ(renderer->GetGeometryPacking()->GetPrecacheEntryCount(), 1u);
  renderer->SetGeometryPacker(nullptr);
}

TEST_F(Drawing, ScreenShotsAsPngAndJpegUnderTheWorkingFolder) {
  EXPECT_FALSE(renderer->SaveScreenShot("shot.tga", 0));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::SaveScreenShot> Unsupported image format 0\n");
  // The working folder, not the data root, takes them; their folders are made.
  const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                     ("dx9_screenshot_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  struct Restore {
    std::filesystem::path folder = std::filesystem::current_path();
    ~Restore() { std::filesystem::current_path(folder); }
  } restore;
  std::filesystem::current_path(root);
  EXPECT_TRUE(renderer->SaveScreenShot("Shots\\New\\shot.jpg", 2)) << NiDX9GetLastDiagnostic();
  std::ifstream jpeg(root / "Shots" / "New" / "shot.jpg", std::ios::binary);
  std::vector<uint8_t> head(3);
  jpeg.read(reinterpret_cast<char*>(head.data()), 3);
  EXPECT_EQ(head, std::vector<uint8_t>({0xFF, 0xD8, 0xFF})) << "a real JPEG";
  for (const char* name : {"..\\outside.png", "/tmp/outside.png", "Shots/../../outside.png"}) {
    EXPECT_FALSE(renderer->SaveScreenShot(name, 1)) << name;
    EXPECT_STREQ(NiDX9GetLastDiagnostic(),
                 (std::string("NiDX9Renderer::SaveScreenShot> Refused the name \"") + name + "\"\n")
                     .c_str());
  }
  plat::gpu::Image probe{1, 1, {0, 0, 0, 255}};
  if (!plat::gpu::EncodePng(probe).empty()) {
    EXPECT_TRUE(renderer->SaveScreenShot("Shots\\New\\shot.png", 1)) << NiDX9GetLastDiagnostic();
    EXPECT_TRUE(std::filesystem::exists(root / "Shots" / "New" / "shot.png"));
  }
  std::filesystem::current_path(restore.folder);
  std::filesystem::remove_all(root);
}

TEST(DrawingMaths, TransformToMatrixRows) {
  NiMatrix3 r;
  r.MakeIdentity();
  float m[16];
  NiDX9Renderer::TransformToMatrix(r, NiPoint3(1, 2, 3), 2.0f, m);
  const float expected[16] = {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
}

}  // namespace
