// Packing geometry for the draws: static data whose buffers are complete is
// never packed again, volatile data is rewritten each time, indices go with
// the triangles, and a geometry data's buffers go with it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::EngineArray;

// Pack hands a shape straight to the packer, so a test can look at the buffers without running a
// draw. Triangle's result is a raw pointer that stays good only while the fixture's shapes list
// holds the shape.
class GeometryPacking : public dx9_test::RendererTest {
 protected:
  // One triangle of three coloured vertices.
  NiTriShape* Triangle(uint16_t consistency) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    // Only positions and colours are given, which is why VERTEX_COLORS is the sole flag expected
    // after a pack.
    data->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr,
                  EngineArray<NiColorF>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}), nullptr, 0, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    data->SetConsistency(consistency);
    return Keep(data);
  }
  NiDX9GeometryRendererData* Pack(NiTriShape* shape) {
    return NiDX9GeometryPacker::Pack(*renderer, *shape, false, false);
  }
};

// One row gives the consistency and what the second pack of the same shape may cost, counted apart
// from the first pack.
struct RepackCase {
  const char* name;
  uint16_t consistency;
  uint64_t secondLocks;    // vertex and index buffer locks of the second pack
  uint64_t secondBuffers;  // vertex buffers made by it
};

class Repacking : public GeometryPacking, public ::testing::WithParamInterface<RepackCase> {};

TEST_P(Repacking, TheSecondPack) {
  const RepackCase& c = GetParam();
  NiTriShape* shape = Triangle(c.consistency);
  NiDX9GeometryRendererData* b = Pack(shape);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->AllStreamsValid());
  // Plain position is 0x002, diffuse 0x040 and one texture coordinate set 0x100, together the
  // 0x142 of the Plain row further down. The shift binds tighter than the bitwise or, so no
  // brackets are needed.
  EXPECT_EQ(b->GetFVF(), NI_FVF_XYZ | NI_FVF_DIFFUSE | 1u << NI_FVF_TEXSHIFT);
  EXPECT_EQ(b->GetVertexCount(), 3u);
  EXPECT_EQ(b->GetTriangleCount(), 1u);
  EXPECT_TRUE(b->IsIndexed());
  EXPECT_EQ(b->GetIndexCount(), 3u);
  EXPECT_EQ(b->GetVertexFlags(), NiDX9GeometryRendererData::VERTEX_COLORS);
  // The counts are taken after the first pack, so the differences below hold the second pack
  // alone. Both calls must return the same object, because the buffers belong to the geometry data
  // and not to a single pack.
  const uint64_t locks = Calls("LockBuffer"), made = Calls("CreateVertexBuffer");
  EXPECT_EQ(Pack(shape), b);
  EXPECT_EQ(Calls("LockBuffer") - locks, c.secondLocks);
  EXPECT_EQ(Calls("CreateVertexBuffer") - made, c.secondBuffers);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Repacking,
    ::testing::Values(RepackCase{"StaticNeverAgain", NiGeometryData::STATIC, 0, 0},
                      // Every component and the indices again, into a new buffer.
                      RepackCase{"VolatileEveryTime", NiGeometryData::VOLATILE, 2, 1}),
    CaseName());

TEST_F(GeometryPacking, TheRendererPacksWithItAndForgetsDataThatGoes) {
  NiTriShape* shape = Triangle(NiGeometryData::STATIC);
  NiDX9GeometryPacker* packing = renderer->GetGeometryPacking();
  ASSERT_NE(packing, nullptr);
  const uint64_t locks = Calls("LockBuffer");
  // The draw goes through the packer the renderer holds, not the static Pack used elsewhere, so
  // its count and lookup show the entry the draw made.
  renderer->Do_RenderShape(shape);
  EXPECT_GT(Calls("LockBuffer"), locks) << "the draws go through the installed packer";
  EXPECT_EQ(packing->GetBufferDataCount(), 1u);
  EXPECT_NE(packing->FindBufferData(shape->GetModelData()), nullptr);
  // Clearing the list lets go of the shape, and its data with it. The shape pointer dangles from
  // here on, so only the packer's count can still be asked.
  shapes.clear();
  EXPECT_EQ(packing->GetBufferDataCount(), 0u);
}

TEST_F(GeometryPacking, DeclaredStreamsAndAChangeOfStreamCount) {
  NiTriShape* shape = Triangle(NiGeometryData::STATIC);
  // Two entries, both in stream 0: three floats take 12 bytes and the colour 4, which gives the
  // stride of 16 checked below.
  NiShaderDeclaration* one = renderer->CreateShaderDeclaration(2, 1);
  ASSERT_NE(one, nullptr);
  one->SetEntry(0, 0, plat::gpu::decl::kFloat3, 0);
  one->SetEntry(1, 4, plat::gpu::decl::kColor, 0);
  shape->SetShaderDecl(one);
  NiDX9GeometryRendererData* b = Pack(shape);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetStreamCount(), 1u);
  EXPECT_EQ(b->GetStride(0), 16u);
  EXPECT_NE(b->GetDeclaration(), 0u);
  // Now there is one entry in each of two streams. The entry index starts again at 0 per stream,
  // so the colour is entry 0 of stream 1 and that stream's stride is 4.
  NiShaderDeclaration* two = renderer->CreateShaderDeclaration(1, 2);
  ASSERT_NE(two, nullptr);
  two->SetEntry(0, 0, plat::gpu::decl::kFloat3, 0);
  two->SetEntry(0, 4, plat::gpu::decl::kColor, 1);
  shape->SetShaderDecl(two);
  // Static data would normally skip the pack, but one stream cannot serve a declaration of two.
  // Stream 0 shrinks from 16 to 12 bytes a vertex, so its old buffer is large enough and only
  // stream 1 needs a new one.
  const uint64_t made = Calls("CreateVertexBuffer");
  ASSERT_EQ(Pack(shape), b) << "static, but its buffers no longer fit";
  EXPECT_EQ(b->GetStreamCount(), 2u);
  EXPECT_EQ(b->GetStride(1), 4u);
  EXPECT_EQ(Calls("CreateVertexBuffer") - made, 1u) << "stream 0's buffer still fits";
  EXPECT_NE(b->GetStream(1), 0u);
}

// One row sets up the partition, the declaration and the fault, then gives the result expected
// from reserving the streams.
struct StreamCase {
  const char* name;
  uint16_t bones;    // of the partition; 0 for none
  uint32_t streams;  // of the declaration; 0 for none
  int failAfter;     // buffer creations that pass before one fails; -1 none
  bool made;
  uint32_t buffers;  // streams holding a buffer after
  uint32_t fvf;
};

class Reserving : public GeometryPacking, public ::testing::WithParamInterface<StreamCase> {
  // The fault is disarmed here and not in the test body, so it is also cleared when a failed
  // assertion ends the test early and cannot reach the next test.
  void TearDown() override {
    plat::DisarmFault(plat::Fault::kGpuOutOfMemory);
    GeometryPacking::TearDown();
  }
};

TEST_P(Reserving, StreamsForALaterPack) {
  const StreamCase& c = GetParam();
  NiTriShape* shape = Triangle(NiGeometryData::STATIC);
  NiSkinPartition::Partition part;
  part.m_usVertices = 3;
  part.m_usBones = c.bones;
  // The partition is passed on only when the row has bones, so a row with 0 bones reserves streams
  // as for an unskinned shape.
  part.m_usBonesPerVertex = c.bones ? 2 : 0;
  NiPointer<NiShaderDeclaration> declaration;
  if (c.streams) {
    declaration = renderer->CreateShaderDeclaration(1, c.streams);
    ASSERT_TRUE(declaration);
    // Position goes to stream 0 and colour to stream 1, each as the single entry of its stream.
    // With one stream only the position is declared.
    for (uint32_t s = 0; s < c.streams; ++s)
      declaration->SetEntry(0, s == 0 ? 0 : 4,
                            s == 0 ? plat::gpu::decl::kFloat3 : plat::gpu::decl::kColor, s);
  }
  NiDX9GeometryPacker* packing = renderer->GetGeometryPacking();
  NiDX9GeometryRendererData* b = packing->GetBufferData(shape->GetModelData());
  // Armed after the declaration and the buffer data exist, so the setup cannot use up the single
  // failure.
  if (c.failAfter >= 0) plat::ArmFault(plat::Fault::kGpuOutOfMemory, 1, c.failAfter);
  // A row without streams leaves the declaration pointer null, and dynamic_cast turns null into
  // null, so the call then works without a declaration.
  EXPECT_EQ(
      packing->CreateBufferDataStreams(b, shape->GetModelData(), c.bones ? &part : nullptr,
                                       dynamic_cast<NiDX9ShaderDeclaration*>(declaration.Get())),
      c.made);
  uint32_t buffers = 0;
  // Counts streams whose handle is not 0, so a stream that is listed but has no buffer does not
  // count.
  for (uint32_t i = 0; i < b->GetStreamCount(); ++i) buffers += b->GetStream(i) != 0;
  EXPECT_EQ(buffers, c.buffers);
  EXPECT_EQ(b->GetFVF(), c.fvf);
}

// Without a declaration four bones are accepted and five refused; with one, five pass and the FVF
// stays 0. FourBones differs from Plain only in the position bits, 0x00A in place of 0x002. When a
// creation fails partway, no stream may keep a buffer, not even one made before the failure.
INSTANTIATE_TEST_SUITE_P(
    Table, Reserving,
    ::testing::Values(StreamCase{"Plain", 0, 0, -1, true, 1, 0x142},
                      StreamCase{"FourBones", 4, 0, -1, true, 1, 0x14A},
                      StreamCase{"FiveBonesWithoutADeclaration", 5, 0, -1, false, 0, 0},
                      StreamCase{"FiveBonesDeclared", 5, 1, -1, true, 1, 0},
                      StreamCase{"TwoDeclaredStreams", 0, 2, -1, true, 2, 0},
                      StreamCase{"SecondStreamFailsNoneLeft", 0, 2, 2, false, 0, 0}),
    CaseName());

}  // namespace
