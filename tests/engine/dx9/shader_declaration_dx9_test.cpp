// The device form of a shader declaration: element offsets and strides, the
// device declaration made on demand and remade after a change, semantics of
// effect inputs, and packing a geometry's stream in the declared layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

namespace decl = plat::gpu::decl;

using dx9_test::EngineArray;

// Fixture that keeps the declaration under test alive through one counted pointer while tests work
// on it through a raw one. A test gets its declaration from Make or MadeOnDevice, fills in
// entries, and asks for the device form, which is where strides and offsets are worked out.
// Dropping held is how a test gives up its share of the ownership.
class Declarations : public dx9_test::RendererTest {
 protected:
  // An armed fault that no call used up would otherwise still be waiting for the next test. held
  // goes before the base class tears down, so a declaration still owned here leaves while the
  // renderer is normally alive.
  void TearDown() override {
    plat::DisarmFault(plat::Fault::kGpuOutOfMemory);
    held = nullptr;
    RendererTest::TearDown();
  }
  // The raw result is good only while held, or another owner such as a geometry, keeps the
  // declaration. A second call replaces held and so drops the earlier declaration. A refused
  // request passes through as null, since dynamic_cast of null is null.
  NiDX9ShaderDeclaration* Make(uint32_t entries, uint32_t streams) {
    NiShaderDeclaration* d = renderer->CreateShaderDeclaration(entries, streams);
    held = d;
    return dynamic_cast<NiDX9ShaderDeclaration*>(d);
  }
  // Positions alone, with its device declaration made; null on failure.
  NiDX9ShaderDeclaration* MadeOnDevice() {
    NiDX9ShaderDeclaration* d = Make(1, 1);
    if (d) d->SetEntry(0, 0, decl::kFloat3, 0);
    return d && d->GenerateVertexDeclaration() ? d : nullptr;
  }
  NiPointer<NiShaderDeclaration> held;
};

// Neither entry counts: the first is marked unused and the second is never set. Stream 5 lies
// beyond the single stream asked for, and its stride is answered with 0 as well.
TEST_F(Declarations, UnusedEntriesGiveNoDeviceDeclaration) {
  NiDX9ShaderDeclaration* d = Make(2, 1);
  ASSERT_NE(d, nullptr);
  d->SetEntry(0, 0, NiShaderElement::TYPE_UNUSED, 0);
  EXPECT_EQ(d->GenerateVertexDeclaration(), 0u);
  EXPECT_EQ(d->GetVertexStride(0), 0u);
  EXPECT_EQ(d->GetVertexStride(5), 0u);
}

// Entry numbers count within a stream, so entry 0 appears once in stream 0 and once in stream 1.
// Stream 0 holds 12 bytes of position and 4 of colour, so the colour sits at offset 12 and the
// stride is 16; stream 1 holds two floats, 8 bytes.
TEST_F(Declarations, OffsetsStridesAndTheEndMarker) {
  NiDX9ShaderDeclaration* d = Make(3, 2);
  ASSERT_NE(d, nullptr);
  d->SetEntry(0, 0, decl::kFloat3, 0);  // position
  d->SetEntry(1, 4, decl::kColor, 0);   // colour
  d->SetEntry(0, 5, decl::kFloat2, 1);  // texture set 0 in stream 1
  const plat::gpu::Handle made = d->GenerateVertexDeclaration();
  ASSERT_NE(made, 0u);
  EXPECT_EQ(d->GetVertexStride(0), 16u);
  EXPECT_EQ(d->GetVertexStride(1), 8u);
  const auto& e = d->GetElements();
  // Three declared entries plus the end marker, which has to be the last element.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].offset, 0u);
  EXPECT_EQ(e[1].offset, 12u);
  EXPECT_EQ(e[1].usage, 10u) << "colour is the usage list's tenth";
  EXPECT_EQ(e[2].stream, 1u);
  EXPECT_EQ(e[2].usage, 5u);
  EXPECT_EQ(e[3].stream, 0xFFu);
  EXPECT_EQ(e[3].type, decl::kUnused);
  // Asked again unchanged: the same one, nothing made.
  const uint64_t creations = Calls("CreateVertexDeclaration");
  plat::gpu::Handle again = 0;
  uint32_t streams = 0;
  EXPECT_TRUE(d->GetD3DDeclaration(again, streams));
  EXPECT_EQ(again, made);
  EXPECT_EQ(streams, 2u);
  EXPECT_EQ(Calls("CreateVertexDeclaration"), creations);
  // The colour's 4 bytes become 16, so the stride goes from 16 to 12 + 16 = 28. The change
  // outdates the device declaration, and exactly one new one is made.
  d->SetEntry(1, 4, decl::kFloat4, 0);
  EXPECT_NE(d->GenerateVertexDeclaration(), 0u);
  EXPECT_EQ(d->GetVertexStride(0), 28u);
  EXPECT_EQ(Calls("CreateVertexDeclaration"), creations + 1);
}

// A failed creation must leave the declaration marked as modified; if the mark were cleared, the
// next request would take the missing handle for a finished one.
TEST_F(Declarations, ARefusedDeclarationIsTriedAgain) {
  NiDX9ShaderDeclaration* d = Make(1, 1);
  ASSERT_NE(d, nullptr);
  d->SetEntry(0, 0, decl::kFloat3, 0);
  // The fault is armed for one failure, so the first creation is refused and the second goes
  // through.
  plat::ArmFault(plat::Fault::kGpuOutOfMemory, 1);
  EXPECT_EQ(d->GenerateVertexDeclaration(), 0u);
  EXPECT_TRUE(d->IsModified());
  EXPECT_NE(d->GenerateVertexDeclaration(), 0u);
  EXPECT_FALSE(d->IsModified());
}

TEST_F(Declarations, AGeometryOutlivingItsRendererIsFreedSafely) {
  const uint32_t before = renderer->GetShaderDeclarationCount();
  NiDX9ShaderDeclaration* d = MadeOnDevice();
  ASSERT_NE(d, nullptr);
  NiPointer<NiTriShape> shape = new NiTriShape(new NiTriShapeData);
  // The shape takes its own reference, so after held is dropped it is the only owner and d stays
  // valid until the shape goes.
  shape->SetShaderDecl(d);
  held = nullptr;
  EXPECT_EQ(renderer->GetShaderDeclarationCount(), before + 1);
  // The fixture's references to both renderer and device are dropped. The declaration must by then
  // have had its back pointers cleared, since it is about to be used and later freed without them.
  renderer = nullptr;
  device = nullptr;
  EXPECT_EQ(d->GetRenderer(), nullptr);
  EXPECT_EQ(d->GetDevice(), nullptr);
  EXPECT_EQ(d->GenerateVertexDeclaration(), 0u) << "no device to make it on";
  shape = nullptr;  // the declaration goes with it, touching nothing of the renderer
}

TEST_F(Declarations, AFreedDeclarationLeavesItsRenderer) {
  const uint32_t before = renderer->GetShaderDeclarationCount();
  NiDX9ShaderDeclaration* d = MadeOnDevice();
  ASSERT_NE(d, nullptr);
  // Counted before the last reference goes, so the difference below belongs to the declaration's
  // destruction alone.
  const uint64_t releases = Calls("Release");
  held = nullptr;
  EXPECT_EQ(renderer->GetShaderDeclarationCount(), before);
  EXPECT_EQ(Calls("Release"), releases + 1) << "its device declaration is given back";
}

TEST_F(Declarations, TooManyStreamsMakeNone) {
  EXPECT_EQ(renderer->CreateShaderDeclaration(1, renderer->GetMaxStreams() + 1), nullptr);
}

// usage and index are the input and taken is the expected answer. reg and type are compared only
// when taken is true, so the zeros in refused rows mean nothing.
struct SemanticCase {
  const char* name;
  uint32_t usage, index;
  bool taken;
  uint32_t reg, type;
};

class Semantics : public ::testing::TestWithParam<SemanticCase> {};

TEST_P(Semantics, MapToRegisters) {
  const SemanticCase& c = GetParam();
  // 99 is neither a register nor a usage in the table, so an output left unwritten shows up in the
  // comparisons.
  uint32_t reg = 99, type = 99, usage = 99;
  EXPECT_EQ(NiDX9ShaderDeclaration::MapSemanticToRegister(c.usage, c.index, reg, type, usage),
            c.taken);
  if (!c.taken) return;
  EXPECT_EQ(reg, c.reg);
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(usage, c.usage);
}

// Texture sets take the registers from 5 on: set 7 lands in 5 + 7 = 12, and set 8 is refused
// because 13 belongs to the tangent. Register 4 goes to the colour, whose usage is 10, while usage
// 4 itself has no register.
INSTANTIATE_TEST_SUITE_P(
    Table, Semantics,
    ::testing::Values(SemanticCase{"Position", 0, 0, true, 0, decl::kFloat3},
                      SemanticCase{"BlendWeight", 1, 0, true, 1, decl::kFloat3},
                      SemanticCase{"BlendIndices", 2, 0, true, 2, decl::kColor},
                      SemanticCase{"Normal", 3, 0, true, 3, decl::kFloat3},
                      SemanticCase{"TexCoord7", 5, 7, true, 12, decl::kFloat2},
                      SemanticCase{"TexCoord8", 5, 8, false, 0, 0},
                      SemanticCase{"Tangent", 6, 0, true, 13, decl::kFloat3},
                      SemanticCase{"Binormal", 7, 0, true, 14, decl::kFloat3},
                      SemanticCase{"Color", 10, 0, true, 4, decl::kColor},
                      SemanticCase{"PSize", 4, 0, false, 0, 0}),
    CaseName());

// Adds a geometry of two vertices and a one-stream layout to pack it in: 12 bytes of position and
// 8 of four shorts, so 20 bytes a vertex and 40 in all.
class DeclaredPacking : public Declarations {
 protected:
  void SetUp() override {
    Declarations::SetUp();
    d = Make(2, 1);
    ASSERT_NE(d, nullptr);
    d->SetEntry(0, 0, decl::kFloat3, 0);
    d->SetEntry(1, 5, decl::kShort4, 0);
    // The texture coordinates have fractions and both signs, so the conversion to shorts shows
    // which way it rounds.
    data = new NiGeometryData(2, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}}), nullptr, nullptr,
                              EngineArray<NiPoint2>({{-1.7f, 2.2f}, {3.0f, -4.9f}}), 1, 0);
    buffer =
        std::make_unique<NiDX9GeometryRendererData>(device, renderer->GetVertexBufferManager());
  }
  // The buffer was made with the renderer's vertex buffer manager, so it is released before the
  // base class lets the renderer go.
  void TearDown() override {
    buffer.reset();
    data = nullptr;
    Declarations::TearDown();
  }
  NiDX9ShaderDeclaration* d = nullptr;
  NiPointer<NiGeometryData> data;
  std::unique_ptr<NiDX9GeometryRendererData> buffer;
};

TEST_F(DeclaredPacking, TheStreamTakesTheDeclaredLayout) {
  // The 0xEE filling makes bytes that packing did not write recognisable.
  std::vector<uint8_t> out(40, 0xEE);
  ASSERT_EQ(d->PackUntransformedVB(data, nullptr, nullptr, 0xF, buffer.get(), 0, out.data()),
            buffer.get());
  EXPECT_NE(buffer->GetDeclaration(), 0u);
  EXPECT_EQ(buffer->GetStride(0), 20u);
  float p[3];
  // Byte 20 is where the second vertex starts. The values are copied out because the byte array
  // promises no alignment for floats.
  std::memcpy(p, &out[20], sizeof p);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{4, 5, 6}));
  int16_t s[4];
  // Byte 12 is the first vertex's texture slot. -1.7 and 2.2 are cut toward zero to -1 and 2, and
  // the two shorts with no source value become 0.
  std::memcpy(s, &out[12], sizeof s);
  EXPECT_EQ(std::vector<int16_t>(s, s + 4), (std::vector<int16_t>{-1, 2, 0, 0}));
  // Only the positions: the texture slot stays as it was.
  std::vector<uint8_t> only(40, 0xEE);
  // Mask 1 selects the positions only, where 0xF above also took in the texture coordinates.
  ASSERT_TRUE(d->PackUntransformedVB(data, nullptr, nullptr, 1, buffer.get(), 0, only.data()));
  EXPECT_EQ(only[12], 0xEE);
  buffer->SetSharedDeclaration(0);
}

// Static data keeps its buffer; volatile data gets a new one and every
// component each time.
TEST_F(DeclaredPacking, OnlyVolatileDataGetsANewBufferEachPack) {
  for (uint16_t consistency :
       {uint16_t(NiGeometryData::STATIC), uint16_t(NiGeometryData::VOLATILE)}) {
    data->SetConsistency(consistency);
    // A fresh buffer for each round, so the volatile case does not start with the static one's
    // stream.
    buffer =
        std::make_unique<NiDX9GeometryRendererData>(device, renderer->GetVertexBufferManager());
    ASSERT_TRUE(d->PackUntransformedVB(data, nullptr, nullptr, 0xF, buffer.get(), 0));
    const plat::gpu::Handle first = buffer->GetStream(0);
    // Read after the first pack, so only creations by the second one are counted.
    const uint64_t made = Calls("CreateVertexBuffer");
    ASSERT_TRUE(d->PackUntransformedVB(data, nullptr, nullptr, 1, buffer.get(), 0));
    const bool isVolatile = consistency == NiGeometryData::VOLATILE;
    EXPECT_EQ(Calls("CreateVertexBuffer") - made, isVolatile ? 1u : 0u);
    EXPECT_EQ(buffer->GetStream(0) == first, !isVolatile);
  }
}

// An empty geometry is no failure: the buffer comes back as it does after a successful pack. Null
// is the answer when there is no buffer, when the stream index is 3 though only one stream is
// declared, and when a partition names a vertex the geometry lacks.
TEST_F(DeclaredPacking, NothingToPackOrNowhereToPut) {
  NiPointer<NiGeometryData> empty = new NiGeometryData;
  EXPECT_EQ(d->PackUntransformedVB(empty, nullptr, nullptr, 0xF, buffer.get(), 0), buffer.get());
  EXPECT_EQ(d->PackUntransformedVB(data, nullptr, nullptr, 0xF, nullptr, 0), nullptr);
  EXPECT_EQ(d->PackUntransformedVB(data, nullptr, nullptr, 0xF, buffer.get(), 3), nullptr);
  NiSkinPartition::Partition part;
  part.m_usVertices = 1;
  // The partition's single vertex maps to 9, but the geometry has only vertices 0 and 1.
  part.m_pusVertexMap.Set({9});
  EXPECT_EQ(d->PackUntransformedVB(data, nullptr, &part, 0xF, buffer.get(), 0), nullptr);
}

}  // namespace
