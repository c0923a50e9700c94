// The second renderer's geometry data on the recording run-time: partitions,
// vertex and index streams with their checks, and input layouts kept per
// vertex program's signature.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// Fills NiD3D10GeometryData objects through their setters and reads them back, with refused calls
// recognised by the text of the last warning. Streams are made per usage, handed to a geometry
// object and compared with the buffers it caches from them. Those cached buffers are separate
// state: they follow a stream's new buffer when the object is refreshed. Input layouts are chosen
// from an input signature's bytes and kept for the next time the same bytes come.
class D3D10GeometryData : public d3d10_test::RendererTest {
 protected:
  // Size and access mask are the same for each stream, so the usage is the one thing that differs
  // when a setter accepts one and refuses another.
  static NiD3D10DataStreamPtr Stream(uint32_t usageMask) {
    NiD3D10DataStreamPtr stream;
    NiD3D10DataStream::CreateForAccess(64, 0x16, usageMask, stream);
    return stream;
  }
  // Holds the latest warning, so an expectation on it has to follow the refused call before
  // another call warns. Making it a std::string compares the text instead of the pointers.
  static std::string Warning() { return NiD3D10GetLastWarning(); }
};

// Each start is the sum of the sizes before it: 3, 0, 2 gives starts 0, 3, 3 and a total of 5. The
// empty partition shares its start with the one after it.
TEST_F(D3D10GeometryData, PartitionsAreRunningSums) {
  const uint32_t sizes[] = {3, 0, 2};
  NiD3D10GeometryData data(nullptr, 3, sizes);
  EXPECT_EQ(data.GetPartitionCount(), 3u);
  EXPECT_EQ(data.GetPrimitiveCount(), 5u);
  const uint32_t starts[] = {0, 3, 3};
  const uint32_t counts[] = {3, 0, 2};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(data.GetPartitionStart(i), starts[i]) << i;
    EXPECT_EQ(data.GetPartitionPrimitiveCount(i), counts[i]) << i;
  }
  // Index 3 is one past the last partition; both getters answer 0 there.
  EXPECT_EQ(data.GetPartitionStart(3), 0u);
  EXPECT_EQ(data.GetPartitionPrimitiveCount(3), 0u);
  // Built from a count alone, the object has a single partition that holds all 4 primitives.
  NiD3D10GeometryData plain(4);
  EXPECT_EQ(plain.GetPartitionCount(), 1u);
  EXPECT_EQ(plain.GetPartitionPrimitiveCount(0), 4u);
}

// With two primitives, index 1 is the last valid one. The base vertex is signed, so -4 has to come
// back unchanged.
TEST_F(D3D10GeometryData, PrimitiveFieldsAreCheckedByIndex) {
  NiD3D10GeometryData data(2);
  data.SetIndexCount(1, 36);
  data.SetStartIndex(1, 6);
  data.SetBaseVertex(1, -4);
  data.SetIndexFormat(1, 57);
  data.SetIndexOffset(1, 8);
  EXPECT_EQ(data.GetIndexCount(1), 36u);
  EXPECT_EQ(data.GetStartIndex(1), 6u);
  EXPECT_EQ(data.GetBaseVertex(1), -4);
  EXPECT_EQ(data.GetIndexFormat(1), 57u);
  EXPECT_EQ(data.GetIndexOffset(1), 8u);
  // The setter and the getter each check the index and warn, hence two more warnings. The refused
  // getter returns 0 and not the 9 that was offered.
  const uint32_t before = NiD3D10GetWarningCount();
  data.SetIndexCount(2, 9);
  EXPECT_EQ(data.GetIndexCount(2), 0u);
  EXPECT_EQ(NiD3D10GetWarningCount(), before + 2);
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to access invalid primitive in "
            "NiD3D10GeometryBuffer!\n");
}

TEST_F(D3D10GeometryData, VertexSlotsStridesAndOffsetsFollowTheirCount) {
  NiD3D10GeometryData data(1);
  // With a count of zero even slot 0 is out of range, so this stream is turned away.
  data.SetVertexBufferCount(0);
  data.SetVertexBuffer(0, Stream(NiD3D10DataStream::USAGE_VERTEX));
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set vertex buffer index 0 in a "
            "NiD3D10GeometryData object that expects 0 vertex buffers.\n");
  data.SetVertexBufferCount(2);
  const NiD3D10DataStreamPtr vertices = Stream(NiD3D10DataStream::USAGE_VERTEX);
  data.SetVertexBuffer(1, vertices);
  EXPECT_EQ(data.GetVertexBuffer(1), vertices);
  // The object keeps the stream and, beside it, the buffer the stream had when it was set. The
  // second list is the one given to the device when drawing.
  EXPECT_EQ(data.GetVertexBuffers()[1].get(), vertices->GetBuffer());
  EXPECT_EQ(data.GetVertexBuffer(2), nullptr);
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to access invalid VB in NiD3D10GeometryBuffer!\n");
  const uint32_t strides[] = {12, 32};
  // The number of strides has to equal the vertex buffer count: one stride for two buffers is
  // refused, even though one would fit.
  data.SetStrides(strides, 1);
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set 1 vertex buffer strides in a "
            "NiD3D10GeometryData object that expects 2 vertex buffers.\n");
  data.SetStrides(strides, 2);
  EXPECT_EQ(data.GetStrides()[1], 32u);
  const uint32_t offsets[] = {0, 64};
  // The array has two entries while the call announces three, so the count must be checked before
  // a third is read.
  data.SetVertexBufferOffsets(0, offsets, 3);
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set 3 VB offsets in a NiD3D10GeometryData "
            "object that expects 2 VB offsets\n");
  data.SetVertexBufferOffsets(0, offsets, 2);
  EXPECT_EQ(data.GetVertexBufferOffsets(0)[1], 64u);
}

TEST_F(D3D10GeometryData, StreamsOfTheWrongKindAreRefused) {
  NiD3D10GeometryData data(1);
  data.SetVertexBufferCount(1);
  data.SetVertexBuffer(0, Stream(NiD3D10DataStream::USAGE_INDEX));
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set a non-vertex buffer NiD3D10DataStream "
            "object as a vertex buffer on an NiD3D10GeometryData object.\n");
  // A refused stream leaves the slot as it was, here still empty.
  EXPECT_EQ(data.GetVertexBuffer(0), nullptr);
  data.SetIndexBuffer(0, Stream(NiD3D10DataStream::USAGE_VERTEX));
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set a non-index buffer NiD3D10DataStream "
            "object as a index buffer on an NiD3D10GeometryData object.\n");
  NiD3D10DataStreamPtr empty;
  // Direct3D 10 wants constant buffer sizes in multiples of 16, which 20 is not. The stream object
  // is still handed out, but without a buffer.
  NiD3D10DataStream::CreateForAccess(20, 0x16, NiD3D10DataStream::USAGE_SHADER_CONSTANT, empty);
  ASSERT_NE(empty, nullptr);
  // This stream is not an index stream either, yet the warning is about the missing buffer, so
  // that check comes before the one on the kind.
  data.SetIndexBuffer(0, empty);
  EXPECT_EQ(Warning(),
            "NiD3D10Renderer WARNING: Attempting to set an NiD3D10DataStream with no buffer as a "
            "index buffer on an NiD3D10GeometryData object.\n");
  const NiD3D10DataStreamPtr indices = Stream(NiD3D10DataStream::USAGE_INDEX);
  data.SetIndexBuffer(0, indices);
  EXPECT_EQ(data.GetIndexBuffer(0), indices);
  EXPECT_EQ(data.GetCachedIndexBuffer(0), indices->GetBuffer());
}

TEST_F(D3D10GeometryData, RefreshingReadsTheStreamsNewBuffers) {
  NiD3D10GeometryData data(1);
  data.SetVertexBufferCount(1);
  const NiD3D10DataStreamPtr vertices = Stream(NiD3D10DataStream::USAGE_VERTEX);
  data.SetVertexBuffer(0, vertices);
  const NiD3D10DataStreamPtr indices = Stream(NiD3D10DataStream::USAGE_INDEX);
  data.SetIndexBuffer(0, indices);
  // Resizing gives a stream another buffer without telling the geometry object, whose cached
  // pointer then differs from the stream's until the refresh calls below.
  ASSERT_TRUE(vertices->Resize(128));
  ASSERT_TRUE(indices->Resize(128));
  EXPECT_NE(data.GetVertexBuffers()[0].get(), vertices->GetBuffer());
  // Vertex and index buffers are refreshed by separate calls, so after resizing both kinds both
  // calls are needed.
  data.RefreshVertexBuffers();
  data.RefreshIndexBuffers();
  EXPECT_EQ(data.GetVertexBuffers()[0].get(), vertices->GetBuffer());
  EXPECT_EQ(data.GetCachedIndexBuffer(0), indices->GetBuffer());
}

TEST_F(D3D10GeometryData, EachSignatureGetsItsLayoutOnce) {
  NiD3D10GeometryData data(1);
  const rt::InputElementDesc elements[] = {{"POSITION", 0, 6, 0, 0},
                                           {"TEXCOORD", 0, 16, 0, rt::kAppendAligned}};
  data.SetInputElements(elements, 2);
  ASSERT_EQ(data.GetInputElements().size(), 2u);
  // The elements cover both signatures, but their bytes differ, so each one gets a layout of its
  // own.
  const std::vector<rt::SignatureParameter> one = {{"POSITION", 0, 0, 0}};
  const std::vector<rt::SignatureParameter> two = {{"POSITION", 0, 0, 0}, {"TEXCOORD", 0, 1, 0}};
  const std::vector<uint8_t> a = rt::WriteInputSignature(one), b = rt::WriteInputSignature(two);
  rt::Device& device = *renderer->GetD3D10Device();
  data.SelectInputLayout(a.data(), a.size());
  rt::InputLayout* first = data.GetInputLayout();
  ASSERT_NE(first, nullptr);
  data.SelectInputLayout(b.data(), b.size());
  ASSERT_NE(data.GetInputLayout(), nullptr);
  EXPECT_NE(data.GetInputLayout(), first);
  // Going back to the first signature must give the same object as before. Three selections
  // therefore cost two CreateInputLayout calls.
  data.SelectInputLayout(a.data(), a.size());
  EXPECT_EQ(data.GetInputLayout(), first);
  EXPECT_EQ(rec::CallCount(device, "CreateInputLayout"), 2u) << "the first one was kept";
  // A program reading what the elements lack: error 15.
  const std::vector<rt::SignatureParameter> normal = {{"NORMAL", 0, 0, 0}};
  const std::vector<uint8_t> c = rt::WriteInputSignature(normal);
  // NORMAL is not among the elements, so no layout can be made for this signature. The signature
  // selected last before it was the first one, which is why that layout is expected below.
  data.SelectInputLayout(c.data(), c.size());
  EXPECT_EQ(NiD3D10GetLastErrorCode(), uint32_t(NID3D10ERROR_INPUT_LAYOUT_CREATION_FAILED));
  EXPECT_EQ(data.GetInputLayout(), first) << "the current layout stays";
}

// Needs no renderer, as the format is a plain number. The first two flags land on bits 22 and 23
// and the count starts at bit 24, so (true, true, false, 2) gives 0x02C00000.
TEST(D3D10VertexFormat, BitsAndAttributes) {
  const uint32_t format = MakeVertexFormat(true, true, false, 2);
  EXPECT_EQ(format, (1u << 22) | (1u << 23) | (2u << 24));
  EXPECT_TRUE(VertexFormatHasBit22(format));
  NiD3D10GeometryData data(1);
  data.SetVertexFormat(format);
  EXPECT_TRUE(data.HasVertexAttribute(3));
  EXPECT_TRUE(data.HasVertexAttribute(4));
  // With a packed count of 2, attributes 5 and 6 are present and 7 is not.
  EXPECT_TRUE(data.HasVertexAttribute(5));
  EXPECT_TRUE(data.HasVertexAttribute(6));
  EXPECT_FALSE(data.HasVertexAttribute(7));
  EXPECT_FALSE(data.HasVertexAttribute(13));
  EXPECT_FALSE(data.HasVertexAttribute(0));
  // Setting a new format replaces the old one: attribute 14 comes with the third flag, and 4 is
  // gone along with the first two.
  data.SetVertexFormat(MakeVertexFormat(false, false, true, 0));
  EXPECT_TRUE(data.HasVertexAttribute(14));
  EXPECT_FALSE(data.HasVertexAttribute(4));
}

}  // namespace
