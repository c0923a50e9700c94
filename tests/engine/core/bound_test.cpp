/*
 * Checks bounding spheres and the vector arithmetic around them: computing a sphere from points,
 * merging two, moving one by a transform and describing it as text. Further tests cover fast
 * normalising, vertex normals of a triangle list, and the agreement of plain and unrolled batch
 * transforms. Expected values are worked out by hand, with tolerances where the arithmetic is
 * approximate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_bound.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/support/engine_scope.h"

namespace {

class BoundTest : public EngineTest {};

TEST_F(BoundTest, ComputedFromTheBoxCentre) {
  NiBound b;
  // With a count of 0 the point array may be null; the result is a zero sphere at the origin.
  b.ComputeFromData(0, nullptr);
  EXPECT_TRUE(NiBound::IsEqual(b, NiBound({0, 0, 0}, 0)));
  const NiPoint3 one[1] = {{1, 2, 3}};
  b.ComputeFromData(1, one);
  EXPECT_TRUE(NiBound::IsEqual(b, NiBound({1, 2, 3}, 0)));
  // The box centre (2, 0, 0), not the smallest sphere's.
  const NiPoint3 three[3] = {{0, 0, 0}, {4, 0, 0}, {1, 3, 0}};
  // The box spans 0 to 4 in x and 0 to 3 in y, so its centre is (2, 1.5, 0). The radius is the
  // largest distance to a point: sqrt(4 + 2.25) = 2.5, reached at (0, 0, 0).
  b.ComputeFromData(3, three);
  EXPECT_TRUE(NiBound::IsEqual(b, NiBound({2, 1.5f, 0}, 2.5f)));
}

TEST_F(BoundTest, MergeCases) {
  struct Case {
    const char* what;
    NiBound self, other, expected;
  };
  const float r = 2.0f;
  // For spheres apart, the radius is half of distance plus both radii: (4 + 1 + 1) / 2 = 3. The
  // centre moves towards the other by 3 - 1 = 2. The tolerance case uses the same radius formula
  // but leaves the centre where it was.
  const Case cases[] = {
      {"inside this: unchanged", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},
      {"this inside the other: copied", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
      {"equal spheres: the copy", {{1, 1, 1}, 2}, {{1, 1, 1}, 2}, {{1, 1, 1}, 2}},
      {"apart: spanning both", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
      {"centres within the tolerance keep this centre",
       {{0, 0, 0}, r},
       {{1e-7f, 0, 0}, r},
       {{0, 0, 0}, (r + 1e-7f + r) * 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Merge changes its object in place, so it works on a copy of the case.
    NiBound b = c.self;
    b.Merge(c.other);
    EXPECT_TRUE(NiBound::IsEqual(b, c.expected))
        << b.m_kCenter.x << " " << b.m_kCenter.y << " " << b.m_kCenter.z << " " << b.m_fRadius;
  }
}

TEST_F(BoundTest, UpdateScalesTheRotatedCentreThenTranslates) {
  NiTransform t;
  t.m_Rotate.MakeZRotation(float(M_PI / 2));
  t.m_Translate = {10, 0, 0};
  t.m_fScale = 2;
  NiBound b;
  b.Update(NiBound({1, 0, 0}, 3), t);
  // Taking the rotated point from the matrix itself keeps the test independent of which way
  // MakeZRotation turns. The radius is just scaled, 3 * 2 = 6.
  const NiPoint3 rotated = t.m_Rotate * NiPoint3(1, 0, 0);
  EXPECT_FLOAT_EQ(b.m_kCenter.x, 2 * rotated.x + 10);
  EXPECT_FLOAT_EQ(b.m_kCenter.y, 2 * rotated.y);
  EXPECT_FLOAT_EQ(b.m_fRadius, 6);
}

TEST_F(BoundTest, DescriptionLine) {
  char* text = NiBound({1, 2, 3}, 4).MakeDescriptionString("m_kBound");
  ASSERT_NE(text, nullptr);
  // The caller owns the text. A non-fatal check is used so that a mismatch still reaches
  // NiMemFree.
  EXPECT_STREQ(text, "m_kBound = (1, 2, 3) , 4");
  NiMemFree(text);
}

TEST_F(BoundTest, FastUnitize) {
  NiPoint3 zero;
  NiPoint3::UnitizeFast(zero);
  EXPECT_EQ(zero, NiPoint3(0, 0, 0));
  NiPoint3 v(3, 0, 4);
  NiPoint3::UnitizeFast(v);
  // The length may be off by up to 1/128, but x and z are scaled by one factor, so their ratio
  // stays 3 / 4 far more closely.
  EXPECT_NEAR(v.Length(), 1.0f, 1.0f / 128);
  EXPECT_NEAR(v.x / v.z, 0.75f, 1e-6f);
  NiPoint3 c;
  NiPoint3::Cross({1, 0, 0}, {0, 1, 0}, c);
  EXPECT_EQ(c, NiPoint3(0, 0, 1));
}

TEST_F(BoundTest, NormalsOfATriangleListSkipUnusedAndDegenerateCorners) {
  // Triangle 0 faces +z; triangle 1 repeats a vertex; vertex 3 is used by none.
  auto* vertices = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 5));
  const NiPoint3 points[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {2, 2, 2}};
  for (int i = 0; i < 5; ++i) vertices[i] = points[i];
  auto* triangles = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 6));
  // Vertex 4 occurs only in the degenerate triangle 4, 4, 1 and gets no normal; vertex 1 is in it
  // too but keeps the one from triangle 0.
  const uint16_t idx[6] = {0, 1, 2, 4, 4, 1};
  for (int i = 0; i < 6; ++i) triangles[i] = idx[i];
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  // The arrays are handed over to data and not freed here, which is why they come from NiMemAlloc
  // and not from the stack.
  data->Replace(5, vertices, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(2, triangles);
  data->CalculateNormals();
  const NiPoint3* n = data->GetNormals();
  ASSERT_NE(n, nullptr);
  for (int i : {0, 1, 2}) {
    EXPECT_NEAR(n[i].z, 1.0f, 1.0f / 128) << i;
    EXPECT_EQ(n[i].x, 0.0f);
  }
  EXPECT_EQ(n[3], NiPoint3(0, 0, 0));
  EXPECT_EQ(n[4], NiPoint3(0, 0, 0));
}

TEST_F(BoundTest, BatchTransformFormsAgree) {
  std::vector<NiPoint3> in;
  // Eleven is odd, so an unrolled loop that takes an even number of points per step also has to
  // deal with a remainder.
  for (int i = 0; i < 11; ++i) in.push_back({float(i), float(i * 2 - 3), 0.5f * float(i)});
  NiTransform t;
  // The axis has unit length: 0.36 + 0.64 = 1.
  t.m_Rotate.MakeRotation(0.7f, 0.0f, 0.6f, 0.8f);
  t.m_Translate = {1, -2, 3};
  t.m_fScale = 1.5f;
  std::vector<NiPoint3> plain(in.size()), unrolled(in.size()), entry(in.size());
  const uint16_t n = uint16_t(in.size());
  NiTransform::TransformPointsPlain(n, in.data(), plain.data(), t);
  NiTransform::TransformPointsUnrolled(n, in.data(), unrolled.data(), t);
  NiTransform::TransformPoints(n, in.data(), entry.data(), t);
  std::vector<NiPoint3> mPlain(in.size()), mUnrolled(in.size());
  NiMatrix3::TransformPointsPlain(n, in.data(), mPlain.data(), t.m_Rotate);
  NiMatrix3::TransformPointsUnrolled(n, in.data(), mUnrolled.data(), t.m_Rotate);
  for (size_t i = 0; i < in.size(); ++i) {
    // The full transforms may round differently and get a tolerance, while the two matrix forms
    // must match under ==.
    EXPECT_NEAR((plain[i] - unrolled[i]).Length(), 0.0f, 1e-4f) << i;
    EXPECT_NEAR((plain[i] - entry[i]).Length(), 0.0f, 1e-4f) << i;
    EXPECT_EQ(mPlain[i], mUnrolled[i]) << i;
  }
}

}  // namespace
