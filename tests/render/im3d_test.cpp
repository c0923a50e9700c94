/*
 * Checks how immediate-mode batches turn into scene objects. A test opens a batch over its own
 * vertex array, draws from it one or more times, then reads back the pooled triangle or line
 * objects and the frame's counts. A draw returns 1 when it was taken and 0 when it was refused.
 * Pool, counts and open batch are shared state, so the fixture clears them around a test, and a
 * frame reset starts the objects again from the first.
 */
#include "render/im3d.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_transform.h"
#include "render/zelko_main.h"
#include "tests/support/engine_scope.h"

namespace {

class Im3DTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwIm3DShutdown();
  }
  void TearDown() override {
    // Several tests leave their batch open, so it is closed here before the pool is released.
    RwIm3DEndBatch();
    RwIm3DShutdown();
    EngineTest::TearDown();
  }
  // count vertices along x, the i-th coloured (b, g, r, a) = (i, 2i, 3i, alpha).
  std::vector<RwIm3DVertex> Row(uint32_t count, uint8_t alpha = 128) {
    std::vector<RwIm3DVertex> v(count);
    // The colour bytes wrap once 3i passes 255, from i = 86 on; the rows built here have at most
    // six vertices.
    for (uint32_t i = 0; i < count; ++i)
      v[i] = RwIm3DVertex{
          float(i), 0, 0, 0, 0, 1, {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), alpha}, 0, 0};
    return v;
  }
  static std::vector<uint16_t> Triangles(const TriShape* shape) {
    // The cast holds for triangle shapes alone; line objects carry NiLinesData instead.
    auto* data = static_cast<const NiTriShapeData*>(shape->GetModelData());
    return std::vector<uint16_t>(data->GetTriList(), data->GetTriList() + data->GetTriListLength());
  }
};

struct WindingCase {
  const char* name;
  int32_t kind;
  uint32_t vertices;
  std::vector<uint16_t> triangles;
};
void PrintTo(const WindingCase& c, std::ostream* os) { *os << c.name; }

class Im3DWindingTest : public Im3DTest, public ::testing::WithParamInterface<WindingCase> {};

TEST_P(Im3DWindingTest, TrianglesAreWoundAsTheKindSays) {
  const WindingCase& c = GetParam();
  std::vector<RwIm3DVertex> v = Row(c.vertices);
  // The batch hands back the caller's own array, not a copy, so the vector has to outlive the
  // draws.
  ASSERT_EQ(RwIm3DBeginBatch(v.data(), c.vertices, nullptr, 0), v.data());
  ASSERT_EQ(RwIm3DDrawPrimitive(c.kind), 1);
  EXPECT_EQ(RwIm3DEndBatch(), 1);
  ASSERT_NE(RwIm3DGetTriShape(0), nullptr);
  EXPECT_EQ(Triangles(RwIm3DGetTriShape(0)), c.triangles);
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, c.vertices);
  // Indices are counted after the kind is expanded into separate triangles: a strip of 5 vertices
  // counts 9.
  EXPECT_EQ(RwIm3DGetFrameCounts().indices, c.triangles.size());
}

// A fan swaps the last two corners of its triangles: 0 1 2 becomes 0 2 1. A strip swaps them in
// its even triangles and keeps the odd ones, so 0 1 2, 1 2 3, 2 3 4 become 0 2 1, 1 2 3, 2 4 3. A
// list keeps the order given.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Im3DWindingTest,
    ::testing::Values(WindingCase{"fan", kIm3DTriFan, 4, {0, 2, 1, 0, 3, 2}},
                      WindingCase{"strip", kIm3DTriStrip, 5, {0, 2, 1, 1, 2, 3, 2, 4, 3}},
                      WindingCase{"list", kIm3DTriList, 6, {0, 1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<WindingCase>& info) { return std::string(info.param.name); });

TEST_F(Im3DTest, AnIndexedFanLooksItsCornersUpInTheList) {
  std::vector<RwIm3DVertex> v = Row(4);
  const uint16_t list[] = {3, 1, 0, 2};
  RwIm3DBeginBatch(v.data(), 4, nullptr, 0);
  ASSERT_EQ(RwIm3DDrawIndexed(kIm3DTriFan, list, 4, 0), 1);
  // The fan's positions 0 2 1 and 0 3 2 are looked up in the list 3 1 0 2, giving 3 0 1 and 3 2 0.
  EXPECT_EQ(Triangles(RwIm3DGetTriShape(0)), (std::vector<uint16_t>{3, 0, 1, 3, 2, 0}));
  // An index past the batch is refused, not drawn from beyond it.
  const uint16_t bad[] = {0, 1, 9};
  EXPECT_EQ(RwIm3DDrawIndexed(kIm3DTriList, bad, 3, 0), 0);
  // The refused draw used up no object.
  EXPECT_EQ(RwIm3DGetFrameCounts().triShapes, 1u);
}

TEST_F(Im3DTest, ColoursAreRedGreenBlueFromTheBytesAndAlphaIsOver128) {
  // Alpha is the byte over 128, held at 1: 64 gives 0.5, and 255 would give 1.99 but stops at 1.
  for (const auto& [alpha, expected] :
       {std::pair<uint8_t, float>{255, 1.0f}, {64, 0.5f}, {128, 1.0f}}) {
    // Without the reset, object 0 would still be the one from the first case.
    RwIm3DResetFrame();
    std::vector<RwIm3DVertex> v = Row(3, alpha);
    RwIm3DBeginBatch(v.data(), 3, nullptr, 0);
    ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1);
    const NiColorF* colours = RwIm3DGetTriShape(0)->GetModelData()->GetColors();
    ASSERT_NE(colours, nullptr);
    // Vertex 2 of the row holds the bytes 2, 4, 6 as blue, green, red, so red must read 6.
    EXPECT_FLOAT_EQ(colours[2].r, 6.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours[2].g, 4.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours[2].b, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(colours[2].a, expected) << int(alpha);
  }
}

TEST_F(Im3DTest, WithoutAnOpenBatchNothingIsDrawn) {
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 0);
  EXPECT_EQ(RwIm3DEndBatch(), 0);
  // A null vertex array opens no batch even with a count of 3, so the draw after it is refused
  // too.
  EXPECT_EQ(RwIm3DBeginBatch(nullptr, 3, nullptr, 0), nullptr);
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 0);
}

TEST_F(Im3DTest, TheTriangleObjectsLastAFrameAndAreReusedAfterIt) {
  std::vector<RwIm3DVertex> v = Row(3);
  RwIm3DBeginBatch(v.data(), 3, nullptr, 0);
  for (uint32_t i = 0; i < kIm3DTriShapePool; ++i)
    ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1) << i;
  TriShape* first = RwIm3DGetTriShape(0);
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 0) << "the 1,025th draw of the frame";
  RwIm3DResetFrame();
  // The reset leaves the batch open: this draw succeeds without a new begin.
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1);
  EXPECT_EQ(RwIm3DGetTriShape(0), first) << "the pool's first object again";
}

// The yard lamp's corona went dark once a target ring took its pooled object first: the
// object kept the ring's layout, without texture coordinates.
TEST_F(Im3DTest, APooledObjectDrawnPlainThenTexturedHasItsLayoutMadeAgain) {
  std::vector<RwIm3DVertex> v = Row(3);
  struct Case {
    uint32_t first, second;
    bool layoutKept;
  };
  for (const Case& c : {Case{0, kIm3DTextured, false}, Case{kIm3DTextured, 0, false},
                        Case{kIm3DTextured, kIm3DTextured, true}, Case{0, 0, true}}) {
    RwIm3DResetFrame();
    RwIm3DBeginBatch(v.data(), 3, nullptr, c.first);
    ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1);
    TriShape* shape = RwIm3DGetTriShape(0);
    ASSERT_NE(shape, nullptr);
    // The pointer held here keeps the declaration alive if the shape drops it, so a new one cannot
    // get the same address and pass for it in the comparison below.
    NiPointer<NiShaderDeclaration> layout = new NiShaderDeclaration(4, 1);
    shape->SetShaderDecl(layout);  // as the renderer makes it at the first draw
    RwIm3DResetFrame();
    RwIm3DBeginBatch(v.data(), 3, nullptr, c.second);
    ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1);
    // The layout check means something only if the second draw got the same pooled object.
    ASSERT_EQ(RwIm3DGetTriShape(0), shape);
    EXPECT_EQ(shape->GetShaderDecl() == layout, c.layoutKept) << c.first << " then " << c.second;
  }
}

TEST_F(Im3DTest, TheFramesVertexTotalIsALimit) {
  // A batch of 60,000 vertices: five fit in 300,000, the sixth does not.
  std::vector<RwIm3DVertex> v = Row(3);
  // Copies of one vertex are enough, since only the count matters; 60,000 still fits a 16-bit
  // index.
  v.resize(60000, v[0]);
  RwIm3DBeginBatch(v.data(), uint32_t(v.size()), nullptr, 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 1) << i;
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DTriList), 0);
  // Reaching the limit exactly is allowed: 5 * 60,000 = 300,000.
  EXPECT_EQ(RwIm3DGetFrameCounts().vertices, 300000u);
}

TEST_F(Im3DTest, LinesMarkTheirJoinsAndPointsBecomeLinesOfNoLength) {
  std::vector<RwIm3DVertex> v = Row(4);
  RwIm3DBeginBatch(v.data(), 4, nullptr, 0);
  ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DLineList), 1);
  ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DLineStrip), 1);
  ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DPoints), 1);
  // A flag of 1 joins a vertex to the next one and 0 ends the line. Four vertices as a list make
  // two separate lines, 1 0 1 0; as a strip the flags stay 1 throughout.
  auto flags = [](uint32_t n) {
    auto* data = static_cast<const NiLinesData*>(RwIm3DGetLines(n)->GetModelData());
    return std::vector<uint8_t>(data->GetFlags(), data->GetFlags() + data->GetVertexCount());
  };
  EXPECT_EQ(flags(0), (std::vector<uint8_t>{1, 0, 1, 0}));
  EXPECT_EQ(flags(1), (std::vector<uint8_t>{1, 1, 1, 1}));
  EXPECT_EQ(flags(2), (std::vector<uint8_t>{1, 0, 1, 0, 1, 0, 1, 0}));
  const NiPoint3* points = RwIm3DGetLines(2)->GetModelData()->GetVertices();
  // Point 1 became vertices 2 and 3, both at its own place.
  EXPECT_EQ(points[2].x, 1.0f);
  EXPECT_EQ(points[3].x, 1.0f);
  EXPECT_EQ(RwIm3DGetLines(2)->GetModelData()->GetNormals(), nullptr);
  // 4 for the list, 4 for the strip and 8 for the doubled points.
  EXPECT_EQ(RwIm3DGetFrameCounts().lineVertices, 16u);
  EXPECT_EQ(RwIm3DGetFrameCounts().lines, 3u);
}

TEST_F(Im3DTest, TheLineVertexLimitRefusesADrawThatWouldPassIt) {
  std::vector<RwIm3DVertex> v = Row(2);
  v.resize(1024, v[0]);
  RwIm3DBeginBatch(v.data(), uint32_t(v.size()), nullptr, 0);
  // Two draws of 1,024 fill the limit of 2,048 exactly; a third would make 3,072.
  ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DLineList), 1);
  ASSERT_EQ(RwIm3DDrawPrimitive(kIm3DLineList), 1);
  EXPECT_EQ(RwIm3DDrawPrimitive(kIm3DLineList), 0);
  EXPECT_EQ(RwIm3DGetFrameCounts().lineVertices, 2048u);
}

TEST_F(Im3DTest, TheBatchTransformBecomesTheObjectsWithItsScaleMadePositive) {
  std::vector<RwIm3DVertex> v = Row(3);
  NiTransform t;
  t.MakeIdentity();
  t.m_Translate = NiPoint3(1.0f, 2.0f, 3.0f);
  t.m_fScale = -2.0f;
  RwIm3DBeginBatch(v.data(), 3, &t, kIm3DTextured);
  // With a null list the batch's vertices are drawn in their own order. The last argument, 0 in
  // the other indexed draws, is 1 here, and the object must then carry kIm3DMarker.
  ASSERT_EQ(RwIm3DDrawIndexed(kIm3DTriList, nullptr, 0, 1), 1);
  TriShape* shape = RwIm3DGetTriShape(0);
  EXPECT_EQ(shape->GetTranslate().y, 2.0f);
  EXPECT_EQ(shape->GetScale(), 2.0f);
  EXPECT_NE(shape->GetFlags() & kIm3DMarker, 0);
  EXPECT_EQ(shape->GetModelData()->GetTextureSets(), 1u);
  // A pooled object gets new contents from one frame to the next, so its data must be marked
  // changed throughout and volatile.
  EXPECT_EQ(shape->GetModelData()->GetDirtyFlags() & 0x0FFF, 0x0FFF);
  EXPECT_EQ(shape->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);
}

}  // namespace
