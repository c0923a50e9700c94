// The second renderer's data streams on the recording run-time: the access
// tables, locks of every usage, the immutable stream that waits for its
// first unlock, resizing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;
using S = NiD3D10DataStream;

namespace {

// Reads buffer contents straight from the recording run-time, so a test can check what was stored
// without taking a lock, which would itself change the stream's state or be refused.
class D3D10DataStream : public d3d10_test::RendererTest {
 protected:
  static std::vector<uint8_t> Bytes(const S& stream) {
    return rec::SubresourceBytes(*stream.GetBuffer(), 0);
  }
};

// Access masks are built from usage and CPU flags, and usage is found again from a mask. The way
// back is looser than the way out: 0x10 alone already means dynamic, as 0x16 does, and 0x06 means
// default just as 0x0E does.
TEST(D3D10DataStreamTables, AccessFlagsAndTheirReverse) {
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kDynamic, rt::cpu::kWrite), 0x16u);
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kImmutable, 0), 0x04u);
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kDefault, 0), 0x0Eu);
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kStaging, rt::cpu::kWrite), 0x02u);
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kStaging, rt::cpu::kRead), 0x01u);
  EXPECT_EQ(S::AccessFlagsOf(rt::Usage::kStaging, rt::cpu::kRead | rt::cpu::kWrite), 0x03u);
  EXPECT_EQ(S::UsageOfAccess(0x16), rt::Usage::kDynamic);
  EXPECT_EQ(S::UsageOfAccess(0x10), rt::Usage::kDynamic);
  EXPECT_EQ(S::UsageOfAccess(0x04), rt::Usage::kImmutable);
  EXPECT_EQ(S::UsageOfAccess(0x0E), rt::Usage::kDefault);
  EXPECT_EQ(S::UsageOfAccess(0x06), rt::Usage::kDefault);
  EXPECT_EQ(S::UsageOfAccess(0x03), rt::Usage::kStaging);
  EXPECT_EQ(S::BindFlagsOf(0x1), rt::bind::kIndexBuffer);
  EXPECT_EQ(S::BindFlagsOf(0x2), rt::bind::kVertexBuffer);
  EXPECT_EQ(S::BindFlagsOf(0x4), rt::bind::kConstantBuffer);
  // The three usage bits give eight combinations, and each must survive the trip to bind flags and
  // back.
  for (uint32_t mask = 0; mask < 8; ++mask) EXPECT_EQ(S::UsageMaskOf(S::BindFlagsOf(mask)), mask);
}

// An immutable buffer cannot be filled after it is made, so without initial data the stream begins
// as a staging buffer with read and write access (0x03). The first Unlock makes the real immutable
// buffer from the bytes written, and access drops to 0x04.
TEST_F(D3D10DataStream, AnImmutableStreamWithoutDataWaitsForItsFirstUnlock) {
  NiD3D10DataStreamPtr stream;
  ASSERT_TRUE(S::Create(16, rt::Usage::kImmutable, rt::bind::kVertexBuffer, 0, 0, nullptr, stream));
  EXPECT_EQ(stream->GetUsage(), rt::Usage::kStaging);
  EXPECT_EQ(stream->GetAccessFlags(), 0x03u);
  // A staging buffer has no bind flags, so the stream has to remember the wanted usage until the
  // immutable buffer exists.
  EXPECT_EQ(stream->GetUsageMask(), uint32_t(S::USAGE_VERTEX)) << "already a vertex buffer";
  auto* bytes = static_cast<uint8_t*>(stream->Lock(S::LOCK_WRITE));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i + 1);
  stream->Unlock();
  EXPECT_EQ(stream->GetUsage(), rt::Usage::kImmutable);
  EXPECT_EQ(stream->GetAccessFlags(), 0x04u);
  EXPECT_EQ(stream->GetUsageMask(), uint32_t(S::USAGE_VERTEX));
  EXPECT_EQ(stream->GetBuffer()->GetDesc().bindFlags, rt::bind::kVertexBuffer);
  const std::vector<uint8_t> kept = Bytes(*stream);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kept[size_t(i)], uint8_t(i + 1));
  EXPECT_EQ(stream->Lock(S::LOCK_WRITE), nullptr) << "immutable now";
}

// Access 0x0E lacks the read bit 0x01, so a read lock is refused. A write lock hands out a staging
// copy, and Unlock carries it back to the buffer.
TEST_F(D3D10DataStream, ADefaultStreamLocksThroughAStagingCopyOnceAtATime) {
  std::vector<uint8_t> initial(32, 0xAA);
  const rt::SubresourceData data{initial.data(), 32, 32};
  NiD3D10DataStreamPtr stream;
  ASSERT_TRUE(S::Create(32, rt::Usage::kDefault, rt::bind::kIndexBuffer, 0, 0, &data, stream));
  EXPECT_EQ(stream->GetAccessFlags(), 0x0Eu);
  EXPECT_EQ(stream->Lock(S::LOCK_READ), nullptr) << "no read access";
  auto* bytes = static_cast<uint8_t*>(stream->Lock(S::LOCK_WRITE));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(stream->Lock(S::LOCK_WRITE), nullptr) << "locked already";
  // The copy has to be filled before it is handed out: Unlock writes back all 32 bytes, so
  // anything the caller leaves alone must already hold its old value.
  EXPECT_EQ(bytes[31], 0xAA) << "the copy starts with the buffer's bytes";
  bytes[0] = 1;
  bytes[1] = 2;
  stream->Unlock();
  EXPECT_FALSE(stream->IsLocked());
  const std::vector<uint8_t> kept = Bytes(*stream);
  EXPECT_EQ(kept[0], 1);
  EXPECT_EQ(kept[1], 2);
  EXPECT_EQ(kept[2], 0xAA) << "a partial write keeps the rest";
  EXPECT_NE(stream->Lock(S::LOCK_WRITE), nullptr) << "unlocked, it locks again";
  stream->Unlock();
}

// Neither kind needs a copy for locking. Dynamic streams accept only write locks, while a staging
// stream with access 0x03 accepts reading and writing in one lock.
TEST_F(D3D10DataStream, DynamicAndStagingStreamsAreMappedDirectly) {
  NiD3D10DataStreamPtr dynamic;
  ASSERT_TRUE(S::CreateForAccess(64, 0x16, S::USAGE_SHADER_CONSTANT, dynamic));
  EXPECT_EQ(dynamic->GetUsage(), rt::Usage::kDynamic);
  EXPECT_EQ(dynamic->GetBuffer()->GetDesc().bindFlags, rt::bind::kConstantBuffer);
  EXPECT_EQ(dynamic->GetBuffer()->GetDesc().cpuAccessFlags, rt::cpu::kWrite);
  EXPECT_EQ(dynamic->Lock(S::LOCK_READ), nullptr) << "a dynamic stream cannot be read";
  auto* bytes = static_cast<uint8_t*>(dynamic->Lock(S::LOCK_WRITE));
  ASSERT_NE(bytes, nullptr);
  bytes[5] = 9;
  dynamic->Unlock();
  EXPECT_EQ(Bytes(*dynamic)[5], 9);
  NiD3D10DataStreamPtr staging;
  ASSERT_TRUE(S::CreateForAccess(8, 0x03, S::USAGE_VERTEX, staging));
  EXPECT_EQ(staging->GetUsage(), rt::Usage::kStaging);
  // Vertex usage was asked for, but staging buffers cannot be bound, so it is dropped. This
  // differs from an immutable stream waiting for data, which keeps its usage mask.
  EXPECT_EQ(staging->GetBuffer()->GetDesc().bindFlags, 0u);
  EXPECT_EQ(staging->GetUsageMask(), 0u) << "no mask waits on a plain staging stream";
  auto* both = static_cast<uint8_t*>(staging->Lock(S::LOCK_READ | S::LOCK_WRITE));
  ASSERT_NE(both, nullptr);
  both[0] = 4;
  staging->Unlock();
  EXPECT_EQ(Bytes(*staging)[0], 4);
  EXPECT_EQ(staging->Lock(0), nullptr) << "an empty lock mask";
}

// There are two ways to fail. Size zero is refused before a stream object is made, so the pointer
// stays null; a buffer the run-time refuses still leaves a stream object behind.
TEST_F(D3D10DataStream, SizeZeroAndFailedBuffersAreRefused) {
  NiD3D10DataStreamPtr stream;
  EXPECT_FALSE(S::Create(0, rt::Usage::kDefault, rt::bind::kVertexBuffer, 0, 0, nullptr, stream));
  EXPECT_EQ(stream, nullptr);
  EXPECT_FALSE(S::CreateForAccess(0, 0x16, S::USAGE_VERTEX, stream));
  // A constant buffer of 20 bytes is not a multiple of 16: the run-time refuses it.
  EXPECT_FALSE(S::CreateForAccess(20, 0x16, S::USAGE_SHADER_CONSTANT, stream));
  // The call returned false, yet the pointer is set: callers must go by the result, not by the
  // pointer. The stream left behind has no buffer, size 0 and access 0, so its locks fail too.
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetBuffer(), nullptr);
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_EQ(stream->GetAccessFlags(), 0u);
  EXPECT_EQ(stream->Lock(S::LOCK_WRITE), nullptr);
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: NiD3D10DataStream::AllocateBuffer failed because buffer "
               "could not be created.\n");
}

// A buffer's width is fixed once made, so Resize creates a new one; usage, access and usage mask
// must carry over from the old.
TEST_F(D3D10DataStream, ResizeRemakesTheBufferWithItsSettings) {
  NiD3D10DataStreamPtr stream;
  ASSERT_TRUE(S::CreateForAccess(64, 0x16, S::USAGE_VERTEX, stream));
  ASSERT_TRUE(stream->Resize(256));
  EXPECT_EQ(stream->GetSize(), 256u);
  EXPECT_EQ(stream->GetBuffer()->GetDesc().byteWidth, 256u);
  EXPECT_EQ(stream->GetUsage(), rt::Usage::kDynamic);
  EXPECT_EQ(stream->GetAccessFlags(), 0x16u);
  EXPECT_EQ(stream->GetUsageMask(), uint32_t(S::USAGE_VERTEX));
}

TEST_F(D3D10DataStream, ALockedStreamIsUnlockedWhenItGoes) {
  NiD3D10DataStreamPtr stream;
  ASSERT_TRUE(S::Create(16, rt::Usage::kImmutable, rt::bind::kIndexBuffer, 0, 0, nullptr, stream));
  ASSERT_NE(stream->Lock(S::LOCK_WRITE), nullptr);
  rt::Device* device = renderer->GetD3D10Device();
  // Counted after the lock, so the difference below shows just the unmap done by the destructor.
  const uint64_t unmaps = rec::CallCount(*device, "Unmap");
  stream = nullptr;
  EXPECT_EQ(rec::CallCount(*device, "Unmap"), unmaps + 1);
  // The one buffer is the staging buffer from Create. Going through the normal Unlock would have
  // made a second, immutable one for a stream that is about to disappear.
  EXPECT_EQ(rec::CallCount(*device, "CreateBuffer"), 1u) << "not made immutable on the way out";
}

}  // namespace
