/*
 * Turns the bytes of a collision file into collision data on model infos. A loader walks the file
 * with NextChunk, finds the model each chunk names, and hands the chunk body to ReadCollisionBody,
 * which parses it through a bounds-checked reader and swaps the result in only once it has all
 * passed. LoadCollisionFileFirst makes new models and records their index range in the store;
 * LoadCollisionFileAgain later uses that range to refill them. A chunk that cannot be used costs
 * only its own model, while broken framing ends the walk with false.
 */
#include "world/queries/col_file.h"

#include <cstring>
#include <memory>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_tree.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/queries/col_store.h"

namespace {

// Bounds-checked little-endian reads over a byte range.
class ByteReader {
 public:
  ByteReader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  size_t Left() const { return left_; }
  const uint8_t* Here() const { return p_; }
  // Moves only when all n bytes are there. A failed skip leaves the position as it was, and the
  // readers that end in Skip rely on this.
  bool Skip(size_t n) {
    if (n > left_) return false;
    p_ += n;
    left_ -= n;
    return true;
  }
  bool U32(uint32_t& v) {
    if (left_ < 4) return false;
    v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
        static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    return Skip(4);
  }
  // Reads without moving, so an optional block's tag can be tested and left in place when it is
  // not the one wanted.
  bool PeekU32(uint32_t& v) const {
    if (left_ < 4) return false;
    v = static_cast<uint32_t>(p_[0]) | static_cast<uint32_t>(p_[1]) << 8 |
        static_cast<uint32_t>(p_[2]) << 16 | static_cast<uint32_t>(p_[3]) << 24;
    return true;
  }
  bool U16(uint16_t& v) {
    if (left_ < 2) return false;
    v = static_cast<uint16_t>(p_[0] | p_[1] << 8);
    return Skip(2);
  }
  bool F32(float& f) {
    uint32_t v = 0;
    if (!U32(v)) return false;
    std::memcpy(&f, &v, 4);
    return true;
  }
  bool Vec(CVector& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
  // The first byte of a 4-byte count word, signed; negative means none.
  bool ByteCount(int32_t& count) {
    // The signed byte caps a count at 127, so it fits the int8_t fields and its product with a
    // part size stays small. A byte of 0xFF gives 0, and the whole word is consumed either way.
    if (left_ < 4) return false;
    const int8_t c = static_cast<int8_t>(p_[0]);
    count = c < 0 ? 0 : c;
    return Skip(4);
  }

 private:
  const uint8_t* p_;
  size_t left_;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Returns null both for a count of zero and for a failed allocation, so callers test the count too
// before reporting lack of memory. Elements are constructed in place because the heap hands back
// raw bytes.
template <typename T>
T* AllocParts(int32_t count) {
  if (count <= 0) return nullptr;
  T* p = static_cast<T*>(MemAllocate(sizeof(T) * static_cast<size_t>(count)));
  for (int32_t i = 0; p && i < count; ++i) new (p + i) T();
  return p;
}

// The result is false in every case, which lets a parser log and leave in one return statement.
bool Refuse(const char* what) {
  plat::Log("collision body: %s; model refused", what);
  return false;
}

// Face layout of a body: size and where the fields sit.
size_t FaceSize(uint32_t versionA, uint32_t versionB, const ByteReader& r) {
  // Faces of 8 and 12 bytes hold three adjacent 16-bit indices with the surface at byte 6. Those
  // of 16 and 20 bytes space the indices four bytes apart and put the surface at byte 12. A COL2
  // chunk has versionB 1, so a versionA of 3 there still means 8 bytes.
  if (versionA == 3 && versionB == 3) return 12;
  if (versionA >= 3) return 8;
  if (versionA == 1 || versionA == 2) return 20;
  // Version 0 faces take 16 bytes unless the first face carries the marker
  // of the long form.
  if (r.Left() >= 20) {
    const uint8_t* f = r.Here();
    if (f[18] == 0xFF && f[19] == 0xFF && f[15] != 0) return 20;
  }
  return 16;
}

// One model's chunk after its header is decoded. The body pointer aims into the file's bytes, so
// it is valid only while they are.
struct ChunkInfo {
  char name[kColChunkNameSize + 1];
  uint32_t modelIndex;
  uint32_t versionA, versionB;
  const uint8_t* body;
  uint32_t bodySize;
};

// Skipped means go on with the next chunk; End is a normal finish; Fail means the position of the
// next chunk cannot be known.
enum class ChunkStep { Model, Skipped, End, Fail };

// Reads the chunk at the reader's position and moves past it.
ChunkStep NextChunk(ByteReader& r, ChunkInfo& chunk) {
  // A header takes 8 bytes, so 9 is the least that leaves anything behind it. This also makes the
  // unchecked tag and size reads below succeed.
  if (r.Left() < 9) return ChunkStep::End;
  const size_t atTag = r.Left();
  uint32_t tag = 0, size = 0;
  r.U32(tag);
  if (tag != kColTagColl && tag != kColTagCol2 && tag != kColTagCol3 && tag != kColTagPath) {
    // With 1,000 bytes left, 992 follow the header and the file ends normally; with 2,056 left,
    // exactly 2,048 follow and the load fails.
    if (atTag - kColChunkHeaderSize < kColTrailingPadding) return ChunkStep::End;
    plat::Log("collision file: unknown chunk tag %08x with %zu bytes behind it", tag, atTag);
    return ChunkStep::Fail;
  }
  r.U32(size);
  if (size > r.Left()) {
    plat::Log("collision file: chunk of %u bytes runs past the end (%zu left)", size, r.Left());
    return ChunkStep::Fail;
  }
  // The chunk gets its own reader, so a bad count inside it cannot reach into the next chunk. The
  // outer reader moves on at once, which leaves it at the next chunk whatever happens below.
  ByteReader c(r.Here(), size);
  r.Skip(size);
  if (tag == kColTagPath) return ChunkStep::Skipped;
  // These stand for a COLL chunk, which carries no version. COL2 replaces versionA with a 32-bit
  // word, and COL3 replaces both with 16-bit halves.
  chunk.versionA = 0;
  chunk.versionB = 1;
  if (tag == kColTagCol2) {
    if (!c.U32(chunk.versionA)) return ChunkStep::Skipped;
  } else if (tag == kColTagCol3) {
    uint16_t a = 0, b = 0;
    if (!c.U16(a) || !c.U16(b)) return ChunkStep::Skipped;
    chunk.versionA = a;
    chunk.versionB = b;
  }
  if (c.Left() < kColChunkNameSize + 4) {
    plat::Log("collision file: chunk of %u bytes has no room for its name", size);
    return ChunkStep::Skipped;
  }
  std::memcpy(chunk.name, c.Here(), kColChunkNameSize);
  // A name may fill all 20 bytes without a terminator, hence the extra byte in the array.
  chunk.name[kColChunkNameSize] = '\0';
  c.Skip(kColChunkNameSize);
  c.U32(chunk.modelIndex);
  chunk.body = c.Here();
  chunk.bodySize = static_cast<uint32_t>(c.Left());
  return ChunkStep::Model;
}

// Index 0 is refused along with those past the table, and out then keeps the caller's value.
CBaseModelInfo* ModelByIndex(uint32_t index, int32_t& out) {
  if (index < 1 || index >= static_cast<uint32_t>(kNumModelInfos)) return nullptr;
  out = static_cast<int32_t>(index);
  return CModelInfo::GetModelInfo(out);
}

}  // namespace

// The order of reads is the file's layout and cannot change: bounds, spheres, lines, boxes,
// vertices, faces, then the optional tree and walkable blocks. New data stays in a unique_ptr
// until the end, so an early return destroys it and the model keeps its old shape.
bool ReadCollisionBody(const uint8_t* body, CColModel& model, uint32_t size, uint32_t versionA,
                       uint32_t versionB) {
  if (!body && size) return Refuse("no bytes");
  ByteReader r(body, size);
  CVector centre, mn, mx;
  float radius = 0.0f;
  // The bounds take 48 bytes: centre and radius 16, then each corner 12 plus 4 of padding.
  if (!r.Vec(centre) || !r.F32(radius) || !r.Vec(mn) || !r.Skip(4) || !r.Vec(mx) || !r.Skip(4))
    return Refuse("bounds cut short");

  std::unique_ptr<CColData> data;
  uint16_t walkableKey = 0;
  {
    // A caller that has set the resident tag keeps it for these allocations; under any other tag
    // they count as ordinary collision.
    const bool resident = GetCurrentMemoryTag() == TagValue(MemoryTagName::kResidentCollision);
    ScopedMemoryTag tag(resident ? MemoryTagName::kResidentCollision : MemoryTagName::kCollision);
    data.reset(new CColData);

    int32_t spheres = 0;
    // The size test covers all the spheres at once (3 need 60 bytes), so the reads inside the loop
    // need no checks of their own.
    if (!r.ByteCount(spheres) || spheres * kColSphereSize > r.Left())
      return Refuse("spheres cut short");
    data->spheres = AllocParts<CColSphere>(spheres);
    if (spheres && !data->spheres) return Refuse("no memory for spheres");
    data->numSpheres = static_cast<int8_t>(spheres);
    for (int32_t i = 0; i < spheres; ++i) {
      CColSphere& s = data->spheres[i];
      r.Vec(s.centre);
      r.F32(s.radius);
      const uint8_t* tail = r.Here();
      s.surface = tail[0];
      s.piece = tail[1];
      r.Skip(4);
      if (s.surface >= kSurfaceCount) return Refuse("sphere surface past the table");
    }

    int32_t lines = 0;
    // Lines are stepped over and not stored, but their bytes must be consumed to reach the boxes.
    if (!r.ByteCount(lines) || !r.Skip(static_cast<size_t>(lines) * kColLineSize))
      return Refuse("lines cut short");

    int32_t boxes = 0;
    if (!r.ByteCount(boxes) || boxes * kColBoxSize > r.Left()) return Refuse("boxes cut short");
    data->boxes = AllocParts<CColBox>(boxes);
    if (boxes && !data->boxes) return Refuse("no memory for boxes");
    data->numBoxes = static_cast<int8_t>(boxes);
    for (int32_t i = 0; i < boxes; ++i) {
      CColBox& b = data->boxes[i];
      r.Vec(b.min);
      r.Skip(4);
      r.Vec(b.max);
      r.Skip(4);
      const uint8_t* tail = r.Here();
      b.surface = tail[0];
      b.piece = tail[1];
      r.Skip(4);
      if (b.surface >= kSurfaceCount) return Refuse("box surface past the table");
    }

    uint32_t vertices = 0;
    if (!r.U32(vertices)) return Refuse("vertex count missing");
    const size_t vertexBytes = versionA == 0 ? 12 : 6;
    // Dividing the bytes left avoids a product that a huge 32-bit count could overflow.
    if (vertices > r.Left() / vertexBytes) return Refuse("vertices cut short");
    if (vertices) {
      data->vertices = AllocParts<CColVertex>(static_cast<int32_t>(vertices));
      if (!data->vertices) return Refuse("no memory for vertices");
    }
    data->vertexCount = static_cast<int32_t>(vertices);
    for (uint32_t i = 0; i < vertices; ++i) {
      CColVertex& v = data->vertices[i];
      if (versionA == 0) {
        CVector f;
        r.Vec(f);
        v.Set(f);
      } else {
        uint16_t x = 0, y = 0, z = 0;
        r.U16(x);
        r.U16(y);
        r.U16(z);
        v.x = static_cast<int16_t>(x);
        v.y = static_cast<int16_t>(y);
        v.z = static_cast<int16_t>(z);
      }
    }
    // Packed vertices take 6 bytes, so an odd count ends off a 4-byte boundary: 3 vertices fill 18
    // bytes and 2 of padding follow.
    if (versionA != 0 && (vertices * 6) % 4 != 0 && !r.Skip(2))
      return Refuse("vertex padding cut short");

    if (r.Left() < 4) return Refuse("triangle count missing");
    // Only the low 16 bits of the count word are used, as a signed number, and a negative one
    // means no faces.
    int32_t triangles = static_cast<int16_t>(Le16(r.Here()));
    r.Skip(4);
    if (triangles < 0) triangles = 0;
    // Must come after the count word is skipped, since a version 0 body is judged by the bytes of
    // its first face.
    const size_t faceSize = FaceSize(versionA, versionB, r);
    if (static_cast<size_t>(triangles) > r.Left() / faceSize) return Refuse("triangles cut short");
    data->triangles = AllocParts<CColTriangle>(triangles);
    if (triangles && !data->triangles) return Refuse("no memory for triangles");
    data->numTriangles = static_cast<int16_t>(triangles);
    for (int32_t i = 0; i < triangles; ++i) {
      const uint8_t* f = r.Here();
      CColTriangle& t = data->triangles[i];
      if (faceSize <= 12) {
        t.a = Le16(f);
        t.b = Le16(f + 2);
        t.c = Le16(f + 4);
        t.surface = f[6];
      } else {
        t.a = Le16(f);
        t.b = Le16(f + 4);
        t.c = Le16(f + 8);
        t.surface = f[12];
      }
      t.flags = 1;
      r.Skip(faceSize);
      // Checked here so that later users of the mesh can index the vertices directly. With no
      // vertices, any face is refused.
      if (t.a >= vertices || t.b >= vertices || t.c >= vertices)
        return Refuse("face names a vertex past the count");
      if (t.surface >= kSurfaceCount) return Refuse("face surface past the table");
    }

    uint32_t word = 0;
    if (r.PeekU32(word) && word == kColTreeMagic) {
      r.Skip(4);
      CVector tmin, tmax;
      uint32_t nodes = 0;
      if (r.Vec(tmin) && r.Skip(4) && r.Vec(tmax) && r.Skip(4) && r.U32(nodes)) {
        auto* tree = new CColTree;
        // Build gets a pointer and a length, so the reader does not move; the skip below steps
        // over the nodes to reach a walkable block.
        if (tree->Build(tmin, tmax, static_cast<int32_t>(nodes > 0x7FFFFFFF ? 0x7FFFFFFF : nodes),
                        r.Here(), r.Left(), triangles, data->vertices, data->vertexCount,
                        data->triangles)) {
          data->tree = tree;
        } else {
          delete tree;
        }
        // Past the block when it fits; a block longer than the body ends it.
        if (nodes > r.Left() / kColTreeFileNodeSize || !r.Skip(nodes * kColTreeFileNodeSize))
          r.Skip(r.Left());
      } else {
        plat::Log("collision body: tree block cut short; tree dropped");
        // The end of the tree block is unknown here, so the rest is consumed and no walkable block
        // is looked for.
        r.Skip(r.Left());
      }
    }

    if (r.PeekU32(word) && word == kColTagWalkable) {
      r.Skip(4);
      uint32_t key = 0;
      // The block holds one record per triangle, in face order, so it is taken only when there are
      // enough bytes for all of them.
      if (r.U32(key) && static_cast<size_t>(triangles) <= r.Left() / sizeof(CColWalkableRecord)) {
        if (triangles > 0) {
          data->walkable = AllocParts<CColWalkableRecord>(triangles);
          if (!data->walkable) return Refuse("no memory for walkable records");
          for (int32_t i = 0; i < triangles; ++i)
            for (uint32_t& w : data->walkable[i].words) r.U32(w);
          for (int32_t i = 0; i < triangles; ++i) data->triangles[i].flags = 1;
        }
        walkableKey = static_cast<uint16_t>(key & 0xFFFF);
      } else {
        plat::Log("collision body: walkable block cut short; block ignored");
      }
    }
  }

  model.boundingSphere.Set(radius, centre);
  model.SetBoundingBox(mn, mx);
  // The old data goes before the pointer is overwritten, or it would be lost. Nothing from here on
  // can fail.
  model.RemoveData();
  model.walkableKey = walkableKey;
  model.hasParts = data->numSpheres + data->numBoxes + data->numTriangles != 0 ? 1 : 0;
  model.data = data.release();
  return true;
}

bool LoadCollisionFileFirst(const uint8_t* data, size_t length, int32_t slot) {
  if (!data) return false;
  // Asked once per file, so a store that has not started is logged once and not for each model.
  const bool noting = CColStore::IsReadyForReader(slot);
  ByteReader r(data, length);
  for (;;) {
    ChunkInfo chunk;
    const ChunkStep step = NextChunk(r, chunk);
    if (step == ChunkStep::End) return true;
    if (step == ChunkStep::Fail) return false;
    if (step == ChunkStep::Skipped) continue;
    int32_t index = -1;
    CBaseModelInfo* info = chunk.name[0] ? CModelInfo::GetModelInfoByName(chunk.name, &index)
                                         : ModelByIndex(chunk.modelIndex, index);
    if (!info) continue;
    // Noted before the body is read, so a model whose body is refused still lies in the range a
    // reload searches.
    if (noting) CColStore::IncludeModelIndex(slot, index);
    const bool resident = index < kColFirstStreamedModel;
    if (resident && noting) CColStore::SetSlotRequired(slot, true);
    ScopedMemoryTag tag(resident ? TagValue(MemoryTagName::kResidentCollision)
                                 : GetCurrentMemoryTag());
    CColModel* model = new CColModel;
    if (!model) continue;
    // Resident models carry slot 0, so removing this slot's collision does not match them and they
    // stay loaded.
    model->colSlot = resident ? 0 : static_cast<uint16_t>(slot);
    if (!ReadCollisionBody(chunk.body, *model, chunk.bodySize, chunk.versionA, chunk.versionB)) {
      delete model;
      continue;
    }
    info->SetColModel(model, true);
  }
}

bool LoadCollisionFileAgain(const uint8_t* data, size_t length, int32_t slot) {
  if (!data) return false;
  // Without a store the whole model table is searched; with one, a slot that has no recorded range
  // fails at once.
  int32_t first = 0, last = kNumModelInfos - 1;
  if (CColStore::IsReadyForReader(slot) && !CColStore::GetReloadModelRange(slot, first, last))
    return false;
  ByteReader r(data, length);
  for (;;) {
    ChunkInfo chunk;
    const ChunkStep step = NextChunk(r, chunk);
    if (step == ChunkStep::End) return true;
    if (step == ChunkStep::Fail) return false;
    if (step == ChunkStep::Skipped) continue;
    int32_t index = -1;
    CBaseModelInfo* info =
        chunk.name[0] ? CModelInfo::GetModelInfoAndIndexInRange(chunk.name, &index, first, last)
                      : ModelByIndex(chunk.modelIndex, index);
    if (!info) continue;
    CColModel* model = info->colModel;
    if (!model || model == GetEmptyColModel()) {
      CColModel* fresh = new CColModel;
      if (!fresh) continue;
      fresh->colSlot = static_cast<uint16_t>(slot);
      if (!ReadCollisionBody(chunk.body, *fresh, chunk.bodySize, chunk.versionA, chunk.versionB)) {
        delete fresh;
        continue;
      }
      info->SetColModel(fresh, true);
      model = fresh;
    } else if (model->colSlot == slot) {
      // The slot's own model is refilled in place, so pointers to it stay valid. A refused body
      // leaves it as it was.
      if (!ReadCollisionBody(chunk.body, *model, chunk.bodySize, chunk.versionA, chunk.versionB))
        continue;
    } else {
      // The model's collision belongs to another slot or is resident, and this file must not
      // replace it.
      continue;
    }
    if (model->data && model->data->walkable) {
      svc::AI().RegisterWalkable(model);
    }
  }
}
