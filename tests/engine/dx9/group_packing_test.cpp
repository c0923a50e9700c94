// Geometry that a geometry group holds, packed by the renderer's packer on
// the recording device: each stream is written at its own range of the
// buffer the group placed it in (never the whole buffer from 0), the draw
// starts at the stream's base vertex, repacking one geometry leaves its
// neighbours' bytes alone, and dynamic rings are written with the lock
// flags of each piece.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_geometry_group_manager.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::EngineArray;
using plat::gpu::Handle;

// Binds the streams and indices of what it is given, as every shader does.
class BindingShader final : public NiShader {
 public:
  explicit BindingShader(plat::gpu::Device* device) : m_pkDevice(device) {}
  uint32_t FirstPass() override { return 1; }
  // The geometry's renderer data arrives as an untyped pointer; when it is null nothing is bound
  // and null goes back. Streams are bound from byte 0 even for a member of a shared buffer, so its
  // place there reaches the draw only through the base vertex.
  void* PrepareGeometryForRendering(const DrawContext& c) override {
    auto* b = static_cast<NiDX9GeometryRendererData*>(c.m_pvBufferData);
    for (uint32_t i = 0; b && i < b->GetStreamCount(); ++i)
      m_pkDevice->SetStreamSource(i, b->GetStream(i), 0, b->GetStride(i));
    if (b) m_pkDevice->SetIndices(b->GetIndexBuffer());
    return b;
  }

 private:
  // Borrowed, not owned: the fixture drops the material that uses this shader before the base
  // class takes its device down.
  plat::gpu::Device* m_pkDevice;
};

// Tests read the device's record of the current frame. Present starts a new frame, so each test
// calls it just before the steps whose locks or draws it counts.
class GroupPacking : public dx9_test::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // An assertion that fails in the base SetUp returns only from that function, so the renderer
    // may still be null here. The check after it then ends the set-up instead of reading through
    // null.
    if (renderer) manager = renderer->GetGeometryGroupManager();
    ASSERT_NE(manager, nullptr);
    material = NiSingleShaderMaterial::CreateFromShader(new BindingShader(device), true);
  }
  void TearDown() override {
    // Shapes and material go first, since the shapes use the material and its shader holds a bare
    // device pointer; the base class takes its part down after them.
    shapes.clear();
    material = nullptr;
    RendererTest::TearDown();
  }
  // A triangle at x = `x` with normals and an index list, made a member of
  // `group`.
  NiTriShape* Member(NiDX9GeometryGroup* group, float x, uint16_t kind) {
    // The first vertex carries `x` itself, so the float at the start of a member's range tells
    // whose vertices lie there.
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, EngineArray<NiPoint3>({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}),
                  EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr, nullptr, 0, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    data->SetConsistency(kind);
    NiTriShape* shape = Keep(data);
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void.
    EXPECT_TRUE(manager->PackGeometry(group, data, nullptr));
    // Only drawing through the renderer needs the material; Pack below calls the packer directly.
    shape->ApplyAndSetActiveMaterial(material, 0);
    return shape;
  }
  NiDX9GeometryRendererData* Pack(NiTriShape* shape) {
    return NiDX9GeometryPacker::Pack(*renderer, *shape, false, false);
  }
  // Keeps the lines that start with `prefix`, in the order recorded. Callers end a buffer's prefix
  // with a space, or "LockBuffer 1" would also match the locks of buffer 12.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    std::istringstream lines(plat::gpu::record::CurrentFrame(*device));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  // Builds the exact line the device records: handle, byte offset, byte count, flags. For buffer 7
  // and a stride of 24, the second triangle's lock would read "LockBuffer 7 72 72 0".
  static std::string Lock(Handle buffer, uint32_t offset, uint32_t bytes, uint32_t flags) {
    std::ostringstream s;
    s << "LockBuffer " << buffer << ' ' << offset << ' ' << bytes << ' ' << flags;
    return s.str();
  }
  // Reads a buffer back through a lock of its own, which is recorded like any other. Call it after
  // the frame's locks have been compared, or before the Present that starts the next frame.
  std::vector<uint8_t> Bytes(Handle buffer, uint32_t bytes) {
    std::vector<uint8_t> out(bytes);
    void* bits = nullptr;
    EXPECT_EQ(device->LockBuffer(buffer, 0, bytes, 0, &bits), plat::gpu::Result::kOk);
    // After a failed lock the result stays all zeros and keeps its size, so callers can still
    // index it.
    if (bits) std::memcpy(out.data(), bits, bytes);
    device->UnlockBuffer(buffer);
    return out;
  }
  // Copied out because a byte offset need not be aligned for a float. The offset must leave four
  // bytes before the end.
  float FloatAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    float value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
  }
  NiDX9GeometryGroupManager* manager = nullptr;
  NiMaterialPtr material;
};

TEST_F(GroupPacking, TwoShapesOfOneSharedBufferAreWrittenAtTheirOwnRanges) {
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  ASSERT_NE(group, nullptr);
  NiTriShape* a = Member(group, 5.0f, NiGeometryData::MUTABLE);
  NiTriShape* b = Member(group, 7.0f, NiGeometryData::MUTABLE);
  // Leaves whatever the grouping itself recorded in the previous frame, so the lists below hold
  // only the locks of the two packs.
  device->Present();
  NiDX9GeometryRendererData* bufferA = Pack(a);
  NiDX9GeometryRendererData* bufferB = Pack(b);
  ASSERT_TRUE(bufferA && bufferB);
  // The group's own data is what was packed.
  EXPECT_EQ(bufferA, NiDX9GeometryGroup::GetRendererData(a->GetModelData()));
  const Handle shared = bufferA->GetStream(0);
  ASSERT_NE(shared, 0u);
  EXPECT_EQ(bufferB->GetStream(0), shared);
  const uint32_t stride = bufferA->GetStride(0);
  ASSERT_GT(stride, 0u);
  // The whole list is compared, so an extra lock, a wider one or another order fails too. Each
  // range is three vertices long and the second begins where the first ends.
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(shared) + " "),
            (std::vector<std::string>{Lock(shared, 0, 3 * stride, 0),
                                      Lock(shared, 3 * stride, 3 * stride, 0)}));
  EXPECT_EQ(bufferA->GetBaseVertexIndex(), 0u);
  // The base vertex is the byte offset over the stride: 3 * stride / stride = 3.
  EXPECT_EQ(bufferB->GetBaseVertexIndex(), 3u);

  // Drawn from its own vertices of the shared buffer: nothing packed again.
  device->Present();
  // Nothing of `b` has changed since it was packed, so drawing it has no reason to lock the shared
  // buffer.
  renderer->Do_RenderShape(b);
  EXPECT_TRUE(Lines("LockBuffer " + std::to_string(shared) + " ").empty());
  const std::vector<std::string> draws = Lines("DrawIndexedPrimitive ");
  ASSERT_EQ(draws.size(), 1u);
  // In Direct3D's argument order: triangle list (4), base vertex 3, lowest index 0, three
  // vertices, first index 0, one triangle. The indices stay 0, 1, 2 and the base vertex moves them
  // to vertices 3, 4, 5. Only the start of the line is compared.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4 3 0 3 0 1", 0), 0u) << draws[0];
  EXPECT_EQ(
      Lines("SetStreamSource 0 " + std::to_string(shared) + " 0 " + std::to_string(stride)).size(),
      1u);

  // A changed position of one repacks its range alone.
  const uint32_t blockBytes = NiDX9VertexBufferPool::DEFAULT_BLOCK_SIZE;
  // The copy covers the whole block, so it holds the bytes of `b` and also the unused rest behind
  // them.
  const std::vector<uint8_t> before = Bytes(shared, blockBytes);
  EXPECT_FLOAT_EQ(FloatAt(before, 0), 5.0f);
  EXPECT_FLOAT_EQ(FloatAt(before, 3 * stride), 7.0f);
  a->GetModelData()->GetVertices()[0].x = 50.0f;
  // Writing into the vertex array does not by itself tell the packer anything; this mark makes the
  // next Pack write the positions again.
  a->GetModelData()->MarkAsChanged(1);
  device->Present();
  // Repacking keeps the same renderer data object, so pointers to it taken earlier stay good.
  ASSERT_EQ(Pack(a), bufferA);
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(shared) + " "),
            (std::vector<std::string>{Lock(shared, 0, 3 * stride, 0)}));
  const std::vector<uint8_t> after = Bytes(shared, blockBytes);
  EXPECT_FLOAT_EQ(FloatAt(after, 0), 50.0f);
  // Compares from the end of the first triangle's range to the end of the block, which takes in
  // the second triangle and the free space.
  EXPECT_TRUE(std::equal(after.begin() + 3 * stride, after.end(), before.begin() + 3 * stride))
      << "nothing past the repacked range changed";
  EXPECT_EQ(bufferA->GetStream(0), shared);
}

TEST_F(GroupPacking, DynamicPiecesAreWrittenWithTheirRingsLockFlags) {
  NiDX9GeometryGroup* group = renderer->GetDynamicGeometryGroup();
  ASSERT_NE(group, nullptr);
  // The dynamic group makes its members volatile: each pack a new piece.
  NiTriShape* a = Member(group, 1.0f, NiGeometryData::STATIC);
  NiTriShape* b = Member(group, 2.0f, NiGeometryData::STATIC);
  device->Present();
  NiDX9GeometryRendererData* bufferA = Pack(a);
  NiDX9GeometryRendererData* bufferB = Pack(b);
  ASSERT_TRUE(bufferA && bufferB);
  const Handle ring = bufferA->GetStream(0);
  // The size of one piece, three vertices. Both triangles have the same layout, so every offset in
  // this ring is a multiple of it.
  const uint32_t bytes = 3 * bufferA->GetStride(0);
  // The discarding lock at offset 0 lets the driver hand out fresh memory. The next piece must
  // promise not to overwrite, since a discard there would throw away the triangle just written in
  // front of it.
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(ring) + " "),
            (std::vector<std::string>{Lock(ring, 0, bytes, plat::gpu::lock::kDiscard),
                                      Lock(ring, bytes, bytes, plat::gpu::lock::kNoOverwrite)}));
  EXPECT_EQ(bufferB->GetBaseVertexIndex(), 3u);
  // Packed again: the next piece of the ring.
  ASSERT_EQ(Pack(a), bufferA);
  // Two pieces of three vertices come before this one. The base vertex moves with each pack of a
  // volatile member, here from 0 to 6, so a draw must take it after packing.
  EXPECT_EQ(bufferA->GetBaseVertexIndex(), 6u);
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(ring) + " ").back(),
            Lock(ring, 2 * bytes, bytes, plat::gpu::lock::kNoOverwrite));
}

TEST_F(GroupPacking, PrecachedMembersOfOneSharedBufferFlushThroughOneLock) {
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  NiTriShape* a = Member(group, 3.0f, NiGeometryData::STATIC);
  NiTriShape* b = Member(group, 4.0f, NiGeometryData::STATIC);
  ASSERT_TRUE(renderer->PrecacheGeometry(a, 0, 0));
  ASSERT_TRUE(renderer->PrecacheGeometry(b, 0, 0));
  NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
  // Each geometry has its own entry, though both lie in one buffer; they are joined only when the
  // queue is flushed.
  EXPECT_EQ(packer->GetPrecacheEntryCount(), 2u);
  NiDX9GeometryRendererData* bufferB = packer->FindBufferData(b->GetModelData());
  ASSERT_NE(bufferB, nullptr);
  const Handle shared = bufferB->GetStream(0);
  const uint32_t stride = bufferB->GetStride(0);
  // From here on the frame records only what the flush does.
  device->Present();
  packer->FlushPrecacheQueue();
  // The ranges of vertices 0 to 2 and 3 to 5 touch, so one lock of six vertices covers both.
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(shared) + " "),
            (std::vector<std::string>{Lock(shared, 0, 6 * stride, 0)}));
  // Vertex 3 is the first of `b`, whose x is 4: the joined lock still puts each member at its own
  // offset.
  EXPECT_FLOAT_EQ(FloatAt(Bytes(shared, 6 * stride), 3 * stride), 4.0f);
  EXPECT_EQ(bufferB->GetBaseVertexIndex(), 3u);
  // Purged before a flush, a member's queued work goes with it.
  NiTriShape* c = Member(group, 6.0f, NiGeometryData::STATIC);
  ASSERT_TRUE(renderer->PrecacheGeometry(c, 0, 0));
  // The flush emptied the queue, so the single entry belongs to `c`.
  EXPECT_EQ(packer->GetPrecacheEntryCount(), 1u);
  packer->PurgeGeometryBuffers(c->GetModelData());
  EXPECT_EQ(packer->GetPrecacheEntryCount(), 0u);
}

TEST_F(GroupPacking, APrecachedListCountingMoreTrianglesThanItHoldsPacksOnlyItsIndices) {
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  NiTriShape* a = Member(group, 3.0f, NiGeometryData::STATIC);
  // Four triangles counted over a list of one, as a crafted file may give.
  auto* data = static_cast<NiTriShapeData*>(a->GetModelData());
  // Raises the count alone. Four triangles would need twelve indices while the list still has
  // three, which the next line makes sure of before anything is queued.
  static_cast<NiTriBasedGeomData*>(data)->SetTriangleCount(4);
  ASSERT_EQ(data->GetTriListLength(), 3u);
  ASSERT_TRUE(renderer->PrecacheGeometry(a, 0, 0));
  NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
  NiDX9GeometryRendererData* buffer = packer->FindBufferData(data);
  ASSERT_NE(buffer, nullptr);
  device->Present();
  packer->FlushPrecacheQueue();
  // An upper bound only: the packer may take the one triangle that is there or none, but no index
  // past the list's end.
  EXPECT_LE(buffer->GetIndexCount(), 3u);
}

TEST_F(GroupPacking, SkinPartitionsOfAGroupAreWrittenAtTheirRangesAndLeaveItWithTheirSet) {
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  // A quad whose two triangles follow two bones each, one partition each.
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  // Positions only; the normals and the other optional arrays are left out.
  data->Replace(4, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), nullptr,
                nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 1, 3, 2}));
  data->SetConsistency(NiGeometryData::STATIC);
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(4);
  // Vertex v follows bone v alone with full weight. The triangles therefore need bones 0, 1, 2 and
  // 1, 3, 2, four between them, which do not fit in one partition limited to three.
  for (uint16_t v = 0; v < 4; ++v) skinData->SetBoneWeights(v, {{v, 1.0f}});
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  ASSERT_TRUE(partitions->MakePartitions(*data, *skinData, 3, 4, false));
  ASSERT_EQ(partitions->GetPartitionCount(), 2u);
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  skin->SetSkinPartition(partitions);
  // Set around this one call, so that the partitions rather than the whole mesh become the group's
  // members, and cleared again for later calls.
  manager->SetPartitionFlag(true);
  ASSERT_TRUE(manager->PackGeometry(group, data, skin));
  manager->SetPartitionFlag(false);

  NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
  device->Present();
  for (uint32_t i = 0; i < 2; ++i) {
    NiSkinPartition::Partition* p = &partitions->GetPartitions()[i];
    NiDX9GeometryRendererData* b = packer->GetPartitionBufferData(p);
    // The packer and the group must agree on one object for each partition, or the ranges the
    // group gave out would not be the ones packed.
    ASSERT_EQ(b, NiDX9GeometryGroup::GetRendererData(p));
    ASSERT_TRUE(packer->PackSkinPartitionData(b, data, skin, p, nullptr, false));
  }
  const NiDX9GeometryRendererData* first = NiDX9GeometryGroup::GetRendererData(
      static_cast<const NiSkinPartition::Partition*>(&partitions->GetPartitions()[0]));
  const NiDX9GeometryRendererData* second = NiDX9GeometryGroup::GetRendererData(
      static_cast<const NiSkinPartition::Partition*>(&partitions->GetPartitions()[1]));
  const Handle shared = first->GetStream(0);
  ASSERT_EQ(second->GetStream(0), shared);
  // Ranges follow each partition's own vertex count, not the mesh's four. Vertices 1 and 2 are
  // used by both triangles, so each partition has its own copy of them.
  const uint32_t firstBytes = partitions->GetPartitions()[0].m_usVertices * first->GetStride(0);
  EXPECT_EQ(Lines("LockBuffer " + std::to_string(shared) + " "),
            (std::vector<std::string>{
                Lock(shared, 0, firstBytes, 0),
                Lock(shared, firstBytes,
                     partitions->GetPartitions()[1].m_usVertices * second->GetStride(0), 0)}));
  EXPECT_EQ(second->GetBaseVertexIndex(), partitions->GetPartitions()[0].m_usVertices);
  // Two partitions, two members: the mesh they were cut from is not counted besides them.
  EXPECT_EQ(group->GetMemberCount(), 2u);

  // The set's end takes its partitions out of the group.
  skin->SetSkinPartition(nullptr);
  // The skin instance and this pointer both held the set, so it ends only here. The pointers
  // `first` and `second` must not be read from now on.
  partitions = nullptr;
  EXPECT_EQ(group->GetMemberCount(), 0u);
  EXPECT_TRUE(manager->DestroyGroup(group));
}

// Removed from its group by any path before a flush, a member's queued
// work goes with its renderer data: the flush never reads the deleted data.
TEST_F(GroupPacking, AMemberRemovedFromItsGroupLeavesNoQueuedWork) {
  NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  enum Path { kManager, kGroup } paths[] = {kManager, kGroup};
  // Both rounds use the same group, which still has the first round's `kept` in it. The flush at
  // the end of a round leaves the queue empty, so the count of two holds again.
  for (Path path : paths) {
    NiTriShape* kept = Member(group, 1.0f, NiGeometryData::STATIC);
    NiTriShape* gone = Member(group, 2.0f, NiGeometryData::STATIC);
    ASSERT_TRUE(renderer->PrecacheGeometry(kept, 0, 0));
    ASSERT_TRUE(renderer->PrecacheGeometry(gone, 0, 0));
    ASSERT_EQ(packer->GetPrecacheEntryCount(), 2u);
    // The shape still holds this geometry data; removal from the group takes away only the
    // renderer data attached to it.
    NiGeometryData* data = gone->GetModelData();
    if (path == kManager)
      EXPECT_TRUE(manager->RemoveGeometry(data, nullptr));
    else
      group->RemoveGeometryData(data);
    EXPECT_EQ(NiDX9GeometryGroup::GetRendererData(data), nullptr);
    // The entry that remains is that of `kept`: removing one member must not drop its neighbour's
    // work.
    EXPECT_EQ(packer->GetPrecacheEntryCount(), 1u);
    packer->FlushPrecacheQueue();
    EXPECT_EQ(packer->GetPrecacheEntryCount(), 0u);
    // The remaining entry was really written by the flush, not just taken off the queue.
    EXPECT_TRUE(packer->FindBufferData(kept->GetModelData())->AllStreamsValid());
  }
}

TEST_F(GroupPacking, SkinPartitionsRemovedFromTheirGroupLeaveNoQueuedWork) {
  NiDX9GeometryGroup* group = manager->CreateGroup(NiDX9GeometryGroup::KIND_SHARED);
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(4, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), nullptr,
                nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 1, 3, 2}));
  data->SetConsistency(NiGeometryData::STATIC);
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(4);
  for (uint16_t v = 0; v < 4; ++v) skinData->SetBoneWeights(v, {{v, 1.0f}});
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  // As every vertex has a bone of its own, the two triangles need four bones and are split at the
  // limit of three.
  ASSERT_TRUE(partitions->MakePartitions(*data, *skinData, 3, 4, false));
  NiPointer<NiSkinInstance> skin = new NiSkinInstance;
  skin->SetSkinPartition(partitions);
  manager->SetPartitionFlag(true);
  ASSERT_TRUE(manager->PackGeometry(group, data, skin));
  manager->SetPartitionFlag(false);
  NiDX9GeometryPacker* packer = renderer->GetGeometryPacking();
  ASSERT_TRUE(packer->PrecacheSkinPartitions(nullptr, data, skin, nullptr, 0, 0));
  // Without this the zero count after the removal would hold even if nothing had been queued.
  ASSERT_GT(packer->GetPrecacheEntryCount(), 0u);
  // The skin is passed along because the group's members are its partitions, which the mesh data
  // alone does not lead to.
  EXPECT_TRUE(manager->RemoveGeometry(data, skin));
  EXPECT_EQ(packer->GetPrecacheEntryCount(), 0u);
  // With the queue empty this has nothing to do; an entry left behind would lead it to renderer
  // data that is already gone.
  packer->FlushPrecacheQueue();
  EXPECT_TRUE(manager->DestroyGroup(group));
}

}  // namespace
