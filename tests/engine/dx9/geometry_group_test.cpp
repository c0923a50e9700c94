// Geometry groups and their manager: which group a request gets, renderer
// data made once per holder with its layout, shared 64 KiB blocks with
// their ranges and free-block list, private buffers, dynamic rings with
// discard and no-overwrite locks, skin partitions, and what a reset or a
// geometry's end does to them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_geometry_group_manager.h"
#include "platform/faults.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using Group = NiDX9GeometryGroup;
using plat::gpu::lock::kDiscard;
using plat::gpu::lock::kNoOverwrite;

// Makes an array of n elements from the engine's allocator, constructing each in place because
// NiMemAlloc returns raw memory. The tests hand the array over to geometry data and do not free it
// themselves.
template <typename T>
T* Engine(uint32_t n) {
  auto* p = static_cast<T*>(NiMemAlloc(sizeof(T) * n));
  for (uint32_t i = 0; i < n; ++i) new (&p[i]) T{};
  return p;
}

// Gives each test a renderer with its group manager and device, plus helpers that build geometry
// and pack it into a group. Many tests compare the device's count of live resources before and
// after, which shows buffers being made and freed.
class GeometryGroups : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
    manager_ = renderer_->GetGeometryGroupManager();
    ASSERT_NE(manager_, nullptr);
    device_ = renderer_->GetD3DDevice();
  }
  void TearDown() override {
    // Geometry kept by the fixture goes while the renderer and its groups still exist.
    data_.clear();
    renderer_ = nullptr;
    Dx9Test::TearDown();
  }
  // Triangle data of `vertices` vertices with the arrays asked for.
  NiTriShapeData* Shape(uint16_t vertices, bool normals = false, bool colours = false,
                        uint16_t sets = 0, uint16_t nbt = 0) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    // With nbt set, each vertex needs three vectors instead of one, so the normal array is three
    // times as long. Texture coordinates take one full run of vertices for each set.
    data->Replace(vertices, Engine<NiPoint3>(vertices),
                  normals ? Engine<NiPoint3>(vertices * (nbt ? 3u : 1u)) : nullptr,
                  colours ? Engine<NiColorF>(vertices) : nullptr,
                  sets ? Engine<NiPoint2>(vertices * sets) : nullptr, sets, nbt);
    // The fixture's reference keeps the data alive after the local pointer goes, so the raw
    // pointer returned is good until data_ is cleared.
    data_.push_back(data);
    return data;
  }
  // Made in the group with one stream of that stride.
  NiDX9GroupRendererData* Packed(Group* group, NiGeometryData* data, uint32_t stride,
                                 uint32_t vertices, uint32_t streams = 1) {
    // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(manager_->PackGeometry(group, data, nullptr));
    NiDX9GroupRendererData* rd = Group::GetRendererData(data);
    if (!rd) return nullptr;
    rd->SetStreamCount(streams);
    // All streams get the same stride, so a stream takes stride times vertices bytes once
    // AllocateStream is called. Nothing is allocated here.
    for (uint32_t i = 0; i < streams; ++i) rd->SetStream(i, 0, stride);
    rd->SetVertexCount(vertices);
    return rd;
  }
  NiDX9RendererPtr renderer_;
  NiDX9GeometryGroupManager* manager_ = nullptr;
  // Borrowed from the renderer, so it is of no use once a test drops renderer_.
  plat::gpu::Device* device_ = nullptr;
  // Keeps the shapes made by Shape alive until TearDown.
  std::vector<NiGeometryDataPtr> data_;
};

TEST_F(GeometryGroups, TheManagerMakesSharedGroupsAndKeepsOnePrivateAndOneDynamic) {
  // The renderer asked for the private and dynamic groups at creation.
  EXPECT_EQ(manager_->GetGroupCount(), 2u);
  EXPECT_EQ(NiDX9GeometryGroupManager::GetManager(), manager_);
  // The dynamic and private kinds exist once each, so asking again returns the group the renderer
  // already has and the count stays at 2. An unknown kind gives null.
  EXPECT_EQ(manager_->CreateGroup(Group::KIND_DYNAMIC), renderer_->GetDynamicGeometryGroup());
  EXPECT_EQ(manager_->CreateGroup(Group::KIND_PRIVATE), renderer_->GetPrivateGeometryGroup());
  EXPECT_EQ(manager_->GetGroupCount(), 2u);
  EXPECT_TRUE(renderer_->GetDynamicGeometryGroup()->IsDynamic());
  EXPECT_FALSE(renderer_->GetPrivateGeometryGroup()->IsDynamic());
  EXPECT_EQ(manager_->CreateGroup(3), nullptr);

  // Shared groups are made anew on each request, which takes the count from 2 to 4.
  Group* a = manager_->CreateGroup(Group::KIND_SHARED);
  Group* b = manager_->CreateGroup(Group::KIND_SHARED);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(manager_->GetGroupCount(), 4u);

  EXPECT_FALSE(manager_->DestroyGroup(nullptr));
  NiPointer<NiTriShapeData> data = Shape(4);
  ASSERT_TRUE(manager_->PackGeometry(a, data, nullptr));
  EXPECT_FALSE(manager_->IsGroupEmpty(a));
  EXPECT_FALSE(manager_->DestroyGroup(a));  // it has a member
  EXPECT_EQ(manager_->GetGroupCount(), 4u);
  EXPECT_TRUE(manager_->RemoveGeometry(data, nullptr));
  // The first removal took the renderer data away, so a second finds nothing and reports false.
  EXPECT_FALSE(manager_->RemoveGeometry(data, nullptr));
  EXPECT_TRUE(manager_->IsGroupEmpty(a));
  EXPECT_TRUE(manager_->DestroyGroup(a));
  EXPECT_TRUE(manager_->DestroyGroup(b));
  EXPECT_EQ(manager_->GetGroupCount(), 2u);
}

TEST_F(GeometryGroups, AnObjectGetsScreenSpaceRendererDataOnce) {
  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  NiPointer<NiTriShapeData> object = Shape(4);
  EXPECT_TRUE(manager_->AddObjectToGroup(group, object));
  EXPECT_FALSE(manager_->AddObjectToGroup(group, object));
  EXPECT_EQ(group->GetMemberCount(), 1u);
  NiDX9GroupRendererData* data = Group::GetRendererData(object);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetPrimitiveType(), plat::gpu::Primitive::kTriangleList);
  // This is 0x400000 for colours plus 1 << 24 for one texture set, the same bits as in the layout
  // table of the next test.
  EXPECT_EQ(data->GetVertexFlags(), 0x1400000u);
  EXPECT_EQ(data->GetGroup(), group);
  EXPECT_TRUE(manager_->RemoveObjectFromGroup(object));
  EXPECT_FALSE(manager_->RemoveObjectFromGroup(object));
  EXPECT_EQ(group->GetMemberCount(), 0u);
}

TEST_F(GeometryGroups, RendererDataTakesItsLayoutFromTheGeometryData) {
  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  // Each row gives the arrays present and the flags they lead to. Normals add 0x800000, colours
  // 0x400000, and binormals with tangents a further 0x200000; the number of texture sets goes in
  // from bit 24. Normals, colours and two sets thus give 0xC00000 | 2 << 24.
  struct Case {
    bool strips, normals, colours;
    uint16_t sets, nbt;
    plat::gpu::Primitive primitive;
    uint32_t flags;
  } cases[] = {
      {false, false, false, 0, 0, plat::gpu::Primitive::kTriangleList, 0},
      {false, true, true, 2, 0, plat::gpu::Primitive::kTriangleList, 0xC00000 | 2u << 24},
      {false, true, false, 1, 0x1000, plat::gpu::Primitive::kTriangleList, 0xA00000 | 1u << 24},
      {true, false, true, 0, 0, plat::gpu::Primitive::kTriangleStrip, 0x400000},
      // More sets than the device has stages: capped at its stage count.
      {false, false, false, 40, 0, plat::gpu::Primitive::kTriangleList,
       NiDX9Renderer::GetTextureStageCount() << 24},
  };
  for (const Case& c : cases) {
    NiGeometryData* data = nullptr;
    if (c.strips) {
      // Strips are built by hand because Shape makes triangle lists only. The pointer is also put
      // in data_, so the object outlives this branch.
      NiPointer<NiTriStripsData> strips = new NiTriStripsData;
      strips->Replace(4, Engine<NiPoint3>(4), nullptr, c.colours ? Engine<NiColorF>(4) : nullptr,
                      nullptr, 0, 0);
      data_.push_back(strips);
      data = strips;
    } else {
      data = Shape(4, c.normals, c.colours, c.sets, c.nbt);
    }
    ASSERT_TRUE(manager_->PackGeometry(group, data, nullptr));
    EXPECT_FALSE(manager_->PackGeometry(group, data, nullptr));  // made once
    NiDX9GroupRendererData* rd = Group::GetRendererData(data);
    ASSERT_NE(rd, nullptr);
    EXPECT_EQ(rd->GetPrimitiveType(), c.primitive);
    EXPECT_EQ(rd->GetVertexFlags(), c.flags);
  }
  // One member for each of the five rows; the refused second packing added none.
  EXPECT_EQ(group->GetMemberCount(), 5u);
}

TEST_F(GeometryGroups, SharedGeometryOfOneLayoutPacksIntoOneBlock) {
  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  NiDX9GroupRendererData* first = Packed(group, Shape(50), 20, 50);     // 1000 bytes
  NiDX9GroupRendererData* second = Packed(group, Shape(100), 20, 100);  // 2000 bytes
  // Taken before any stream is allocated, so the checks below count only the buffers made for
  // these two shapes.
  const uint32_t live = device_->LiveResources();
  NiDX9VertexBufferRange* a = group->AllocateStream(first, 0);
  NiDX9VertexBufferRange* b = group->AllocateStream(second, 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(device_->LiveResources(), live + 1);  // one 64 KiB buffer
  EXPECT_EQ(a->m_uiVB, b->m_uiVB);
  EXPECT_EQ(a->m_uiOffset, 0u);
  // The first range takes 50 * 20 = 1000 bytes, so the second starts at 1000. Divided by the
  // stride of 20 that is base vertex 50, which lets both shapes draw from one buffer.
  EXPECT_EQ(b->m_uiOffset, 1000u);
  EXPECT_EQ(second->GetBaseVertexIndex(), 50u);
  EXPECT_EQ(second->GetStream(0), b->m_uiVB);
  EXPECT_TRUE(second->AllStreamsValid());
  NiDX9VertexBufferBlock* block = a->m_pkBlock;
  EXPECT_EQ(block->m_uiSize, 65536u);
  EXPECT_EQ(block->m_uiUsage, 8u);

  group->ReleaseStream(first, 0);
  // Freeing the first range leaves a hole at the front: the used end stays at 1000 + 2000 = 3000,
  // while the free total counts the hole and leaves only the second shape's 2000 bytes out.
  EXPECT_EQ(block->m_uiUsedEnd, 3000u);
  EXPECT_EQ(block->m_uiTotalFree, 65536u - 2000u);
  EXPECT_EQ(first->GetStream(0), 0u);
  group->ReleaseStream(second, 0);
  EXPECT_EQ(device_->LiveResources(), live);  // the empty block went
  auto* shared = static_cast<NiDX9SharedGeometryGroup*>(group);
  // The pool is looked up by the stride with the top bit set. It outlives its last block, so it is
  // still found, with a block count of 0.
  const NiDX9VertexBufferPool* pool = shared->GetPool(20u | 0x80000000u);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->GetBlockCount(), 0u);
  group->ReleaseStream(second, 0);  // an empty entry is ignored
  group->ReleaseStream(second, 7);  // and so is one past the streams
}

TEST_F(GeometryGroups, PoolBlocksFollowTheFreeSpaceRules) {
  NiDX9VertexBufferPool pool(0x42, 0, device_);
  // 128 bytes or less left: out of the free-block list.
  NiDX9VertexBufferRange* full = pool.Allocate(65536 - 128, false);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(pool.GetFreeBlockHead(), nullptr);
  // Needs a second block, as only 128 bytes are left in the first. Its remaining 1000 bytes are
  // enough to put it on the free list.
  NiDX9VertexBufferRange* roomy = pool.Allocate(65536 - 1000, false);
  ASSERT_NE(roomy, nullptr);
  EXPECT_NE(roomy->m_pkBlock, full->m_pkBlock);
  ASSERT_NE(pool.GetFreeBlockHead(), nullptr);
  EXPECT_EQ(pool.GetFreeBlockHead()->m_uiFreeSpace, 1000u);
  // The next request fits the roomy block.
  NiDX9VertexBufferRange* small = pool.Allocate(500, false);
  EXPECT_EQ(small->m_pkBlock, roomy->m_pkBlock);
  // It starts where the 64536 bytes of the earlier range end, and leaves 500 of the 1000 bytes
  // free.
  EXPECT_EQ(small->m_uiOffset, 65536u - 1000u);
  // A forced new block even when one has room; above 64 KiB exactly the size.
  EXPECT_NE(pool.Allocate(100, true)->m_pkBlock, roomy->m_pkBlock);
  NiDX9VertexBufferRange* big = pool.Allocate(70000, false);
  EXPECT_EQ(big->m_pkBlock->m_uiSize, 70000u);
  // The four are the full block, the roomy one, the forced one and the 70000-byte one. Of these
  // only the roomy block with 500 bytes free and the forced one with 65436 have more than 128
  // left, so the list should hold them in that order.
  EXPECT_EQ(pool.GetBlockCount(), 4u);

  // The free-block list stays ordered by free space.
  for (const NiDX9VertexBufferBlock* b = pool.GetFreeBlockHead(); b && b->m_pkNext; b = b->m_pkNext)
    EXPECT_LE(b->m_uiFreeSpace, b->m_pkNext->m_uiFreeSpace);

  // With this flag even a small request gets a block of just its own size instead of 64 KiB.
  NiDX9VertexBufferPool exact(0x42, NiDX9VertexBufferPool::EXACT_BLOCKS, device_);
  EXPECT_EQ(exact.Allocate(300, false)->m_pkBlock->m_uiSize, 300u);
  NiDX9VertexBufferPool software(0x42, NiDX9VertexBufferPool::SOFTWARE_VP, device_);
  // The flag adds 16 to the usage of 8 that the ordinary shared block has.
  EXPECT_EQ(software.GetUsage(), 24u);
}

TEST_F(GeometryGroups, SpareRecordsComeThirtyTwoAtATime) {
  // The spare lists are static and may hold records from earlier work, so the count has to start
  // from nothing.
  Group::DestroySpareLists();
  EXPECT_EQ(Group::GetSpareRangeCount(), 0u);
  NiDX9VertexBufferRange* range = Group::TakeSpareRange();
  // An empty list is filled with 32 records and one of them is handed out. Giving it back makes
  // 32.
  EXPECT_EQ(Group::GetSpareRangeCount(), 31u);
  Group::GiveSpareRange(range);
  EXPECT_EQ(Group::GetSpareRangeCount(), 32u);
  NiDX9VertexBufferBlock* block = Group::TakeSpareBlock();
  EXPECT_EQ(Group::GetSpareBlockCount(), 31u);
  Group::GiveSpareBlock(block);
  Group::DestroySpareLists();
  EXPECT_EQ(Group::GetSpareRangeCount() + Group::GetSpareBlockCount(), 0u);
}

TEST_F(GeometryGroups, DynamicStreamsRunRoundRingsWithDiscardAndNoOverwrite) {
  Group* group = renderer_->GetDynamicGeometryGroup();
  // One request for ring space with the offset, lock flags and ring capacity expected after it.
  // The rows build on each other, since all use a stride of 2 and so share one ring.
  struct Step {
    uint32_t bytes;
    uint32_t offset, flags, capacity;
  } steps[] = {
      {1000, 0, kDiscard, 2048},      {1000, 1000, kNoOverwrite, 2048},
      {1000, 0, kDiscard, 2048},  // no room left: started over
      {2050, 0, kDiscard, 2080},  // grown: rounded down to 16, plus 32
      {16, 2050, kNoOverwrite, 2080},
  };
  // The second request fits behind the first, so it starts at 1000 without overwriting. The third
  // would end at 3000, past 2048, and starts over with a discard. 2050 bytes exceed the whole
  // ring, so it grows to 2048 + 32 = 2080; the last 16 then end at 2066 and still fit.
  for (const Step& s : steps) {
    NiPointer<NiTriShapeData> data = Shape(uint16_t(s.bytes / 2));
    NiDX9GroupRendererData* rd = Packed(group, data, 2, s.bytes / 2);
    NiDX9VertexBufferRange* record = group->AllocateStream(rd, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_uiOffset, s.offset) << s.bytes;
    EXPECT_EQ(record->m_uiLockFlags, s.flags) << s.bytes;
    EXPECT_EQ(record->m_pkRing->GetCapacity(), s.capacity) << s.bytes;
    // The base vertex is the byte offset over the stride, so an offset of 2050 gives vertex 1025.
    // A discard brings it back to 0.
    EXPECT_EQ(rd->GetBaseVertexIndex(), s.offset / 2);
    EXPECT_NE(record->m_uiVB, 0u);
  }
  auto* dynamic = static_cast<NiDX9DynamicGeometryGroup*>(group);
  ASSERT_NE(dynamic->GetRing(2u | 0x80000000u), nullptr);

  // Geometry of two streams: each stream restarts a ring of its own.
  NiPointer<NiTriShapeData> two = Shape(10);
  // Ten vertices with two streams of stride 12. One base vertex index serves both streams, so both
  // must start at the same vertex; in a ring shared by the two, the second would begin at byte 120
  // instead of 0.
  NiDX9GroupRendererData* rd = Packed(group, two, 12, 10, 2);
  NiDX9VertexBufferRange* s0 = group->AllocateStream(rd, 0);
  NiDX9VertexBufferRange* s1 = group->AllocateStream(rd, 1);
  ASSERT_TRUE(s0 && s1);
  EXPECT_NE(s0->m_pkRing, s1->m_pkRing);
  EXPECT_EQ(s0->m_uiLockFlags, kDiscard);
  EXPECT_EQ(s1->m_uiOffset, 0u);
  EXPECT_EQ(rd->GetBaseVertexIndex(), 0u);
  // Removing the data leaves the shared records alone.
  EXPECT_TRUE(manager_->RemoveGeometry(two, nullptr));
  // A dynamic record belongs to the ring's users together, so its buffer must survive when one
  // piece of geometry leaves.
  EXPECT_NE(s0->m_uiVB, 0u);
}

TEST_F(GeometryGroups, TheDynamicGroupMarksItsGeometryVolatileAndChanged) {
  NiPointer<NiTriShapeData> data = Shape(3);
  // Starts the data off as static, so the flags checked after packing must come from the dynamic
  // group.
  data->SetConsistency(NiGeometryData::STATIC);
  ASSERT_TRUE(manager_->PackGeometry(renderer_->GetDynamicGeometryGroup(), data, nullptr));
  EXPECT_EQ(data->GetDirtyFlags(), 0x8FFFu);
}

TEST_F(GeometryGroups, PrivateStreamsHaveABufferEach) {
  Group* group = renderer_->GetPrivateGeometryGroup();
  NiPointer<NiTriShapeData> data = Shape(30);
  NiDX9GroupRendererData* rd = Packed(group, data, 24, 30);
  const uint32_t live = device_->LiveResources();
  NiDX9VertexBufferRange* record = group->AllocateStream(rd, 0);
  ASSERT_NE(record, nullptr);
  // 30 vertices of 24 bytes each, in a buffer of exactly that size.
  EXPECT_EQ(record->m_uiSize, 720u);
  EXPECT_EQ(record->m_uiOffset, 0u);
  EXPECT_EQ(device_->LiveResources(), live + 1);
  // No other geometry uses a private buffer, so removing its owner frees it at once and the live
  // count returns to where it began.
  EXPECT_TRUE(manager_->RemoveGeometry(data, nullptr));
  EXPECT_EQ(device_->LiveResources(), live);

  // A buffer that cannot be made leaves the stream empty.
  NiPointer<NiTriShapeData> other = Shape(30);
  rd = Packed(group, other, 24, 30);
  // Armed after packing, so that only the buffer's creation meets the fault, and disarmed right
  // after, so that nothing later does.
  plat::ArmFault(plat::Fault::kGpuOutOfMemory);
  EXPECT_EQ(group->AllocateStream(rd, 0), nullptr);
  plat::DisarmFault(plat::Fault::kGpuOutOfMemory);
  EXPECT_FALSE(rd->AllStreamsValid());
}

TEST_F(GeometryGroups, SkinnedGeometryIsHandledOnePartitionAtATime) {
  // Two quads with bones per column, split at two bones a partition.
  NiPointer<NiTriShapeData> mesh = Shape(6);
  NiPointer<NiSkinData> skin = new NiSkinData;
  skin->SetBoneCount(3);
  // Bone i moves vertices 2i and 2i + 1 with full weight, so the first quad needs bones 0 and 1
  // and the second bones 1 and 2. Together that is three bones, and a limit of two forces at least
  // two partitions.
  for (uint16_t i = 0; i < 3; ++i)
    skin->SetBoneWeights(i, {{uint16_t(2 * i), 1.0f}, {uint16_t(2 * i + 1), 1.0f}});
  // The index list is copied into engine memory because the mesh takes the array over; the local
  // table cannot be given away.
  uint16_t* list = Engine<uint16_t>(12);
  const uint16_t tris[12] = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
  for (int i = 0; i < 12; ++i) list[i] = tris[i];
  mesh->ReplaceTriangles(4, list);
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  ASSERT_TRUE(partitions->MakePartitions(*mesh, *skin, 2, 2, false));
  ASSERT_GE(partitions->GetPartitionCount(), 2u);
  NiPointer<NiSkinInstance> instance = new NiSkinInstance;
  instance->SetSkinPartition(partitions);

  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  // With the flag on and a skin instance given, each partition gets renderer data and becomes a
  // member of its own, while the mesh itself gets none.
  manager_->SetPartitionFlag(true);
  ASSERT_TRUE(manager_->PackGeometry(group, mesh, instance));
  EXPECT_FALSE(manager_->PackGeometry(group, mesh, instance));
  EXPECT_EQ(group->GetMemberCount(), partitions->GetPartitionCount());
  for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i)
    EXPECT_NE(Group::GetRendererData(&partitions->GetPartitions()[i]), nullptr);
  EXPECT_EQ(Group::GetRendererData(mesh), nullptr);
  EXPECT_TRUE(manager_->RemoveGeometry(mesh, instance));
  EXPECT_FALSE(manager_->RemoveGeometry(mesh, instance));
  EXPECT_EQ(group->GetMemberCount(), 0u);

  // Renderer data the packer hung on a partition is not a group's.
  NiDX9GeometryRendererData packers(nullptr, nullptr);
  // Puts a foreign record on a partition. The group code must neither take it for its own nor
  // remove it, so the lookup gives null, the removal reports false and the pointer stays.
  partitions->GetPartitions()[0].m_pkBuffData = &packers;
  EXPECT_EQ(Group::GetRendererData(&partitions->GetPartitions()[0]), nullptr);
  EXPECT_FALSE(manager_->RemoveGeometry(mesh, instance));
  EXPECT_EQ(partitions->GetPartitions()[0].m_pkBuffData, &packers);
  // The record is a local object that the partition does not own, and it is destroyed before the
  // partitions are, so the pointer has to be cleared first.
  partitions->GetPartitions()[0].m_pkBuffData = nullptr;

  // Without the flag the geometry data itself gets the data.
  manager_->SetPartitionFlag(false);
  ASSERT_TRUE(manager_->PackGeometry(group, mesh, instance));
  EXPECT_NE(Group::GetRendererData(mesh), nullptr);
  EXPECT_EQ(Group::GetRendererData(&partitions->GetPartitions()[0]), nullptr);
  // The data now hangs on the mesh, so it is removed without the skin instance.
  EXPECT_TRUE(manager_->RemoveGeometry(mesh, nullptr));
}

TEST_F(GeometryGroups, StreamsOfALoweredStreamCountAreStillGivenBack) {
  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  NiPointer<NiTriShapeData> data = Shape(8);
  const uint32_t live = device_->LiveResources();
  NiDX9GroupRendererData* rd = Packed(group, data, 12, 8, 2);
  NiDX9VertexBufferRange* s0 = group->AllocateStream(rd, 0);
  NiDX9VertexBufferRange* s1 = group->AllocateStream(rd, 1);
  ASSERT_TRUE(s0 && s1);
  // Separate blocks let both streams start at the same vertex, as the single base vertex index
  // requires.
  EXPECT_NE(s0->m_pkBlock, s1->m_pkBlock);  // several streams: a block each
  EXPECT_EQ(device_->LiveResources(), live + 2);
  // Stream 1 still holds a range although the count no longer covers it. Removal has to look past
  // the count, or its buffer would stay behind and the live count would end one too high.
  rd->SetStreamCount(1);
  EXPECT_TRUE(manager_->RemoveGeometry(data, nullptr));
  EXPECT_EQ(device_->LiveResources(), live);
}

TEST_F(GeometryGroups, AGeometryThatGoesTakesItsRendererDataWithIt) {
  Group* group = manager_->CreateGroup(Group::KIND_SHARED);
  NiGeometryData* raw = nullptr;
  {
    // Built here and not by Shape, which would keep a reference in data_ and so keep the data
    // alive beyond this block.
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, Engine<NiPoint3>(3), nullptr, nullptr, nullptr, 0, 0);
    raw = data;
    NiDX9GroupRendererData* rd = Packed(group, data, 12, 3);
    ASSERT_NE(group->AllocateStream(rd, 0), nullptr);
    data_.clear();
  }
  EXPECT_EQ(Group::GetRendererData(raw), nullptr);
  EXPECT_EQ(group->GetMemberCount(), 0u);
}

TEST_F(GeometryGroups, AResetLetsTheRingsGoAndTheRendererEndsEveryGroup) {
  Group* group = renderer_->GetDynamicGeometryGroup();
  NiPointer<NiTriShapeData> data = Shape(10);
  NiDX9GroupRendererData* rd = Packed(group, data, 4, 10);
  NiDX9VertexBufferRange* record = group->AllocateStream(rd, 0);
  ASSERT_NE(record, nullptr);
  // A reset makes the dynamic group give up its ring buffers. The geometry stays a member with its
  // renderer data, so the next AllocateStream can fill the stream again without packing anew.
  ASSERT_TRUE(renderer_->ResetDevice());
  EXPECT_EQ(record->m_uiVB, 0u);  // the record stays, its buffer went
  EXPECT_EQ(record->m_pkRing, nullptr);
  EXPECT_NE(group->AllocateStream(rd, 0)->m_uiVB, 0u);  // a new ring

  Group* shared = manager_->CreateGroup(Group::KIND_SHARED);
  NiPointer<NiTriShapeData> kept = Shape(10);
  ASSERT_NE(shared->AllocateStream(Packed(shared, kept, 12, 10), 0), nullptr);
  // Ending the renderer ends the manager and its groups. Both shapes are still held by local
  // pointers, so the null lookups show that the groups took their data off living geometry.
  renderer_ = nullptr;
  EXPECT_EQ(NiDX9GeometryGroupManager::GetManager(), nullptr);
  EXPECT_EQ(NiDX9DynamicGeometryGroup::Find(), nullptr);
  EXPECT_EQ(NiDX9PrivateGeometryGroup::Find(), nullptr);
  EXPECT_EQ(Group::GetRendererData(kept), nullptr);
  EXPECT_EQ(Group::GetRendererData(data), nullptr);
}

TEST_F(GeometryGroups, MembersLeaveFromAnyPlaceAndTheRestGoWithTheirGroup) {
  // Returns the one private group, in which each member has a buffer of its own. That lets the
  // live count below follow the removals one for one.
  Group* group = manager_->CreateGroup(Group::KIND_PRIVATE);
  std::vector<NiGeometryData*> members;
  for (uint32_t i = 0; i < 6; ++i) {
    members.push_back(Shape(8));
    ASSERT_NE(group->AllocateStream(Packed(group, members.back(), 12, 8), 0), nullptr);
  }
  const uint32_t live = device_->LiveResources();
  // A middle one, the first, the last, then one joins at the end.
  for (uint32_t i : {2u, 0u, 5u}) EXPECT_TRUE(manager_->RemoveGeometry(members[i], nullptr));
  EXPECT_EQ(group->GetMemberCount(), 3u);
  EXPECT_EQ(device_->LiveResources(), live - 3);
  NiGeometryData* late = Shape(8);
  ASSERT_NE(group->AllocateStream(Packed(group, late, 12, 8), 0), nullptr);
  // Takes 3 from between 1 and 4, leaving 1, 4 and the late one. A broken link from any of the
  // earlier removals would show here or when the group ends.
  EXPECT_TRUE(manager_->RemoveGeometry(members[3], nullptr));
  EXPECT_EQ(group->GetMemberCount(), 3u);
  // The renderer's end takes the rest, every holder forgetting its data.
  renderer_ = nullptr;
  for (NiGeometryData* data : {members[1], members[4], late})
    EXPECT_EQ(Group::GetRendererData(data), nullptr);
}

}  // namespace
