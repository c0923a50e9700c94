/*
 * Checks the 3x3 matrix: rotations, products, inverse, reorthogonalization, clean-up of tiny
 * values, streaming and text output. Expected values come from hand-written rows or from
 * identities such as a transpose times its rotation giving the identity. A tolerance of zero marks
 * results that must agree exactly, while a small one allows for float rounding. Failure cases also
 * check what is left in the output matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/ni_matrix3.h"
#include "tests/support/value_stream.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Takes the entries in reading order: index 5, for instance, lands in row 5 / 3 = 1, column 5 % 3
// = 2.
NiMatrix3 Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  NiMatrix3 m;
  const float v[9] = {a, b, c, d, e, f, g, h, i};
  for (int k = 0; k < 9; ++k) m.m[k / 3][k % 3] = v[k];
  return m;
}

void ExpectNear(const NiMatrix3& a, const NiMatrix3& b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "entry " << r << "," << c;
}

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The vector (1, 2, -2) has length 3, so dividing by 3 gives a unit axis. With no zero component
// and mixed signs, a swapped term or sign in the rotation formula shows up.
NiMatrix3 SomeRotation() {
  NiMatrix3 m;
  const NiPoint3 axis = NiPoint3(1, 2, -2) * (1.0f / 3.0f);
  m.MakeRotation(0.7f, axis);
  return m;
}

TEST(NiMaths_Matrix, RotationAboutZMatchesZRotation) {
  for (float angle : {0.0f, 0.25f, -1.3f, kPi / 2, kPi, 5.0f}) {
    NiMatrix3 general, z;
    general.MakeRotation(angle, 0, 0, 1);
    z.MakeZRotation(angle);
    SCOPED_TRACE(angle);
    ExpectNear(general, z, 1e-6f);  // c + (1 - c) z^2 may round below 1
  }
  // Rows (cos, sin, 0), (-sin, cos, 0): the x axis goes to (cos, -sin, 0).
  NiMatrix3 quarter;
  quarter.MakeZRotation(kPi / 2);
  ExpectNear(quarter * NiPoint3(1, 0, 0), NiPoint3(0, -1, 0), 1e-6f);
}

TEST(NiMaths_Matrix, RotationAboutAnyAxisIsOrthonormalAndKeepsTheAxis) {
  const NiMatrix3 m = SomeRotation();
  const NiPoint3 axis = NiPoint3(1, 2, -2) * (1.0f / 3.0f);
  ExpectNear(m * axis, axis, 1e-6f);
  NiMatrix3 identity;
  // For a rotation the transpose is the inverse, so this product is the identity only if the
  // columns are unit length and mutually perpendicular.
  ExpectNear(m.TransposeTimes(m), identity, 1e-6f);
  // Element (0, 1) = z sin a + x y (1 - cos a).
  EXPECT_NEAR(m.m[0][1], axis.z * std::sin(0.7f) + axis.x * axis.y * (1 - std::cos(0.7f)), 1e-6f);
}

TEST(NiMaths_Matrix, ProductsAgreeWithEachOther) {
  const NiMatrix3 a = SomeRotation();
  const NiMatrix3 b = Rows(1, 2, 3, 0, -1, 4, 2, 0.5f, 1);
  const NiPoint3 v(0.5f, -2, 3);
  // Zero tolerance requires the combined form to match the two-step form exactly. The regrouped
  // product below rounds differently, so it gets 1e-5.
  ExpectNear(a.TransposeTimes(b), a.Transpose() * b, 0.0f);
  ExpectNear(a.TransposeTimesPoint(v), a.Transpose() * v, 0.0f);
  ExpectNear((a * b) * v, a * (b * v), 1e-5f);
  ExpectNear(b * 2.0f, 2.0f * b, 0.0f);
  EXPECT_EQ((b * 2.0f).m[1][2], 8.0f);
  EXPECT_EQ(b.Transpose().m[0][2], 2.0f);
  // The three-point constructor takes columns, not rows: the first point (1, 2, 3) runs down
  // column 0, which reads 1, 4, 7 across the first row.
  const NiMatrix3 columns(NiPoint3(1, 2, 3), NiPoint3(4, 5, 6), NiPoint3(7, 8, 9));
  EXPECT_EQ(columns, Rows(1, 4, 7, 2, 5, 8, 3, 6, 9));
  EXPECT_EQ(columns.GetColumn(1), NiPoint3(4, 5, 6));
}

struct InverseCase {
  const char* label;
  NiMatrix3 m;
  bool invertible;
};

TEST(NiMaths_Matrix, InverseTable) {
  // The diagonal cases have their first entry as determinant, which brackets the limit: 1e-6
  // itself is refused and 2e-6 accepted.
  const InverseCase cases[] = {
      {"identity", NiMatrix3(), true},
      {"rotation", SomeRotation(), true},
      {"general", Rows(2, 0, 1, 1, 3, 0, 0, 1, 4), true},
      {"determinant 1e-7", Rows(1e-7f, 0, 0, 0, 1, 0, 0, 0, 1), false},
      {"determinant 1e-6 exactly at the limit", Rows(1e-6f, 0, 0, 0, 1, 0, 0, 0, 1), false},
      {"determinant 2e-6", Rows(2e-6f, 0, 0, 0, 1, 0, 0, 0, 1), true},
      {"singular", Rows(1, 2, 3, 2, 4, 6, 0, 1, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NiMatrix3 inverse;
    EXPECT_EQ(c.m.Inverse(inverse), c.invertible);
    if (c.invertible) {
      ExpectNear(c.m * inverse, NiMatrix3(), 1e-4f);
    } else {
      // Unscaled adjugate: m * adj = det * I.
      const NiMatrix3 product = c.m * inverse;
      // A refused inverse still writes its output, so callers must test the return value. For the
      // 1e-7 case the adjugate is diag(1, 1e-7, 1e-7), and the product is 1e-7 on the whole
      // diagonal.
      EXPECT_NEAR(product.m[0][1], 0.0f, 1e-6f);
      EXPECT_NEAR(product.m[0][0], product.m[1][1], 1e-6f);
    }
  }
  NiMatrix3 same = Rows(2, 0, 1, 1, 3, 0, 0, 1, 4), copy = same, expected;
  ASSERT_TRUE(copy.Inverse(expected));
  // Input and output are the same matrix here, so an entry overwritten too early would spoil those
  // computed after it.
  ASSERT_TRUE(same.Inverse(same));
  EXPECT_EQ(same, expected);
}

TEST(NiMaths_Matrix, ReorthogonalizeTable) {
  struct Case {
    const char* label;
    NiMatrix3 m;
    bool ok;
  } cases[] = {
      {"zero column 0", Rows(0, 1, 0, 0, 0, 1, 0, 0, 0), false},
      {"zero column 1", Rows(1, 0, 0, 0, 0, 1, 0, 0, 0), false},
      {"zero column 2", Rows(1, 0, 0, 0, 1, 0, 0, 0, 0), false},
      {"column 1 parallel to column 0", Rows(1, 2, 0, 0, 0, 0, 0, 0, 1), false},
      {"skewed and scaled", Rows(2, 0.3f, 0.1f, 0.1f, 3, -0.2f, 0, 0.1f, 0.5f), true},
      {"already a rotation", SomeRotation(), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Reorthogonalize works in place, so the original is kept for comparing both the failed and
    // the successful cases.
    const NiMatrix3 before = c.m;
    EXPECT_EQ(c.m.Reorthogonalize(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(c.m, before);  // a failed pass leaves no half-made matrix
      continue;
    }
    ExpectNear(c.m.TransposeTimes(c.m), NiMatrix3(), 1e-6f);
    // Column 0 keeps its direction.
    const NiPoint3 c0 = before.GetColumn(0) * (1.0f / before.GetColumn(0).Length());
    // Column 0 is only scaled to unit length; the other columns are adjusted to fit it.
    ExpectNear(c.m.GetColumn(0), c0, 1e-6f);
  }
}

TEST(NiMaths_Matrix, SnapToZeroAndSafeArcCos) {
  // The limit is inclusive and ignores sign: -1e-8 becomes zero, while 2e-8 stays.
  NiMatrix3 m = Rows(5e-9f, -1e-8f, 2e-8f, 1, -5e-9f, 0, 0, 0, 1);
  m.SnapToZero();
  EXPECT_EQ(m, Rows(0, 0, 2e-8f, 1, 0, 0, 0, 0, 1));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Inputs beyond -1 and 1 are clamped to the ends, and NaN gives pi, the same as the lower end.
  const struct {
    float x, expected;
  } arcs[] = {{-2.0f, kPi},    {-1.0f, kPi},           {nan, kPi}, {1.0f, 0.0f}, {3.0f, 0.0f},
              {0.0f, kPi / 2}, {0.5f, std::acos(0.5f)}};
  for (const auto& a : arcs) EXPECT_FLOAT_EQ(NiMatrix3::SafeArcCos(a.x), a.expected) << a.x;
}

TEST(NiMaths_Matrix, StreamFormSnapsBeforeWriting) {
  NiMatrix3 m = Rows(1, 5e-9f, 2, 3, 4, 5, 6, 7, -8);
  MemoryValueStream out;
  ASSERT_TRUE(m.SaveBinary(out.Writer()));
  EXPECT_EQ(out.Floats(), (std::vector<float>{1, 0, 2, 3, 4, 5, 6, 7, -8}));
  EXPECT_EQ(m.m[0][1], 0.0f);  // the matrix itself was snapped

  NiMatrix3 back;
  ASSERT_TRUE(back.LoadBinary(out.Reader()));
  EXPECT_EQ(back, m);

  MemoryValueStream big;
  big.bigEndian = true;
  big.PutFloats({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(back.LoadBinary(big.Reader()));
  EXPECT_EQ(back, Rows(1, 2, 3, 4, 5, 6, 7, 8, 9));

  // Only eight of the nine floats are present. The load must fail without storing any of the 9s,
  // so the matrix keeps its earlier values.
  MemoryValueStream shortStream;
  shortStream.PutFloats({9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_FALSE(back.LoadBinary(shortStream.Reader()));
  EXPECT_EQ(back, Rows(1, 2, 3, 4, 5, 6, 7, 8, 9));

  MemoryValueStream full;
  // Nine floats need 36 bytes, so the write runs out of room partway and the save must report it.
  full.writeLimit = 20;
  EXPECT_FALSE(m.SaveBinary(full.Writer()));
}

TEST(NiMaths_Matrix, Description) {
  EXPECT_EQ(Rows(1, 0, 0, 0, 0.5f, 0, 0, 0, -2).Describe("m_localRotate"),
            "m_localRotate = ((1,0,0),(0,0.5,0),(0,0,-2))");
  // Nine long numbers and a long label are never cut.
  const std::string label(300, 'L');
  const float v = -1.17549435e-38f;
  const std::string line = Rows(v, v, v, v, v, v, v, v, v).Describe(label.c_str());
  // The 3 is for " = ", each number prints as 12 characters, and the 16 are eight parentheses and
  // eight commas.
  EXPECT_EQ(line.size(), 300u + 3 + 9 * 12 + 16);
  EXPECT_EQ(line.substr(line.size() - 14), "-1.17549e-38))");
}

}  // namespace
