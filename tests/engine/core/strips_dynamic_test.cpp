/*
 * Checks triangle-strip geometry and the dynamic triangle list: how triangles are read out of
 * strips, how the data is laid out byte for byte in a record, when a record is refused, and what
 * normals come out. Small helpers fill index and position arrays from the engine's allocator and
 * hand them to a data object, which the tests hold by smart pointer. Record tests write the
 * expected bytes by hand and compare them with a saved scene; where they also load, they load from
 * such bytes, so an error shared by saving and loading would still show. The normals tests use
 * shapes whose face directions can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/engine/core/scene_node_records.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"

namespace {

using TriStripsTest = EngineTest;
using DynamicDataTest = EngineTest;

// The array comes from NiMemAlloc because it is handed on to a data object; the tests do not free
// it themselves.
uint16_t* Indices(const std::vector<uint16_t>& values) {
  auto* out = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * values.size()));
  for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return out;
}

// Vertex i lies at (i, i % 2, 0), a flat zigzag: 0 gives (0, 0, 0), 1 gives (1, 1, 0), 2 gives (2,
// 0, 0).
NiPoint3* Positions(uint16_t n) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * n));
  for (uint16_t i = 0; i < n; ++i) v[i] = NiPoint3(float(i), float(i % 2), 0.0f);
  return v;
}

// Strips (0,1,2,3) and (4,5,6) over seven vertices.
NiTriStripsData* TwoStrips() {
  // A strip of n indices holds n - 2 triangles, so lengths 4 and 3 give the 2 + 1 = 3 triangles
  // passed here. The three counts and the list must agree, since the loader refuses a record in
  // which they do not.
  return new NiTriStripsData(7, Positions(7), nullptr, nullptr, nullptr, 0, 0, 3, 2,
                             Indices({4, 3}), Indices({0, 1, 2, 3, 4, 5, 6}));
}

// The geometry-data part as the format lays it out: group 0, the count,
// keep and compress flags, positions only, the bound, no colours, the
// consistency word and no extra streams.
void GeometryDataHead(NifBytes& b, const NiGeometryData& d) {
  // The last byte says that positions follow. It is fixed at 1, so this helper suits only data
  // that has vertices; the empty record is written out by hand in its own test.
  b.U32(0).U16(d.GetVertexCount()).U8(0).U8(0).U8(1);
  for (uint16_t i = 0; i < d.GetVertexCount(); ++i)
    b.F32(d.GetVertices()[i].x).F32(d.GetVertices()[i].y).F32(d.GetVertices()[i].z);
  b.U16(0).U8(0);
  b.F32(d.GetBound().m_kCenter.x).F32(d.GetBound().m_kCenter.y).F32(d.GetBound().m_kCenter.z);
  b.F32(d.GetBound().m_fRadius).U8(0).U16(d.GetConsistency()).U32(kNifNullLink);
}

TEST_F(TriStripsTest, TrianglesAlternateTheirWindingAlongEachStrip) {
  NiPointer<NiTriStripsData> data = TwoStrips();
  struct Case {
    uint16_t i, a, b, c;
  };
  // Triangle 1 covers strip places 1, 2, 3 and has its first two indices swapped, giving (2, 1,
  // 3), so that it faces the same way as triangle 0. Triangle 2 opens the second strip and comes
  // back unswapped: the alternation starts afresh with a strip.
  for (const Case c : {Case{0, 0, 1, 2}, Case{1, 2, 1, 3}, Case{2, 4, 5, 6}}) {
    uint16_t a, b, t;
    data->GetTriangleIndices(c.i, a, b, t);
    EXPECT_EQ(std::vector<uint16_t>({a, b, t}), std::vector<uint16_t>({c.a, c.b, c.c})) << c.i;
  }
  uint16_t strips = 0;
  const uint16_t *lengths = nullptr, *list = nullptr;
  // The return value is the total over both strips, 4 + 3 = 7, not the triangle count.
  EXPECT_EQ(data->GetIndexLists(strips, lengths, list), 7u);
  EXPECT_EQ(strips, 2u);
  EXPECT_EQ(lengths[1], 3u);
  // Degenerate triangles come back unchanged.
  NiPointer<NiTriStripsData> flat = new NiTriStripsData(
      3, Positions(3), nullptr, nullptr, nullptr, 0, 0, 2, 1, Indices({4}), Indices({0, 1, 1, 2}));
  uint16_t a, b, c;
  // Indices 0, 1, 1, 2 make two triangles without area. They still count and can be fetched, so a
  // caller has to expect repeated indices. In triangle 1 the swap exchanges equal values and does
  // not show.
  flat->GetTriangleIndices(0, a, b, c);
  EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({0, 1, 1}));
  flat->GetTriangleIndices(1, a, b, c);
  EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 1, 2}));
}

TEST_F(TriStripsTest, RecordMatchesTheHandWrittenBytesAndRoundTrips) {
  NiPointer<NiTriStripsData> data = TwoStrips();
  NifFileSpec spec;
  spec.classes = {"NiTriStripsData"};
  NifBytes b;
  GeometryDataHead(b, *data);
  // Triangle count, strip count, the two lengths, then a byte saying that the index list follows.
  b.U16(3).U16(2).U16(4).U16(3).U8(1);
  for (uint16_t i = 0; i < 7; ++i) b.U16(i);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(data), BuildNifFile(spec));
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(data));

  NiTriStripsPtr strips = new NiTriStrips(TwoStrips());
  NifFileSpec whole;
  whole.classes = {"NiTriStrips", "NiTriStripsData"};
  NifBytes leaf;
  AVObjectHead(leaf, kNifNullLink, 0x0010);
  // The first word is the link to the geometry data: 1 is its place in the object list below. The
  // bytes in b can be reused because TwoStrips builds equal data on each call.
  leaf.U32(1).U32(kNifNullLink).U32(0).S32(-1).U8(1);
  whole.objects = {{0, leaf.Bytes()}, {1, b.Bytes()}};
  whole.top = {0};
  EXPECT_EQ(SaveScene(strips), BuildNifFile(whole));
  NiObjectPtr back = LoadScene(SaveScene(strips));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(strips));
  NiObjectPtr clone = strips->Clone();
  EXPECT_TRUE(clone->IsEqualTo(strips));
}

TEST_F(TriStripsTest, NoStripsSavesOnlyTheCountAndADroppedListIsUnequal) {
  NiPointer<NiTriStripsData> empty = new NiTriStripsData;
  NifFileSpec spec;
  spec.classes = {"NiTriStripsData"};
  NifBytes b;
  // With no vertices the position flag is 0 and the bound is four zero floats. After the two zero
  // counts the record ends: neither lengths nor the byte announcing a list is written.
  b.U32(0).U16(0).U8(0).U8(0).U8(0).U16(0).U8(0).F32(0).F32(0).F32(0).F32(0).U8(0);
  b.U16(empty->GetConsistency()).U32(kNifNullLink).U16(0).U16(0);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(empty), BuildNifFile(spec));

  NiPointer<NiTriStripsData> data = TwoStrips();
  NiPointer<NiTriStripsData> kept = TwoStrips();
  // The strips account for 18 bytes: two lengths and seven indices of two bytes each. What remains
  // is the size of the vertex part, taken before the list is dropped.
  const uint32_t vertexBytes = data->GetDataSize() - 18u;
  // The object's own length array goes back in, so the list is the one thing that changes.
  data->ReplaceStrips(2, const_cast<uint16_t*>(data->GetStripLengths()), nullptr);
  uint16_t strips = 0;
  const uint16_t *lengths = nullptr, *list = nullptr;
  // The total is still 7 because it follows from the lengths. A caller must therefore test the
  // list pointer and not rely on the count being zero.
  EXPECT_EQ(data->GetIndexLists(strips, lengths, list), 7u);
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(data->IsEqualTo(kept));
  EXPECT_EQ(kept->GetDataSize(), vertexBytes + 2u * (2u + 7u));
}

TEST_F(TriStripsTest, LengthsThatDoNotAddUpToTheTrianglesAreRefused) {
  NiPointer<NiTriStripsData> data = TwoStrips();
  NifFileSpec spec;
  spec.classes = {"NiTriStripsData"};
  NifBytes b;
  GeometryDataHead(b, *data);
  // Three triangles claimed, but lengths 9 and 3 make eight.
  b.U16(3).U16(2).U16(9).U16(3).U8(1);
  // Seven indices are written where the lengths promise 12. The log line expected below speaks of
  // counts that disagree, so the refusal comes from comparing lengths with triangles, not from
  // running out of data.
  for (uint16_t i = 0; i < 7; ++i) b.U16(i);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> file = BuildNifFile(spec);
  NiStream s;
  EXPECT_FALSE(s.LoadFromBuffer(file.data(), uint32_t(file.size())));
  EXPECT_EQ(s.GetErrorCode(), uint32_t(NiStream::CORRUPT_FILE));
  EXPECT_TRUE(LogMentions("triangle strips of 12 indices in all for 3 triangles"));
}

TEST_F(DynamicDataTest, ActiveCountsAreIndependentOfTheTotals) {
  NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
  // Starts at 9 so that the zero expected below can only have been written by the call.
  uint16_t strips = 9;
  const uint16_t *lengths = nullptr, *list = nullptr;
  EXPECT_EQ(data->GetIndexLists(strips, lengths, list), 0u);
  EXPECT_EQ(strips, 0u);
  auto* tris = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 300));
  for (uint16_t i = 0; i < 300; ++i) tris[i] = uint16_t(i % 7);
  data->ReplaceTriangles(100, tris);
  // The active count is set before the total to show that setting the total to 100 does not raise
  // it again.
  data->SetActiveTriangleCount(0);
  data->SetTriangleCount(100);
  EXPECT_EQ(data->GetActiveTriangleCount(), 0u);
  data->SetActiveTriangleCount(40);
  // 40 active triangles give 40 * 3 = 120 indices, although the array holds 300. For a triangle
  // list the strip count returns the number of active triangles and the lengths pointer is null.
  EXPECT_EQ(data->GetIndexLists(strips, lengths, list), 120u);
  EXPECT_EQ(strips, 40u);
  EXPECT_EQ(lengths, nullptr);
}

TEST_F(DynamicDataTest, AnActiveCountAboveTheTotalIsKeptButNeverUsed) {
  NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
  data->Replace(3, Positions(3), nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(1, Indices({0, 1, 2}));
  data->SetTriangleCount(1);
  // Both active counts exceed the arrays, which hold three vertices and one triangle. The setters
  // accept them, and the limit is applied when the counts are read for use.
  data->SetActiveVertexCount(9);
  data->SetActiveTriangleCount(5);
  NifFileSpec spec;
  spec.classes = {"NiTriShapeDynamicData"};
  NifBytes b;
  GeometryDataHead(b, *data);
  b.U16(1).U32(3).U8(1).U16(0).U16(1).U16(2).U16(0);
  // The active counts close the record, vertices before triangles, and are saved as set rather
  // than as limited. Saving the limited values would lose the 9 and 5 on a round trip.
  b.U16(9).U16(5);
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(data), BuildNifFile(spec));
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* back = NiDynamicCast<NiTriShapeDynamicData>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(data));
  EXPECT_EQ(back->GetStoredActiveTriangleCount(), 5u);
  EXPECT_EQ(back->GetStoredActiveVertexCount(), 9u);
  // Every use stops at what the arrays hold.
  EXPECT_EQ(back->GetActiveTriangleCount(), 1u);
  EXPECT_EQ(back->GetActiveVertexCount(), 3u);
  uint16_t strips = 0;
  const uint16_t *lengths = nullptr, *list = nullptr;
  // One usable triangle gives 3 indices; taking the stored 5 would give 15 and run past the array.
  EXPECT_EQ(back->GetIndexLists(strips, lengths, list), 3u);
  // Has no expectation of its own: it exercises the normal computation while the stored counts are
  // larger than the arrays.
  back->CalculateNormals();
}

// Strips over the given positions; normals computed from them.
NiPointer<NiTriStripsData> StripsOver(const std::vector<NiPoint3>& points,
                                      const std::vector<uint16_t>& lengths,
                                      const std::vector<uint16_t>& list, uint16_t triangles) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * points.size()));
  std::copy(points.begin(), points.end(), v);
  NiPointer<NiTriStripsData> data =
      new NiTriStripsData(uint16_t(points.size()), v, nullptr, nullptr, nullptr, 0, 0, triangles,
                          uint16_t(lengths.size()), Indices(lengths), Indices(list));
  // Clearing the bits first means that a dirty flag seen afterwards was set by the normal
  // computation and not by construction.
  data->ClearRevisionBits();
  data->CalculateNormals();
  return data;
}

// Compares by component within 0.001, since normalising rounds, and names the vertex in a failure.
void ExpectNormal(const NiTriStripsData& d, uint16_t i, const NiPoint3& n) {
  EXPECT_NEAR(d.GetNormals()[i].x, n.x, 1e-3f) << i;
  EXPECT_NEAR(d.GetNormals()[i].y, n.y, 1e-3f) << i;
  EXPECT_NEAR(d.GetNormals()[i].z, n.z, 1e-3f) << i;
}

TEST_F(TriStripsTest, AFlatQuadStripGivesEveryVertexTheQuadsNormal) {
  // (0,0) (0,1) (1,0) (1,1): both triangles face -z after the winding swap.
  NiPointer<NiTriStripsData> d =
      StripsOver({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {4}, {0, 1, 2, 3}, 2);
  ASSERT_NE(d->GetNormals(), nullptr);
  // Triangle 1 is read as (2, 1, 3): edges (-1, 1, 0) and (0, 1, 0) have the cross product (0, 0,
  // -1). Without the swap it would face +z and cancel triangle 0 at the shared vertices 1 and 2.
  for (uint16_t i = 0; i < 4; ++i) ExpectNormal(*d, i, {0, 0, -1});
  EXPECT_NE(d->GetDirtyFlags() & 0x0002, 0);
}

TEST_F(TriStripsTest, DegenerateJoinsAddNothingAndUnusedVerticesKeepAZeroNormal) {
  // One strip: a triangle in the z = 0 plane, a join (2,2,3,3) and a
  // triangle in the x = 5 plane; vertex 6 is used by nothing.
  const std::vector<NiPoint3> points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 0, 0},
                                        {5, 1, 0}, {5, 0, 1}, {9, 9, 9}};
  // Eight indices make six triangles, of which the four in the middle repeat an index. The last
  // one is odd and is read as (4, 3, 5), which turns its normal to -x; unswapped it would be +x.
  NiPointer<NiTriStripsData> d = StripsOver(points, {8}, {0, 1, 2, 2, 3, 3, 4, 5}, 6);
  ExpectNormal(*d, 0, {0, 0, -1});
  ExpectNormal(*d, 1, {0, 0, -1});
  ExpectNormal(*d, 3, {-1, 0, 0});
  ExpectNormal(*d, 5, {-1, 0, 0});
  ExpectNormal(*d, 6, {0, 0, 0});
  // Vertex 2 and 3 belong to one real face each, so no join bends them.
  ExpectNormal(*d, 2, {0, 0, -1});
  ExpectNormal(*d, 4, {-1, 0, 0});
}

TEST_F(TriStripsTest, NormalsMatchTheTriangleListOfTheSameMesh) {
  // A bent strip of six vertices against the same triangles as a list.
  const std::vector<NiPoint3> points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0},
                                        {1, 1, 1}, {2, 0, 1}, {2, 1, 3}};
  NiPointer<NiTriStripsData> strips = StripsOver(points, {6}, {0, 1, 2, 3, 4, 5}, 4);
  std::vector<uint16_t> list;
  // GetTriangleIndices has already applied the swap, so the list keeps the strip's facing and both
  // normal computations see the same triangles.
  for (uint16_t t = 0; t < 4; ++t) {
    uint16_t a, b, c;
    strips->GetTriangleIndices(t, a, b, c);
    list.insert(list.end(), {a, b, c});
  }
  // The shape gets a position array of its own, because the strips already hold the one made in
  // StripsOver.
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * points.size()));
  std::copy(points.begin(), points.end(), v);
  NiPointer<NiTriShapeData> shape = new NiTriShapeData;
  shape->Replace(6, v, nullptr, nullptr, nullptr, 0, 0);
  shape->ReplaceTriangles(4, Indices(list));
  shape->CalculateNormals();
  for (uint16_t i = 0; i < 6; ++i) ExpectNormal(*strips, i, shape->GetNormals()[i]);
}

}  // namespace
