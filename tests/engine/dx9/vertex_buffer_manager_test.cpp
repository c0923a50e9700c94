// The vertex-buffer manager: layouts of fixed-function vertices, packing
// into them through the staging copy, reuse of a buffer for static data and
// the weights of skin partitions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_memory.h"
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::EngineArray;

// Copies the bytes instead of casting the pointer, because a byte buffer may not be read as floats
// directly.
std::vector<float> Floats(const uint8_t* at, uint32_t count) {
  std::vector<float> out(count);
  std::memcpy(out.data(), at, count * sizeof(float));
  return out;
}

class VertexBuffers : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer);
    // A plain pointer that is good only while the renderer lives.
    device = renderer->GetD3DDevice();
    manager = new NiDX9VertexBufferManager(device);
  }
  // The buffer was made with the device and the manager, so it goes first, then the manager, then
  // the renderer that provides the device.
  void TearDown() override {
    buffer.reset();
    manager = nullptr;
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // Two vertices with normals, colours and two texture sets.
  static NiGeometryData* Full() {
    // The texture sets lie one after the other: the first two pairs are set 0 for both vertices,
    // the last two are set 1. Vertex 0 therefore has (0.25, 0.75) and (0.1, 0.2).
    return new NiGeometryData(
        2, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}}),
        EngineArray<NiPoint3>({{0, 0, 1}, {0, 1, 0}}),
        EngineArray<NiColorF>({{1.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.2f}}),
        EngineArray<NiPoint2>({{0.25f, 0.75f}, {0.5f, 1.0f}, {0.1f, 0.2f}, {0.3f, 0.4f}}), 2, 0);
  }
  // What the buffer holds now.
  std::vector<uint8_t> Contents(NiDX9GeometryRendererData& data) {
    uint32_t bytes = 0;
    EXPECT_TRUE(manager->GetDesc(data.GetStream(0), &bytes, nullptr));
    // Flags of 0 make the lock read the buffer back; a discarding lock would not show what it
    // holds.
    auto* at = static_cast<uint8_t*>(manager->LockVB(data.GetStream(0), 0, bytes, 0));
    // Copied before the unlock, because the pointer leads into the manager's staging memory, which
    // the next lock reuses.
    std::vector<uint8_t> out(at, at + bytes);
    manager->UnlockVB(data.GetStream(0));
    return out;
  }
  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  NiPointer<NiDX9VertexBufferManager> manager;
  std::unique_ptr<NiDX9GeometryRendererData> buffer;
  void MakeBuffer() { buffer = std::make_unique<NiDX9GeometryRendererData>(device, manager); }
};

struct LayoutCase {
  const char* name;
  bool normals, colors;
  uint16_t sets;
  uint16_t bonesPerVertex;  // 0: no partition
  uint32_t fvf, stride;
  // Byte offsets within a vertex, -1 for a component that is absent.
  int32_t weights, normal, color, texture;
};

class Layouts : public VertexBuffers, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, ComponentsInTheirOrder) {
  const LayoutCase& c = GetParam();
  // The case with two texture sets needs two stages to put them in.
  ASSERT_GE(NiDX9Renderer::GetTextureStageCount(), 2u);
  NiPointer<NiGeometryData> data = new NiGeometryData(
      1, EngineArray<NiPoint3>({{0, 0, 0}}),
      c.normals ? EngineArray<NiPoint3>({{0, 0, 1}}) : nullptr,
      c.colors ? EngineArray<NiColorF>({{1, 1, 1, 1}}) : nullptr,
      c.sets ? EngineArray<NiPoint2>(std::vector<NiPoint2>(c.sets)) : nullptr, c.sets, 0);
  NiSkinPartition::Partition part;
  part.m_usBonesPerVertex = c.bonesPerVertex;
  // The partition is passed only for skinned cases, since its presence is what adds the weights.
  const NiDX9FVFLayout l =
      NiDX9VertexBufferManager::ComputeFVFLayout(*data, c.bonesPerVertex ? &part : nullptr);
  EXPECT_EQ(l.fvf, c.fvf);
  EXPECT_EQ(l.stride, c.stride);
  EXPECT_EQ(l.weights, c.weights);
  EXPECT_EQ(l.normal, c.normal);
  EXPECT_EQ(l.color, c.color);
  EXPECT_EQ(l.texture, c.texture);
}

// In the first case the position takes bytes 0 to 11, the normal starts at 12, the colour at 24
// and two sets of 8 bytes at 28, which makes 44. Its code 0x252 is D3D's XYZ 0x002, normal 0x010,
// diffuse 0x040 and two sets 0x200. Skinned has three weight floats at 12, which move the normal
// to 24 and the set to 36. Without any set one slot of 8 bytes is still kept, so the stride is 20
// and not 12.
INSTANTIATE_TEST_SUITE_P(
    Table, Layouts,
    ::testing::Values(LayoutCase{"Everything", true, true, 2, 0, 0x252, 44, -1, 12, 24, 28},
                      LayoutCase{"NoSetsStillOneSlot", false, false, 0, 0, 0x102, 20, -1, -1, -1,
                                 12},
                      LayoutCase{"Skinned", true, false, 1, 4, 0x11A, 44, 12, 24, -1, 36},
                      LayoutCase{"ColoursOnly", false, true, 1, 0, 0x142, 24, -1, -1, 12, 16}),
    CaseName());

// 0.5 * 255 is 127.5 and rounds up to 0x80, and 0.2 * 255 is 51, which is 0x33. Alpha takes the
// top byte, then red, green and blue.
TEST(VertexColour, ChannelsRoundAndAlphaLeads) {
  EXPECT_EQ(NiDX9VertexBufferManager::PackColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u);
  EXPECT_EQ(NiDX9VertexBufferManager::PackColor(0.0f, 0.0f, 1.0f, 0.2f), 0x330000FFu);
  // Out of range: clamped, never spilling into the next channel.
  EXPECT_EQ(NiDX9VertexBufferManager::PackColor(2.0f, -1.0f, 0.0f, 1.0f), 0xFFFF0000u);
}

TEST_F(VertexBuffers, StagingGrowsToTheLargestLockAndReadsBackUnlessDiscarding) {
  plat::gpu::Handle vb = 0;
  // The buffer is larger than any lock below, so only the lock sizes decide how far the staging
  // memory grows.
  ASSERT_EQ(device->CreateVertexBuffer(256, 0, plat::gpu::Pool::kManaged, &vb),
            plat::gpu::Result::kOk);
  auto* p = static_cast<uint8_t*>(manager->LockVB(vb, 0, 64, 0));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 64);
  // The unlock carries the staging bytes into the buffer, where the next lock finds them.
  EXPECT_TRUE(manager->UnlockVB(vb));
  EXPECT_EQ(manager->GetStagingCapacity(), 64u);
  // Growing must not lose data: the 64 bytes written before are read back from the buffer.
  p = static_cast<uint8_t*>(manager->LockVB(vb, 0, 128, 0));
  EXPECT_EQ(manager->GetStagingCapacity(), 128u) << "a larger lock grows it";
  EXPECT_EQ(p[63], 0xAB) << "read back";
  EXPECT_TRUE(manager->UnlockVB(vb));
  p = static_cast<uint8_t*>(manager->LockVB(vb, 0, 32, NI_LOCK_DISCARD));
  EXPECT_EQ(manager->GetStagingCapacity(), 128u) << "a smaller one reuses it";
  // A discarding lock does not read the old bytes back, so all 32 are written before the unlock.
  std::memset(p, 0x11, 32);
  EXPECT_TRUE(manager->UnlockVB(vb));
  // Byte 0 has the new value while byte 40 keeps the old one, so the short lock wrote back its own
  // 32 bytes and no more.
  p = static_cast<uint8_t*>(manager->LockVB(vb, 0, 128, 0));
  EXPECT_EQ(p[0], 0x11);
  EXPECT_EQ(p[40], 0xAB);
  EXPECT_TRUE(manager->UnlockVB(vb));
  device->Release(vb);
}

TEST_F(VertexBuffers, PlainGeometryPacksEveryComponentInPlace) {
  NiPointer<NiGeometryData> data = Full();
  MakeBuffer();
  // The change flags are 0, yet everything is packed, because the buffer has just been made and
  // holds nothing to keep.
  ASSERT_EQ(manager->PackUntransformedFVF(data, nullptr, 0, buffer.get()), buffer.get());
  EXPECT_EQ(buffer->GetFVF(), 0x252u);
  EXPECT_EQ(buffer->GetStride(0), 44u);
  const std::vector<uint8_t> v = Contents(*buffer);
  // Two vertices of 44 bytes; the second one starts at byte 44.
  ASSERT_GE(v.size(), 88u);
  EXPECT_EQ(Floats(&v[44], 3), (std::vector<float>{4, 5, 6})) << "a new buffer packs all";
  EXPECT_EQ(Floats(&v[12], 3), (std::vector<float>{0, 0, 1}));
  uint32_t colour = 0;
  std::memcpy(&colour, &v[24], 4);
  EXPECT_EQ(colour, 0xFFFF8000u);
  // The two sets of vertex 0 lie side by side here, although the source array keeps each set
  // together.
  EXPECT_EQ(Floats(&v[28], 4), (std::vector<float>{0.25f, 0.75f, 0.1f, 0.2f}));
}

// Static and mutable data keep a buffer that still fits; volatile data gets
// a new one each pack.
TEST_F(VertexBuffers, OnlyVolatileDataMakesANewBufferEachPack) {
  for (uint16_t consistency : {uint16_t(NiGeometryData::STATIC), uint16_t(NiGeometryData::MUTABLE),
                               uint16_t(NiGeometryData::VOLATILE)}) {
    NiPointer<NiGeometryData> data = Full();
    data->SetConsistency(consistency);
    // Each kind of data starts with a fresh buffer, so no case inherits one from the case before.
    MakeBuffer();
    ASSERT_TRUE(manager->PackUntransformedFVF(data, nullptr, 1, buffer.get()));
    // Counted after the first pack, which has to create a buffer in every case.
    const uint64_t made = Calls("CreateVertexBuffer");
    ASSERT_TRUE(manager->PackUntransformedFVF(data, nullptr, 1, buffer.get()));
    EXPECT_EQ(Calls("CreateVertexBuffer") - made, consistency == NiGeometryData::VOLATILE ? 1u : 0u)
        << consistency;
  }
}

TEST_F(VertexBuffers, ADestinationIsWrittenWithoutALock) {
  NiPointer<NiGeometryData> data = Full();
  // Room for two vertices of the full 44-byte layout.
  std::vector<uint8_t> out(88, 0);
  const uint64_t locks = Calls("LockBuffer");
  // With a destination the null answer is not a failure: the vertices go to the caller's memory
  // and no buffer is involved.
  EXPECT_EQ(manager->PackUntransformedFVF(data, nullptr, 1, nullptr, out.data()), nullptr);
  EXPECT_EQ(Floats(&out[44], 3), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(Calls("LockBuffer"), locks);
}

struct WeightCase {
  const char* name;
  uint16_t bonesPerVertex;
  std::vector<float> weights;  // one vertex
  std::vector<float> slot;     // what the three weight floats hold after
  // True when the weights do not add up to 1 and a diagnostic is expected.
  bool illegal;
};

class Weights : public VertexBuffers, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(Weights, TheImpliedLastWeightIsLeftOut) {
  const WeightCase& c = GetParam();
  NiPointer<NiGeometryData> data = new NiGeometryData(
      2, EngineArray<NiPoint3>({{1, 2, 3}, {4, 5, 6}}), nullptr, nullptr, nullptr, 0, 0);
  NiSkinPartition::Partition part;
  part.m_usVertices = 1;
  part.m_usBonesPerVertex = c.bonesPerVertex;
  part.m_pfWeights.Set(c.weights);
  // Sends the partition's only vertex to vertex 1 of the data, so its position must be (4, 5, 6)
  // and not (1, 2, 3).
  part.m_pusVertexMap.Set({1});
  std::vector<uint8_t> out(36, 0);
  // Leaves a known text behind, so a pack that reports nothing can be told from one that does.
  NiDX9Diagnostic("none");
  EXPECT_EQ(manager->PackSkinnedVB(data, nullptr, &part, 1, nullptr, out.data()), nullptr);
  EXPECT_EQ(Floats(&out[0], 3), (std::vector<float>{4, 5, 6})) << "through the vertex map";
  EXPECT_EQ(Floats(&out[12], 3), c.slot);
  // The weights 0.5, 0.3 and 0.3 add up to 1.1, and the number in brackets is 1 minus that sum.
  // The pack reports this but still goes through.
  if (c.illegal)
    EXPECT_STREQ(NiDX9GetLastDiagnostic(),
                 "ILLEGAL WEIGHTS! Vertex    0 - Weight Sum  1.10000  (-0.10000)\n");
  else
    EXPECT_STREQ(NiDX9GetLastDiagnostic(), "none");
}

// Four bones store three weights, and the last follows as 1 - 0.9 = 0.1. Two bones store 0.75 and
// leave 0.25 out, so the other two floats read 0. Three bones fill the three floats exactly and
// nothing is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, Weights,
    ::testing::Values(
        WeightCase{"Four", 4, {0.4f, 0.3f, 0.2f, 0.1f}, {0.4f, 0.3f, 0.2f}, false},
        WeightCase{"Two", 2, {0.75f, 0.25f}, {0.75f, 0, 0}, false},
        WeightCase{"Three", 3, {0.5f, 0.3f, 0.2f}, {0.5f, 0.3f, 0.2f}, false},
        WeightCase{"One", 1, {1.0f}, {1.0f, 0, 0}, false},
        WeightCase{"IllegalPackedUnchanged", 3, {0.5f, 0.3f, 0.3f}, {0.5f, 0.3f, 0.3f}, true}),
    CaseName());

TEST_F(VertexBuffers, PartitionsThatDoNotFitTheDataAreRefused) {
  NiPointer<NiGeometryData> data =
      new NiGeometryData(1, EngineArray<NiPoint3>({{1, 2, 3}}), nullptr, nullptr, nullptr, 0, 0);
  NiSkinPartition::Partition part;
  part.m_usVertices = 1;
  part.m_usBonesPerVertex = 2;
  // One vertex with two bones needs two weights.
  part.m_pfWeights.Set({1.0f});  // one short
  std::vector<uint8_t> out(64, 0);
  MakeBuffer();
  EXPECT_EQ(manager->PackSkinnedVB(data, nullptr, &part, 1, buffer.get()), nullptr);
  // The weights are now complete, so the next refusal can only come from the vertex map.
  part.m_pfWeights.Set({1.0f, 0.0f});
  part.m_pusVertexMap.Set({7});  // past the data
  EXPECT_EQ(manager->PackSkinnedVB(data, nullptr, &part, 1, buffer.get()), nullptr);
  // With both put right the same buffer is filled, so the refused packs did not spoil it.
  part.m_pusVertexMap.Set({0});
  EXPECT_EQ(manager->PackSkinnedVB(data, nullptr, &part, 1, buffer.get()), buffer.get());
}

TEST_F(VertexBuffers, ScreenSpaceVerticesSitAtDepthZero) {
  const NiPoint2 pos[2] = {{10, 20}, {30, 40}};
  const NiColorA colours[2] = {{1, 0.5f, 0, 1}, {0, 0, 0, 0}};
  const NiPoint2 uv[2] = {{0.5f, 0.25f}, {1, 1}};
  MakeBuffer();
  ASSERT_EQ(manager->PackScreenSpaceVB(buffer.get(), 2, pos, colours, uv, 7, buffer.get()),
            buffer.get());
  // 0x144 is D3D's XYZRHW 0x004, diffuse 0x040 and one texture set 0x100. The stride is 16 for the
  // position, 4 for the colour and 8 for the set.
  EXPECT_EQ(buffer->GetFVF(), 0x144u);
  EXPECT_EQ(buffer->GetStride(0), 28u);
  const std::vector<uint8_t> v = Contents(*buffer);
  // Vertex 1 starts at byte 28. Depth is 0 and the reciprocal w is 1, so D3D takes x and y as
  // pixels.
  EXPECT_EQ(Floats(&v[28], 4), (std::vector<float>{30, 40, 0, 1}));
  uint32_t colour = 0;
  std::memcpy(&colour, &v[16], 4);
  EXPECT_EQ(colour, 0xFFFF8000u);
  EXPECT_EQ(Floats(&v[20], 2), (std::vector<float>{0.5f, 0.25f}));
  // Only the four position floats are asked for, so 16 bytes are enough for the one vertex.
  std::vector<uint8_t> out(16, 0);
  EXPECT_EQ(manager->PackScreenSpaceVB(nullptr, 1, pos, nullptr, nullptr, 1, nullptr, out.data()),
            nullptr);
  EXPECT_EQ(Floats(&out[0], 4), (std::vector<float>{10, 20, 0, 1}));
}

}  // namespace
