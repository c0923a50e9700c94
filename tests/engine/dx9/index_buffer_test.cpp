#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"

namespace {

using plat::gpu::Handle;
using plat::gpu::Pool;
using plat::gpu::Result;

class IndexBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = plat::gpu::CreateRecordingSystem();
    ASSERT_EQ(system_->CreateDevice(0, plat::gpu::DeviceKind::kHardware,
                                    plat::gpu::VertexProcessing::kHardware, {}, &device_),
              Result::kOk);
    manager_ = new NiDX9IndexBufferManager(device_.get());
  }
  // Reads `count` 16-bit indices, hence the `count * 2` bytes locked. A failed lock is reported
  // but does not stop the test; the result is then `count` zeros.
  std::vector<uint16_t> Read(Handle buffer, uint32_t count) {
    void* bits = nullptr;
    std::vector<uint16_t> out(count);
    EXPECT_EQ(device_->LockBuffer(buffer, 0, count * 2, plat::gpu::lock::kReadOnly, &bits),
              Result::kOk);
    if (bits) std::memcpy(out.data(), bits, count * 2);
    device_->UnlockBuffer(buffer);
    return out;
  }
  // Members are destroyed in reverse order, so the manager's reference goes before the device, and
  // the device before the system that made it.
  std::unique_ptr<plat::gpu::System> system_;
  std::unique_ptr<plat::gpu::Device> device_;
  NiPointer<NiDX9IndexBufferManager> manager_;
};

TEST_F(IndexBuffers, PointQuadsAreTwoTrianglesEach) {
  const Handle buffer = manager_->ResizeTempPointConnectivity(3, true, 0, Pool::kManaged);
  ASSERT_NE(buffer, 0u);
  // Three quads of 6 indices at 2 bytes each: 3 * 6 * 2 = 36.
  EXPECT_EQ(manager_->GetPointBufferBytes(), 36u);
  // Quad q covers vertices 4q to 4q + 3 as (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3); q = 2 gives 8,
  // 9, 10 and 8, 10, 11.
  const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
  EXPECT_EQ(Read(buffer, 18), expected);
}

TEST_F(IndexBuffers, PointBufferGrowsButNeverShrinks) {
  const Handle big = manager_->ResizeTempPointConnectivity(100, true, 0, Pool::kManaged);
  ASSERT_NE(big, 0u);
  const uint64_t locks = plat::gpu::record::CallCount(*device_, "LockBuffer");
  // Ten quads need 120 bytes and the buffer holds 1200, so the same handle returns without a lock.
  EXPECT_EQ(manager_->ResizeTempPointConnectivity(10, false, 0, Pool::kManaged), big);
  EXPECT_EQ(plat::gpu::record::CallCount(*device_, "LockBuffer"), locks);
  const Handle bigger = manager_->ResizeTempPointConnectivity(200, false, 0, Pool::kManaged);
  EXPECT_NE(bigger, big);
  EXPECT_EQ(manager_->GetPointBufferBytes(), 2400u);
  // Index 1197 is 6 * 199 + 3, the start of the last quad's second triangle, so it names that
  // quad's first vertex, 796.
  EXPECT_EQ(Read(bigger, 1200)[1197], 4 * 199 + 0);
  EXPECT_EQ(manager_->ResizeTempPointConnectivity(0, true, 0, Pool::kManaged), 0u);
}

TEST_F(IndexBuffers, LineFlagsJoinVerticesAndCloseTheLoop) {
  // Flag i joins vertex i to the next one, and the last flag wraps to vertex 0: flag 0 gives 0, 1,
  // flag 1 nothing, flag 2 gives 2, 0.
  const uint8_t flags[3] = {1, 0, 1};
  uint32_t count = 99;
  const Handle buffer = manager_->ResizeTempLineConnectivity(3, flags, &count, 0, Pool::kManaged);
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(Read(buffer, 4), (std::vector<uint16_t>{0, 1, 2, 0}));
  EXPECT_EQ(manager_->ResizeTempLineConnectivity(3, nullptr, &count, 0, Pool::kManaged), 0u);
}

TEST_F(IndexBuffers, PackReusesOnlyAMatchingBuffer) {
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  uint32_t bytes = 0;
  const Handle first = manager_->PackBuffer(indices, 6, 8, 0, &bytes, Pool::kManaged, 0);
  ASSERT_NE(first, 0u);
  // The size follows the room asked for, 8 indices of 2 bytes, and not the 6 copied.
  EXPECT_EQ(bytes, 16u);
  EXPECT_EQ(Read(first, 6), (std::vector<uint16_t>(indices, indices + 6)));

  bytes = 0;
  EXPECT_EQ(manager_->PackBuffer(indices, 6, 8, first, &bytes, Pool::kManaged, 0), first);
  EXPECT_EQ(bytes, 0u);  // reused: no new size
  const Handle other = manager_->PackBuffer(indices, 6, 8, first, &bytes, Pool::kSystemMemory, 0);
  EXPECT_NE(other, first);
  EXPECT_EQ(bytes, 16u);
  EXPECT_EQ(manager_->PackBuffer(nullptr, 6, 8, 0, &bytes, Pool::kManaged, 0), 0u);
  // Nine indices do not fit in room for eight, so no buffer is made.
  EXPECT_EQ(manager_->PackBuffer(indices, 9, 8, 0, &bytes, Pool::kManaged, 0), 0u);
  // With no indices to copy the buffer comes back unfilled.
  EXPECT_NE(manager_->PackBuffer(indices, 0, 4, 0, &bytes, Pool::kManaged, 0), 0u);
}

TEST_F(IndexBuffers, ReleaseAllDropsTheScratchBuffers) {
  const uint8_t flags[2] = {1, 1};
  manager_->ResizeTempPointConnectivity(4, true, 0, Pool::kManaged);
  manager_->ResizeTempLineConnectivity(2, flags, nullptr, 0, Pool::kManaged);
  const uint32_t live = device_->LiveResources();
  manager_->ReleaseAll();
  EXPECT_EQ(device_->LiveResources(), live - 2);
  EXPECT_EQ(manager_->GetPointBufferBytes(), 0u);
  EXPECT_EQ(manager_->GetLineBufferBytes(), 0u);
}

TEST_F(IndexBuffers, ReleasedIndexBuffersLeaveTheDescriptionList) {
  const uint16_t indices[3] = {0, 1, 2};
  {
    NiDX9GeometryRendererData data(device_.get());
    for (int i = 0; i < 4; ++i) {
      // A pool the last buffer is not in makes a new one each time, as a repack may.
      const Pool pool = i % 2 ? Pool::kSystemMemory : Pool::kManaged;
      const Handle ib =
          manager_->PackBuffer(indices, 3, 3, data.GetIndexBuffer(), nullptr, pool, 0);
      ASSERT_NE(ib, 0u);
      // The old buffer has to go before the new one is set; its description leaves with it, which
      // keeps the count at 1 on each pass.
      if (ib != data.GetIndexBuffer()) data.ReleaseIndexBuffer();
      data.SetIndexBuffer(ib, 3, manager_);
      EXPECT_EQ(manager_->GetDescCount(), 1u);
    }
    EXPECT_TRUE(manager_->GetDesc(data.GetIndexBuffer(), nullptr));
  }
  EXPECT_EQ(manager_->GetDescCount(), 0u);
}

class Streams : public NiDX9GeometryRendererData::StreamOwner {
 public:
  void ReleaseStream(Handle buffer) override { released.push_back(buffer); }
  std::vector<Handle> released;
};

TEST(GeometryRendererData, StreamsAndComponents) {
  Streams owner;
  {
    NiDX9GeometryRendererData data(nullptr, &owner);
    EXPECT_FALSE(data.AllStreamsValid());
    data.SetStreamCount(3);
    data.SetStream(0, 11, 12);
    data.SetStream(1, 12, 8);
    data.SetStream(2, 13, 4);
    EXPECT_TRUE(data.AllStreamsValid());
    // Shrinking hands back streams 1 and 2. The 12 released is stream 1's buffer, not stream 0's
    // stride of 12.
    data.SetStreamCount(1);
    EXPECT_EQ(owner.released, (std::vector<Handle>{12, 13}));
    EXPECT_EQ(data.GetStride(0), 12u);
    data.SetStreamCount(2);
    EXPECT_FALSE(data.AllStreamsValid());
    data.SetFVF(0x112);
    EXPECT_EQ(data.GetFVF(), 0x112u);
    // The top byte holds the number of texture sets. With 2 there, semantics 5 and 6 are present
    // and 7 is not.
    data.SetVertexFlags(NiDX9GeometryRendererData::VERTEX_NORMALS | (2u << 24));
    struct Case {
      int32_t semantic;
      bool has;
    };
    for (Case c : {Case{3, true}, Case{4, false}, Case{5, true}, Case{6, true}, Case{7, false},
                   Case{13, false}, Case{0, false}, Case{-1, false}})
      EXPECT_EQ(data.HasVertexComponent(c.semantic), c.has) << c.semantic;
  }
  // Destruction releases stream 0's buffer 11; the empty stream 1 adds nothing.
  EXPECT_EQ(owner.released, (std::vector<Handle>{12, 13, 11}));
}

}  // namespace
