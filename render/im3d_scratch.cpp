/*
 * Gathers textured triangles in one static vertex and index buffer and draws them in a single
 * batch. A caller reserves room, writes vertices and rebased indices into it, and a flush draws
 * and empties the buffer. The ring and mesh drawing below use the same storage from its start, so
 * geometry still pending there is lost unless it was flushed before them. Render states are those
 * in force at the flush, not at the reservation.
 */
#include "render/im3d_scratch.h"

#include <algorithm>
#include <cmath>

#include "app/core/matrix.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_tri_shape.h"

#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"

namespace {
// The counts alone say what is held: emptying the batch leaves the old vertices and indices in the
// arrays.
struct Scratch {
  RwIm3DVertex vertices[kIm3DScratchVertices] = {};
  uint16_t indices[kIm3DScratchIndices] = {};
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
};
Scratch g_scratch;

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kRingBatchFlags = 0x18;
}  // namespace

bool ReserveIm3DScratch(uint32_t indexCount, uint32_t vertexCount, uint16_t** outIndices,
                        RwIm3DVertex** outVertices, uint32_t* outBaseVertex) {
  // Tested before the flush, so a request that could never fit leaves the held geometry alone.
  if (indexCount > kIm3DScratchIndices || vertexCount > kIm3DScratchVertices) return false;
  // Either limit forces the flush. With 2800 vertices held, a request for 100 would reach 2900,
  // past 2865, so the batch is drawn and the new base vertex is 0.
  if (g_scratch.vertexCount + vertexCount > kIm3DScratchVertices ||
      g_scratch.indexCount + indexCount > kIm3DScratchIndices)
    FlushIm3DScratch();
  if (outIndices) *outIndices = g_scratch.indices + g_scratch.indexCount;
  if (outVertices) *outVertices = g_scratch.vertices + g_scratch.vertexCount;
  if (outBaseVertex) *outBaseVertex = g_scratch.vertexCount;
  // The room counts as used at once, so the caller must fill it before the next reservation or
  // flush, which may draw it.
  g_scratch.indexCount += indexCount;
  g_scratch.vertexCount += vertexCount;
  return true;
}

void FlushIm3DScratch() {
  if (g_scratch.vertexCount > 0 &&
      RwIm3DBeginBatch(g_scratch.vertices, g_scratch.vertexCount, nullptr, kIm3DTextured)) {
    if (g_scratch.indexCount > 0)
      RwIm3DDrawIndexed(kIm3DTriList, g_scratch.indices, g_scratch.indexCount, 0);
    RwIm3DEndBatch();
  }
  // Runs even when the batch could not begin, so undrawn geometry is dropped and does not turn up
  // in a later flush.
  ResetIm3DScratch();
}

void ResetIm3DScratch() {
  g_scratch.vertexCount = 0;
  g_scratch.indexCount = 0;
}

uint32_t GetIm3DScratchVertexCount() { return g_scratch.vertexCount; }
uint32_t GetIm3DScratchIndexCount() { return g_scratch.indexCount; }

void DrawIm3DRingSector(const NiTransform* transform, const CColourRGBA& colour, float inner,
                        float outer, float degrees, int32_t segments, bool centred) {
  if (segments <= 0) return;
  // One more pair than segments closes the last one. 1431 segments need 2864 vertices and fit;
  // 1432 need 2866 and draw nothing.
  const uint32_t count = 2u * static_cast<uint32_t>(segments) + 2u;
  if (count > kIm3DScratchVertices) return;
  const float arc = degrees * kPi / 180.0f;
  // Half of what the arc leaves of the circle goes before it: 90 degrees starts at 135 and ends at
  // 225, with its middle at 180.
  const float start = centred ? (2.0f * kPi - arc) / 2.0f : 0.0f;
  for (int32_t i = 0; i <= segments; ++i) {
    const float a = start + static_cast<float>(i) * arc / static_cast<float>(segments);
    const float c = std::cos(a), s = std::sin(a);
    const float radii[2] = {inner, outer};
    for (int32_t k = 0; k < 2; ++k) {
      RwIm3DVertex& v = g_scratch.vertices[2 * i + k];
      v = RwIm3DVertex{};
      v.x = radii[k] * c;
      v.y = radii[k] * s;
      // Vertex colours are stored blue, green, red, alpha.
      v.colour[0] = colour.b, v.colour[1] = colour.g, v.colour[2] = colour.r;
      v.colour[3] = colour.a;
    }
  }
  g_scratch.vertexCount = count;
  // The ring's vertices stay counted after the draw, but with no indices held a flush alone does
  // not draw them again.
  g_scratch.indexCount = 0;
  RwSetRenderState(kRsRaster, 0);
  if (RwIm3DBeginBatch(g_scratch.vertices, count, transform, kRingBatchFlags)) {
    RwIm3DDrawPrimitive(kIm3DTriStrip);
    RwIm3DEndBatch();
  }
}

RwMeshInstance* CloneMeshInstance(const RwMeshInstance* source) {
  if (!source || !source->object) return nullptr;
  NiCloningContext context;
  context.m_eCopyType = NiCloningContext::COPY_EXACT;
  NiObject* copy = source->object->Clone(context);
  if (!copy || !copy->IsKindOf(&NiAVObject::ms_RTTI)) {
    // The smart pointer takes a reference and gives it back on leaving the scope, which frees a
    // copy of the wrong type.
    NiPointer<NiObject> drop(copy);
    return nullptr;
  }
  RwMeshInstance* atomic = RwMeshInstance::Create();
  RwMeshInstance::SetObject(atomic, static_cast<NiAVObject*>(copy));
  return atomic;
}

void DrawMeshInstanceIm3D(RwMeshInstance* atomic, const CMatrix& m, float scale,
                          const uint8_t rgba[4], NiTexture* texture) {
  NiAVObject* object = atomic ? atomic->object.Get() : nullptr;
  auto* shape = object ? NiDynamicCast<NiTriShape>(object) : nullptr;
  const auto* data = shape ? static_cast<const NiTriShapeData*>(shape->GetModelData()) : nullptr;
  if (!data || !data->GetVertices() || !data->GetTriList()) return;
  const uint32_t count = data->GetVertexCount(), length = data->GetTriListLength();
  uint16_t* indices = nullptr;
  RwIm3DVertex* vertices = nullptr;
  uint32_t base = 0;
  // Starts from an empty batch, so the flush below draws this mesh alone under its own texture.
  ResetIm3DScratch();
  if (!ReserveIm3DScratch(length, count, &indices, &vertices, &base)) return;
  const NiPoint3* p = data->GetVertices();
  const NiPoint2* uv = data->GetTextures();
  for (uint32_t i = 0; i < count; ++i) {
    // The scale acts on the offset and not on the position: at (10, 0, 0) with unit axes and scale
    // 2, the point (1, 0, 0) lands at x = 12.
    const CVector at = m.position + (m.right * p[i].x + m.forward * p[i].y + m.up * p[i].z) * scale;
    RwIm3DVertex& v = vertices[i];
    v = RwIm3DVertex{};
    v.x = at.x, v.y = at.y, v.z = at.z;
    v.nz = 1.0f;
    v.colour[0] = rgba[2], v.colour[1] = rgba[1], v.colour[2] = rgba[0], v.colour[3] = rgba[3];
    if (uv) v.u = uv[i].x, v.v = uv[i].y;
  }
  const uint16_t* list = data->GetTriList();
  // An index past the mesh's vertices is pulled back to the last one, so it can't reach stale
  // vertices in the scratch: with 4 vertices, index 9 becomes 3.
  for (uint32_t i = 0; i < length; ++i)
    indices[i] = static_cast<uint16_t>(std::min<uint32_t>(list[i], count - 1) + base);
  RwSetRenderStateRaster(texture ? RwGetTextureRaster(texture) : nullptr);
  FlushIm3DScratch();
}
