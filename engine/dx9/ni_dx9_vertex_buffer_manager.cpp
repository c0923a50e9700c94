/*
 * Creates vertex buffers, keeps track of their size and vertex format, and packs geometry into
 * them. Each packer works out a layout, gets a write pointer from BeginPack, fills in the
 * components its flags ask for and ends with UnlockVB, unless the caller supplied the destination
 * memory. Writes go to a single staging area shared by all locks, which UnlockVB copies to the
 * device; m_kLock is held from a successful LockVB until then, so the two calls must be paired.
 * Buffers made here are listed in m_kDescs, while places given out by a geometry group or the
 * allocator are found through the stream records.
 */
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Handle;
using plat::gpu::Result;

NiDX9VertexBufferManager::~NiDX9VertexBufferManager() {
  for (uint32_t map = 0; map < RECORD_MAPS; ++map) ReleaseRecordMap(map);
  for (const auto& [buffer, desc] : m_kDescs)
    if (m_pkDevice) m_pkDevice->Release(buffer);
}

// Keeps the extracted map node so that the next CreateVertexBuffer can reuse it without
// allocating. There is one spare, so a second call replaces the first; an unknown buffer changes
// nothing.
void NiDX9VertexBufferManager::Forget(Handle buffer) {
  if (auto node = m_kDescs.extract(buffer)) m_kSpareDesc = std::move(node);
}

void NiDX9VertexBufferManager::ReleaseRecord(const BufferRecord& record) {
  for (Handle buffer : record)
    if (buffer && m_pkDevice) m_pkDevice->Release(buffer);
}

void NiDX9VertexBufferManager::ReleaseRecordMap(uint32_t map) {
  for (const auto& [key, record] : m_akRecordMaps[map]) ReleaseRecord(record);
  m_akRecordMaps[map].clear();
}

// The map takes over the record's buffers and releases them when they are replaced or the map is
// cleared. Replacing {A, B} by {B, C} releases A alone. False means the map index is out of range.
bool NiDX9VertexBufferManager::SetBufferRecord(uint32_t map, uintptr_t key,
                                               const BufferRecord& record) {
  if (map >= RECORD_MAPS) return false;
  auto [it, added] = m_akRecordMaps[map].try_emplace(key, record);
  if (!added) {
    // Buffers the new record keeps are not let go.
    for (Handle old : it->second)
      if (old && m_pkDevice && std::find(record.begin(), record.end(), old) == record.end())
        m_pkDevice->Release(old);
    it->second = record;
  }
  return true;
}

// The result points into the map, so a later SetBufferRecord for the same key changes what it
// shows and ReleaseRecordMap makes it invalid.
const NiDX9VertexBufferManager::BufferRecord* NiDX9VertexBufferManager::GetBufferRecord(
    uint32_t map, uintptr_t key) const {
  if (map >= RECORD_MAPS) return nullptr;
  auto it = m_akRecordMaps[map].find(key);
  return it == m_akRecordMaps[map].end() ? nullptr : &it->second;
}

void NiDX9VertexBufferManager::ReleaseStream(Handle buffer) {
  // A buffer made elsewhere is its maker's to let go.
  if (!buffer || !GetDesc(buffer, nullptr, nullptr)) return;
  Forget(buffer);
  if (m_pkDevice) m_pkDevice->Release(buffer);
}

// Knows just the buffers listed in m_kDescs, which is how ReleaseStream tells its own from others.
// Either output may be null, and both are left untouched for an unknown buffer.
bool NiDX9VertexBufferManager::GetDesc(Handle buffer, uint32_t* bytes, uint32_t* fvf) const {
  auto it = m_kDescs.find(buffer);
  if (it == m_kDescs.end()) return false;
  if (bytes) *bytes = it->second.first;
  if (fvf) *fvf = it->second.second;
  return true;
}

bool NiDX9VertexBufferManager::CreateVertexBuffer(NiDX9GeometryRendererData* data, uint32_t stream,
                                                  uint32_t bytes) {
  if (!data || !m_pkDevice || bytes == 0) return false;
  // The stream must exist before its stride is read on the next line.
  if (stream >= data->GetStreamCount()) data->SetStreamCount(stream + 1);
  const uint32_t stride = data->GetStride(stream);
  // The old buffer goes first and the stream is set to 0 with its stride kept, so a failure below
  // leaves an empty stream instead of a released handle.
  ReleaseStream(data->GetStream(stream));
  data->SetStream(stream, 0, stride);
  // A group comes before the allocator, and a buffer of its own is the last resort.
  if (auto* grouped = dynamic_cast<NiDX9GroupRendererData*>(data); grouped && grouped->GetGroup())
    return PlaceInGroup(*grouped, stream, bytes);
  if (m_pkAllocator) return m_pkAllocator->AllocateStream(data, stream, bytes);
  Handle buffer = 0;
  if (m_pkDevice->CreateVertexBuffer(bytes, 0, plat::gpu::Pool::kManaged, &buffer) != Result::kOk ||
      !buffer)
    return false;
  // An extracted node may have its key changed, which is not possible for one still in the map.
  // The FVF stored with the size is what BeginPack later compares to decide on reuse.
  if (m_kSpareDesc) {
    m_kSpareDesc.key() = buffer;
    m_kSpareDesc.mapped() = {bytes, data->GetFVF()};
    m_kDescs.insert(std::move(m_kSpareDesc));
  } else {
    m_kDescs[buffer] = {bytes, data->GetFVF()};
  }
  data->SetStream(stream, buffer, stride);
  data->SetStreamRecord(stream, {buffer, 0, 0, bytes});
  return true;
}

bool NiDX9VertexBufferManager::PlaceInGroup(NiDX9GroupRendererData& data, uint32_t stream,
                                            uint32_t bytes) {
  // The group sizes the range by the vertices the data was made for.
  if (const uint32_t stride = data.GetStride(stream))
    data.SetVertexCapacity(std::max(data.GetVertexCapacity(), (bytes + stride - 1) / stride));
  NiDX9GeometryGroup* group = data.GetGroup();
  const NiDX9VertexBufferRange* range = group->AllocateStream(&data, stream);
  // A range that is too small counts as a failure and is handed back to the group.
  if (!range || !range->m_uiVB || range->m_uiSize < bytes) {
    group->ReleaseStream(&data, stream);
    return false;
  }
  // GetStreamPlace finds the range through this record when the buffer is not listed in m_kDescs.
  static_cast<NiDX9GeometryRendererData&>(data).SetStreamRecord(
      stream, {range->m_uiVB, range->m_uiOffset, range->m_uiLockFlags, range->m_uiSize});
  return true;
}

bool NiDX9VertexBufferManager::GetStreamPlace(const NiDX9GeometryRendererData& data,
                                              uint32_t stream, StreamPlace* place) const {
  const Handle buffer = data.GetStream(stream);
  if (!buffer) return false;
  uint32_t bytes = 0, fvf = 0;
  // A buffer listed here belongs to the stream as a whole: offset 0, full size, no lock flags.
  if (GetDesc(buffer, &bytes, &fvf)) {
    *place = {buffer, 0, bytes, 0, fvf};
    return true;
  }
  const NiDX9GeometryRendererData::StreamRecord* record = data.GetStreamRecord(stream);
  // The record must name the buffer the stream holds now; one left from an earlier buffer is
  // ignored. The FVF reported for such a place is the data's current one, not one stored with the
  // buffer.
  if (!record || record->block != buffer || !record->size) return false;
  *place = {buffer, record->offset, record->size, record->lockFlags, data.GetFVF()};
  return true;
}

void* NiDX9VertexBufferManager::LockStream(NiDX9GeometryRendererData* data, uint32_t stream,
                                           uint32_t bytes, bool reuse, bool* made) {
  if (!data) return nullptr;
  StreamPlace place;
  // A place in a shared buffer is found by the base vertex: under another
  // stride the draw would read other vertices.
  if (!reuse || !GetStreamPlace(*data, stream, &place) || place.size < bytes ||
      place.offset != uint64_t(data->GetBaseVertexIndex()) * data->GetStride(stream)) {
    // Set before the attempt, so it is true even when creation fails. It is never set to false, so
    // the caller has to initialise it.
    if (made) *made = true;
    if (!CreateVertexBuffer(data, stream, bytes) || !GetStreamPlace(*data, stream, &place))
      return nullptr;
  }
  // Locks the whole place, which can be larger than the bytes asked for.
  return LockVB(place.buffer, place.offset, place.size, place.lockFlags);
}

// Returns the staging area, not the device's memory; nothing reaches the buffer until UnlockVB. On
// null no lock is held and UnlockVB must not be called.
void* NiDX9VertexBufferManager::LockVB(Handle buffer, uint32_t offset, uint32_t bytes,
                                       uint32_t flags) {
  if (!m_pkDevice) return nullptr;
  void* locked = nullptr;
  if (m_pkDevice->LockBuffer(buffer, offset, bytes, flags, &locked) != Result::kOk || !locked)
    return nullptr;
  // Held until UnlockVB, because the staging area and the two fields below serve one lock at a
  // time.
  m_kLock.lock();
  m_pvLocked = locked;
  m_uiLockedSize = bytes;
  // Grows to the largest lock and stays there.
  if (m_uiStagingCapacity < bytes) {
    m_kStaging.assign(bytes, 0);
    m_kStaging.shrink_to_fit();
    m_uiStagingCapacity = bytes;
  }
  // UnlockVB writes back the full range, so the present contents are read first to let a packer
  // update some components and keep the others. With either flag set this is skipped and the
  // staging area still holds what an earlier lock left.
  if (!(flags & (NI_LOCK_DISCARD | NI_LOCK_NOOVERWRITE)))
    std::memcpy(m_kStaging.data(), locked, bytes);
  return m_kStaging.data();
}

bool NiDX9VertexBufferManager::UnlockVB(Handle buffer) {
  if (!m_pkDevice) return false;
  // The copy must come before the device unlock, after which the mapped pointer is no longer
  // valid. The size is that of this lock, not of the staging area: after locks of 4096 and then
  // 1024 bytes, 1024 are copied.
  if (m_pvLocked) {
    std::memcpy(m_pvLocked, m_kStaging.data(), m_uiLockedSize);
    m_pvLocked = nullptr;
    m_uiLockedSize = 0;
    m_kLock.unlock();
  }
  return m_pkDevice->UnlockBuffer(buffer) == Result::kOk;
}

// Packs as alpha, red, green, blue from the high byte down. Red 1, green 0.5, blue 0 and alpha 1
// give 0xFFFF8000, since 0.5 * 255 + 0.5 = 128.
uint32_t NiDX9VertexBufferManager::PackColor(float r, float g, float b, float a) {
  // Out-of-range channels are clamped so one never spills into its neighbour.
  // A channel in 0..255 rounds half away from zero as lround does: in double
  // the half added is exact, so truncation is the rounding. Not a number
  // packs as 0, as lround's answer for it did.
  auto channel = [](float c) {
    const float v = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return uint32_t(double(v * 255.0f) + 0.5);
  };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Offsets grow in the fixed order position, weights, normal, colour, texture sets, and a component
// that is absent takes no space. With normals, colours and one set the offsets are 12, 24 and 28
// with a stride of 36; a partition with bones adds 12 to each. The weight slot holds three floats
// whatever the bone count.
NiDX9FVFLayout NiDX9VertexBufferManager::ComputeFVFLayout(
    const NiGeometryData& data, const NiSkinPartition::Partition* partition) {
  NiDX9FVFLayout l;
  uint32_t at = 12;
  if (partition && partition->m_usBonesPerVertex != 0) {
    l.fvf = NI_FVF_XYZB3;
    l.weights = int32_t(at);
    at += 12;
  } else {
    l.fvf = NI_FVF_XYZ;
  }
  if (data.GetNormals()) {
    l.fvf |= NI_FVF_NORMAL;
    l.normal = int32_t(at);
    at += 12;
  }
  if (data.GetColors()) {
    l.fvf |= NI_FVF_DIFFUSE;
    l.color = int32_t(at);
    at += 4;
  }
  const uint32_t sets = data.GetTextureSets();
  // At least one set is reserved even when the data has none, and sets beyond the stage count are
  // dropped.
  l.texSets = sets ? std::min(sets, NiDX9Renderer::GetTextureStageCount()) : 1;
  l.fvf |= l.texSets << NI_FVF_TEXSHIFT;
  l.texture = int32_t(at);
  l.stride = at + 8 * l.texSets;
  return l;
}

uint8_t* NiDX9VertexBufferManager::BeginPack(NiDX9GeometryRendererData*& data, uint32_t fvf,
                                             uint32_t stride, uint32_t vertexCount, bool canReuse,
                                             bool allOnNew, uint32_t& flags, void* dest) {
  // With the caller's own memory nothing is created or locked, so the packers skip UnlockVB in
  // that case. The data, if given, still learns the new FVF and stride.
  if (dest) {
    if (data) {
      data->SetFVF(fvf);
      data->SetStream(0, data->GetStream(0), stride);
    }
    return static_cast<uint8_t*>(dest);
  }
  if (!data || stride == 0 || vertexCount == 0) return nullptr;
  const uint32_t bytes = stride * vertexCount;
  StreamPlace place;
  // Another layout is another buffer (or another group pool).
  const bool sameLayout = GetStreamPlace(*data, 0, &place) && place.fvf == fvf;
  // Must follow the comparison above: for a place known by its stream record GetStreamPlace
  // reports the data's own FVF, so setting it earlier would make any layout look the same. It must
  // also precede LockStream, since CreateVertexBuffer stores this FVF with the buffer.
  data->SetFVF(fvf);
  if (data->GetStreamCount() == 0) data->SetStreamCount(1);
  data->SetStream(0, data->GetStream(0), stride);
  bool made = false;
  auto* out = static_cast<uint8_t*>(LockStream(data, 0, bytes, canReuse && sameLayout, &made));
  // A new buffer has no earlier contents to keep, so components the caller left out of the flags
  // have to be written as well.
  if (made && allOnNew) flags = PACK_POSITIONS | PACK_NORMALS | PACK_COLORS | PACK_TEXTURES;
  return out;
}

namespace {

// Copies bytes because the target is a byte offset into a vertex, not a float array.
void PutFloats(uint8_t* at, const float* values, uint32_t count) {
  std::memcpy(at, values, count * sizeof(float));
}

// The components every geometry packer shares, vertex i read from source
// vertex map[i] (i itself without a map).
void PackCommon(const NiGeometryData& d, const NiDX9FVFLayout& l, uint32_t flags, uint32_t count,
                const uint16_t* map, uint8_t* out) {
  // The map is not checked here; PackSkinnedVB verifies its entries before calling.
  auto src = [map](uint32_t i) { return map ? map[i] : i; };
  if ((flags & NiDX9VertexBufferManager::PACK_NORMALS) && l.normal >= 0 && d.GetNormals())
    for (uint32_t i = 0; i < count; ++i)
      PutFloats(out + i * l.stride + l.normal, &d.GetNormals()[src(i)].x, 3);
  if ((flags & NiDX9VertexBufferManager::PACK_COLORS) && l.color >= 0 && d.GetColors()) {
    for (uint32_t i = 0; i < count; ++i) {
      const NiColorF& c = d.GetColors()[src(i)];
      const uint32_t packed = NiDX9VertexBufferManager::PackColor(c.r, c.g, c.b, c.a);
      std::memcpy(out + i * l.stride + l.color, &packed, 4);
    }
  }
  // The slot reserved for data without texture sets is left unwritten. Otherwise set 1 of vertex
  // 2, with two sets at offset 28 and a stride of 44, lands at 2 * 44 + 28 + 8 = 124.
  if ((flags & NiDX9VertexBufferManager::PACK_TEXTURES) && d.GetTextureSets()) {
    for (uint16_t set = 0; set < l.texSets; ++set) {
      const NiPoint2* uv = d.GetTextureSet(set);
      if (!uv) continue;
      for (uint32_t i = 0; i < count; ++i)
        PutFloats(out + i * l.stride + uint32_t(l.texture) + 8 * set, &uv[src(i)].x, 2);
    }
  }
}

// Volatile geometry gets a new buffer at each pack, unless the caller supplies the memory.
bool CanReuse(const NiGeometryData& d) { return d.GetConsistency() != NiGeometryData::VOLATILE; }

}  // namespace

// The layout is computed without a partition, so it has no weight slot: a skin instance is applied
// here on the processor and the buffer receives the finished positions.
NiDX9GeometryRendererData* NiDX9VertexBufferManager::PackUntransformedFVF(
    const NiGeometryData* data, const NiSkinInstance* skin, uint32_t flags,
    NiDX9GeometryRendererData* existing, void* dest) {
  if (!data) return nullptr;
  const NiDX9FVFLayout l = ComputeFVFLayout(*data, nullptr);
  const uint32_t count = data->GetVertexCount();
  uint8_t* out = BeginPack(existing, l.fvf, l.stride, count, CanReuse(*data), true, flags, dest);
  if (!out) return nullptr;
  if ((flags & PACK_POSITIONS) && data->GetVertices()) {
    if (skin) {
      skin->SkinVertices(data->GetVertices(), data->GetNormals(), count, out,
                         l.normal >= 0 ? out + l.normal : nullptr, nullptr, nullptr, l.stride);
    } else {
      for (uint32_t i = 0; i < count; ++i)
        PutFloats(out + i * l.stride, &data->GetVertices()[i].x, 3);
    }
  }
  // A skin instance has written the normals with the positions.
  PackCommon(*data, l, skin ? flags & ~PACK_NORMALS : flags, count, nullptr, out);
  if (!dest && !UnlockVB(existing->GetStream(0))) return nullptr;
  return existing;
}

NiDX9GeometryRendererData* NiDX9VertexBufferManager::PackSkinnedVB(
    const NiGeometryData* data, const NiSkinInstance*, const NiSkinPartition::Partition* partition,
    uint32_t flags, NiDX9GeometryRendererData* existing, void* dest) {
  // All checks stand before BeginPack, because a return after it would leave the buffer and
  // m_kLock held.
  if (!data || !partition) return nullptr;
  const uint32_t count = partition->m_usVertices;
  const uint16_t* map =
      partition->m_pusVertexMap.present ? partition->m_pusVertexMap.values.data() : nullptr;
  // A map shorter than the partition, or pointing past the data, is refused.
  if (map && partition->m_pusVertexMap.values.size() < count) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if ((map ? map[i] : i) >= data->GetVertexCount()) return nullptr;
  const uint32_t n = partition->m_usBonesPerVertex;
  const std::vector<float>& weights = partition->m_pfWeights.values;
  if (n && weights.size() < size_t(count) * n) return nullptr;
  const NiDX9FVFLayout l = ComputeFVFLayout(*data, partition);
  uint8_t* out = BeginPack(existing, l.fvf, l.stride, count, CanReuse(*data), true, flags, dest);
  if (!out) return nullptr;
  if (flags & PACK_POSITIONS) {
    for (uint32_t i = 0; i < count && data->GetVertices(); ++i)
      PutFloats(out + i * l.stride, &data->GetVertices()[map ? map[i] : i].x, 3);
    for (uint32_t i = 0; i < count && n && l.weights >= 0; ++i) {
      const float* w = &weights[size_t(i) * n];
      float sum = 0.0f;
      for (uint32_t k = 0; k < n; ++k) sum += w[k];
      // Reported only; the weights are packed as they are, without being normalised.
      if (std::fabs(1.0f - sum) > 0.00001f)
        NiDX9Diagnostic("ILLEGAL WEIGHTS! Vertex %4d - Weight Sum %8.5f  (%8.5f)\n", int(i),
                        double(sum), double(1.0f - sum));
      // The last weight is implied unless the slot has room for it.
      const uint32_t written = std::min(n == 1 || n == 3 ? n : n - 1, 3u);
      // One bone writes 1 weight, two write 1, three write 3 and four write 3. Source weights are
      // still stepped by the full bone count per vertex.
      PutFloats(out + i * l.stride + uint32_t(l.weights), w, written);
    }
  }
  PackCommon(*data, l, flags, count, map, out);
  if (!dest && !UnlockVB(existing->GetStream(0))) return nullptr;
  return existing;
}

NiDX9GeometryRendererData* NiDX9VertexBufferManager::PackScreenSpaceVB(
    NiDX9GeometryRendererData* data, uint16_t vertexCount, const NiPoint2* positions,
    const NiColorA* colors, const NiPoint2* textures, uint32_t flags,
    NiDX9GeometryRendererData* existing, void* dest) {
  (void)data;
  uint32_t fvf = NI_FVF_XYZRHW, stride = 16;
  // Taken before the stride grows, so it is the offset of the component about to be added. With
  // colours and textures these are 16 and 20 with a stride of 28; with textures alone the texture
  // offset is 16 and the stride 24.
  const uint32_t color = stride;
  if (colors) {
    fvf |= NI_FVF_DIFFUSE;
    stride += 4;
  }
  const uint32_t texture = stride;
  if (textures) {
    fvf |= 1u << NI_FVF_TEXSHIFT;
    stride += 8;
  }
  // Reuse is allowed whenever size and layout permit. The flags are not widened for a new buffer,
  // so a caller that may get one has to ask for every component it needs.
  uint8_t* out = BeginPack(existing, fvf, stride, vertexCount, true, false, flags, dest);
  if (!out) return nullptr;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    uint8_t* v = out + i * stride;
    if ((flags & SCREEN_POSITIONS) && positions) {
      // Depth 0 and reciprocal w of 1 complete the four floats a pre-transformed vertex needs.
      const float xyzw[4] = {positions[i].x, positions[i].y, 0.0f, 1.0f};
      PutFloats(v, xyzw, 4);
    }
    if ((flags & SCREEN_COLORS) && colors) {
      const uint32_t packed = PackColor(colors[i].r, colors[i].g, colors[i].b, colors[i].a);
      std::memcpy(v + color, &packed, 4);
    }
    if ((flags & SCREEN_TEXTURES) && textures) PutFloats(v + texture, &textures[i].x, 2);
  }
  if (!dest && !UnlockVB(existing->GetStream(0))) return nullptr;
  return existing;
}
