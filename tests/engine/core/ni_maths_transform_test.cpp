/*
 * Checks how transforms compose, invert, compare and stream, and how planes come from a point or a
 * frustum. Transform tests mostly start from Sample, which fixes rotation and translation and
 * varies the scale; composition is also compared bit for bit with sums written out in the test.
 * Frustum tests place the planes with Camera and then ask Inside about world points chosen just
 * within and just beyond the expected borders. A plane keeps the points whose dot product with its
 * normal is at least its constant, and the frustum tests rest on that sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/core/ni_frustum.h"
#include "engine/core/ni_plane.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_transform_compose.h"
#include "tests/support/value_stream.h"

namespace {

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// One absolute tolerance covers rotation, translation and scale; the translation goes to the
// overload for points.
void ExpectNear(const NiTransform& a, const NiTransform& b, float tol) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m_Rotate.m[r][c], b.m_Rotate.m[r][c], tol);
  ExpectNear(a.m_Translate, b.m_Translate, tol);
  EXPECT_NEAR(a.m_fScale, b.m_fScale, tol);
}

// The axis (0, 0.6, 0.8) already has unit length. Three different translation parts with mixed
// signs make a swapped or negated axis show up.
NiTransform Sample(float scale) {
  NiTransform t;
  t.m_Rotate.MakeRotation(1.1f, NiPoint3(0, 0.6f, 0.8f));
  t.m_Translate = {3, -4, 5};
  t.m_fScale = scale;
  return t;
}

TEST(NiMaths_Transform, NewTransformIsIdentity) {
  // Starting from a transform with no default member shows that MakeIdentity resets rotation,
  // translation and scale.
  NiTransform t = Sample(3);
  t.MakeIdentity();
  EXPECT_EQ(t.m_Rotate, NiMatrix3());
  EXPECT_EQ(t.m_Translate, NiPoint3());
  EXPECT_EQ(t.m_fScale, 1.0f);
  EXPECT_FALSE(t.Differs(NiTransform()));
}

TEST(NiMaths_Transform, ComposeAppliesTheChildFirst) {
  // The scales 2 and 0.5 multiply to exactly 1, so the product's scale can be compared without a
  // tolerance.
  const NiTransform parent = Sample(2), child = Sample(0.5f);
  const NiTransform both = parent * child;
  const NiPoint3 p(1, 2, 3);
  ExpectNear(both * p, parent * (child * p), 1e-4f);
  EXPECT_EQ(both.m_fScale, 1.0f);
  // translation = P.t + P.s (P.R C.t)
  ExpectNear(both.m_Translate, parent.m_Translate + 2.0f * (parent.m_Rotate * child.m_Translate),
             0.0f);
}

// The product taken a row at a time gives the bits of each sum written out
// on its own, for every kind of number a float holds.
TEST(NiMaths_Transform, ComposeGivesTheBitsOfThePlainSums) {
  // A fixed seed makes each run test the same numbers; the unsigned multiplication below wraps by
  // definition.
  uint32_t seed = 12345u;
  // Includes both zeros, a denormal, a value whose products can overflow, infinity and
  // not-a-number, where reordered sums would give themselves away.
  const float specials[] = {0.0f,
                            -0.0f,
                            1e-40f,
                            -3e38f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1.0f / 3.0f};
  auto next = [&](int k) {
    seed = seed * 1664525u + 1013904223u;
    if (k % 11 == 0) return specials[(seed >> 8) % std::size(specials)];
    float f;
    // Keeps the random sign and 23 mantissa bits but puts the exponent field in 107 to 146, so
    // magnitudes run from 2^-20 to just under 2^20 and the sums really round.
    const uint32_t bits = (seed & 0x807FFFFFu) | (((seed >> 23) % 40 + 107) << 23);
    std::memcpy(&f, &bits, sizeof f);
    return f;
  };
  // A not-a-number's payload bits depend on which operand came first.
  auto same = [](float x, float y) {
    // Comparing bytes tells 0.0 from -0.0, which == would not.
    return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
  };
  // Runs on across rounds. A round draws 13 + 13 + 10 = 36 numbers, and 36 shares no factor with
  // 11, so the special values move to other members from round to round.
  int k = 0;
  for (int round = 0; round < 500; ++round) {
    NiTransform p, c;
    for (auto* t : {&p, &c}) {
      for (auto& row : t->m_Rotate.m)
        for (float& v : row) v = next(++k);
      t->m_Translate.x = next(++k);
      t->m_Translate.y = next(++k);
      t->m_Translate.z = next(++k);
      t->m_fScale = next(++k);
    }
    const NiTransform r = NiTransform::Compose(p, c);
    // Written in place over whatever the target held: every member the same.
    NiTransform into;
    // The target starts with unrelated numbers, specials among them, so a member left unwritten or
    // read before being written would differ from r.
    for (auto& row : into.m_Rotate.m)
      for (float& v : row) v = next(++k);
    into.m_Translate.x = into.m_Translate.y = into.m_Translate.z = into.m_fScale = next(++k);
    NiComposeTransformInto(p, c, into);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ASSERT_TRUE(same(into.m_Rotate.m[i][j], r.m_Rotate.m[i][j]));
    ASSERT_TRUE(same(into.m_Translate.x, r.m_Translate.x));
    ASSERT_TRUE(same(into.m_Translate.y, r.m_Translate.y));
    ASSERT_TRUE(same(into.m_Translate.z, r.m_Translate.z));
    ASSERT_TRUE(same(into.m_fScale, r.m_fScale));
    const float(&a)[3][3] = p.m_Rotate.m;
    const float(&b)[3][3] = c.m_Rotate.m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        ASSERT_TRUE(
            same(r.m_Rotate.m[i][j], a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]))
            << round << " " << i << j;
    // The grouping matters for the bits: rotate, then scale the sum, then add the parent's
    // translation. Scaling the terms one by one could round differently.
    const NiPoint3& t = c.m_Translate;
    const float s = p.m_fScale;
    ASSERT_TRUE(same(r.m_Translate.x,
                     p.m_Translate.x + (a[0][0] * t.x + a[0][1] * t.y + a[0][2] * t.z) * s));
    ASSERT_TRUE(same(r.m_Translate.z,
                     p.m_Translate.z + (a[2][0] * t.x + a[2][1] * t.y + a[2][2] * t.z) * s));
    ASSERT_TRUE(same(r.m_fScale, s * c.m_fScale));
  }
}

TEST(NiMaths_Transform, InvertUndoesTheTransform) {
  for (float scale : {1.0f, 2.0f, 0.25f}) {
    SCOPED_TRACE(scale);
    const NiTransform t = Sample(scale);
    NiTransform inverse;
    t.Invert(inverse);
    EXPECT_FLOAT_EQ(inverse.m_fScale, 1.0f / scale);
    // Both orders are tried because scale and translation interact differently on the two sides.
    ExpectNear(t * inverse, NiTransform(), 1e-5f);
    ExpectNear(inverse * t, NiTransform(), 1e-5f);
    // Inverting into the source itself must give the same numbers, so Invert may not overwrite a
    // member it still has to read.
    NiTransform same = t;
    same.Invert(same);
    ExpectNear(same, inverse, 0.0f);
  }
}

TEST(NiMaths_Transform, DiffersTable) {
  const NiTransform base = Sample(2);
  struct Case {
    const char* label;
    // Lambdas without captures convert to plain function pointers, which lets the table hold the
    // change as data.
    void (*change)(NiTransform&);
    bool differs;
  } cases[] = {
      {"same", [](NiTransform&) {}, false},
      {"one rotation entry", [](NiTransform& t) { t.m_Rotate.m[2][1] += 1e-6f; }, true},
      {"translation z", [](NiTransform& t) { t.m_Translate.z = 0; }, true},
      {"scale", [](NiTransform& t) { t.m_fScale = 2.0001f; }, true},
  };
  for (const auto& c : cases) {
    NiTransform other = base;
    c.change(other);
    EXPECT_EQ(base.Differs(other), c.differs) << c.label;
  }
}

TEST(NiMaths_Transform, StreamForm) {
  NiTransform t = Sample(1.5f);
  // Small enough to be snapped to zero on saving; floats[2] below is this entry, since the
  // rotation is written row by row.
  t.m_Rotate.m[0][2] = 5e-9f;
  MemoryValueStream out;
  ASSERT_TRUE(t.SaveBinary(out.Writer()));
  const std::vector<float> floats = out.Floats();
  // Nine rotation entries, three of translation and the scale last.
  ASSERT_EQ(floats.size(), 13u);
  EXPECT_EQ(floats[2], 0.0f);
  EXPECT_EQ(floats[9], 3.0f);
  EXPECT_EQ(floats[11], 5.0f);
  EXPECT_EQ(floats[12], 1.5f);

  NiTransform back;
  ASSERT_TRUE(back.LoadBinary(out.Reader()));
  EXPECT_FALSE(back.Differs(t));

  // Rotation present but the scale missing: nothing taken.
  MemoryValueStream cut;
  cut.bytes.assign(out.bytes.begin(), out.bytes.end() - 4);
  NiTransform untouched;
  EXPECT_FALSE(untouched.LoadBinary(cut.Reader()));
  // The twelve complete floats must not leak into the target: the load takes the whole transform
  // or nothing.
  EXPECT_FALSE(untouched.Differs(NiTransform()));
}

TEST(NiMaths_Plane, SetStreamAndDescribe) {
  NiPlane plane;
  EXPECT_EQ(plane.m_kNormal, NiPoint3());
  EXPECT_EQ(plane.m_fConstant, 0.0f);
  // The constant is the normal's dot product with the point: 0 * 7 + 0 * 8 + 1 * 2.5 = 2.5.
  plane.Set(NiPoint3(0, 0, 1), NiPoint3(7, 8, 2.5f));
  EXPECT_EQ(plane.m_fConstant, 2.5f);
  EXPECT_EQ(plane, NiPlane(NiPoint3(0, 0, 1), 2.5f));
  EXPECT_EQ(plane.Describe(), "(0,0,1), 2.5");

  MemoryValueStream out;
  ASSERT_TRUE(plane.SaveBinary(out.Writer()));
  EXPECT_EQ(out.Floats(), (std::vector<float>{0, 0, 1, 2.5f}));
  NiPlane back;
  ASSERT_TRUE(back.LoadBinary(out.Reader()));
  EXPECT_EQ(back, plane);
  EXPECT_FALSE(back.LoadBinary(out.Reader()));  // nothing left
  EXPECT_EQ(back, plane);
}

TEST(NiMaths_Frustum, Description) {
  // Arguments run left, right, top, bottom, near, far, ortho, while the description puts near and
  // far first.
  const NiFrustum f(-1, 1, 0.75f, -0.75f, 0.1f, 500, true);
  EXPECT_EQ(f.Describe("m_kViewFrustum"),
            "m_kViewFrustum = (N=0.1,F=500,L=-1,R=1,T=0.75,B=-0.75,O=1)");
  const NiFrustum persp(false);
  EXPECT_FALSE(persp.m_bOrtho);
  EXPECT_EQ(persp.Describe("f"), "f = (N=0,F=0,L=0,R=0,T=0,B=0,O=0)");
}

// A camera at (10, 20, 30) looking along world y, up along world z, right
// along world x.
NiTransform Camera() {
  // The columns are the world images of the camera's own axes in the order direction, up, right.
  // Exchanging two of them would turn the planes.
  NiTransform t;
  t.m_Rotate.SetColumns(NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 0));
  t.m_Translate = {10, 20, 30};
  return t;
}

bool Inside(const NiFrustumPlanes& planes, const NiPoint3& p) {
  // The comparison is strict, so a point exactly on a plane counts as inside; the edge cases of
  // the orthographic table depend on it.
  for (int i = 0; i < NiFrustumPlanes::MAX_PLANES; ++i)
    if (planes.GetPlane(i).m_kNormal.Dot(p) < planes.GetPlane(i).m_fConstant) return false;
  return true;
}

TEST(NiMaths_Frustum, PerspectivePlanes) {
  const NiFrustum f(-1, 1, 0.5f, -0.5f, 1, 100, false);
  const NiFrustumPlanes planes(f, Camera());
  // One bit for each of the six planes, set from the start.
  EXPECT_EQ(planes.m_uiActivePlanes, 0x3Fu);
  const NiPoint3 dir(0, 1, 0);
  // Side planes at 45 degrees to the view direction (inward normals).
  const float c45 = std::sqrt(0.5f);
  EXPECT_NEAR(planes.GetPlane(NiFrustumPlanes::LEFT_PLANE).m_kNormal.Dot(dir), c45, 1e-6f);
  EXPECT_NEAR(planes.GetPlane(NiFrustumPlanes::RIGHT_PLANE).m_kNormal.Dot(dir), c45, 1e-6f);
  ExpectNear(planes.GetPlane(NiFrustumPlanes::LEFT_PLANE).m_kNormal, NiPoint3(c45, c45, 0), 1e-6f);
  ExpectNear(planes.GetPlane(NiFrustumPlanes::RIGHT_PLANE).m_kNormal, NiPoint3(-c45, c45, 0),
             1e-6f);
  ExpectNear(planes.GetPlane(NiFrustumPlanes::NEAR_PLANE).m_kNormal, dir, 0.0f);
  // The far plane lies at world y = 20 + 100 = 120 and its inward normal is (0, -1, 0), hence
  // -120.
  EXPECT_FLOAT_EQ(planes.GetPlane(NiFrustumPlanes::FAR_PLANE).m_fConstant, -120.0f);
  for (int i = 0; i < NiFrustumPlanes::MAX_PLANES; ++i)
    EXPECT_NEAR(planes.GetPlane(i).m_kNormal.Length(), 1.0f, 1e-6f) << i;

  // At y = 30 the depth is 10, so the half width is 10 * 1 and the half height 10 * 0.5: the
  // borders are x = 0 and 20, z = 25 and 35.
  const struct {
    const char* label;
    NiPoint3 p;
    bool inside;
  } points[] = {
      {"on the axis", {10, 30, 30}, true},        {"before near", {10, 20.5f, 30}, false},
      {"beyond far", {10, 121, 30}, false},       {"just inside right", {19.9f, 30, 30}, true},
      {"outside right", {20.1f, 30, 30}, false},  {"outside left", {-0.1f, 30, 30}, false},
      {"inside top", {10, 30, 34.9f}, true},      {"outside top", {10, 30, 35.1f}, false},
      {"outside bottom", {10, 30, 24.9f}, false},
  };
  for (const auto& c : points) EXPECT_EQ(Inside(planes, c.p), c.inside) << c.label;
}

TEST(NiMaths_Frustum, OrthographicPlanes) {
  const NiFrustum f(-2, 3, 1, -4, 0.5f, 50, true);
  const NiFrustumPlanes planes(f, Camera());
  // Here the extents do not grow with depth: x runs from 10 - 2 = 8 to 13, z from 30 - 4 = 26 to
  // 31, and y from 20.5 to 70.
  const struct {
    const char* label;
    NiPoint3 p;
    bool inside;
  } points[] = {
      {"centre", {10, 30, 30}, true},          {"left edge", {8, 30, 30}, true},
      {"past left", {7.9f, 30, 30}, false},    {"right edge", {13, 30, 30}, true},
      {"past right", {13.1f, 30, 30}, false},  {"past top", {10, 30, 31.1f}, false},
      {"bottom edge", {10, 30, 26}, true},     {"past bottom", {10, 30, 25.9f}, false},
      {"before near", {10, 20.4f, 30}, false}, {"far edge", {10, 70, 30}, true},
  };
  for (const auto& c : points) EXPECT_EQ(Inside(planes, c.p), c.inside) << c.label;
}

}  // namespace
