// The second renderer's vertex packing: the type and converter tables, its
// own converters, the shader declaration's layout, and the packers of
// triangle shapes, lines and particles on the recording run-time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_additional_geometry_data.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_geometry_packer.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// Copies the values into memory from the engine's allocator, because the callers hand the pointer
// to a model and do not free it themselves. The bytes are copied raw, so T must be trivially
// copyable; the cast to void* keeps compilers from warning about class types such as NiPoint3.
template <typename T>
T* EngineArray(const std::vector<T>& values) {
  auto* out = static_cast<T*>(NiMemAlloc(sizeof(T) * values.size()));
  std::memcpy(static_cast<void*>(out), values.data(), sizeof(T) * values.size());
  return out;
}

// Walks the types in order and checks format number and byte size together, since a wrong size
// would shift every later entry in a vertex. Type 2, for example, is format 6 with 12 bytes, three
// floats. Type 17 has no format and takes no room.
TEST(D3D10VertexTypes, SizesAndFormatsByType) {
  struct Row {
    uint32_t type, format, bytes;
  };
  const Row rows[] = {{0, 41, 4},  {1, 16, 8},  {2, 6, 12},  {3, 2, 16},  {4, 28, 4},  {5, 30, 4},
                      {6, 38, 4},  {7, 14, 8},  {8, 28, 4},  {9, 37, 4},  {10, 13, 8}, {11, 35, 4},
                      {12, 11, 8}, {13, 25, 4}, {14, 24, 4}, {15, 34, 4}, {16, 10, 8}, {17, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(NiD3D10GetVertexTypeFormat(r.type), r.format) << r.type;
    EXPECT_EQ(NiD3D10GetVertexTypeSize(r.type), r.bytes) << r.type;
  }
  // The first type past the table gives size 0 instead of a read beyond its end.
  EXPECT_EQ(NiD3D10GetVertexTypeSize(18), 0u);
}

// Needs only the converter table, so neither the engine nor a renderer is started.
class D3D10Converters : public ::testing::Test {
 protected:
  void SetUp() override { NiD3D10CreateConverterTable(); }
  void TearDown() override { NiD3D10DestroyConverterTable(); }
};

TEST_F(D3D10Converters, TheTableFollowsItsRows) {
  struct Cell {
    uint32_t type, source;
    NiD3DPacker converter;
  };
  // Each row names a destination type, a source kind and the converter expected for the pair. A
  // null converter means the pair has no conversion, which differs from NiD3DPackNothing, a real
  // function that may be called.
  const Cell cells[] = {{0, 1, &NiD3DPackFloatCopy},
                        {0, 3, &NiD3DPackFloatTruncate},
                        {2, 1, &NiD3DPackFloatExtend},
                        {2, 30, &NiD3DPackFloatExtend},
                        {3, 25, &NiD3DPackUByteToFloat},
                        {1, 6, &NiD3DPackNormIntToFloat},
                        {1, 19, &NiD3DPackNormUShortToFloat},
                        {4, 3, &NiD3D10PackFloatToColor},
                        {4, 32, &NiD3D10PackFloatToColor},
                        {4, 22, &NiD3D10PackBytesToColor},
                        {4, 27, &NiD3D10PackBytesToColor},
                        {4, 5, &NiD3DPackDwordToColor},
                        {4, 9, &NiD3DPackDwordToColor},
                        {4, 16, &NiD3D10PackShortsToColor},
                        {4, 20, &NiD3D10PackShortsToColor},
                        {4, 1, nullptr},
                        {4, 17, nullptr},
                        {8, 2, &NiD3D10PackFloatToUByte4N},
                        {8, 31, &NiD3D10PackFloatToUByte4N},
                        {8, 14, &NiD3DPackShortToUByte4},
                        {8, 26, &NiD3DPackUByteToUByte4},
                        {5, 4, &NiD3DPackFloatToUByte4},
                        {5, 11, &NiD3DPackDwordToUByte4},
                        {5, 29, nullptr},
                        {6, 2, &NiD3DPackFloatToShort},
                        {7, 22, &NiD3DPackByteToShort},
                        {7, 30, nullptr},
                        {9, 1, nullptr},
                        {17, 3, nullptr},
                        {16, 0, &NiD3DPackNothing}};
  for (const Cell& c : cells)
    EXPECT_EQ(NiD3D10GetConverter(c.type, c.source), c.converter) << c.type << "," << c.source;
  // Source kind 0 must give the do-nothing converter for each destination type, so a caller can
  // tell an entry with nothing to pack from an unsupported pair.
  for (uint32_t type = 0; type < NID3D10_VERTEX_TYPES; ++type)
    EXPECT_EQ(NiD3D10GetConverter(type, 0), &NiD3DPackNothing) << type;
  // One index at a time is out of range, the type first and then the source kind. Each has to be
  // caught by itself and give null.
  EXPECT_EQ(NiD3D10GetConverter(18, 1), nullptr);
  EXPECT_EQ(NiD3D10GetConverter(0, 33), nullptr);
}

// Runs one converter over two vertices with tightly packed four-byte results. The output starts as
// 0xEE, so a byte the converter leaves alone shows up in the comparison. The converter must return
// the bytes it wrote: 2 vertices of 4 bytes make 8.
std::vector<uint8_t> Convert(NiD3DPacker converter, uint16_t type, uint16_t source,
                             const void* bytes, uint32_t size, uint32_t stride) {
  std::vector<uint8_t> out(8, 0xEE);
  NiD3DPackRequest r;
  r.destType = type;
  r.sourceKind = source;
  r.vertexCount = 2;
  r.source = bytes;
  r.sourceElementSize = size;
  r.sourceStride = stride;
  r.destElementSize = 4;
  r.destStride = 4;
  r.dest = out.data();
  EXPECT_EQ(converter(r), 8u);
  return out;
}

TEST_F(D3D10Converters, ColoursComeInRedGreenBlueAlphaOrder) {
  // Values are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and so 64.
  // The source has three components, so alpha is filled with 255.
  const float three[6] = {1.0f, 0.5f, 0.0f, 0.25f, 0.0f, 1.0f};
  EXPECT_EQ(Convert(&NiD3D10PackFloatToColor, 4, 3, three, 12, 12),
            (std::vector<uint8_t>{255, 128, 0, 255, 64, 0, 255, 255}));
  // With no source at all this converter writes opaque white, whereas NiD3D10PackFloatToUByte4N
  // below writes zeros.
  EXPECT_EQ(Convert(&NiD3D10PackFloatToColor, 4, 3, nullptr, 12, 12), std::vector<uint8_t>(8, 255));
  // Each 16-bit component comes out as its high byte, so 0x1234 becomes 0x12 and 0xDEF0 becomes
  // 0xDE.
  const uint16_t shorts[8] = {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFF00, 0x0000, 0x8000, 0x7F00};
  EXPECT_EQ(Convert(&NiD3D10PackShortsToColor, 4, 16, shorts, 8, 8),
            (std::vector<uint8_t>{0x12, 0x56, 0x9A, 0xDE, 0xFF, 0x00, 0x80, 0x7F}));
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Convert(&NiD3D10PackBytesToColor, 4, 27, bytes, 3, 3),
            (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  // The last value lies outside the 0 to 1 range on purpose: 2.0 must be held at 255 and not wrap
  // round.
  const float two[4] = {0.5f, 1.0f, 0.0f, 2.0f};
  // Components the source lacks are 255; with no source all are 0.
  EXPECT_EQ(Convert(&NiD3D10PackFloatToUByte4N, 8, 2, two, 8, 8),
            (std::vector<uint8_t>{128, 255, 255, 255, 0, 255, 255, 255}));
  EXPECT_EQ(Convert(&NiD3D10PackFloatToUByte4N, 8, 2, nullptr, 8, 8), std::vector<uint8_t>(8, 0));
}

TEST(D3D10ShaderDeclaration, PlacesEntriesAndMakesTheirElements) {
  NiInit(nullptr);
  {
    // The inner block makes the declaration pointer go out of scope, and drop its reference,
    // before NiShutdown runs.
    NiD3D10ShaderDeclarationPtr declaration;
    // The second argument is the number of streams. Sixteen is refused, while two is accepted.
    EXPECT_FALSE(NiD3D10ShaderDeclaration::Create(4, 16, declaration));
    ASSERT_TRUE(NiD3D10ShaderDeclaration::Create(4, 2, declaration));
    declaration->Finalize();
    EXPECT_EQ(declaration->GetInputElementCount(), 0u);
    EXPECT_TRUE(declaration->IsModified()) << "nothing in use: stays changed";
    ASSERT_TRUE(declaration->SetEntry(0, 0, NiShaderElement::TYPE_FLOAT3, 0));  // position
    ASSERT_TRUE(declaration->SetEntry(1, 4, NiShaderElement::TYPE_D3DCOLOR, 0));
    ASSERT_TRUE(declaration->SetEntry(2, 5, NiShaderElement::TYPE_UNUSED, 0));
    ASSERT_TRUE(declaration->SetEntry(0, 5, NiShaderElement::TYPE_FLOAT2, 1));  // texture set 0
    // Entries are laid end to end within their stream: three floats and a colour make 12 + 4 = 16
    // bytes, and the unused entry adds nothing. Stream 1 holds only two floats, 8 bytes.
    EXPECT_EQ(declaration->GetStreamStride(0), 16u);
    EXPECT_EQ(declaration->GetStreamStride(1), 8u);
    // The stream comes first here and the entry second, the reverse of SetEntry, where the entry
    // leads and the stream is last. Entry 1 of stream 0 starts after the 12 bytes of position.
    EXPECT_EQ(declaration->GetEntryOffset(0, 1), 12);
    EXPECT_EQ(declaration->GetEntryOffset(1, 0), 0);
    // There are only streams 0 and 1, so asking for stream 2 gives -1 and not an offset.
    EXPECT_EQ(declaration->GetEntryOffset(2, 0), -1);
    // No second Finalize call was made after the entries were set, yet the layout is already
    // settled by this point.
    EXPECT_FALSE(declaration->IsModified());
    const auto& elements = declaration->GetInputElements();
    // Four entries were set but the unused one yields no element. The rest come out stream by
    // stream, so the texture coordinate of stream 1 is last.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].semanticName, "POSITION");
    EXPECT_EQ(elements[0].format, 6u);
    EXPECT_EQ(elements[1].semanticName, "COLOR");
    EXPECT_EQ(elements[1].format, 28u);
    EXPECT_EQ(elements[1].alignedByteOffset, 12u);
    EXPECT_EQ(elements[2].semanticName, "TEXCOORD");
    EXPECT_EQ(elements[2].inputSlot, 1u);
  }
  NiShutdown();
}

// Gives every packer test a renderer, the converter table and one shared vertex layout, along with
// helpers that read back the bytes the recorder kept for a stream.
class D3D10Packers : public d3d10_test::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    NiD3D10CreateConverterTable();
    ASSERT_TRUE(NiD3D10ShaderDeclaration::Create(4, 1, declaration));
    // The resulting vertex is 24 bytes: position at 0, colour at 12, texture coordinates at 16.
    // The byte offsets in the tests below rest on this, so changing an entry here means changing
    // them too.
    declaration->SetEntry(0, 0, NiShaderElement::TYPE_FLOAT3, 0);
    declaration->SetEntry(1, 4, NiShaderElement::TYPE_D3DCOLOR, 0);
    declaration->SetEntry(2, 5, NiShaderElement::TYPE_FLOAT2, 0);
  }
  void TearDown() override {
    // The declaration is let go while the renderer still exists, since the base class takes the
    // renderer down.
    declaration = nullptr;
    RendererTest::TearDown();
  }
  // A missing stream or buffer gives an empty vector, so a size check fails cleanly instead of
  // dereferencing null.
  static std::vector<uint8_t> Bytes(const NiD3D10DataStream* stream) {
    return stream && stream->GetBuffer() ? rec::SubresourceBytes(*stream->GetBuffer(), 0)
                                         : std::vector<uint8_t>();
  }
  // Copies the four bytes out because a float inside a byte vector may not be aligned. There is no
  // range check: at + 4 must not exceed the vector's size.
  static float FloatAt(const std::vector<uint8_t>& bytes, size_t at) {
    float f = 0;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
  }
  // Reads the first count indices and ignores what follows them. If the buffer is too short, the
  // result stays all zeros rather than being partly filled.
  static std::vector<uint16_t> Indices(const NiD3D10DataStream* stream, size_t count) {
    const std::vector<uint8_t> bytes = Bytes(stream);
    std::vector<uint16_t> out(count);
    if (bytes.size() >= count * 2) std::memcpy(out.data(), bytes.data(), count * 2);
    return out;
  }
  uint64_t Calls(const char* call) const {
    return rec::CallCount(*renderer->GetD3D10Device(), call);
  }
  NiD3D10ShaderDeclarationPtr declaration;
};

TEST_F(D3D10Packers, ATriangleShapeIsInterleavedAndItsIndicesCopied) {
  NiPointer<NiTriShapeData> model = new NiTriShapeData;
  // The colours and coordinates differ from vertex to vertex, so a mix-up of vertices or channels
  // would be noticed.
  model->Replace(3, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), nullptr,
                 EngineArray<NiColorF>({{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}}),
                 EngineArray<NiPoint2>({{0, 1}, {0.5f, 0.5f}, {1, 0}}), 1, 0);
  model->ReplaceTrianglesAndFree(1, EngineArray<uint16_t>({2, 0, 1}));
  model->SetConsistency(NiGeometryData::STATIC);
  NiD3D10GeometryData data(1);
  ASSERT_TRUE(NiD3D10PackTriShapeData(data, *model, nullptr, *declaration, false));
  ASSERT_EQ(data.GetVertexBufferCount(), 1u);
  EXPECT_EQ(data.GetStrides()[0], 24u);
  EXPECT_EQ(data.GetInputElements().size(), 3u);
  EXPECT_EQ(data.GetIndexCount(0), 3u);
  EXPECT_EQ(data.GetIndexFormat(0), 57u);
  const NiD3D10DataStream* stream = data.GetVertexBuffer(0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetUsage(), rt::Usage::kImmutable) << "static: filled once";
  const std::vector<uint8_t> bytes = Bytes(stream);
  ASSERT_EQ(bytes.size(), 72u);
  // Vertex 1 starts at byte 24 and its y lies 4 bytes in, hence 5. In the same way 48 + 16 below
  // is the first texture coordinate of vertex 2.
  EXPECT_EQ(FloatAt(bytes, 24 + 4), 5.0f);
  // Vertex 1's colour: 0, 255, 0, 128.
  EXPECT_EQ(bytes[24 + 12], 0);
  EXPECT_EQ(bytes[24 + 13], 255);
  EXPECT_EQ(bytes[24 + 15], 128);
  EXPECT_EQ(FloatAt(bytes, 48 + 16), 1.0f);
  EXPECT_EQ(Indices(data.GetIndexBuffer(0), 3), (std::vector<uint16_t>{2, 0, 1}));
  EXPECT_EQ(data.GetVertexFormat(), MakeVertexFormat(true, false, false, 1));
  // Packed once: changed or not, a static shape is not packed again.
  const uint64_t buffers = Calls("CreateBuffer");
  model->MarkAsChanged(1);
  ASSERT_TRUE(NiD3D10PackTriShapeData(data, *model, nullptr, *declaration, false));
  EXPECT_EQ(Calls("CreateBuffer"), buffers);
}

TEST_F(D3D10Packers, AMutableShapeRepacksIntoItsOwnStreams) {
  NiPointer<NiTriShapeData> model = new NiTriShapeData;
  // Consistency is left at its default here, and that gives a default-usage buffer that can be
  // filled again, unlike the immutable one of a static shape.
  model->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
                 EngineArray<NiPoint2>({{0, 0}, {1, 0}, {0, 1}}), 1, 0);
  model->ReplaceTrianglesAndFree(1, EngineArray<uint16_t>({0, 1, 2}));
  NiD3D10GeometryData data(1);
  ASSERT_TRUE(NiD3D10PackTriShapeData(data, *model, nullptr, *declaration, false));
  const NiD3D10DataStream* first = data.GetVertexBuffer(0);
  EXPECT_EQ(first->GetUsage(), rt::Usage::kDefault);
  // Editing the array in place tells the packer nothing; MarkAsChanged has to follow. Vertex 2's y
  // then shows up at byte 48 + 4.
  model->GetVertices()[2] = NiPoint3(0, 7, 0);
  model->MarkAsChanged(1);
  ASSERT_TRUE(NiD3D10PackTriShapeData(data, *model, nullptr, *declaration, false));
  EXPECT_EQ(data.GetVertexBuffer(0), first) << "the same stream again";
  EXPECT_EQ(FloatAt(Bytes(first), 48 + 4), 7.0f);
  // No colours: the colour bytes are zero.
  EXPECT_EQ(Bytes(first)[12], 0);
  // Packing consumes the change marks: the low twelve bits are back to zero afterwards. Any higher
  // bits are not looked at.
  EXPECT_EQ(model->GetDirtyFlags() & 0x0FFF, 0) << "revision bits cleared";
}

TEST_F(D3D10Packers, AdditionalDataStreamsPackByTheirOwnType) {
  NiPointer<NiTriShapeData> model = new NiTriShapeData;
  model->Replace(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
                 nullptr, 0, 0);
  NiPointer<NiAdditionalGeometryData> extra = new NiAdditionalGeometryData;
  extra->SetVertexCount(3);
  extra->SetDataStreamCount(1);
  NiAdditionalGeometryData::NiAGDDataStream* stream = extra->GetStream(0);
  // The stream describes itself: one float per vertex, a unit and stride of 4 bytes, and 3
  // vertices times 4 making a total of 12.
  stream->m_uiType = NiAdditionalGeometryData::AGD_NITYPE_FLOAT1;
  stream->m_uiUnitSize = stream->m_uiStride = 4;
  stream->m_uiTotalSize = 12;
  const float values[3] = {0.25f, 0.5f, 0.75f};
  std::memcpy(extra->SetDataBlock(0, 12), values, 12);
  model->SetAdditionalGeometryData(extra);
  NiShaderElement entry;
  // The top bit marks an additional stream and the low bits pick which one, so 0x80000001 asks for
  // stream 1.
  entry.m_uiKind = 0x80000000u;  // additional stream 0
  entry.m_uiType = 0;            // FLOAT1
  std::vector<uint8_t> out(12, 0xEE);
  ASSERT_TRUE(NiD3D10PackEntry(3, model, nullptr, entry, out.data(), 4));
  EXPECT_EQ(FloatAt(out, 8), 0.75f);
  entry.m_uiKind = 0x80000001u;  // no such stream: the defaults
  // The output still holds the values of the previous call, so reading 0 proves that the defaults
  // were really written. A stream that is absent is not an error.
  ASSERT_TRUE(NiD3D10PackEntry(3, model, nullptr, entry, out.data(), 4));
  EXPECT_EQ(FloatAt(out, 8), 0.0f);
  // Eight bytes at a stride of 4 cover two vertices, but three are asked for. A stream that exists
  // but is too small fails, unlike one that is absent.
  stream->m_uiTotalSize = 8;  // one vertex short
  entry.m_uiKind = 0x80000000u;
  EXPECT_FALSE(NiD3D10PackEntry(3, model, nullptr, entry, out.data(), 4));
}

TEST_F(D3D10Packers, LinesJoinTheirFlaggedVertices) {
  // A flag on a vertex joins it to the next one, and the last vertex wraps round to the first.
  // Three set flags close the loop: 0-1, 1-2, 2-0.
  NiPointer<NiLinesData> model =
      new NiLinesData(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr,
                      0, 0, EngineArray<uint8_t>({1, 1, 1}));
  NiD3D10GeometryData data(1);
  ASSERT_TRUE(NiD3D10PackLinesData(data, *model, *declaration, false));
  EXPECT_EQ(data.GetIndexCount(0), 6u);
  EXPECT_EQ(Indices(data.GetIndexBuffer(0), 6), (std::vector<uint16_t>{0, 1, 1, 2, 2, 0}));
  // With only vertex 0 flagged, a single segment remains, and the loop stays open.
  NiPointer<NiLinesData> open =
      new NiLinesData(3, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr,
                      0, 0, EngineArray<uint8_t>({1, 0, 0}));
  NiD3D10GeometryData other(1);
  ASSERT_TRUE(NiD3D10PackLinesData(other, *open, *declaration, false));
  EXPECT_EQ(Indices(other.GetIndexBuffer(0), 2), (std::vector<uint16_t>{0, 1}));
}

TEST_F(D3D10Packers, ParticlesBecomeCameraFacingQuads) {
  NiPointer<NiParticlesData> model = new NiParticlesData;
  model->Replace(1, EngineArray<NiPoint3>({{10, 0, 0}}), nullptr, nullptr, nullptr, 0, 0);
  // Radius times size gives half the quad's side: 2 * 0.5 = 1. The two axes passed below are
  // scaled by this, and A is their sum while B is the second minus the first.
  model->SetRadii(EngineArray<float>({2.0f}));
  model->SetSizes(EngineArray<float>({0.5f}));
  NiD3D10GeometryData data(1);
  ASSERT_TRUE(NiD3D10PackParticlesData(data, *model, *declaration, NiPoint3(1, 0, 0),
                                       NiPoint3(0, 1, 0), false));
  EXPECT_EQ(data.GetIndexCount(0), 6u);
  // One particle becomes four vertices and two triangles that share the diagonal from corner 0 to
  // corner 2.
  EXPECT_EQ(Indices(data.GetIndexBuffer(0), 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  const std::vector<uint8_t> bytes = Bytes(data.GetVertexBuffer(0));
  ASSERT_EQ(bytes.size(), 4u * 24u);
  // Corners P - A, P - B, P + A, P + B with A = (1, 1, 0), B = (-1, 1, 0).
  const float corners[4][2] = {{9, -1}, {11, -1}, {11, 1}, {9, 1}};
  // The second coordinate runs against the up axis: the two lower corners have 1 and the upper
  // ones 0.
  const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(FloatAt(bytes, 24 * k), corners[k][0]) << k;
    EXPECT_EQ(FloatAt(bytes, 24 * k + 4), corners[k][1]) << k;
    EXPECT_EQ(FloatAt(bytes, 24 * k + 16), uvs[k][0]) << k;
    EXPECT_EQ(FloatAt(bytes, 24 * k + 20), uvs[k][1]) << k;
  }
  EXPECT_EQ(data.GetVertexBuffer(0)->GetUsage(), rt::Usage::kDynamic) << "particles are volatile";
}

TEST_F(D3D10Packers, SkinPartitionsPackOneAfterAnother) {
  NiPointer<NiTriShapeData> model = new NiTriShapeData;
  model->Replace(4, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), nullptr,
                 nullptr, nullptr, 0, 0);
  model->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 1, 3, 2}));
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(4);
  // Vertex and bone numbers match, each with full weight. Each triangle thus needs three bones and
  // the two together need four, which is why they end up in two partitions.
  for (uint16_t v = 0; v < 4; ++v) skinData->SetBoneWeights(v, {{v, 1.0f}});
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  ASSERT_TRUE(partitions->MakePartitions(*model, *skinData, 3, 4, false));
  ASSERT_EQ(partitions->GetPartitionCount(), 2u);
  NiPointer<NiSkinInstance> skin = new NiSkinInstance(skinData, nullptr);
  skin->SetSkinPartition(partitions);
  NiD3D10ShaderDeclarationPtr skinned;
  ASSERT_TRUE(NiD3D10ShaderDeclaration::Create(4, 1, skinned));
  skinned->SetEntry(0, 0, NiShaderElement::TYPE_FLOAT3, 0);
  // With four index bytes after the 12 bytes of position, a skinned vertex here takes 16 bytes,
  // not the 24 of the fixture's declaration.
  skinned->SetEntry(1, 2, NiShaderElement::TYPE_UBYTE4, 0);  // blend indices
  const uint32_t perPartition[2] = {1, 1};
  NiD3D10GeometryData data(skin, 2, perPartition);
  ASSERT_TRUE(NiD3D10PackTriShapeData(data, *model, skin, *skinned, false));
  const NiSkinPartition::Partition* p = partitions->GetPartitions();
  EXPECT_EQ(data.GetBaseVertex(0), 0);
  // Both partitions share one vertex buffer and one index buffer. The second starts where the
  // first ends: its base vertex is the first's vertex count, and its start index is three times
  // the first's triangle count.
  EXPECT_EQ(data.GetBaseVertex(1), int32_t(p[0].m_usVertices));
  EXPECT_EQ(data.GetIndexCount(0), 3u * p[0].m_usTriangles);
  EXPECT_EQ(data.GetStartIndex(1), 3u * p[0].m_usTriangles);
  const std::vector<uint8_t> bytes = Bytes(data.GetVertexBuffer(0));
  ASSERT_EQ(bytes.size(), size_t(p[0].m_usVertices + p[1].m_usVertices) * 16);
  // The second partition's first vertex: its remapped position and palette byte.
  const uint32_t second = p[0].m_usVertices;
  // The vertex map leads from a vertex inside the partition back to the model's own vertex, where
  // the expected position is read.
  const uint16_t source = p[1].m_pusVertexMap.values[0];
  EXPECT_EQ(FloatAt(bytes, second * 16), model->GetVertices()[source].x);
  EXPECT_EQ(FloatAt(bytes, second * 16 + 4), model->GetVertices()[source].y);
  EXPECT_EQ(bytes[second * 16 + 12], p[1].m_pucBonePalette.values[0]);
}

TEST(D3D10Matrices, RowVectorsAndTheirTransposes) {
  NiTransform t;
  t.m_Rotate.MakeZRotation(1.5707963f);
  t.m_Translate = NiPoint3(1, 2, 3);
  t.m_fScale = 2.0f;
  float m[16], tm[16];
  NiD3D10MatrixFromTransform(m, t);
  NiD3D10TransposedMatrixFromTransform(tm, t);
  // Entry (r, c) of one matrix must equal entry (c, r) of the other, so both functions are tied to
  // the same transform.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m[r * 4 + c], tm[c * 4 + r]) << r << c;
  // With row vectors the translation sits in the fourth row, at 12 to 14, and the fourth column is
  // 0, 0, 0, 1.
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[14], 3.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
  EXPECT_FLOAT_EQ(m[3], 0.0f);
  // A point through the row-vector matrix lands where the transform puts it.
  const NiPoint3 p(1, 0, 0), want = t * p;
  EXPECT_NEAR(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], want.x, 1e-5);
  EXPECT_NEAR(p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13], want.y, 1e-5);
}

TEST_F(D3D10Packers, BoneMatricesOnceAFrameForARowCount) {
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  skinData->GetBone(1).m_kSkinToBone.m_Translate = NiPoint3(0, 0, 5);
  NiPointer<NiSkinInstance> skin = new NiSkinInstance(skinData, nullptr);
  NiTransform world;
  // The arguments after the world transform choose transposing, the number of rows per bone and
  // world space.
  UpdateBoneMatrices(skin, world, false, 4, false);
  // A reference, not a copy, so the later checks see what each update and the purge do to the
  // palette.
  const NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  ASSERT_EQ(palette.m_kPalette.size(), 2u * 16u);
  // Four rows make 16 floats per bone, so bone 1 starts at 16, and its z translation is 14 further
  // on.
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 14], 5.0f) << "bone 1's translation, row four";
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 15], 1.0f);
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 3], 0.0f);
  // The bone is moved without a new frame. The next call has to keep the old 5, while the one with
  // another row count must compute afresh and find 9.
  skinData->GetBone(1).m_kSkinToBone.m_Translate = NiPoint3(0, 0, 9);
  UpdateBoneMatrices(skin, world, false, 4, false);
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 14], 5.0f) << "the same frame and rows: kept";
  UpdateBoneMatrices(skin, world, true, 3, true);
  EXPECT_EQ(palette.m_uiRows, 3u);
  // Three rows take 12 floats per bone, so bone 1 starts at 12. Transposed, z is the last number
  // of the third row, 2 * 4 + 3 = 11.
  EXPECT_FLOAT_EQ(palette.m_kPalette[12 + 11], 9.0f) << "transposed: the fourth column";
  EXPECT_EQ(palette.m_kSkinWorld.size(), 16u) << "world space keeps the root's matrix";
  renderer->PurgeSkinInstanceData(skin);
  EXPECT_TRUE(palette.m_kPalette.empty());
  EXPECT_EQ(palette.m_uiBones, 0u);
}

// World-space bones already place the skin: the skin-to-world matrix the
// shader applies after them takes the geometry's world back through the
// root, so a skin whose root is its own moved geometry is placed once.
TEST_F(D3D10Packers, WorldSpaceBonesPlaceASkinOnce) {
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(1);
  NiPointer<NiNode> root = new NiNode;
  root->SetTranslate({3, 0.5f, 1});
  // Update must run before the world transform is read, or the new translation would not be in it.
  root->Update(0.0f);
  NiPointer<NiSkinInstance> skin = new NiSkinInstance(skinData, root);
  NiPointer<NiNode> bone = new NiNode;
  bone->SetTranslate({3, 0.5f, 1});
  bone->Update(0.0f);
  skin->SetBone(0, bone);
  // The root's own world is passed as the geometry's world, so taking it back through the root
  // should cancel out.
  UpdateBoneMatrices(skin, root->GetWorldTransform(), false, 4, true);
  const NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  ASSERT_EQ(palette.m_kSkinWorld.size(), 16u);
  // In a 4 by 4 matrix stored row by row, the indices divisible by 5 are the diagonal (0, 5, 10,
  // 15), so this asks for the identity. Anything else would move the skin a second time after the
  // bones placed it.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(palette.m_kSkinWorld[size_t(i)], i % 5 == 0 ? 1.0f : 0.0f, 1e-6) << i;
  EXPECT_FLOAT_EQ(palette.m_kPalette[12], 3.0f) << "the bone in the world";
  renderer->PurgeSkinInstanceData(skin);
}

}  // namespace
