/*
 * Fills a geometry's GPU streams from its model data, for triangle lists, strips, skin partitions,
 * lines and particle quads, and builds the bone matrices for skinning. The three packers run
 * alike: return early if static data is already packed, set the draw ranges, gather the changed
 * bits, make or keep the streams, pack the vertex entries, then write 16-bit indices.
 * PrepareStreams and WriteIndices can add to the caller's changed bits, so a newly made stream is
 * also filled. The model's revision bits are cleared last, once everything has succeeded.
 * UpdateBoneMatrices works apart from the packers, on the palette kept with the skin instance.
 */
#include "engine/d3d10/ni_d3d10_geometry_packer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_transform.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace rt = plat::gpu::rt;

namespace {

using Stream = NiD3D10DataStream;
constexpr uint32_t kAllBits = 0x0FFF;
// These bits are read from the model's dirty flags and also serve as pack masks. The first four
// together make the 15 that PrepareStreams sets. WriteIndices sets the last two when it makes a
// new index stream.
constexpr uint32_t kPositionBit = 1, kNormalBit = 2, kColourBit = 4, kTextureBit = 8,
                   kIndexBit = 16, kIndexStreamBit = 32;
constexpr rt::Format kIndexFormat = 57;  // R16_UINT

// Picks the access value for new vertex and index streams from the model's consistency. It matters
// only at creation: a stream that is kept also keeps the access it was made with.
uint32_t AccessFor(const NiGeometryData& model) {
  switch (model.GetConsistency()) {
    case NiGeometryData::VOLATILE:
      return 20;
    case NiGeometryData::STATIC:
      return 4;
    default:
      return 6;
  }
}

// Whether D's streams can serve C as they are.
bool Reusable(const NiD3D10GeometryData& data, const NiD3D10ShaderDeclaration& declaration) {
  // Checks only the number of streams and that each has a cached buffer. Sizes are left to
  // PrepareStreams, which can still replace a stream that has become too small.
  if (data.GetVertexBufferCount() != declaration.GetStreamCount()) return false;
  for (uint32_t s = 0; s < data.GetVertexBufferCount(); ++s)
    if (!data.GetVertexBuffers()[s]) return false;
  return true;
}

// Makes every stream big enough for `vertices`; clears `reuse` when one had
// to be made, and then sets the strides and every primitive's offsets.
bool PrepareStreams(NiD3D10GeometryData& data, NiD3D10ShaderDeclaration& declaration,
                    uint32_t vertices, uint32_t access, bool& reuse, uint32_t& changed) {
  // This drops every old stream, so the loop below finds none to keep and makes each one that has
  // a size.
  if (!reuse) data.SetVertexBufferCount(declaration.GetStreamCount());
  std::vector<uint32_t> strides(declaration.GetStreamCount());
  for (uint32_t s = 0; s < declaration.GetStreamCount(); ++s) {
    strides[s] = declaration.GetStreamStride(s);
    const uint32_t size = strides[s] * vertices;
    const Stream* have = data.GetVertexBuffer(s);
    // A larger stream is kept, so a shrinking vertex count needs no new buffer. With a stride of
    // 32, 100 vertices need 3200 bytes, and a stream made for 120 still serves. A size of 0 gets
    // no stream.
    if (size == 0 || (have && have->GetSize() >= size)) continue;
    NiD3D10DataStreamPtr stream;
    if (!Stream::CreateForAccess(size, access, Stream::USAGE_VERTEX, stream)) return false;
    data.SetVertexBuffer(s, stream);
    reuse = false;
  }
  if (!reuse) {
    // A new buffer has no contents, so all four vertex attribute bits are set and the caller
    // repacks them even if the model itself did not change.
    changed |= 15;
    data.SetStrides(strides.data(), uint32_t(strides.size()));
    // Vertices start at the front of each stream. Primitives are told apart by base vertex and
    // start index, not by byte offsets.
    const std::vector<uint32_t> zero(strides.size(), 0);
    for (uint32_t p = 0; p < data.GetPrimitiveCount(); ++p)
      data.SetVertexBufferOffsets(p, zero.data(), uint32_t(zero.size()));
  }
  return true;
}

// The attribute bit an entry's source changes with.
uint32_t BitOf(uint32_t kind) {
  if (kind == 0) return kPositionBit;
  // Tangents and binormals have no bit of their own and are repacked together with the normals.
  if (kind == 3 || kind == 13 || kind == 14) return kNormalBit;
  if (kind == 4) return kColourBit;
  if (kind >= 5 && kind <= 12) return kTextureBit;
  return kPositionBit | kNormalBit;  // skin weights and indices move with the skin
}

// Locks each stream and packs its entries whose bits `pack` holds.
bool PackStreams(NiD3D10GeometryData& data, const NiGeometryData& model,
                 const NiSkinPartition* partitions, NiD3D10ShaderDeclaration& declaration,
                 uint32_t vertices, uint32_t pack) {
  for (uint32_t s = 0; s < declaration.GetStreamCount(); ++s) {
    if (!declaration.IsStreamInUse(s)) continue;
    Stream* stream = data.GetVertexBuffer(s);
    auto* bytes = stream ? static_cast<uint8_t*>(stream->Lock(Stream::LOCK_WRITE)) : nullptr;
    if (!bytes) return false;
    // A failed entry ends the loop through this flag rather than by returning at once, so the
    // stream is unlocked on failure as well.
    bool ok = true;
    const uint32_t stride = declaration.GetStreamStride(s);
    for (uint32_t e = 0; e < declaration.GetElementsInUse(s) && ok; ++e) {
      const NiShaderElement& entry = declaration.GetElement(s, e);
      if (!NiD3D10ShaderDeclaration::EntryInUse(entry) || !(BitOf(entry.m_uiKind) & pack)) continue;
      ok = NiD3D10PackEntry(vertices, &model, partitions, entry,
                            bytes + declaration.GetEntryOffset(s, e), stride);
    }
    stream->Unlock();
    if (!ok) return false;
  }
  // Filling a stream can replace its buffer, so the cached references are read again before
  // anything binds them.
  data.RefreshVertexBuffers();
  return true;
}

// The vertex-format word of what the declaration packs.
uint32_t FormatOf(NiD3D10ShaderDeclaration& declaration) {
  bool colours = false, normals = false, nbt = false;
  uint32_t sets = 0;
  for (uint32_t s = 0; s < declaration.GetStreamCount(); ++s)
    for (uint32_t e = 0; e < declaration.GetElementsInUse(s); ++e) {
      const NiShaderElement& entry = declaration.GetElement(s, e);
      if (!NiD3D10ShaderDeclaration::EntryInUse(entry)) continue;
      colours |= entry.m_uiKind == 4;
      normals |= entry.m_uiKind == 3;
      nbt |= entry.m_uiKind == 13 || entry.m_uiKind == 14;
      // Counts entries, not set numbers. HasVertexAttribute later takes the count to mean sets 0
      // upwards, so entries of kinds 5 and 6 give 2 and answer for sets 0 and 1.
      if (entry.m_uiKind >= 5 && entry.m_uiKind <= 12) ++sets;
    }
  return MakeVertexFormat(colours, normals, nbt, sets);
}

// Makes the index stream when needed (marking it new) and copies `indices`.
bool WriteIndices(NiD3D10GeometryData& data, const std::vector<uint16_t>& indices, uint32_t room,
                  uint32_t access, uint32_t& changed) {
  if (room == 0) return true;
  // All primitives share a single index stream, so the first one's stream stands for all of them,
  // and a new stream is set on every primitive.
  const Stream* have = data.GetPrimitiveCount() ? data.GetIndexBuffer(0) : nullptr;
  // An index takes two bytes: room for 300 indices needs a stream of at least 600.
  if (!have || have->GetSize() < 2 * room) {
    NiD3D10DataStreamPtr stream;
    if (!Stream::CreateForAccess(2 * room, access, Stream::USAGE_INDEX, stream)) return false;
    for (uint32_t p = 0; p < data.GetPrimitiveCount(); ++p) {
      data.SetIndexBuffer(p, stream);
      data.SetIndexFormat(p, kIndexFormat);
    }
    changed |= kIndexBit | kIndexStreamBit;
  }
  // A stream that was kept and whose indices did not change still holds the right data, so it is
  // not locked.
  if (!(changed & (kIndexBit | kIndexStreamBit))) return true;
  Stream* stream = data.GetIndexBuffer(0);
  auto* bytes = stream ? static_cast<uint8_t*>(stream->Lock(Stream::LOCK_WRITE)) : nullptr;
  if (!bytes) return false;
  // The list can be shorter than the room, so the smaller of the two bounds both the read and the
  // write.
  std::memcpy(bytes, indices.data(), std::min<size_t>(indices.size(), room) * 2);
  stream->Unlock();
  data.RefreshIndexBuffers();
  return true;
}

}  // namespace

bool NiD3D10PackTriShapeData(NiD3D10GeometryData& data, NiGeometryData& model,
                             const NiSkinInstance* skin, NiD3D10ShaderDeclaration& declaration,
                             bool force) {
  declaration.Finalize();
  bool reuse = Reusable(data, declaration);
  // Static data that is already packed is not compared with the model again, even if its dirty
  // flags are set; force is the way past this.
  if (!force && reuse && model.GetConsistency() == NiGeometryData::STATIC) return true;
  data.SetInputElements(declaration.GetInputElements().data(), declaration.GetInputElementCount());

  const NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  uint32_t vertices = 0, room = 0;
  std::vector<uint16_t> indices;
  if (partitions) {
    // Partitions are laid end to end, and their indices count from the partition's own first
    // vertex. Start moves on by indices and base by vertices: after a first partition of 100
    // vertices and 50 triangles, the second begins at index 150 with base vertex 100.
    uint32_t primitive = 0, start = 0, base = 0;
    for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i) {
      const NiSkinPartition::Partition& p = partitions->GetPartitions()[i];
      const std::vector<uint16_t>& list = p.m_pusTriList.values;
      // Each strip becomes a primitive of its own, while a triangle list is one primitive for the
      // whole partition. The strips of a partition share its base vertex.
      if (p.m_usStrips) {
        for (uint16_t length : p.m_pusStripLengths) {
          data.SetIndexCount(primitive, length);
          data.SetStartIndex(primitive, start);
          data.SetBaseVertex(primitive++, int32_t(base));
          start += length;
        }
      } else {
        data.SetIndexCount(primitive, 3u * p.m_usTriangles);
        data.SetStartIndex(primitive, start);
        data.SetBaseVertex(primitive++, int32_t(base));
        start += 3u * p.m_usTriangles;
      }
      indices.insert(indices.end(), list.begin(), list.end());
      vertices += p.m_usVertices;
      // An upper bound that suits both forms. A strip of 10 indices has 8 triangles, so it gets
      // room for 3 * 8 + 2 = 26 indices and uses 10.
      room += 3u * p.m_usTriangles + 2u * p.m_usStrips;
      base += p.m_usVertices;
    }
  } else if (auto* strips = NiDynamicCast<NiTriStripsData>(&model)) {
    // The strips lie one after another in a single list and index the whole vertex array, hence
    // base vertex 0. Lengths of 5 and 7 start at 0 and 5.
    uint32_t start = 0;
    for (uint16_t i = 0; i < strips->GetStripCount(); ++i) {
      const uint16_t length = strips->GetStripLengths()[i];
      data.SetIndexCount(i, length);
      data.SetStartIndex(i, start);
      data.SetBaseVertex(i, 0);
      start += length;
    }
    room = strips->GetStripLengthSum();
    if (strips->GetStripLists())
      indices.assign(strips->GetStripLists(), strips->GetStripLists() + room);
    vertices = model.GetVertexCount();
  } else if (auto* shape = NiDynamicCast<NiTriShapeData>(&model)) {
    // The draw covers only the active triangles, but the room below is for all of them, so the
    // active count can vary without a new index stream.
    data.SetIndexCount(0, 3u * shape->GetActiveTriangleCount());
    data.SetStartIndex(0, 0);
    data.SetBaseVertex(0, 0);
    room = 3u * shape->GetTriangleCount();
    if (shape->GetTriList())
      indices.assign(shape->GetTriList(),
                     shape->GetTriList() + std::min<uint32_t>(room, shape->GetTriListLength()));
    vertices = model.GetVertexCount();
  } else {
    // Neither strips nor a triangle list: only vertices are packed, and the empty index list makes
    // the index step below be skipped.
    vertices = model.GetVertexCount();
  }

  uint32_t changed = model.GetDirtyFlags() & kAllBits;
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  if (skin && renderer) {
    NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
    // A skinned geometry counts as moved on its first pack in each frame, whatever the model's
    // dirty flags say. Further packs in the same frame do not set the bits again.
    if (palette.m_uiPackFrame != renderer->GetFrameID()) {
      changed |= kPositionBit | kNormalBit;
      palette.m_uiPackFrame = renderer->GetFrameID();
    }
  }
  // Volatile data, a forced pack and streams that cannot be reused all mean that the dirty flags
  // are not enough to go by, so everything is written.
  if (model.GetConsistency() == NiGeometryData::VOLATILE || force || !reuse) changed = kAllBits;
  const uint32_t access = AccessFor(model);
  if (!PrepareStreams(data, declaration, vertices, access, reuse, changed)) return false;

  if (changed & ~kIndexBit) {
    // Starts from every bit, so on an unskinned geometry a change of colours alone rewrites
    // positions too. The lines and particle packers pass just the changed bits.
    uint32_t pack = kAllBits;
    // A geometry skinned without partitions deforms these itself.
    if (skin && !partitions) {
      if (changed & kPositionBit) pack &= ~kPositionBit;
      if (changed & kNormalBit) pack &= ~kNormalBit;
    }
    if (!PackStreams(data, model, partitions, declaration, vertices, pack)) return false;
  }
  // Worked out only while the word is still zero; a format already set is kept.
  if (data.GetVertexFormat() == 0) data.SetVertexFormat(FormatOf(declaration));
  if (!indices.empty() && !WriteIndices(data, indices, room, access, changed)) return false;
  // Reached only on success, so after a failure the dirty bits remain for the next attempt.
  model.ClearRevisionBits();
  return true;
}

bool NiD3D10PackLinesData(NiD3D10GeometryData& data, NiGeometryData& model,
                          NiD3D10ShaderDeclaration& declaration, bool force) {
  declaration.Finalize();
  bool reuse = Reusable(data, declaration);
  if (!force && reuse && model.GetConsistency() == NiGeometryData::STATIC) return true;
  data.SetInputElements(declaration.GetInputElements().data(), declaration.GetInputElementCount());
  const uint32_t vertices = model.GetVertexCount();
  const auto* lines = NiDynamicCast<NiLinesData>(&model);
  const uint8_t* flags = lines ? lines->GetFlags() : nullptr;
  // Without flags even vertices start a segment.
  const auto joins = [&](uint32_t i) { return flags ? flags[i] != 0 : (i % 2) == 0; };
  std::vector<uint16_t> indices;
  for (uint32_t i = 0; i < vertices; ++i) {
    if (!joins(i)) continue;
    indices.push_back(uint16_t(i));
    // The last vertex joins back to the first. With three vertices all flagged, the pairs are 0-1,
    // 1-2 and 2-0, a closed loop; four vertices without flags give 0-1 and 2-3.
    indices.push_back(uint16_t(i + 1 < vertices ? i + 1 : 0));
  }
  data.SetIndexCount(0, uint32_t(indices.size()));
  data.SetStartIndex(0, 0);
  data.SetBaseVertex(0, 0);

  uint32_t changed = model.GetDirtyFlags() & kAllBits;
  if (model.GetConsistency() == NiGeometryData::VOLATILE || force || !reuse) changed = kAllBits;
  const uint32_t access = AccessFor(model);
  if (!PrepareStreams(data, declaration, vertices, access, reuse, changed)) return false;
  // Only what changed is packed.
  if ((changed & ~kIndexBit) && !PackStreams(data, model, nullptr, declaration, vertices, changed))
    return false;
  if (data.GetVertexFormat() == 0) data.SetVertexFormat(FormatOf(declaration));
  if (!WriteIndices(data, indices, uint32_t(indices.size()), access, changed)) return false;
  model.ClearRevisionBits();
  return true;
}

namespace {

// The quads' corners, colours and texture coordinates, grown as needed.
struct ParticleScratch {
  std::vector<NiPoint3> positions;
  std::vector<NiColorA> colours;
  std::vector<NiPoint2> uvs;
};
// One set of arrays serves every call and is never shrunk, so it can still hold values from an
// earlier geometry, and two packs must not use it at the same time.
ParticleScratch& Scratch() {
  static ParticleScratch scratch;
  return scratch;
}

// Packs one entry of the particles' quads from the scratch arrays (or one
// value for every vertex: normals, tangents and binormals).
bool PackQuadEntry(const NiShaderElement& entry, uint32_t vertices, bool hasColours,
                   const NiPoint3 (&frame)[3], uint8_t* destination, uint32_t stride) {
  const ParticleScratch& scratch = Scratch();
  NiD3DPackRequest r;
  uint32_t type = entry.m_uiType;
  // Type 4 leaves the choice to the kind, and has to be settled before the converter and the
  // element size are looked up.
  if (type == 4) type = entry.m_uiKind == 2 ? 5 : 8;
  r.destType = uint16_t(type);
  r.vertexCount = uint16_t(vertices);
  const uint32_t kind = entry.m_uiKind;
  if (kind == 0 || kind == 3 || kind == 13 || kind == 14) {
    r.sourceKind = 3;
    r.sourceElementSize = 12;
    // A stride of 0 keeps the source on the same value, so one normal, tangent or binormal serves
    // every vertex.
    r.sourceStride = kind == 0 ? 12 : 0;
    r.source = kind == 0    ? static_cast<const void*>(scratch.positions.data())
               : kind == 3  ? static_cast<const void*>(&frame[0])
               : kind == 13 ? static_cast<const void*>(&frame[1])
                            : static_cast<const void*>(&frame[2]);
  } else if (kind == 4) {
    r.sourceKind = 4;
    r.sourceElementSize = r.sourceStride = 16;
    // Without model colours the scratch array may hold those of an earlier geometry, so it is not
    // offered as a source.
    r.source = hasColours ? scratch.colours.data() : nullptr;
  } else if (kind >= 5 && kind <= 12) {
    r.sourceKind = 2;
    r.sourceElementSize = r.sourceStride = 8;
    r.source = scratch.uvs.data();
  } else {
    return false;
  }
  const NiD3DPacker converter = NiD3D10GetConverter(type, r.sourceKind);
  if (!converter) return false;
  r.destElementSize = NiD3D10GetVertexTypeSize(type);
  r.destStride = stride;
  r.dest = destination;
  // A converter result of 0 is a failure unless there was nothing to convert.
  return converter(r) != 0 || vertices == 0;
}

}  // namespace

bool NiD3D10PackParticlesData(NiD3D10GeometryData& data, NiGeometryData& model,
                              NiD3D10ShaderDeclaration& declaration, const NiPoint3& right,
                              const NiPoint3& up, bool force) {
  declaration.Finalize();
  bool reuse = Reusable(data, declaration);
  if (!force && reuse && model.GetConsistency() == NiGeometryData::STATIC) return true;
  data.SetInputElements(declaration.GetInputElements().data(), declaration.GetInputElementCount());
  const uint32_t vertices = 4u * model.GetVertexCount();
  const uint32_t active = model.GetActiveVertexCount();
  // At four corners each, 16383 particles give 65532 vertices and pass, while 16384 give 65536 and
  // are refused. The limit also keeps the count within the 16-bit vertexCount of the pack request.
  if (vertices > 0xFFFF) return false;  // indices are 16-bit
  data.SetIndexCount(0, 6u * active);
  data.SetStartIndex(0, 0);
  data.SetBaseVertex(0, 0);

  ParticleScratch& scratch = Scratch();
  if (scratch.positions.size() < vertices) {
    scratch.positions.resize(vertices);
    scratch.colours.resize(vertices);
    scratch.uvs.resize(vertices);
  }
  const auto* particles = NiDynamicCast<NiParticlesData>(&model);
  const float* radii = particles ? particles->GetRadii() : nullptr;
  const float* sizes = particles ? particles->GetSizes() : nullptr;
  const float* angles = particles ? particles->GetRotationAngles() : nullptr;
  const NiPoint3* centres = model.GetVertices();
  const NiColorF* colours = model.GetColors();
  static const NiPoint2 kCorners[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  std::vector<uint16_t> indices;
  indices.reserve(6u * active);
  for (uint32_t i = 0; i < active && centres; ++i) {
    const float s = (radii ? radii[i] : 1.0f) * (sizes ? sizes[i] : 1.0f);
    // These are the two half diagonals of the quad, so s is half a side when right and up have
    // unit length.
    NiPoint3 a = (right + up) * s, b = (up - right) * s;
    if (angles) {
      const float sine = std::sin(angles[i]), cosine = std::cos(angles[i]);
      // At angle 0 this equals the unrotated case. At a quarter turn the sine is 1 and the cosine
      // 0, so a becomes right - up and b becomes up + right, which turns the quad from up towards
      // right.
      a = right * (s * (sine + cosine)) + up * (s * (cosine - sine));
      b = up * (s * (sine + cosine)) - right * (s * (cosine - sine));
    }
    const NiPoint3& p = centres[i];
    // The order runs lower left, lower right, upper right, upper left, and has to match kCorners,
    // where v grows downwards.
    const NiPoint3 corners[4] = {p - a, p - b, p + a, p + b};
    for (uint32_t k = 0; k < 4; ++k) {
      scratch.positions[4 * i + k] = corners[k];
      scratch.uvs[4 * i + k] = kCorners[k];
      if (colours) {
        const NiColorF& c = colours[i];
        scratch.colours[4 * i + k] = NiColorA{c.r, c.g, c.b, c.a};
      }
    }
    const uint16_t v = uint16_t(4 * i);
    // Two triangles share the diagonal from corner 0 to corner 2. Particle 3 starts at vertex 12
    // and gives 12, 13, 14 and 12, 14, 15.
    for (uint16_t offset : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(v + offset));
  }

  uint32_t changed = model.GetDirtyFlags() & kAllBits;
  if (model.GetConsistency() == NiGeometryData::VOLATILE || force || !reuse) changed = kAllBits;
  const uint32_t access = AccessFor(model);
  if (!PrepareStreams(data, declaration, vertices, access, reuse, changed)) return false;
  // The quads face one way, so a single frame serves them all: normal, tangent, binormal, in the
  // order PackQuadEntry reads them. The binormal points down, as v does.
  const NiPoint3 frame[3] = {right.Cross(up), right, -up};
  for (uint32_t s = 0; s < declaration.GetStreamCount() && (changed & ~kIndexBit); ++s) {
    if (!declaration.IsStreamInUse(s)) continue;
    Stream* stream = data.GetVertexBuffer(s);
    auto* bytes = stream ? static_cast<uint8_t*>(stream->Lock(Stream::LOCK_WRITE)) : nullptr;
    if (!bytes) return false;
    bool ok = true;
    const uint32_t stride = declaration.GetStreamStride(s);
    for (uint32_t e = 0; e < declaration.GetElementsInUse(s) && ok; ++e) {
      const NiShaderElement& entry = declaration.GetElement(s, e);
      if (!NiD3D10ShaderDeclaration::EntryInUse(entry) || !(BitOf(entry.m_uiKind) & changed))
        continue;
      ok = PackQuadEntry(entry, vertices, colours != nullptr, frame,
                         bytes + declaration.GetEntryOffset(s, e), stride);
    }
    stream->Unlock();
    if (!ok) return false;
  }
  data.RefreshVertexBuffers();
  if (data.GetVertexFormat() == 0) data.SetVertexFormat(FormatOf(declaration));
  // Every active particle's indices change as particles come and go.
  changed |= kIndexBit;
  // The room is for all particles, not just the active ones, so the stream need not be made again
  // as the active count rises.
  if (!WriteIndices(data, indices, 6u * model.GetVertexCount(), access, changed)) return false;
  model.ClearRevisionBits();
  return true;
}

void UpdateBoneMatrices(const NiSkinInstance* skin, const NiTransform& world, bool transpose,
                        uint32_t rows, bool worldSpace) {
  if (!skin || !skin->GetSkinData() || (rows != 3 && rows != 4)) return;
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  const uint32_t frame = renderer ? renderer->GetFrameID() : 0;
  // Calls in the same frame share one palette as long as the row count agrees. A palette without
  // bones does not count as filled.
  if (palette.m_uiFrame == frame && palette.m_uiRows == rows && palette.m_uiBones != 0) return;
  const NiSkinData* data = skin->GetSkinData();
  const uint32_t bones = data->GetBoneCount();
  const uint32_t bytes = bones * rows * 16;
  // The palette grows but does not shrink. A row is four floats, or 16 bytes, so 20 bones of 3
  // rows take 960 bytes, which is 240 floats.
  if (bytes > palette.m_uiCapacity) {
    palette.m_kPalette.assign(bytes / sizeof(float), 0.0f);
    palette.m_uiCapacity = bytes;
  }
  palette.m_uiFrame = frame;
  palette.m_uiRows = rows;
  palette.m_uiBones = bones;
  // Three rows are always taken from the transposed form, whatever the caller passed for
  // transpose.
  palette.m_bTransposed = transpose || rows == 3;
  palette.m_bWorldApart = worldSpace;
  NiTransform rootWorld, rootInverse;
  if (const NiAVObject* root = skin->GetRootParent()) rootWorld = root->GetWorldTransform();
  rootWorld.Invert(rootInverse);
  if (worldSpace) {
    // The shader applies this after the world-space bones: the geometry's
    // world taken back through the root, as the first renderer keeps it. The
    // root's world itself would move a skin whose root is not at the origin
    // twice.
    palette.m_kSkinWorld.resize(16);
    NiD3D10MatrixFromTransform(palette.m_kSkinWorld.data(),
                               world * data->GetRootParentToSkin() * rootInverse);
  }
  for (uint32_t i = 0; i < bones; ++i) {
    NiTransform boneWorld;
    if (const NiAVObject* bone = skin->GetBone(i)) boneWorld = bone->GetWorldTransform();
    // The rightmost transform applies first: skin to bone, then the bone's world. Unless the bones
    // are to stay in world space, the root's inverse then brings the result into the root's space.
    NiTransform combined = boneWorld * data->GetBone(i).m_kSkinToBone;
    if (!worldSpace) combined = rootInverse * combined;
    float matrix[16];
    if (palette.m_bTransposed)
      NiD3D10TransposedMatrixFromTransform(matrix, combined);
    else
      NiD3D10MatrixFromTransform(matrix, combined);
    // Copies just the leading rows, packed without gaps: with 3 rows, bone 2 begins at float 24.
    std::memcpy(&palette.m_kPalette[size_t(i) * rows * 4], matrix, size_t(rows) * 16);
  }
}
