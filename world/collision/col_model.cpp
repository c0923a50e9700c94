/*
 * Stores collision geometry and converts it between a model's local space and the world. Vertices
 * are kept as 16-bit fixed point in local space, and the world methods go through the owning
 * entity's matrix, which comes from an installed query. Models are allocated from an installed
 * pool, or from the heap when none is set. Walkable data ties a model to the AI service: SetEntity
 * registers it and RemoveData unregisters it before the data is freed.
 */
#include "world/collision/col_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/memory_heap.h"
#include "app/core/pool.h"
#include "platform/log.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"
#include "services/ai_service.h"

namespace {

// The position in this table is the surface id, so its order must match the surface constants. A
// missing name would leave a null at the end, which GetSurfaceId would pass to strcmp.
const char* const kSurfaceNames[kSurfaceCount] = {
    "DEFAULT",
    "TARMAC",
    "DIRT",
    "GRASS",
    "GRAVEL",
    "MUD",
    "PAVEMENT",
    "SIDEWALK",
    "CEMENT_STAIRS",
    "CURBING",
    "CERAMIC",
    "BRICK_WALL",
    "CONCRETE_WALL",
    "PLASTER_WALL",
    "CAR",
    "GLASS",
    "TRANSPARENT_CLOTH",
    "GARAGE_DOOR",
    "CAR_PANEL",
    "THICK_METAL_PLATE",
    "SCAFFOLD_POLE",
    "LAMP_POST",
    "GARBAGE_CAN",
    "FIRE_HYDRANT",
    "GIRDER",
    "METAL_CHAIN_FENCE",
    "PED",
    "SAND",
    "ICE",
    "SNOW",
    "SHALLOW_WATER",
    "PUDDLE",
    "WOOD_CRATES",
    "WOOD_BENCH",
    "WOOD_SOLID",
    "WOOD_STAIRS",
    "POLE",
    "BOARD",
    "RUBBER",
    "PLASTIC",
    "PLASTIC_HOLLOW",
    "LINO",
    "LINO_STAIRS",
    "VEGETATION",
    "TREE_TRUNK",
    "STEEPHILL",
    "CONTAINER",
    "NEWS_VENDOR",
    "WHEELBASE",
    "CARDBOARDBOX",
    "NEWSPAPER",
    "TRASH",
    "TRANSPARENT_STONE",
    "METAL_GATE",
    "SAND_NOTBEACH",
    "CONCRETE_BEACH",
    "METAL_STAIRS",
    "CARPET",
    "CARPET_STAIRS",
    "WOOD_DOCK",
    "BOXING_MAT",
    "DEEP_PUDDLE",
    "CROUCH_ON_BRANCH",
    "CROUCH_ON_ROOF",
    "NOT_WALL",
    "INVISIBLE",
    "MIRROR",
};

// While this is null, every model is treated as having an identity matrix, so local and world
// coordinates are the same.
const CMatrix* (*g_entityMatrix)(const CEntity*) = nullptr;
CPool* g_colModelPool = nullptr;

// The owning entity's matrix; identity when there is none to ask.
CMatrix EntityMatrix(const CEntity* entity) {
  if (g_entityMatrix && entity)
    if (const CMatrix* m = g_entityMatrix(entity)) return *m;
  return CMatrix();
}

// The points a and b may come in any order, since both are tested against both limits.
void ExpandBox(CVector& mn, CVector& mx, const CVector& a, const CVector& b) {
  mn.x = std::fmin(mn.x, std::fmin(a.x, b.x));
  mn.y = std::fmin(mn.y, std::fmin(a.y, b.y));
  mn.z = std::fmin(mn.z, std::fmin(a.z, b.z));
  mx.x = std::fmax(mx.x, std::fmax(a.x, b.x));
  mx.y = std::fmax(mx.y, std::fmax(a.y, b.y));
  mx.z = std::fmax(mx.z, std::fmax(a.z, b.z));
}

// The box of a segment, cut along its diagonal so its top sits at h.
void AddSegmentBelow(const CVector& p, const CVector& q, float h, CVector& mn, CVector& mx,
                     bool onlyWhenMinBelow) {
  CVector lo(std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z));
  CVector hi(std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z));
  // All three axes shrink by the same share. A box from z 0 to 4 with h at 1 keeps a quarter of
  // its x, y and z extent, measured from lo. The test also keeps the divisor above zero.
  if (lo.z < h && h < hi.z) hi = lo + (hi - lo) * ((h - lo.z) / (hi.z - lo.z));
  // The two tests differ only when the lowest end lies exactly at h: the second counts it, the
  // first does not.
  const bool add = onlyWhenMinBelow ? lo.z < h : (p.z <= h || q.z <= h);
  if (add) ExpandBox(mn, mx, lo, hi);
}

}  // namespace

const char* GetSurfaceName(int32_t id) {
  return id >= 0 && id < kSurfaceCount ? kSurfaceNames[id] : nullptr;
}

// The match is exact and case-sensitive; a null or unknown name gives -1.
int32_t GetSurfaceId(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kSurfaceCount; ++i)
    if (std::strcmp(kSurfaceNames[i], name) == 0) return i;
  return -1;
}

// Solves for the distances along an endless line, so direction must have unit length and entry may
// lie behind point. For a unit sphere at the origin, point (-3, 0, 0) and direction (1, 0, 0), b
// is -3, c is 8 and disc is 1, giving distances 2 and 4: entry at x = -1, exit at x = 1. A line
// that just touches gives two equal points.
bool CColSphere::IntersectLine(const CVector& point, const CVector& direction, CVector& entry,
                               CVector& exit) const {
  const CVector rel = point - centre;
  const float b = direction.Dot(rel);
  const float c = rel.MagnitudeSqr() - radius * radius;
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  entry = point + direction * (-b - root);
  exit = point + direction * (-b + root);
  return true;
}

// The four points form a slanted rectangle through the box, from its low edge at min y and min z
// to its high edge at max y and max z.
void CColBox::GetCorners(const CMatrix& matrix, CVector out[4]) const {
  out[0] = TransformPoint(matrix, CVector(min.x, min.y, min.z));
  out[1] = TransformPoint(matrix, CVector(max.x, min.y, min.z));
  out[2] = TransformPoint(matrix, CVector(max.x, max.y, max.z));
  out[3] = TransformPoint(matrix, CVector(min.x, max.y, max.z));
}

// Stores steps of 1/128 and drops the remainder towards zero, so 1.5 becomes 192. Values from
// about 256 upwards are clamped, because converting an out-of-range float to int16_t is undefined.
int16_t QuantiseColCoordinate(float value) {
  const float scaled = value * 128.0f;
  if (!(scaled > -32768.0f)) return -32768;  // NaN lands here too
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(scaled);
}

void CColVertex::Set(const CVector& v) {
  x = QuantiseColCoordinate(v.x);
  y = QuantiseColCoordinate(v.y);
  z = QuantiseColCoordinate(v.z);
}

// The arrays are raw memory and go to MemFree, while the tree is an object and needs delete.
// Clearing pointers and counts afterwards leaves the struct reading as empty.
void CColData::Release() {
  MemFree(spheres);
  MemFree(lines);
  MemFree(boxes);
  MemFree(vertices);
  MemFree(triangles);
  MemFree(walkable);
  delete tree;
  spheres = nullptr;
  lines = nullptr;
  boxes = nullptr;
  vertices = nullptr;
  triangles = nullptr;
  walkable = nullptr;
  tree = nullptr;
  vertexCount = 0;
  numTriangles = 0;
  numSpheres = numBoxes = numLines = 0;
}

// Returns true whenever there are parts, even if none lies below h. The box then stays inverted,
// with mn at 1e11 and mx at -1e11, so callers must be ready for that.
bool CColData::GetBoundsBelowHeight(float h, CVector& mn, CVector& mx) const {
  mn = CVector(1e11f, 1e11f, 1e11f);
  mx = CVector(-1e11f, -1e11f, -1e11f);
  if (!spheres && !lines && !boxes && !triangles && !tree) return false;
  for (int32_t i = 0; spheres && i < numSpheres; ++i) {
    const CColSphere& s = spheres[i];
    // Spheres and boxes that start below h are added whole, not cut: a sphere at z 2 with radius
    // 0.5 and h at 1.6 raises the top to 2.5.
    if (s.centre.z - s.radius < h) {
      const CVector r(s.radius, s.radius, s.radius);
      ExpandBox(mn, mx, s.centre - r, s.centre + r);
    }
  }
  for (int32_t i = 0; boxes && i < numBoxes; ++i)
    if (boxes[i].min.z < h) ExpandBox(mn, mx, boxes[i].min, boxes[i].max);
  for (int32_t i = 0; lines && i < numLines; ++i)
    AddSegmentBelow(lines[i].start, lines[i].end, h, mn, mx, true);
  for (int32_t i = 0; triangles && vertices && i < numTriangles; ++i) {
    const CColTriangle& t = triangles[i];
    const CVector a = GetVertex(t.a), b = GetVertex(t.b), c = GetVertex(t.c);
    AddSegmentBelow(a, b, h, mn, mx, false);
    AddSegmentBelow(b, c, h, mn, mx, false);
    AddSegmentBelow(c, a, h, mn, mx, false);
  }
  return true;
}

void SetColModelEntityMatrixQuery(const CMatrix* (*query)(const CEntity*)) {
  g_entityMatrix = query;
}

// The pool is borrowed. Models taken from it must be deleted while it is still set, or operator
// delete would hand their slots to MemFree.
void SetColModelPool(CPool* pool) { g_colModelPool = pool; }

CColModel::CColModel() {
  boundingSphere.centre = CVector();
  colSlot = 0;
  walkableKey = 0;
  hasParts = 0;
  data = nullptr;
  entity = nullptr;
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null, so
// callers must check. A full pool does not fall back to the heap. The pool ignores size, so its
// slots must be big enough for a CColModel.
void* CColModel::operator new(size_t size) noexcept {
  if (CPool* pool = g_colModelPool) {
    void* slot = pool->New();
    if (!slot) plat::Log("collision-model pool is full (%d models)", pool->GetCapacity());
    return slot;
  }
  return MemAllocate(size);
}

void CColModel::operator delete(void* p) noexcept {
  if (!p) return;
  CPool* pool = g_colModelPool;
  // Models allocated before the pool was set came from the heap, so ownership is checked per
  // pointer.
  if (pool && pool->Contains(p)) {
    pool->Delete(p);
    return;
  }
  MemFree(p);
}

// Unregistering comes first, while the model still has its data.
void CColModel::RemoveData() {
  if (!data) return;
  if (data->walkable) {
    svc::AI().UnregisterWalkable(this);
  }
  delete data;
  data = nullptr;
}

// The owner is stored before registering, so the AI service sees the new one. A null owner does
// not unregister the model.
void CColModel::SetEntity(CEntity* owner) {
  entity = owner;
  if (owner && data && data->walkable) {
    svc::AI().RegisterWalkable(this);
  }
}

// Key 0 stands for this model itself; other keys are looked up by the AI service.
CColModel* CColModel::FindWalkableModel(uint16_t key) {
  if (key == 0) return this;
  return svc::AI().FindWalkable(key);
}

CVector CColModel::GetVertexWorld(int32_t index) const {
  return TransformPoint(EntityMatrix(entity), GetVertex(index));
}

// Takes a world point. The bounds are updated from the stored, rounded vertex, not from the point
// asked for. Both data and index must be valid, as neither is checked.
void CColModel::SetVertexWorld(int32_t index, const CVector& point) {
  data->vertices[index].Set(InverseTransformPoint(EntityMatrix(entity), point));
  // A vertex moved outward must stay inside every box a query tests first.
  const CVector local = data->vertices[index].Get();
  // The bounds only grow, so moving a vertex inward leaves them looser but still enclosing.
  boundingMin = CVector(std::min(boundingMin.x, local.x), std::min(boundingMin.y, local.y),
                        std::min(boundingMin.z, local.z));
  boundingMax = CVector(std::max(boundingMax.x, local.x), std::max(boundingMax.y, local.y),
                        std::max(boundingMax.z, local.z));
  const float reach = (local - boundingSphere.centre).Magnitude();
  if (reach > boundingSphere.radius) boundingSphere.radius = reach;
  // The tree is updated last because it is handed the vertex array, which must already hold the
  // new position.
  if (data->tree) {
    data->tree->RefreshLanes(data->vertices, data->triangles, data->numTriangles, index);
    data->tree->DropVerticalGrid();
    data->tree->GrowToVertex(local, data->triangles, data->numTriangles, index);
  }
}

void CColModel::GetTriangleWorld(int32_t index, CVector out[3]) const {
  const CMatrix m = EntityMatrix(entity);
  const CColTriangle& t = data->triangles[index];
  out[0] = TransformPoint(m, GetVertex(t.a));
  out[1] = TransformPoint(m, GetVertex(t.b));
  out[2] = TransformPoint(m, GetVertex(t.c));
}

// Edge 2 runs from the third vertex back to the first. Unlike GetTriangleWorld, this checks its
// input, and it also fails for a model without an owner.
bool CColModel::GetTriangleEdgeWorld(int32_t index, int32_t edge, CVector& p, CVector& q) const {
  if (!data || index < 0 || index >= data->numTriangles || !entity) return false;
  if (edge < 0 || edge > 2) return false;
  CVector v[3];
  GetTriangleWorld(index, v);
  p = v[edge];
  q = v[(edge + 1) % 3];
  return true;
}

// Copies everything except planeConstant, which keeps this hit's own value.
void CColTriangleHit::CopyFrom(const CColTriangleHit& other) {
  const float keep = planeConstant;
  *this = other;
  planeConstant = keep;
}

// Finds where the vertical segment from point to height z crosses the remembered triangle. A miss
// clears valid, so later probes fail at once until the hit is set again. For a level triangle at
// height 2, probing from 5 down to 0 gives t = 0.6 and a crossing at 2.
bool CColTriangleHit::ProbeVertical(const CVector& point, float z, CVector& out) {
  if (!valid) return false;
  const CVector a = vertices[0].Xyz(), b = vertices[1].Xyz(), c = vertices[2].Xyz();
  CVector n;
  float k = 0.0f;
  int32_t axis = 0;
  CalcTrianglePlane(a, b, c, n, k, &axis);
  const CVector end(point.x, point.y, z);
  const float ds = n.Dot(point) - k, de = n.Dot(end) - k;
  const float denom = n.Dot(end - point);
  // A positive product means both ends lie on the same side; an end exactly on the plane still
  // counts. A zero denom, from an upright triangle or a segment of no length, would divide by zero
  // below.
  if (ds * de > 0.0f || denom == 0.0f) {
    valid = 0;
    return false;
  }
  const float t = (k - n.Dot(point)) / denom;
  const CVector crossing = point + (end - point) * t;
  if (!IsPointInProjectedTriangle(a, b, c, crossing, axis)) {
    valid = 0;
    return false;
  }
  out = crossing;
  return true;
}
