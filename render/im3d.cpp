/*
 * Turns a caller's vertex array into pooled engine geometry, one object per draw. A batch only
 * remembers the array, flags and transform; each draw checks its limits, copies vertices into the
 * frame's staging arrays, builds connection flags or triangle indices, and points a pooled object
 * at that range. The object is then rendered at once or handed to a scene list, which reads the
 * staging later. All state sits in one shared record whose running totals mark the next free
 * staging position and pool slot. Those totals must go back to zero only after the frame's
 * deferred objects have been drawn.
 */
#include "render/im3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_transform.h"
#include "render/objects/render_states.h"
#include "render/zelko_main.h"

NiImplementRTTI(TriShape, NiTriShape);
NiImplementRTTI(Lines, NiLines);

namespace {
const NiFixedString& TexturedMaterial();
const NiFixedString& PlainMaterial();

// What both pooled kinds do when made: volatile data, the plain material,
// the render-state properties and emissive vertex colours, updated once.
void SetUpPooled(NiGeometry* object, NiPointer<RwRenderStateProperties>& states) {
  if (NiGeometryData* data = object->GetModelData()) data->SetConsistency(NiGeometryData::VOLATILE);
  object->ApplyAndSetActiveMaterialByName(PlainMaterial());
  states = RwRenderStateProperties::Create(nullptr);
  if (states) states->AttachTo(object);
  auto* colours = new NiVertexColorProperty;
  colours->SetFlags(0x10);
  // Both property sets must be attached before the update calls below, so that UpdateProperties
  // can take them in.
  object->AddProperty(colours);
  object->Update(0.0f, true);
  object->UpdateProperties();
  object->UpdateEffects();
}

// The data points into the staging arrays: they are let go, not freed.
void LetGoOfStaging(NiGeometryData* data) {
  if (data) data->Replace(0, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

struct Im3D {
  bool initialised = false;
  bool immediate = false;
  bool overlay = false;
  // The open batch.
  RwIm3DVertex* batch = nullptr;
  // Zero whenever no array is open, so Stage refuses any index while there is no batch.
  uint32_t batchCount = 0;
  uint32_t batchFlags = 0;
  bool batchHasTransform = false;
  // Meaningful only while batchHasTransform is set; otherwise it may still hold an earlier batch's
  // transform.
  NiTransform batchTransform;
  // Per-frame staging, sized once.
  std::vector<NiPoint3> positions, normals;
  // The staging vectors must not be resized while pooled objects point into them, since a
  // reallocation would leave those pointers dangling.
  std::vector<NiColorF> colours;
  std::vector<NiPoint2> textures;
  std::vector<uint16_t> indices;
  // One byte per staged line vertex; DrawLines gives the line data a pointer to its own part of
  // this array.
  std::array<uint8_t, kIm3DMaxLineVertices> connections{};
  std::array<uint16_t, kIm3DMaxLineVertices> pointIndices{};
  // The next free position in each staging array and pool. A draw refused before these advance
  // leaves its partial writes to be overwritten by the next one.
  uint32_t vertexTotal = 0, indexTotal = 0, lineTotal = 0, triShapesUsed = 0, linesUsed = 0;
  std::array<NiPointer<TriShape>, kIm3DTriShapePool> triShapes;
  std::array<NiPointer<Lines>, kIm3DLinesPool> lines;
  // The two material names, held from start-up to shutdown only: a name
  // kept past the engine's shutdown would outlive its string table.
  NiFixedString texturedMaterial, plainMaterial;
};
Im3D& S() {
  static Im3D s;
  return s;
}
const NiFixedString& TexturedMaterial() {
  Im3D& s = S();
  // Shutdown empties the name, so it is made again here on the first use after a restart.
  if (!s.texturedMaterial.Exists()) s.texturedMaterial = NiFixedString("ZelkoRwIm3D");
  return s.texturedMaterial;
}
const NiFixedString& PlainMaterial() {
  Im3D& s = S();
  if (!s.plainMaterial.Exists()) s.plainMaterial = NiFixedString("ZelkoRwIm3DNoTex");
  return s.plainMaterial;
}

// Copies count vertices (through the index list when one is given) to the
// frame's staging position; false when the frame has no room.
bool Stage(const uint16_t* list, uint32_t count) {
  Im3D& s = S();
  // vertexTotal never passes the maximum, so the subtraction cannot wrap. The second limit exists
  // because Finish passes the count to the engine as 16 bits.
  if (count > kIm3DMaxVertices - s.vertexTotal || count > 0xFFFFu) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t from = list ? list[i] : i;
    if (from >= s.batchCount) return false;
    const RwIm3DVertex& v = s.batch[from];
    const uint32_t at = s.vertexTotal + i;
    s.positions[at] = NiPoint3(v.x, v.y, v.z);
    s.normals[at] = NiPoint3(v.nx, v.ny, v.nz);
    // Reorders blue, green, red to red, green, blue. Alpha is scaled by 128 and capped: 64 gives
    // 0.5, 128 gives 1.0, and 255 also gives 1.0.
    s.colours[at] = NiColorF{v.colour[2] / 255.0f, v.colour[1] / 255.0f, v.colour[0] / 255.0f,
                             std::min(v.colour[3] / 128.0f, 1.0f)};
    s.textures[at] = NiPoint2{v.u, v.v};
  }
  return true;
}

// The position in the draw's vertices of corner k of triangle i.
uint16_t Corner(int32_t kind, uint32_t i, int k, const uint16_t* list) {
  // A fan's triangles 0 and 1 are (0, 2, 1) and (0, 3, 2). A strip's triangles 0, 1 and 2 are (0,
  // 2, 1), (1, 2, 3) and (2, 4, 3): the rounding in i / 2 and (i + 1) / 2 keeps the winding the
  // same for odd and even triangles.
  uint32_t at = 0;
  if (kind == kIm3DTriList)
    at = 3 * i + uint32_t(k);
  else if (kind == kIm3DTriFan)
    at = k == 0 ? 0 : (k == 1 ? i + 2 : i + 1);
  else
    at = k == 0 ? i : (k == 1 ? 2 * (i / 2) + 2 : 2 * ((i + 1) / 2) + 1);
  return list ? list[at] : uint16_t(at);
}

// The corners of every triangle into `out`, in order; false at the first
// past the draw's vertices, which would send the device reading past the
// staged range. One loop for each kind and for indexed or not, so the
// kind is not asked again at every corner.
template <int32_t Kind, bool Listed>
bool FillCornersOf(const uint16_t* list, uint32_t triangles, uint32_t count, uint16_t* out) {
  for (uint32_t i = 0; i < triangles; ++i)
    for (int k = 0; k < 3; ++k) {
      const uint16_t corner = Corner(Kind, i, k, Listed ? list : nullptr);
      if (corner >= count) return false;
      out[3 * i + k] = corner;
    }
  return true;
}
template <int32_t Kind>
bool FillCornersOf(const uint16_t* list, uint32_t triangles, uint32_t count, uint16_t* out) {
  return list ? FillCornersOf<Kind, true>(list, triangles, count, out)
              : FillCornersOf<Kind, false>(list, triangles, count, out);
}
bool FillCorners(int32_t kind, const uint16_t* list, uint32_t triangles, uint32_t count,
                 uint16_t* out) {
  if (kind == kIm3DTriList) return FillCornersOf<kIm3DTriList>(list, triangles, count, out);
  if (kind == kIm3DTriFan) return FillCornersOf<kIm3DTriFan>(list, triangles, count, out);
  return FillCornersOf<kIm3DTriStrip>(list, triangles, count, out);
}

// The last step of every draw. The caller must have staged count vertices at vertexTotal and
// already advanced its own totals, because an immediate draw resets them all in here.
void Finish(NiGeometry* object, NiGeometryData* data, RwRenderStateProperties* states,
            uint32_t count, bool withNormals, int32_t marker) {
  Im3D& s = S();
  NiTransform local = s.batchHasTransform ? s.batchTransform : NiTransform();
  if (!s.batchHasTransform) local.MakeIdentity();
  // A negative scale loses its sign: -2 draws as 2.
  local.m_fScale = std::fabs(local.m_fScale);
  object->SetLocalTransform(local);
  // The properties are brought up to date first, because the material choice below reads the base
  // texture from them.
  if (states) states->Update();
  const bool textured =
      states && states->GetTexturing() && states->GetTexturing()->GetBaseTexture() != nullptr;
  object->ApplyAndSetActiveMaterialByName(textured ? TexturedMaterial() : PlainMaterial());
  const uint32_t at = s.vertexTotal;
  const bool uv = (s.batchFlags & kIm3DTextured) != 0;
  // A pooled object keeps the vertex layout its first draw gave it: one drawn
  // plain and now textured (or the other way) must have its layout made again,
  // or its texture coordinates are never sent.
  if (data->GetTextureSets() != (uv ? 1u : 0u)) object->SetShaderDecl(nullptr);
  // Only pointers are handed over, so the staged range must stay untouched until the object has
  // been drawn.
  data->Replace(uint16_t(count), &s.positions[at], withNormals ? &s.normals[at] : nullptr,
                &s.colours[at], uv ? &s.textures[at] : nullptr, uv ? 1 : 0, 0);
  data->MarkAsChanged(0x0FFF);
  s.vertexTotal += count;
  // The marker bit is cleared as well as set, since a pooled object still carries the flags of its
  // previous draw.
  object->SetFlags(
      uint16_t(marker ? (object->GetFlags() | kIm3DMarker) : (object->GetFlags() & ~kIm3DMarker)));
  // Once RenderImmediate has returned, the staging and pool slot are free again, so the totals
  // start over after each immediate draw.
  if (s.immediate) {
    NiTransform identity;
    identity.MakeIdentity();
    object->SetLocalTransform(identity);
    object->Update(0.0f, false);
    if (NiRenderer* renderer = NiRenderer::GetRenderer()) object->RenderImmediate(renderer);
    RwIm3DResetFrame();
  } else {
    AddUnlitObject(object, !s.overlay, s.overlay);
  }
}

int32_t DrawLines(int32_t kind, const uint16_t* list, uint32_t count, int32_t marker) {
  Im3D& s = S();
  if (count > kIm3DMaxLineVertices - s.lineTotal || s.linesUsed >= kIm3DLinesPool) return 0;
  // An odd vertex's flag says whether the line carries on to the next vertex. For four vertices, a
  // list clears flags 1 and 3, which breaks the line between 1 and 2; a strip sets them and joins
  // the two.
  for (uint32_t i = 1; i < count; i += 2)
    s.connections[s.lineTotal + i] = kind == kIm3DLineStrip ? 1 : 0;
  NiPointer<Lines>& slot = s.lines[s.linesUsed];
  if (!slot) slot = new Lines;
  auto* data = static_cast<NiLinesData*>(slot->GetModelData());
  if (!data) return 0;
  (void)list;
  // The index list is not needed here, because Stage has already laid the vertices out in drawing
  // order.
  data->SetFlags(&s.connections[s.lineTotal]);
  ++s.linesUsed;
  s.lineTotal += count;
  Finish(slot, data, slot->GetRenderStateProperties(), count, false, marker);
  return 1;
}

int32_t DrawTriangles(int32_t kind, const uint16_t* list, uint32_t indexCount, uint32_t count,
                      int32_t marker) {
  Im3D& s = S();
  // Seven corners make two triangles as a list, with the last corner dropped, or five as a strip
  // or fan.
  const uint32_t corners = list ? indexCount : count;
  uint32_t triangles = 0;
  if (kind == kIm3DTriList)
    triangles = corners / 3;
  else
    triangles = corners >= 2 ? corners - 2 : 0;
  if (triangles == 0 || triangles > 0xFFFFu) return 0;
  if (3 * triangles > kIm3DMaxIndices - s.indexTotal || s.triShapesUsed >= kIm3DTriShapePool)
    return 0;
  uint16_t* out = &s.indices[s.indexTotal];
  // Indices are relative to this draw's first staged vertex, because Finish points the data at
  // that vertex. A bad index refuses the draw before any total moves.
  if (!FillCorners(kind, list, triangles, count, out)) return 0;
  NiPointer<TriShape>& slot = s.triShapes[s.triShapesUsed];
  // A slot's object is made on first use and reused in later frames until shutdown.
  if (!slot) slot = new TriShape;
  auto* data = static_cast<NiTriShapeData*>(slot->GetModelData());
  if (!data) return 0;
  data->ReplaceTriangles(uint16_t(triangles), out);
  ++s.triShapesUsed;
  s.indexTotal += 3 * triangles;
  Finish(slot, data, slot->GetRenderStateProperties(), count, true, marker);
  return 1;
}
}  // namespace

TriShape::TriShape() : NiTriShape(new NiTriShapeData) { SetUpPooled(this, m_spStates); }

TriShape::~TriShape() {
  // The pointers must be taken out here, before the base class destroys the data, or the engine
  // would release memory that belongs to the staging arrays.
  if (auto* data = static_cast<NiTriShapeData*>(GetModelData())) {
    data->ReplaceTriangles(0, nullptr);
    LetGoOfStaging(data);
  }
  m_spStates = nullptr;
}

Lines::Lines() : NiLines(new NiLinesData) { SetUpPooled(this, m_spStates); }

Lines::~Lines() {
  if (auto* data = static_cast<NiLinesData*>(GetModelData())) {
    data->SetFlags(nullptr);
    LetGoOfStaging(data);
  }
  m_spStates = nullptr;
}

// The array is not copied and must stay valid until the batch's last draw; the transform is
// copied. Beginning again without ending simply replaces the open batch.
RwIm3DVertex* RwIm3DBeginBatch(RwIm3DVertex* vertices, uint32_t count, const NiTransform* transform,
                               uint32_t flags) {
  Im3D& s = S();
  s.batch = vertices;
  s.batchCount = vertices ? count : 0;
  s.batchFlags = flags | 0x18;
  s.batchHasTransform = transform != nullptr;
  if (transform) s.batchTransform = *transform;
  return vertices;
}

int32_t RwIm3DDrawIndexed(int32_t kind, const uint16_t* indices, uint32_t indexCount,
                          int32_t marker) {
  RwIm3DInit();
  Im3D& s = S();
  if (!s.batch) return 0;
  if (kind == kIm3DPoints) {
    // Each point is a line of no length.
    const uint32_t points = indices ? indexCount : s.batchCount;
    if (2 * points > kIm3DMaxLineVertices) return 0;
    // Each index is doubled, so points 0 and 1 become the line list 0, 0, 1, 1. At most 1024
    // points fit in one call, and the marker is not passed on.
    for (uint32_t i = 0; i < points; ++i)
      s.pointIndices[2 * i] = s.pointIndices[2 * i + 1] = indices ? indices[i] : uint16_t(i);
    return RwIm3DDrawIndexed(kIm3DLineList, s.pointIndices.data(), 2 * points, 0);
  }
  const bool lineKind = kind == kIm3DLineList || kind == kIm3DLineStrip;
  const bool triangleKind = kind == kIm3DTriList || kind == kIm3DTriStrip || kind == kIm3DTriFan;
  if (!lineKind && !triangleKind) return 0;
  // Lines are staged through their indices, one vertex per index. Triangles stage the whole batch
  // once and keep their indices, so shared corners are not duplicated.
  const uint32_t count = lineKind && indices ? indexCount : s.batchCount;
  if (count == 0 || !Stage(lineKind ? indices : nullptr, count)) return 0;
  return lineKind ? DrawLines(kind, indices, count, marker)
                  : DrawTriangles(kind, indices, indexCount, count, marker);
}

int32_t RwIm3DDrawPrimitive(int32_t kind) { return RwIm3DDrawIndexed(kind, nullptr, 0, 0); }

// Nothing is drawn here, since each draw call has already done its work; this only forgets the
// array.
int32_t RwIm3DEndBatch() {
  Im3D& s = S();
  const bool open = s.batch != nullptr;
  s.batch = nullptr;
  s.batchCount = 0;
  return open ? 1 : 0;
}

// Immediate and overlay modes outlast batches and frame resets, until changed or shut down.
void RwIm3DSetImmediate(bool on) { S().immediate = on; }
bool RwIm3DIsImmediate() { return S().immediate; }
void RwIm3DSetOverlay(bool on) { S().overlay = on; }

void RwIm3DInit() {
  Im3D& s = S();
  if (s.initialised) return;
  s.initialised = true;
  s.connections.fill(1);
  // The staging survives a shutdown, so a restart finds it already sized.
  if (s.positions.empty()) {
    s.positions.resize(kIm3DMaxVertices);
    s.normals.resize(kIm3DMaxVertices);
    s.colours.resize(kIm3DMaxVertices);
    s.textures.resize(kIm3DMaxVertices);
    s.indices.resize(kIm3DMaxIndices);
  }
}

// Objects and staging memory are kept; only the totals return to zero. Calling this before
// deferred objects are drawn lets later draws overwrite the vertices they point to.
void RwIm3DResetFrame() {
  Im3D& s = S();
  s.vertexTotal = s.indexTotal = s.lineTotal = s.triShapesUsed = s.linesUsed = 0;
}

void RwIm3DShutdown() {
  Im3D& s = S();
  RwIm3DResetFrame();
  s.batch = nullptr;
  s.batchCount = 0;
  s.immediate = s.overlay = false;
  if (!s.initialised) return;
  s.initialised = false;
  // Dropping the pool's references comes before the material names are emptied; the next draw
  // initialises again and refills the slots as needed.
  for (auto& t : s.triShapes) t = nullptr;
  for (auto& l : s.lines) l = nullptr;
  s.texturedMaterial = NiFixedString();
  s.plainMaterial = NiFixedString();
}

// After an immediate draw these are all zero, as that draw resets the frame.
RwIm3DCounts RwIm3DGetFrameCounts() {
  const Im3D& s = S();
  return {s.vertexTotal, s.indexTotal, s.lineTotal, s.triShapesUsed, s.linesUsed};
}

TriShape* RwIm3DGetTriShape(uint32_t n) {
  return n < kIm3DTriShapePool ? S().triShapes[n].Get() : nullptr;
}
Lines* RwIm3DGetLines(uint32_t n) { return n < kIm3DLinesPool ? S().lines[n].Get() : nullptr; }
