/*
 * Checks point arithmetic, the square root table behind fast normalisation, and the streaming of
 * three-float values. UnitizeVectors is tried on single vectors, on strided arrays, and before and
 * after the start-up table exists, where the results must be identical. Its table is coarse, so
 * lengths are compared with wide tolerances except where the root is exact. Failed reads are
 * expected to leave both the target and the stream position alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/ni_maths_utils.h"
#include "engine/core/ni_point3.h"
#include "tests/support/value_stream.h"

namespace {

// Copying the bytes reads the float's bits without breaking aliasing rules. The roots compared
// here lie in [1, 2), so the low 23 bits identify them.
uint32_t Mantissa(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits & 0x7FFFFFu;
}

TEST(NiMaths_Vectors, ComparisonsAndCross) {
  EXPECT_TRUE(NiPoint3(1, 2, 3) == NiPoint3(1, 2, 3));
  EXPECT_FALSE(NiPoint3(1, 2, 3) != NiPoint3(1, 2, 3));
  for (const NiPoint3& other : {NiPoint3(0, 2, 3), NiPoint3(1, 0, 3), NiPoint3(1, 2, 0)}) {
    EXPECT_FALSE(NiPoint3(1, 2, 3) == other);
    EXPECT_TRUE(NiPoint3(1, 2, 3) != other);
  }
  EXPECT_EQ(NiPoint3(1, 0, 0).Cross(NiPoint3(0, 1, 0)), NiPoint3(0, 0, 1));
  EXPECT_EQ(NiPoint3::UnitCross(NiPoint3(3, 0, 0), NiPoint3(0, 2, 0)), NiPoint3(0, 0, 1));
  EXPECT_EQ(NiPoint3::UnitCross(NiPoint3(1, 0, 0), NiPoint3(2, 0, 0)), NiPoint3());
  // The cross product is just 1e-7 long, which counts as no direction and gives zero, as parallel
  // vectors do.
  EXPECT_EQ(NiPoint3::UnitCross(NiPoint3(1e-4f, 0, 0), NiPoint3(0, 1e-3f, 0)), NiPoint3());
}

TEST(NiMaths_Vectors, SqrtTableEntries) {
  uint32_t table[256];
  FillSqrtMantissaTable(table);
  // Entry i holds the root of 1 + i / 128 in the lower half and of 2 + (i - 128) / 64 in the upper
  // half, so 192 stands for 2 + 64 / 64 = 3. The halves serve even and odd exponents.
  const struct {
    int index;
    float root;
  } cases[] = {{0, 1.0f},
               {64, std::sqrt(1.5f)},
               {127, std::sqrt(1.0f + 127.0f / 128)},
               {128, std::sqrt(2.0f)},
               {192, std::sqrt(3.0f)},
               {255, std::sqrt(2.0f + 127.0f / 64)}};
  for (const auto& c : cases) EXPECT_EQ(table[c.index], Mantissa(c.root)) << c.index;

  // The built table must match the filled one and goes back through its own free function.
  uint32_t* built = BuildSqrtMantissaTable();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(std::memcmp(built, table, sizeof table), 0);
  FreeSqrtMantissaTable(built);
}

TEST(NiMaths_Vectors, UnitizeTable) {
  // The extreme inputs keep their squared length within float range: about 2e-20 for the small one
  // and 2e36 for the large one.
  const struct {
    const char* label;
    NiPoint3 in, out;
    float tol;
  } cases[] = {
      {"zero stays zero", {0, 0, 0}, {0, 0, 0}, 0.0f},
      {"3,0,4", {3, 0, 4}, {0.6f, 0, 0.8f}, 0.005f},
      {"unit already", {0, 1, 0}, {0, 1, 0}, 0.0f},
      {"power of four, exact", {0, 0, -2}, {0, 0, -1}, 0.0f},
      {"odd exponent", {1, 1, 0}, {0.70711f, 0.70711f, 0}, 1e-5f},
      {"small", {1e-10f, -1e-10f, 0}, {0.7071f, -0.7071f, 0}, 0.005f},
      {"large", {1e18f, 0, 1e18f}, {0.7071f, 0, 0.7071f}, 0.005f},
  };
  for (const auto& c : cases) {
    NiPoint3 v = c.in;
    NiPoint3::UnitizeVectors(&v, 1, sizeof v);
    EXPECT_NEAR(v.x, c.out.x, c.tol) << c.label;
    EXPECT_NEAR(v.y, c.out.y, c.tol) << c.label;
    EXPECT_NEAR(v.z, c.out.z, c.tol) << c.label;
  }
}

TEST(NiMaths_Vectors, UnitizeStridedArraysWithinTablePrecision) {
  // Seven vectors (one block of four and three singles), each followed by a
  // marker word the normalisation must not touch.
  struct Entry {
    float v[3];
    float marker;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 7; ++i)
    entries.push_back({{0.3f * static_cast<float>(i) - 1.0f, 2.5f + static_cast<float>(i),
                        -0.7f * static_cast<float>(i)},
                       42.0f});
  // The stride is the full entry of four floats, so the step from vector to vector passes over the
  // marker.
  NiPoint3::UnitizeVectors(entries.data(), entries.size(), sizeof(Entry));
  for (const Entry& e : entries) {
    EXPECT_EQ(e.marker, 42.0f);
    const float length = std::sqrt(e.v[0] * e.v[0] + e.v[1] * e.v[1] + e.v[2] * e.v[2]);
    EXPECT_NEAR(length, 1.0f, 0.008f);
  }

  // A count of 3 with no array must return before the first read.
  NiPoint3::UnitizeVectors(nullptr, 3, 12);  // nothing to do
}

TEST(NiMaths_Vectors, StartUpTableGivesTheSameResults) {
  std::vector<NiPoint3> before, after;
  for (int i = 1; i < 40; ++i) before.emplace_back(0.1f * i, 3.0f - 0.2f * i, 1.0f + i);
  after = before;
  // This pass has to come before InitSqrtTable, since it supplies the results obtained without the
  // start-up table. The 39 vectors make nine blocks of four and three singles.
  NiPoint3::UnitizeVectors(before.data(), before.size(), sizeof(NiPoint3));
  ASSERT_TRUE(NiPoint3::InitSqrtTable());
  ASSERT_TRUE(NiPoint3::InitSqrtTable());  // a second start-up keeps the first table
  NiPoint3::UnitizeVectors(after.data(), after.size(), sizeof(NiPoint3));
  NiPoint3::ShutdownSqrtTable();
  // A repeated shutdown must be harmless.
  NiPoint3::ShutdownSqrtTable();
  EXPECT_EQ(before, after);
}

TEST(NiMaths_Vectors, AddScaledVectors) {
  NiPoint3 dst[3] = {{1, 1, 1}, {0, 0, 0}, {5, 5, 5}};
  const NiPoint3 src[3] = {{1, 2, 3}, {-1, 0, 1}, {9, 9, 9}};
  // A count of 2 leaves the third vector alone; the first becomes 1 + 2 * 1, 1 + 2 * 2, 1 + 2 * 3.
  NiPoint3::AddScaledVectors(dst, 2.0f, src, 2);
  EXPECT_EQ(dst[0], NiPoint3(3, 5, 7));
  EXPECT_EQ(dst[1], NiPoint3(-2, 0, 2));
  EXPECT_EQ(dst[2], NiPoint3(5, 5, 5));
}

TEST(NiMaths_Vectors, StreamAndDescription) {
  MemoryValueStream big;
  big.bigEndian = true;
  big.PutFloats({1.5f, -2, 1e-3f});
  NiPoint3 p;
  ASSERT_TRUE(p.LoadBinary(big.Reader()));
  EXPECT_EQ(p, NiPoint3(1.5f, -2, 1e-3f));
  EXPECT_EQ(p.Describe("m_localTranslate"), "m_localTranslate = (1.5,-2,0.001)");

  MemoryValueStream out;
  ASSERT_TRUE(p.SaveBinary(out.Writer()));
  EXPECT_EQ(out.Floats(), (std::vector<float>{1.5f, -2, 1e-3f}));

  float colour[3] = {7, 7, 7};
  MemoryValueStream two;
  two.PutFloats({0.25f, 0.5f});
  // Three floats are wanted and two are there, so the read fails and the 7 stays.
  EXPECT_FALSE(NiLoadFloat3(two.Reader(), colour));
  EXPECT_EQ(colour[0], 7.0f);
  MemoryValueStream three;
  three.PutFloats({0.25f, 0.5f, 1});
  ASSERT_TRUE(NiLoadFloat3(three.Reader(), colour));
  EXPECT_EQ(NiDescribeFloat3("m_kColor", colour), "m_kColor = (0.25,0.5,1)");

  // Requests beyond one read's scratch room, and a reader without a source,
  // are refused rather than overrun.
  MemoryValueStream many;
  // The stream really holds 17 floats, so the refusal comes from the size of the request and not
  // from a lack of data.
  many.PutFloats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  float big17[17] = {};
  EXPECT_FALSE(many.Reader().ReadFloats(big17, 17));
  EXPECT_EQ(many.position, 0u);
  EXPECT_FALSE(NiValueReader{}.ReadFloats(colour, 3));
  EXPECT_FALSE(NiValueWriter{}.WriteFloats(colour, 3));
}

}  // namespace
