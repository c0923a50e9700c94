/*
 * Checks the conversion of geometry arrays into D3D vertex element types. A table gives a packer
 * function for each pair of destination type and source kind; NiD3DPackElement finds the source
 * array for a usage, in the geometry or in a skin partition, and packs it into the caller's
 * memory. The table's cells and whole elements are tested on a fixture that creates and destroys
 * the table, while the single packers are called directly with requests filled in by hand. Both
 * the packers and NiD3DPackElement answer with the bytes written, and NiD3DPackElement answers 0
 * when it refuses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using dx9_test::EngineArray;

// The table is a single shared instance, so it is made anew for each test and destroyed before the
// engine scope closes.
class Packing : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiD3DPackerTable::Create();
  }
  void TearDown() override {
    NiD3DPackerTable::Destroy();
    EngineTest::TearDown();
  }
};

// Destination types in D3D's declaration numbering, where FLOAT1 is 0.
constexpr uint8_t kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4, kUByte4 = 5;

TEST_F(Packing, TheTableHasEighteenRows) {
  NiD3DPackerTable* table = NiD3DPackerTable::GetInstance();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(), 18u);
  // Filling a second time must not add rows.
  EXPECT_TRUE(table->Fill());
  EXPECT_EQ(table->GetRowCount(), 18u);
  struct Case {
    uint32_t dest, kind;
    NiD3DPacker packer;
  };
  // Kind 3 is three floats, so type 2 (FLOAT3) copies it, type 1 cuts it to two and type 3 extends
  // it to four. NiD3DPackNothing and null are different answers: the first is a packer that can be
  // called, the second means that the table has none for the pair.
  for (Case c : {Case{0, 0, &NiD3DPackNothing},
                 Case{2, 3, &NiD3DPackFloatCopy},
                 Case{1, 3, &NiD3DPackFloatTruncate},
                 Case{3, 3, &NiD3DPackFloatExtend},
                 Case{3, 30, &NiD3DPackFloatExtend},
                 Case{0, 6, &NiD3DPackNormIntToFloat},
                 Case{1, 10, &NiD3DPackNormUIntToFloat},
                 Case{2, 15, &NiD3DPackNormShortToFloat},
                 Case{3, 18, &NiD3DPackNormUShortToFloat},
                 Case{0, 22, &NiD3DPackNormByteToFloat},
                 Case{1, 26, &NiD3DPackUByteToFloat},
                 Case{4, 5, &NiD3DPackDwordToColor},
                 Case{4, 9, &NiD3DPackDwordToColor},
                 Case{4, 16, &NiD3DPackShort4ToColor},
                 Case{4, 20, &NiD3DPackUShort4ToColor},
                 Case{4, 21, &NiD3DPackByteToColor},
                 Case{4, 28, &NiD3DPackUByteToColor},
                 Case{4, 4, &NiD3DPackFloatToColor},
                 Case{4, 31, &NiD3DPackFloatToColor},
                 Case{4, 1, &NiD3DPackNothing},
                 Case{5, 27, &NiD3DPackUByteToUByte4},
                 Case{5, 30, &NiD3DPackNothing},
                 Case{5, 2, &NiD3DPackFloatToUByte4},
                 Case{5, 6, &NiD3DPackDwordToUByte4},
                 Case{5, 12, &NiD3DPackDwordToUByte4},
                 Case{5, 13, &NiD3DPackShortToUByte4},
                 Case{5, 19, &NiD3DPackUShortToUByte4},
                 Case{5, 24, &NiD3DPackByteToUByte4},
                 Case{6, 1, &NiD3DPackFloatToShort},
                 Case{7, 4, &NiD3DPackFloatToShort},
                 Case{6, 8, &NiD3DPackDwordToShort},
                 Case{7, 9, &NiD3DPackDwordToShort},
                 Case{6, 14, &NiD3DPackShortToShort},
                 Case{7, 20, &NiD3DPackUShortToShort},
                 Case{6, 21, &NiD3DPackByteToShort},
                 Case{7, 28, &NiD3DPackUByteToShort},
                 Case{6, 29, &NiD3DPackNothing},
                 Case{7, 0, &NiD3DPackNothing},
                 Case{8, 3, nullptr},
                 Case{16, 0, &NiD3DPackNothing},
                 Case{17, 2, nullptr}})
    EXPECT_EQ(table->GetPacker(c.dest, c.kind), c.packer) << c.dest << " " << c.kind;
  // Rows run from 0 to 17, so 18 is out of range and gives null.
  EXPECT_EQ(table->GetPacker(18, 0), nullptr);
}

// An element is given as its usage and its destination type, followed by the destination stride
// and the memory. The answer is the vertex count times the element size: two FLOAT4 make 32.
TEST_F(Packing, ElementsFromGeometryArrays) {
  // Two vertices with positions, normals (and their binormals and tangents
  // after them), colours and one texture set.
  NiPointer<NiGeometryData> data = new NiGeometryData(
      2, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}}),
      EngineArray<NiPoint3>({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 2, 0}}),
      EngineArray<NiColorF>({{1.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.2f}}),
      EngineArray<NiPoint2>({{0.25f, 0.75f}, {0.5f, 1.0f}}), 1, 0x1000);
  // Eight floats hold the largest pack below, two vertices of four floats.
  float f[8] = {};
  // A float3 into FLOAT4 gets a zero fourth float; into FLOAT2 the first two.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {0, kFloat4}, 16, f), 32u);
  EXPECT_EQ(std::vector<float>(f, f + 8), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {0, kFloat2}, 8, f), 16u);
  EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 2, 4, 5}));
  // Tangents sit after the binormals, which sit after the normals.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {14, kFloat3}, 12, f), 24u);
  // With two vertices the array of six holds normals at entries 0 and 1, the vectors for usage 14
  // at 2 and 3, and those for usage 13 at 4 and 5.
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {13, kFloat3}, 12, f), 24u);
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{2, 0, 0, 2, 2, 0}));
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {5, kFloat2}, 8, f), 16u);
  // Usage 5 is the first texture set, and the fourth float is the v of vertex 1.
  EXPECT_EQ(f[3], 1.0f);
  uint32_t colours[2] = {};
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {4, kColor}, 4, colours), 8u);
  // Red 1 and green 0.5 give FF and 80, blue 0 gives 00, and alpha leads.
  EXPECT_EQ(colours[0], 0xFFFF8000u);
  EXPECT_EQ(colours[1], 0x330000FFu);
  // Usage -1, an unused element, a missing texture set, too many vertices.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {-1, kFloat3}, 12, f), 0u);
  // Type 17 is D3D's mark for an unused element, which takes no bytes.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {0, 17}, 12, f), 0u);
  // The data holds two vertices, so asking for three is refused before it could read past the
  // arrays.
  EXPECT_EQ(NiD3DPackElement(3, data, nullptr, {0, kFloat3}, 12, f), 0u);
  // The second number is the destination type: a position of three floats is not packed into type
  // 9.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {0, 9}, 12, f), 0u);
}

TEST_F(Packing, MissingArraysFillDefaults) {
  NiPointer<NiGeometryData> data =
      new NiGeometryData(2, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}}),
                         EngineArray<NiPoint3>({{0, 0, 1}, {0, 1, 0}}), nullptr, nullptr, 0, 0);
  // Starts from values other than white, so the result can only come from the pack.
  uint32_t colours[2] = {1, 2};
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {4, kColor}, 4, colours), 8u);
  EXPECT_EQ(colours[0], 0xFFFFFFFFu);  // opaque white
  EXPECT_EQ(colours[1], 0xFFFFFFFFu);
  // Filled with nines, so zeros show that the pack wrote them.
  float f[6] = {9, 9, 9, 9, 9, 9};
  // No binormal/tangent method: zero vectors.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {13, kFloat3}, 12, f), 24u);
  // The normals are there, but without the extra vectors after them usage 13 gets zeros and still
  // counts as packed.
  EXPECT_EQ(std::vector<float>(f, f + 6), std::vector<float>(6, 0.0f));
}

TEST_F(Packing, SkinnedPiecesUseTheirWeightsIndicesAndVertexMap) {
  NiPointer<NiGeometryData> data = new NiGeometryData(
      3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), nullptr, nullptr, nullptr, 0, 0);
  NiSkinPartition::Partition part;
  // Four weights and four indices are stored for each vertex of the partition.
  part.m_usBonesPerVertex = 4;
  part.m_pfWeights.Set({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
  part.m_pucBonePalette.Set({1, 2, 3, 4, 5, 6, 7, 8});
  part.m_pusVertexMap.Set({2, 0});
  float f[6] = {};
  // Four bones: three weights, read at a 16-byte stride.
  EXPECT_EQ(NiD3DPackElement(2, data, &part, {1, kFloat3}, 12, f), 24u);
  // Vertex 1 starts at the fifth weight, 0.5. The fourth weight of vertex 0, 0.4, is stepped over,
  // because FLOAT3 has no room for it.
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f, 0.6f, 0.7f}));
  // Indices declared as a colour keep their byte order.
  uint8_t bytes[8] = {};
  EXPECT_EQ(NiD3DPackElement(2, data, &part, {2, kColor}, 4, bytes), 8u);
  // Real colours change their channel order when they are packed, but indices must stay as they
  // are, or each weight would go with the wrong bone.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(NiD3DPackElement(2, data, &part, {2, kUByte4}, 4, bytes), 8u);
  // Positions go through the vertex map.
  EXPECT_EQ(NiD3DPackElement(2, data, &part, {0, kFloat3}, 12, f), 24u);
  // The map {2, 0} makes the first packed vertex the data's vertex 2 and the second its vertex 0.
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{2, 2, 2, 0, 0, 0}));
  // The data has three vertices, so index 7 refuses the whole element.
  part.m_pusVertexMap.Set({2, 7});
  EXPECT_EQ(NiD3DPackElement(2, data, &part, {0, kFloat3}, 12, f), 0u);
  // Weights have no default: without a partition the element is refused, unlike a missing colour,
  // which becomes white.
  EXPECT_EQ(NiD3DPackElement(2, data, nullptr, {1, kFloat3}, 12, f), 0u);
}

struct ConvertCase {
  const char* name;
  NiD3DPacker packer;
  uint16_t kind;
  uint8_t dest;
  // Empty stands for an absent source array.
  std::vector<uint8_t> source;
  // Bytes of one source element, which also serve as the stride.
  uint32_t sourceSize;
  // Its length also sets the size of the output, so it must match the size of the destination
  // type.
  std::vector<uint8_t> expected;
};

// Gives the floats as they lie in memory, so the results are compared bit for bit.
std::vector<uint8_t> Bytes(std::initializer_list<float> v) {
  std::vector<uint8_t> out(v.size() * 4);
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}
template <typename T>
std::vector<uint8_t> Raw(std::initializer_list<T> v) {
  std::vector<uint8_t> out(v.size() * sizeof(T));
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}

// Needs no engine fixture, since a packer works from its request alone.
class Conversions : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Conversions, OneElement) {
  const ConvertCase& c = GetParam();
  // The filler makes a byte that the packer leaves out show up as a difference.
  std::vector<uint8_t> out(c.expected.size(), 0xCD);
  NiD3DPackRequest r;
  r.destType = c.dest;
  r.sourceKind = c.kind;
  r.vertexCount = 1;
  // An empty vector's data() need not be null, so the absent source is passed as null explicitly.
  r.source = c.source.empty() ? nullptr : c.source.data();
  r.sourceElementSize = r.sourceStride = c.sourceSize;
  // The size lookup is static and works without a table instance.
  r.destElementSize = NiD3DPackerTable::GetDestSize(c.dest);
  r.destStride = r.destElementSize;
  r.dest = out.data();
  EXPECT_EQ(c.packer(r), r.destElementSize);
  EXPECT_EQ(out, c.expected);
}

// Integers are cut to their low bits: 300 becomes 300 - 256 = 44 in a byte. The float colour
// packer does not clamp: 2.0 * 255 is 510 or 0x1FE, and its ninth bit lands in alpha, giving
// 0x01FE0000. Normalised shorts and bytes stop at -1, since -32768 / 32767 would fall just below
// it. Kind 23 has three channels, so its alpha is 0xFF and the fourth byte is ignored; kind 28
// uses that byte. A float too large for an integer gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(
        ConvertCase{"ShortFloorsAtMinusOne", &NiD3DPackNormShortToFloat, 14, 1,
                    Raw<int16_t>({-32768, 32767}), 4, Bytes({-1.0f, 1.0f})},
        ConvertCase{"IntScale", &NiD3DPackNormIntToFloat, 5, 1, Raw<int32_t>({1 << 30}), 4,
                    Bytes({0.5f, 0.0f})},
        ConvertCase{"UIntScale", &NiD3DPackNormUIntToFloat, 9, 0, Raw<uint32_t>({1u << 31}), 4,
                    Bytes({0.5f})},
        ConvertCase{"UShortScale", &NiD3DPackNormUShortToFloat, 17, 0, Raw<uint16_t>({65535}), 2,
                    Bytes({1.0f})},
        ConvertCase{"ByteFloorsAtMinusOne", &NiD3DPackNormByteToFloat, 22, 1,
                    Raw<int8_t>({-128, 127}), 2, Bytes({-1.0f, 1.0f})},
        ConvertCase{"UByteOverTwoFiftyFive", &NiD3DPackUByteToFloat, 25, 0, Raw<uint8_t>({255}), 1,
                    Bytes({1.0f})},
        ConvertCase{"NoSourceZeroes", &NiD3DPackFloatCopy, 3, 2, {}, 12, Bytes({0, 0, 0})},
        ConvertCase{"DwordUnchanged", &NiD3DPackDwordToColor, 5, 4, Raw<uint32_t>({0x12345678u}), 4,
                    Raw<uint32_t>({0x12345678u})},
        ConvertCase{"Short4HighBytes", &NiD3DPackShort4ToColor, 16, 4,
                    Raw<int16_t>({0x1100, 0x2200, 0x3300, 0x4400}), 8,
                    Raw<uint32_t>({0x44112233u})},
        ConvertCase{"ByteColourOpaqueForThree", &NiD3DPackByteToColor, 23, 4,
                    Raw<uint8_t>({1, 2, 3, 4}), 4, Raw<uint32_t>({0xFF010203u})},
        ConvertCase{"UByteColour", &NiD3DPackUByteToColor, 28, 4, Raw<uint8_t>({1, 2, 3, 4}), 4,
                    Raw<uint32_t>({0x04010203u})},
        ConvertCase{"FloatColourAlphaOneForThree", &NiD3DPackFloatToColor, 3, 4,
                    Bytes({0.0f, 1.0f, 0.5f}), 12, Raw<uint32_t>({0xFF00FF80u})},
        ConvertCase{"FloatColourSpills", &NiD3DPackFloatToColor, 4, 4,
                    Bytes({2.0f, 0.0f, 0.0f, 0.0f}), 16, Raw<uint32_t>({0x01FE0000u})},
        ConvertCase{
            "NoColourIsWhite", &NiD3DPackFloatToColor, 4, 4, {}, 16, Raw<uint32_t>({0xFFFFFFFFu})},
        ConvertCase{"UByte4CopiesInOrder", &NiD3DPackUByteToUByte4, 26, 5, Raw<uint8_t>({7, 9}), 2,
                    Raw<uint8_t>({7, 9, 0, 0})},
        ConvertCase{"FloatToShort4TruncatesAndPads", &NiD3DPackFloatToShort, 2, 7,
                    Bytes({-1.7f, 2.9f}), 8, Raw<int16_t>({-1, 2, 0, 0})},
        ConvertCase{"FloatToShortKeepsLowBits", &NiD3DPackFloatToShort, 1, 6, Bytes({70000.5f}), 4,
                    Raw<uint16_t>({70000 & 0xFFFF, 0})},
        ConvertCase{"FloatOutOfRangeToShortIsZero", &NiD3DPackFloatToShort, 2, 6,
                    Bytes({1.0e20f, -5.0f}), 8, Raw<int16_t>({0, -5})},
        ConvertCase{"Float4IntoShort2TakesTwo", &NiD3DPackFloatToShort, 4, 6,
                    Bytes({1.0f, 2.0f, 3.0f, 4.0f}), 16, Raw<int16_t>({1, 2})},
        ConvertCase{"DwordToShortLowBits", &NiD3DPackDwordToShort, 6, 6,
                    Raw<int32_t>({0x12345678, -2}), 8, Raw<uint16_t>({0x5678, 0xFFFE})},
        ConvertCase{"ShortToShortCopies", &NiD3DPackShortToShort, 16, 7,
                    Raw<int16_t>({-3, 4, -5, 6}), 8, Raw<int16_t>({-3, 4, -5, 6})},
        ConvertCase{"SignedByteToShortExtends", &NiD3DPackByteToShort, 22, 6, Raw<int8_t>({-1, 5}),
                    2, Raw<int16_t>({-1, 5})},
        ConvertCase{"UByteToShortWidens", &NiD3DPackUByteToShort, 26, 6, Raw<uint8_t>({255, 1}), 2,
                    Raw<int16_t>({255, 1})},
        ConvertCase{"FloatToUByte4LowByte", &NiD3DPackFloatToUByte4, 1, 5, Bytes({300.0f}), 4,
                    Raw<uint8_t>({44, 0, 0, 0})},
        ConvertCase{"DwordToUByte4LowBytes", &NiD3DPackDwordToUByte4, 10, 5,
                    Raw<uint32_t>({0x1FFu, 0x102u}), 8, Raw<uint8_t>({0xFF, 0x02, 0, 0})},
        ConvertCase{"UShortToUByte4LowBytes", &NiD3DPackUShortToUByte4, 20, 5,
                    Raw<uint16_t>({0x1234, 0xFF01, 3, 4}), 8, Raw<uint8_t>({0x34, 0x01, 3, 4})},
        ConvertCase{"NoSourceUByte4Zeroes",
                    &NiD3DPackFloatToUByte4,
                    4,
                    5,
                    {},
                    16,
                    Raw<uint8_t>({0, 0, 0, 0})}),
    CaseName());

}  // namespace

// Float colours over many vertices: runs of one colour, a colour that comes
// back after another, signed zeros and a vertex map each pack as the
// vertex's own colour would alone.
TEST(FloatColours, EachVertexPacksAsItsOwnColour) {
  // Vertices 0 and 1 form a run, and the same red returns at 3 after another colour. Vertices 4
  // and 5 differ only in the sign of a zero. The last two are out of range in red and alpha, so a
  // repeated colour must also match where channels spill.
  const std::vector<float> colours = {1.0f,  0.0f, 0.0f, 1.0f,   1.0f, 0.0f, 0.0f, 1.0f,
                                      0.0f,  0.5f, 1.0f, 0.25f,  1.0f, 0.0f, 0.0f, 1.0f,
                                      -0.0f, 0.0f, 0.0f, 1.0f,   0.0f, 0.0f, 0.0f, 1.0f,
                                      2.0f,  0.0f, 0.0f, -0.01f, 2.0f, 0.0f, 0.0f, -0.01f};
  const uint32_t count = uint32_t(colours.size() / 4);
  // Packs some vertices into a fresh output; a null map takes the sources in order.
  auto pack = [&](const float* source, uint32_t vertices, const uint16_t* map) {
    std::vector<uint32_t> out(vertices, 0xCDCDCDCDu);
    NiD3DPackRequest r;
    r.destType = 4;
    r.sourceKind = 4;
    r.vertexCount = vertices;
    r.vertexMap = map;
    r.source = source;
    // Four floats to a source colour, and one 32-bit value to a packed one.
    r.sourceElementSize = r.sourceStride = 16;
    r.destElementSize = r.destStride = 4;
    r.dest = out.data();
    EXPECT_EQ(NiD3DPackFloatToColor(r), vertices * 4);
    return out;
  };
  std::vector<uint32_t> alone;
  // A call with a single vertex has no earlier colour to reuse, so these results are the reference
  // for the longer runs.
  for (uint32_t i = 0; i < count; ++i) alone.push_back(pack(&colours[4 * i], 1, nullptr)[0]);
  EXPECT_EQ(alone[0], 0xFFFF0000u);
  // 0.25 * 255 is 63.75 and rounds to 0x40 for alpha; red is 0, green 0.5 gives 0x80 and blue
  // 0xFF.
  EXPECT_EQ(alone[2], 0x400080FFu);
  EXPECT_EQ(pack(colours.data(), count, nullptr), alone);
  // Each entry stays below the eight source vertices. Vertex 4 comes twice in a row, and vertex 2
  // returns after two others.
  const uint16_t map[] = {2, 0, 1, 2, 7, 4, 4, 3};
  std::vector<uint32_t> mapped;
  // The expected value is the lone result of the mapped vertex, so a packer that compared or read
  // colours by output position would fail.
  for (uint16_t v : map) mapped.push_back(alone[v]);
  EXPECT_EQ(pack(colours.data(), 8, map), mapped);
}
