// Precached geometry and skin partitions on the recording device: queued
// geometry of one shared vertex buffer is written through one lock over
// the range it covers, static data drops what its keep flags do not name,
// purged data leaves the queue, partitions pack with their weights, and
// what changed is forgotten once packed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::EngineArray;

// Places stream 0 of each new buffer data at the next of the given offsets
// inside one buffer the test made.
class SharedBuffer : public NiDX9VertexBufferManager::StreamAllocator {
 public:
  // Keeps the handle without creating or releasing the buffer. The offsets are used in the order
  // of the allocations, so the test decides where each geometry lands.
  SharedBuffer(plat::gpu::Handle buffer, std::vector<uint32_t> offsets)
      : m_uiBuffer(buffer), m_kOffsets(std::move(offsets)) {}
  // Returns false once the offsets are used up. No check is made against the size of the buffer or
  // against overlaps, so the test must choose offsets that leave room for `bytes`.
  bool AllocateStream(NiDX9GeometryRendererData* data, uint32_t stream, uint32_t bytes) override {
    if (m_uiNext >= m_kOffsets.size()) return false;
    // SetStream takes buffer and stride together, so the stride already set on the data is read
    // and passed back unchanged.
    data->SetStream(stream, m_uiBuffer, data->GetStride(stream));
    // The record carries the place inside the shared buffer; without its offset both geometries
    // would be written at the start.
    data->SetStreamRecord(stream, {m_uiBuffer, m_kOffsets[m_uiNext++], 0, bytes});
    return true;
  }

 private:
  plat::gpu::Handle m_uiBuffer;
  std::vector<uint32_t> m_kOffsets;
  size_t m_uiNext = 0;
};

class Precaching : public dx9_test::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this line can run
    // without a renderer. The packer is borrowed from the renderer and lives no longer than it.
    if (renderer) packing = renderer->GetGeometryPacking();
  }
  void TearDown() override {
    // The allocator is a local of the test body and is already destroyed here, so the manager must
    // forget its address before the renderer is taken down.
    if (renderer) renderer->GetVertexBufferManager()->SetStreamAllocator(nullptr);
    RendererTest::TearDown();
  }
  // One static triangle at x = `x`, with normals and an index list.
  NiTriShape* Triangle(float x, uint8_t keep) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(3, EngineArray<NiPoint3>({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}),
                  EngineArray<NiPoint3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}), nullptr, nullptr, 0, 0);
    data->ReplaceTriangles(1, EngineArray<uint16_t>({0, 1, 2}));
    data->SetConsistency(NiGeometryData::STATIC);
    // The flags name the arrays that survive packing, and they act on static data such as this:
    // 0x01 keeps the positions, 0x12 the normals and the triangles, 0 nothing.
    data->SetKeepFlags(keep);
    return Keep(data);
  }
  // Queues the shape's data; the vertices and indices are written by the next flush. A triangle
  // list has no strips, hence the null lengths and the count of 0.
  bool Precache(NiTriShape* shape) {
    auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    return packing->PrecacheTriangles(shape, data, data->GetActiveTriangleCount(),
                                      data->GetTriangleCount(), data->GetTriList(), nullptr, 0,
                                      nullptr);
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // Reads one float at a byte offset. It locks the buffer itself and so raises the LockBuffer
  // count: take call counts before using it, not across it.
  float FloatAt(plat::gpu::Handle buffer, uint32_t offset) {
    void* bits = nullptr;
    EXPECT_EQ(device->LockBuffer(buffer, offset, 4, 0, &bits), plat::gpu::Result::kOk);
    float value = 0;
    if (bits) std::memcpy(&value, bits, 4);
    device->UnlockBuffer(buffer);
    return value;
  }
  NiDX9GeometryPacker* packing = nullptr;
};

TEST_F(Precaching, OneSharedBufferIsWrittenThroughOneLockFromItsFirstOffset) {
  plat::gpu::Handle shared = 0;
  ASSERT_EQ(device->CreateVertexBuffer(16384, 0, plat::gpu::Pool::kManaged, &shared),
            plat::gpu::Result::kOk);
  // The first geometry lies behind the second on purpose: the start of the lock must be the lowest
  // offset in the queue, not that of the first entry.
  SharedBuffer allocator(shared, {8192, 4096});
  renderer->GetVertexBufferManager()->SetStreamAllocator(&allocator);
  NiTriShape* a = Triangle(5.0f, 0x1F);
  NiTriShape* b = Triangle(7.0f, 0x1F);
  ASSERT_TRUE(Precache(a));
  ASSERT_TRUE(Precache(b));
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 2u);
  // Already reserved: nothing more is queued.
  EXPECT_TRUE(Precache(a));
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 2u);

  const uint32_t stride = 12 + 12 + 8;  // position, normal, the one texture slot
  // Present ends the recorded frame, so the text taken below holds the calls of the flush and not
  // the creation of the buffers.
  device->Present();
  packing->FlushPrecacheQueue();
  const std::string frame = plat::gpu::record::CurrentFrame(*device);
  // The trailing space keeps handle 1 from matching handle 12.
  const std::string lock = "LockBuffer " + std::to_string(shared) + " ";
  size_t at = frame.find(lock);
  ASSERT_NE(at, std::string::npos) << frame;
  EXPECT_EQ(frame.find(lock, at + 1), std::string::npos) << "one lock for both geometries";
  // The lock runs from the lowest offset to the end of the last geometry: the stride is 32, three
  // vertices take 96 bytes, and 8192 + 96 - 4096 = 4192 bytes.
  EXPECT_EQ(frame.substr(at, frame.find('\n', at) - at),
            lock + "4096 " + std::to_string(8192 + 3 * stride - 4096) + " 0");
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 0u);
  EXPECT_FLOAT_EQ(FloatAt(shared, 8192), 5.0f);
  EXPECT_FLOAT_EQ(FloatAt(shared, 4096), 7.0f);
  // One stride further is the second vertex, at x + 1 = 8, which confirms the stride of 32.
  EXPECT_FLOAT_EQ(FloatAt(shared, 4096 + stride), 8.0f);
  // The indices went with stream 0 of each.
  NiDX9GeometryRendererData* bufferA = packing->FindBufferData(a->GetModelData());
  ASSERT_NE(bufferA, nullptr);
  EXPECT_TRUE(bufferA->IsIndexed());
  EXPECT_EQ(bufferA->GetIndexCount(), 3u);
}

// A clone shares its original's data, and so the layout the data was packed
// in: a layout of its own, built at its first draw, would repack data that
// kept none of its arrays once packed, and the device's copy would be zeros.
TEST_F(Precaching, ACloneKeepsTheLayoutItsSharedDataWasPackedIn) {
  // Keep flags of 0 make the flush drop the arrays, so from then on the device's buffer holds the
  // one copy of the vertices.
  NiTriShape* shape = Triangle(5.0f, 0);
  NiPointer<NiDX9ShaderDeclaration> layout = new NiDX9ShaderDeclaration(4, 1);
  shape->SetShaderDecl(layout);
  ASSERT_TRUE(Precache(shape));
  packing->FlushPrecacheQueue();
  // This is the condition the test depends on: with the arrays still present, a repack in another
  // layout would do no harm and prove nothing.
  ASSERT_EQ(shape->GetModelData()->GetVertices(), nullptr) << "nothing kept beside the pack";

  NiPointer<NiObject> copy = shape->Clone();
  auto* clone = NiDynamicCast<NiTriShape>(copy.Get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetModelData(), shape->GetModelData());
  EXPECT_EQ(clone->GetShaderDecl(), layout.Get());
}

struct KeepCase {
  const char* name;
  uint8_t keep;
  bool positions, normals, triangles;
};

class Keeping : public Precaching, public ::testing::WithParamInterface<KeepCase> {};

// Packs a static triangle with the given keep flags and checks which arrays are left on the data.
// The vertex count must stay at 3 even when the arrays are gone, as drawing still needs it.
TEST_P(Keeping, StaticDataDropsWhatItDoesNotKeep) {
  const KeepCase& c = GetParam();
  NiTriShape* shape = Triangle(1.0f, c.keep);
  ASSERT_TRUE(Precache(shape));
  packing->FlushPrecacheQueue();
  auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
  EXPECT_EQ(data->GetVertices() != nullptr, c.positions);
  EXPECT_EQ(data->GetNormals() != nullptr, c.normals);
  EXPECT_EQ(data->GetTriList() != nullptr, c.triangles);
  EXPECT_EQ(data->GetVertexCount(), 3u);
  // Complete now: drawing packs nothing again.
  const uint64_t locks = Calls("LockBuffer");
  // With the arrays dropped there may be nothing left to pack from, so Pack has to return the
  // finished buffers without locking any of them.
  EXPECT_NE(NiDX9GeometryPacker::Pack(*renderer, *shape, false, false), nullptr);
  EXPECT_EQ(Calls("LockBuffer"), locks);
}

// 0x12 is 0x10 + 0x02, two flags at once; it keeps normals and triangles while the positions, flag
// 0x01, go.
INSTANTIATE_TEST_SUITE_P(Table, Keeping,
                         ::testing::Values(KeepCase{"PositionsOnly", 0x01, true, false, false},
                                           KeepCase{"Nothing", 0x00, false, false, false},
                                           KeepCase{"NormalsAndTriangles", 0x12, false, true, true},
                                           KeepCase{"Everything", 0x3F, true, true, true}),
                         CaseName());

TEST_F(Precaching, PurgedDataLeavesTheQueue) {
  NiTriShape* gone = Triangle(1.0f, 0);
  NiTriShape* kept = Triangle(2.0f, 0x01);
  ASSERT_TRUE(Precache(gone));
  ASSERT_TRUE(Precache(kept));
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 2u);
  // This drops the last reference to the shape, and its data goes with it. The queue must lose the
  // entry at that moment, or the flush would read destroyed data. `gone` is not to be used after
  // this line.
  shapes.erase(shapes.begin());  // the first shape and its data go
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 1u);
  const uint64_t locks = Calls("LockBuffer");
  packing->FlushPrecacheQueue();
  // One lock for the vertices and one for the indices; an entry left over from the purged shape
  // would add more.
  EXPECT_EQ(Calls("LockBuffer") - locks, 2u) << "the kept one's vertices and indices only";
  EXPECT_NE(kept->GetModelData()->GetVertices(), nullptr);
}

TEST_F(Precaching, TheFrameBeginFlushesTheQueue) {
  NiTriShape* shape = Triangle(3.0f, 0);
  ASSERT_TRUE(Precache(shape));
  ASSERT_TRUE(renderer->Do_BeginFrame());
  // Beginning a frame has to empty the queue, as nothing else here flushes it. The vanished
  // positions show that the entry was packed and not just discarded.
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 0u);
  EXPECT_EQ(shape->GetModelData()->GetVertices(), nullptr);
  renderer->Do_EndFrame();
}

TEST_F(Precaching, StripsQueueWithTheirLengths) {
  // Four vertices form one strip of length 4. A strip of n indices gives n - 2 triangles, so this
  // one has 2.
  NiPointer<NiTriStripsData> data = new NiTriStripsData(
      4, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), nullptr, nullptr,
      nullptr, 0, 0, 2, 1, EngineArray<uint16_t>({4}), EngineArray<uint16_t>({0, 1, 2, 3}));
  data->SetConsistency(NiGeometryData::STATIC);
  data->SetKeepFlags(0);
  NiPointer<NiTriStrips> strips = new NiTriStrips(data);
  // Unlike the list in Precache, a strip passes its lengths and the number of strips, here 1, so
  // the packer can tell where each strip ends.
  ASSERT_TRUE(packing->PrecacheTriangles(strips, data, 2, 2, data->GetStripLists(),
                                         data->GetStripLengths(), 1, nullptr));
  packing->FlushPrecacheQueue();
  NiDX9GeometryRendererData* b = packing->FindBufferData(data);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetIndexCount(), 4u);
  EXPECT_EQ(b->GetPrimitiveType(), plat::gpu::Primitive::kTriangleStrip);
  EXPECT_EQ(data->GetStripLists(), nullptr) << "the index list goes";
  EXPECT_NE(data->GetStripLengths(), nullptr) << "the lengths stay";
}

// --- skin partitions ---

struct PartitionCase {
  const char* name;
  uint16_t bones, bonesPerVertex;
  uint16_t consistency;
  bool packed;
  uint32_t fvf;
  uint64_t secondLocks;  // vertex and index locks of a second pack
};

class PartitionPacking : public Precaching, public ::testing::WithParamInterface<PartitionCase> {};

// Builds a partition by hand, packs it twice and counts the locks of the second pack. A refused
// partition must leave the streams invalid and ends the test early.
TEST_P(PartitionPacking, APartitionPacksWithItsWeights) {
  const PartitionCase& c = GetParam();
  NiTriShape* shape = Triangle(1.0f, 0x3F);
  shape->GetModelData()->SetConsistency(c.consistency);
  NiSkinPartition::Partition p;
  p.m_usVertices = 3;
  p.m_usTriangles = 1;
  p.m_usBones = c.bones;
  p.m_usBonesPerVertex = c.bonesPerVertex;
  p.m_pusBones.assign(c.bones, 0);
  // Each vertex gets equal weights that add up to 1: with 4 bones per vertex that is 3 * 4 = 12
  // weights of 0.25.
  p.m_pfWeights.Set(std::vector<float>(3u * c.bonesPerVertex, 1.0f / float(c.bonesPerVertex)));
  // The map runs backwards: partition vertex 0 is the geometry's vertex 2.
  p.m_pusVertexMap.Set({2, 1, 0});
  p.m_pusTriList.Set({0, 1, 2});
  // The packer makes the buffer data on request and stores it in the partition, which is how later
  // calls find it again.
  NiDX9GeometryRendererData* b = packing->GetPartitionBufferData(&p);
  ASSERT_EQ(p.m_pkBuffData, b);
  NiGeometryData* data = shape->GetModelData();
  data->MarkAsChanged(1);
  EXPECT_EQ(packing->PackSkinPartitionData(b, data, nullptr, &p, nullptr, false), c.packed);
  EXPECT_EQ(packing->GetPartitionBufferDataCount(), 1u);
  if (!c.packed) {
    EXPECT_FALSE(b->AllStreamsValid());
    return;
  }
  EXPECT_EQ(b->GetFVF(), c.fvf);
  EXPECT_EQ(b->GetVertexCount(), 3u);
  EXPECT_EQ(b->GetIndexCount(), 3u);
  // The mask cuts off the consistency bits and leaves the change flags. Packing one partition must
  // not clear them: other partitions of the same geometry may still have to take up the change.
  EXPECT_EQ(data->GetDirtyFlags() & 0x0FFF, 1u) << "the skinned draw forgets what changed";
  const uint64_t locks = Calls("LockBuffer");
  EXPECT_TRUE(packing->PackSkinPartitionData(b, data, nullptr, &p, nullptr, false));
  // The change flag is still set, so the consistency decides: static data is not locked again,
  // mutable data rewrites its vertices, volatile data rewrites vertices and indices.
  EXPECT_EQ(Calls("LockBuffer") - locks, c.secondLocks);
  packing->PurgeGeometryBuffers(data);
  EXPECT_EQ(p.m_pkBuffData, b) << "a partition's buffers are not the data's";
}

// The format code is the same for 2, 3 and 4 weights per vertex. Four bones pack without a
// declaration and five are refused, even at 4 weights per vertex.
INSTANTIATE_TEST_SUITE_P(
    Table, PartitionPacking,
    ::testing::Values(
        PartitionCase{"FourBonesStatic", 4, 4, NiGeometryData::STATIC, true, 0x11A, 0},
        // The changed positions again; the indices are unchanged.
        PartitionCase{"TwoBonesMutable", 2, 2, NiGeometryData::MUTABLE, true, 0x11A, 1},
        PartitionCase{"FourBonesVolatile", 4, 3, NiGeometryData::VOLATILE, true, 0x11A, 2},
        PartitionCase{"FiveBonesWithoutADeclaration", 5, 4, NiGeometryData::STATIC, false, 0, 0}),
    CaseName());

TEST_F(Precaching, MutableDataIsRepackedOnlyAfterAChange) {
  NiTriShape* shape = Triangle(1.0f, 0x3F);
  NiGeometryData* data = shape->GetModelData();
  data->SetConsistency(NiGeometryData::MUTABLE);
  ASSERT_NE(NiDX9GeometryPacker::Pack(*renderer, *shape, false, false), nullptr);
  // Packing a plain shape clears the change flags and leaves the consistency bits, unlike the
  // partition packing above.
  EXPECT_EQ(data->GetDirtyFlags(), NiGeometryData::MUTABLE);
  uint64_t locks = Calls("LockBuffer");
  NiDX9GeometryPacker::Pack(*renderer, *shape, false, false);
  EXPECT_EQ(Calls("LockBuffer"), locks) << "nothing changed";
  data->MarkAsChanged(1);
  NiDX9GeometryPacker::Pack(*renderer, *shape, false, false);
  // `locks` still serves as the base here, because the pack in between made no lock.
  EXPECT_EQ(Calls("LockBuffer") - locks, 1u) << "the vertices, not the indices";
  EXPECT_EQ(data->GetDirtyFlags(), NiGeometryData::MUTABLE);
}

TEST_F(Precaching, SkinPartitionsQueueUntilTheFlushAndGoWithTheirSet) {
  NiTriShape* shape = Triangle(1.0f, 0);
  NiPointer<NiSkinData> skinData = new NiSkinData;
  skinData->SetBoneCount(2);
  // Vertices 0 and 1 belong wholly to bone 0, and vertex 2 is shared, 0.5 from each bone, so every
  // vertex adds up to 1.
  skinData->SetBoneWeights(0, {{0, 1.0f}, {1, 1.0f}, {2, 0.5f}});
  skinData->SetBoneWeights(1, {{2, 0.5f}});
  NiPointer<NiSkinInstance> skin = new NiSkinInstance(skinData, shape);
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  // The partitions are built from the triangle list, so this must come before the flush: the keep
  // flags are 0 and the list is dropped then.
  ASSERT_TRUE(partitions->MakePartitions(*static_cast<NiTriShapeData*>(shape->GetModelData()),
                                         *skinData, 4, 4, true));
  skin->SetSkinPartition(partitions);
  ASSERT_TRUE(packing->PrecacheSkinPartitions(shape, shape->GetModelData(), skin, nullptr, 4, 4));
  // Each partition is queued as an entry of its own, not the geometry as a whole.
  EXPECT_EQ(packing->GetPrecacheEntryCount(), partitions->GetPartitionCount());
  packing->FlushPrecacheQueue();
  EXPECT_EQ(packing->GetPrecacheEntryCount(), 0u);
  auto* b = static_cast<NiDX9GeometryRendererData*>(partitions->GetPartitions()[0].m_pkBuffData);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->AllStreamsValid());
  EXPECT_TRUE(b->IsIndexed());
  EXPECT_TRUE(skinData->GetBone(0).m_kWeights.empty()) << "weights are not kept";
  EXPECT_EQ(packing->GetPartitionBufferDataCount(), partitions->GetPartitionCount());
  skin->SetSkinPartition(nullptr);
  // The skin and this variable both hold the set, so both must let go before the partitions are
  // destroyed and their buffer data leaves the packer. `b` points into that data and is invalid
  // afterwards.
  partitions = nullptr;
  EXPECT_EQ(packing->GetPartitionBufferDataCount(), 0u);
}

// --- the vertex-buffer manager's record maps ---

TEST_F(Precaching, TheFirstRecordMapGoesAtAReset) {
  NiDX9VertexBufferManager* manager = renderer->GetVertexBufferManager();
  // Makes a small buffer for the records to hold. The handles are not released by the test: that
  // is the manager's part, and the Release counts below measure it.
  auto made = [this] {
    plat::gpu::Handle h = 0;
    device->CreateVertexBuffer(64, 0, plat::gpu::Pool::kManaged, &h);
    return h;
  };
  EXPECT_TRUE(manager->SetBufferRecord(0, 1, {made(), made(), 0, 0, 0}));
  EXPECT_TRUE(manager->SetBufferRecord(1, 1, {made(), 0, 0, 0, 0}));
  // There is no map 3, so the call must fail without storing anything.
  EXPECT_FALSE(manager->SetBufferRecord(3, 1, {}));
  const uint64_t released = Calls("Release");
  ASSERT_TRUE(renderer->ResetDevice());
  EXPECT_EQ(manager->GetBufferRecordCount(0), 0u);
  EXPECT_EQ(manager->GetBufferRecordCount(1), 1u);
  // At least 2, for the two buffers in map 0; the reset may release other resources as well, so
  // the exact number is not fixed.
  EXPECT_GE(Calls("Release") - released, 2u);
  const plat::gpu::Handle kept = (*manager->GetBufferRecord(1, 1))[0];
  // Replacing a record lets go of the buffers the new one does not keep.
  const uint64_t before = Calls("Release");
  // The new record still contains `kept`, so nothing is released, although the record as a whole
  // is replaced.
  manager->SetBufferRecord(1, 1, {kept, made(), 0, 0, 0});
  EXPECT_EQ(Calls("Release"), before);
  manager->SetBufferRecord(1, 1, {});
  // The empty record keeps neither `kept` nor the buffer added beside it, which makes two
  // releases.
  EXPECT_EQ(Calls("Release") - before, 2u);
}

// --- screen textures ---

struct ScreenCase {
  const char* name;
  int16_t left, top;
  float x, y;  // the first vertex on the 320 x 240 target
};

class ScreenQuads : public Precaching, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenQuads, PlacesWrapOntoTheTarget) {
  const ScreenCase& c = GetParam();
  NiPointer<NiScreenTexture> texture = new NiScreenTexture;
  // The arguments pair up differently: top before left, then width 16 before height 8, then the
  // texture's row 2 before its column 3. The far corner checked below depends on this order.
  texture->AddNewScreenRect(c.top, c.left, 16, 8, 2, 3, {1, 0.5f, 0, 1});
  packing->PackScreenTexture(texture, texture->GetRevisionID());
  auto* b = static_cast<NiDX9GeometryRendererData*>(texture->GetRendererData());
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetStride(0), 28u);  // x y z rhw, colour, one coordinate pair
  EXPECT_EQ(b->GetVertexCount(), 4u);
  EXPECT_EQ(b->GetTriangleCount(), 2u);
  EXPECT_EQ(b->GetIndexCount(), 6u);
  EXPECT_FLOAT_EQ(FloatAt(b->GetStream(0), 0), c.x);
  EXPECT_FLOAT_EQ(FloatAt(b->GetStream(0), 4), c.y);
  // Vertex 3 is the far corner: texels 3 + 16 and 2 + 8 (an untextured
  // rectangle keeps them in texels).
  EXPECT_FLOAT_EQ(FloatAt(b->GetStream(0), 3 * 28), c.x + 16);
  // Within a vertex the position takes 16 bytes and the colour 4, so the coordinate pair starts at
  // byte 20.
  EXPECT_FLOAT_EQ(FloatAt(b->GetStream(0), 3 * 28 + 20), 19.0f);
  EXPECT_FLOAT_EQ(FloatAt(b->GetStream(0), 3 * 28 + 24), 10.0f);
}

// A place outside the target is wrapped by its size and then moved by half a pixel: left -10
// becomes -10 + 320 - 0.5 = 309.5, and top 250 becomes 250 - 240 - 0.5 = 9.5.
INSTANTIATE_TEST_SUITE_P(Table, ScreenQuads,
                         ::testing::Values(ScreenCase{"OnTheTarget", 10, 20, 9.5f, 19.5f},
                                           ScreenCase{"LeftOfIt", -10, 20, 309.5f, 19.5f},
                                           ScreenCase{"BelowIt", 10, 250, 9.5f, 9.5f}),
                         CaseName());

TEST_F(Precaching, ScreenQuadsWriteOnlyWhatChanged) {
  NiPointer<NiScreenTexture> texture = new NiScreenTexture;
  texture->AddNewScreenRect(0, 0, 4, 4, 0, 0, {1, 1, 1, 1});
  // The first pack creates both buffers; the counts taken after it are the base for what the later
  // packs add.
  packing->PackScreenTexture(texture, NiScreenTexture::EVERYTHING_MASK);
  const uint64_t made = Calls("CreateVertexBuffer"), indices = Calls("CreateIndexBuffer");
  uint64_t locks = Calls("LockBuffer");
  packing->PackScreenTexture(texture, NiScreenTexture::COLOR_MASK);
  EXPECT_EQ(Calls("LockBuffer") - locks, 1u) << "the vertices only, in the same buffer";
  EXPECT_EQ(Calls("CreateVertexBuffer"), made);
  // A second rectangle outgrows the buffer: everything, new buffers.
  texture->AddNewScreenRect(4, 4, 4, 4, 0, 0, {1, 1, 1, 1});
  // Two rectangles need 8 vertices where the buffer has room for 4. Although the mask names
  // nothing but the count, the new buffers have to be filled completely.
  packing->PackScreenTexture(texture, NiScreenTexture::RECTANGLE_COUNT_MASK);
  EXPECT_EQ(Calls("CreateVertexBuffer") - made, 1u);
  EXPECT_EQ(Calls("CreateIndexBuffer") - indices, 1u);
  auto* b = static_cast<NiDX9GeometryRendererData*>(texture->GetRendererData());
  EXPECT_EQ(b->GetIndexCount(), 12u);
  EXPECT_EQ(packing->GetBufferDataCount(), 0u) << "not a geometry's";
  const uint64_t released = Calls("Release");
  // The texture holds the buffer data, so `b` is invalid once this last reference is gone.
  texture = nullptr;
  EXPECT_EQ(Calls("Release") - released, 2u) << "its vertex and index buffers go with it";
}

TEST_F(Precaching, ScreenRectanglesPastSixteenBitVertexCountsAreNotDrawn) {
  NiPointer<NiScreenTexture> texture = new NiScreenTexture;
  // 16383 rectangles use 4 * 16383 = 65532 vertices, which fits in 16 bits; one more makes 65536,
  // which does not. Of the 16390 added here, the last 7 are left out, and the counts stay in step
  // at 4 vertices and 6 indices each.
  for (int i = 0; i < 16390; ++i) texture->AddNewScreenRect(0, 0, 4, 4, 0, 0, {1, 1, 1, 1});
  packing->PackScreenTexture(texture, NiScreenTexture::EVERYTHING_MASK);
  auto* b = static_cast<NiDX9GeometryRendererData*>(texture->GetRendererData());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetVertexCount(), 4u * 16383);
  EXPECT_EQ(b->GetIndexCount(), 6u * 16383);
}

}  // namespace
