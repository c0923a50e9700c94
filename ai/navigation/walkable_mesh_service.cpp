/*
 * Keeps a registry of entities whose collision models carry walkable triangles and answers which
 * triangle lies under or near a point. Registering a mesh joins its marked edges to meshes already
 * present and records the joins as graph edges, which connectivity queries then search and cache.
 * Point queries cast a vertical segment, starting from a hint, and may fall back to a search for
 * the closest triangle. The state sits in one file-level struct, including a hint shared by
 * callers that pass none. Link points have to be loaded before meshes are registered, because
 * edges are stitched only at registration.
 */
#include "ai/navigation/walkable_mesh_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/file_buffer.h"
#include "platform/log.h"
#include "world/collision/col_model.h"
#include "world/collision/col_tree.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/queries/col_store.h"

namespace {

constexpr const char* kMeshLinkFile = "Config\\MeshLink.dat";
// Used per axis when a vertex is matched to a link point, and as a horizontal radius when a
// partner edge is sought.
constexpr float kLinkPointTolerance = 0.1f;

// One remembered answer of AreMeshesConnected. The pair holds model indices, not the walkable keys
// that the graph edges use, and it matches in either order.
struct CacheEntry {
  uint16_t a = 0, b = 0, connected = 0;
};

struct ServiceState {
  MeshGraphEdge edges[kMaxMeshGraphEdges];
  uint32_t edgeCount = 0;
  CacheEntry cache[kMeshConnectivityCacheSize];
  uint32_t cacheCount = 0;
  // Owners are stored rather than models. MeshOf asks the owner for its model on each use, so the
  // loops below have to cope with a null model.
  CEntity* registered[kMaxWalkableMeshes] = {};
  uint32_t registeredCount = 0;
  MeshEdgeLink links[kMaxMeshEdgeLinks];
  uint32_t linkCount = 0;
  CVector linkPoints[kMaxMeshLinkPoints];
  uint32_t linkPointCount = 0;
  // Stands in when a caller passes no hint. SetEntityPathable also overwrites it, so its content
  // does not last between unrelated calls.
  MeshLocateHint hint;
} g;

bool HasData(const CColModel* m) { return HasWalkableData(m); }

bool TriangleInRange(const CColModel& m, int32_t t) { return WalkableTriangleInRange(m, t); }

// Turns a corner number into an index into the mesh's vertices. Only 0 and 1 are told apart from
// the rest, so callers wrap with (k + 1) % 3 first.
uint16_t VertexIndex(const CColTriangle& t, int32_t k) { return k == 0 ? t.a : k == 1 ? t.b : t.c; }

CColModel* MeshOf(CEntity* owner) { return owner ? owner->GetColModel() : nullptr; }

// MeshMatrix without the copy, for use at once: an owner without a matrix of
// its own lends one that its next GetMatrix overwrites.
const CMatrix& MeshMatrixView(const CColModel& mesh) {
  // A mesh without an owner gets this default matrix. It is static so that the returned reference
  // outlives the call.
  static const CMatrix kIdentity;
  return mesh.entity ? mesh.entity->GetMatrix() : kIdentity;
}

bool IsRegistered(const CEntity* owner) {
  for (uint32_t i = 0; i < g.registeredCount; ++i)
    if (g.registered[i] == owner) return true;
  return false;
}

// Positive when b lies counterclockwise of a: (1,0) and (0,1) give 1. The sign tells on which side
// of an edge a point lies.
float Cross2D(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// 2D distance from p to the segment a-b and the clamped foot.
float SegmentDistance2D(const CVector& a, const CVector& b, const CVector& p, CVector& foot) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  // A segment of zero length gives t = 0, so the foot is a and nothing is divided by zero. The
  // foot's height is interpolated although the distance ignores height: for a (0,0,0), b (10,0,5)
  // and p (4,3,9), t is 0.4, the foot (4,0,2) and the distance 3.
  float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  foot = a + (b - a) * t;
  const float ex = p.x - foot.x, ey = p.y - foot.y;
  return std::sqrt(ex * ex + ey * ey);
}

// The two-sided crossing of segment s-e with a triangle, as a fraction of the segment.
// Inline: a cast tests a few triangles, and their corners need not be passed down.
[[gnu::always_inline]] inline bool SegmentTriangle(const CVector& s, const CVector& e,
                                                   const CVector& a, const CVector& b,
                                                   const CVector& c, float& fraction) {
  const CVector d = e - s;
  const CVector e1 = b - a, e2 = c - a;
  const CVector p(d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x);
  const float det = e1.Dot(p);
  // A determinant near zero means that the segment runs parallel to the triangle's plane or that
  // the triangle has no area. Rejecting it here keeps the division below finite. The sign is not
  // tested, which is what makes the test two-sided.
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const CVector tv = s - a;
  const float u = tv.Dot(p) * inv;
  // u and v are the weights of corners b and c. The hit is inside when both are at least 0 and
  // their sum is at most 1, so a hit exactly on an edge counts for both neighbours.
  if (u < 0.0f || u > 1.0f) return false;
  const CVector q(tv.y * e1.z - tv.z * e1.y, tv.z * e1.x - tv.x * e1.z, tv.x * e1.y - tv.y * e1.x);
  const float v = d.Dot(q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  const float t = e2.Dot(q) * inv;
  if (t < 0.0f || t > 1.0f) return false;
  fraction = t;
  return true;
}

// The segment (world space) against one mesh: the nearest hit's fraction and
// triangle, the guessed triangle taken at once when it is hit.
bool SegmentHitsMesh(const CVector& start, const CVector& end, const CColModel& mesh,
                     float& fraction, int32_t& triangle) {
  if (!HasData(&mesh)) return false;
  const CMatrix& m = MeshMatrixView(mesh);
  // The segment goes into mesh space so that the triangles need no transform. Fractions along it
  // stay the same, which lets the result be used in world space.
  const CVector s = InverseTransformPoint(m, start);
  CVector e = InverseTransformPoint(m, end);
  // An incoming fraction below 1 shortens the segment to that part, so only nearer hits can count.
  // The result is scaled back at the end: 0.5 coming in and a hit at 0.4 of the short segment give
  // 0.2 of the full one. Callers that want the whole segment must pass 1.
  if (fraction < 1.0f) e = s + (e - s) * fraction;
  const CVector lo(std::min(s.x, e.x), std::min(s.y, e.y), std::min(s.z, e.z));
  const CVector hi(std::max(s.x, e.x), std::max(s.y, e.y), std::max(s.z, e.z));
  if (hi.x < mesh.boundingMin.x || lo.x > mesh.boundingMax.x || hi.y < mesh.boundingMin.y ||
      lo.y > mesh.boundingMax.y || hi.z < mesh.boundingMin.z || lo.z > mesh.boundingMax.z)
    return false;
  const auto test = [&](int32_t t, float& f) {
    return SegmentTriangle(s, e, TriangleVertex(mesh, t, 0), TriangleVertex(mesh, t, 1),
                           TriangleVertex(mesh, t, 2), f);
  };
  // Larger than any fraction a hit can have, so the first hit is accepted.
  float best = 2.0f;
  int32_t bestTriangle = -1;
  int32_t missed = -1;  // the guess, tested and missed: the walk need not test it again
  // The guess may be an index from a different mesh, since CastDown offers the same one to each
  // mesh it tries. The range test has to come before its vertices are read.
  if (TriangleInRange(mesh, triangle)) {
    float f = 0.0f;
    if (test(triangle, f)) {
      best = f;
      bestTriangle = triangle;
    } else {
      missed = triangle;
    }
  }
  if (bestTriangle < 0) {
    const auto visit = [&](int32_t t) {
      float f = 0.0f;
      // The strict comparison keeps the first of two equally near hits, so the visiting order
      // decides between triangles that share an edge.
      if (t != missed && t < mesh.data->numTriangles && test(t, f) && f < best) {
        best = f;
        bestTriangle = t;
      }
    };
    const CColTree* tree = mesh.data->tree;
    const CVector d = e - s;
    // The test is made in mesh space. Under a tilted owner a cast that is vertical in the world is
    // slanted here and takes the general query instead.
    if (tree && tree->boxes && d.x == 0.0f && d.y == 0.0f) {
      // A straight-down cast walks the decoded boxes: the query's triangles
      // in the query's order, without its stack of boxes.
      WalkLineBoxes(*tree, CColLine(s, e), [&](uint16_t t, float&) {
        visit(t);
        return false;
      });
    } else if (tree) {
      // NextTriangle takes no query handle, so the loop body must not start another tree query.
      for (uint16_t t = CColTree::StartLineQuery(tree, CColLine(s, e)); t != kColTreeNoTriangle;
           t = CColTree::NextTriangle())
        visit(t);
    } else {
      for (int32_t t = 0; t < mesh.data->numTriangles; ++t) visit(t);
    }
  }
  if (bestTriangle < 0) return false;
  // Both outputs are written only on a hit. After a miss the caller still has its own guess and
  // fraction.
  triangle = bestTriangle;
  if (fraction < 1.0f) best *= fraction;
  fraction = best;
  return true;
}

// The visited mark is left out on purpose of the comparison: it belongs to a running search, not
// to the identity of the edge.
bool SameEntry(const MeshGraphEdge& x, const MeshGraphEdge& y) {
  return x.meshA == y.meshA && x.meshB == y.meshB && x.triangleA == y.triangleA &&
         x.triangleB == y.triangleB;
}

// Graph edges have no direction, so the mirrored form counts as a duplicate: {3, 7, 10, 20} is not
// added when {7, 3, 20, 10} is present. This matters because both meshes of a pair can report the
// same join. When the table is full the edge is dropped.
void AddMeshGraphEdge(int16_t a, int16_t b, int16_t ta, int16_t tb) {
  const MeshGraphEdge edge{a, b, ta, tb, 0};
  const MeshGraphEdge mirror{b, a, tb, ta, 0};
  for (uint32_t i = 0; i < g.edgeCount; ++i)
    if (SameEntry(g.edges[i], edge) || SameEntry(g.edges[i], mirror)) return;
  if (g.edgeCount >= static_cast<uint32_t>(kMaxMeshGraphEdges)) return;
  g.edges[g.edgeCount++] = edge;
}

// The first triangle edge near `point` (world) whose two ends are link points.
bool FindLinkPartnerEdge(const CVector& point, CColModel*& mesh, int32_t& triangle, int32_t& edge) {
  NearTriangle found[kNearTriangleCapacity];
  for (uint32_t i = 0; i < g.registeredCount; ++i) {
    CColModel* other = MeshOf(g.registered[i]);
    if (!HasData(other)) continue;
    // CollectTrianglesNear works in the space of the mesh it searches, so the point is converted
    // anew for each candidate.
    const CVector local = InverseTransformPoint(MeshMatrix(*other), point);
    int32_t count = 0;
    if (!CWalkableMeshQueryService::CollectTrianglesNear(local, kLinkPointTolerance, *other, found,
                                                         kNearTriangleCapacity, count))
      continue;
    for (int32_t k = 0; k < count; ++k) {
      for (int32_t j = 0; j < 3; ++j) {
        const CVector p = TriangleVertexWorld(*other, found[k].triangle, j);
        const CVector q = TriangleVertexWorld(*other, found[k].triangle, (j + 1) % 3);
        if (CWalkableMeshQueryService::IsMeshLinkPoint(p) &&
            CWalkableMeshQueryService::IsMeshLinkPoint(q)) {
          mesh = other;
          triangle = found[k].triangle;
          edge = j;
          return true;
        }
      }
    }
  }
  return false;
}

// Joins edge ea of triangle ta to edge eb of triangle tb, in both directions. Each neighbour word
// holds the other mesh's key in the high half and its triangle in the low half: key 5 and triangle
// 12 give 0x0005000C.
void StitchMeshEdges(CColModel& a, int32_t ta, int32_t ea, CColModel& b, int32_t tb, int32_t eb) {
  a.data->walkable[ta].words[ea] = (static_cast<uint32_t>(b.walkableKey) << 16) | (tb & 0xFFFF);
  b.data->walkable[tb].words[eb] = (static_cast<uint32_t>(a.walkableKey) << 16) | (ta & 0xFFFF);
  const CVector aStart = TriangleVertexWorld(a, ta, ea);
  const CVector aEnd = TriangleVertexWorld(a, ta, (ea + 1) % 3);
  // Through the model, so its collision tree sees the moved vertices too.
  const CColTriangle& t = b.data->triangles[tb];
  // Mesh b's edge is moved onto mesh a's, which closes the gap that the link tolerance allows. The
  // ends are swapped because neighbouring triangles with the same winding run along their shared
  // edge in opposite directions.
  b.SetVertexWorld(VertexIndex(t, eb), aEnd);
  b.SetVertexWorld(VertexIndex(t, (eb + 1) % 3), aStart);
  // The record lets UnregisterWalkableMesh find the word to clear in the mesh that stays behind.
  if (g.linkCount < static_cast<uint32_t>(kMaxMeshEdgeLinks)) {
    MeshEdgeLink& link = g.links[g.linkCount++];
    link = MeshEdgeLink{&a,
                        &b,
                        static_cast<uint16_t>(ta),
                        static_cast<uint16_t>(tb),
                        static_cast<uint16_t>(ea),
                        static_cast<uint16_t>(eb)};
  }
  AddMeshGraphEdge(static_cast<int16_t>(a.walkableKey), static_cast<int16_t>(b.walkableKey),
                   static_cast<int16_t>(ta), static_cast<int16_t>(tb));
}

void BuildMeshLinks(CColModel& mesh) {
  for (int32_t i = 0; i < mesh.data->numTriangles; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      const CVector p = TriangleVertexWorld(mesh, i, j);
      const CVector q = TriangleVertexWorld(mesh, i, (j + 1) % 3);
      if (CWalkableMeshQueryService::IsMeshLinkPoint(p) &&
          CWalkableMeshQueryService::IsMeshLinkPoint(q)) {
        CColModel* other = nullptr;
        int32_t t = -1, e = -1;
        if (FindLinkPartnerEdge(p, other, t, e) && other != &mesh)
          StitchMeshEdges(mesh, i, j, *other, t, e);
        // An edge between link points ends here even without a partner. If the partner mesh is
        // registered later, its own pass finds this edge and stitches both sides.
        continue;
      }
      // A word above 0xFFFF has a nonzero mesh key in its high half, so the neighbour lies in
      // another mesh. Such a link is already in the data and needs only its graph edge.
      const uint32_t entry = mesh.data->walkable[i].words[j];
      if (entry != kNoNeighbour && entry > 0xFFFF)
        AddMeshGraphEdge(static_cast<int16_t>(mesh.walkableKey), static_cast<int16_t>(entry >> 16),
                         static_cast<int16_t>(i), static_cast<int16_t>(entry & 0xFFFF));
    }
  }
}

// Blocks the triangles under locked objects again, since the flags live in the mesh's own
// triangles and a newly registered mesh may not have them set. The objects are tested in mesh
// space against the bounding box grown by 5 units on each side.
void ReapplyLockedObjects(const CColModel& mesh) {
  CPool* pool = CPools::GetPropAnimPool();
  if (!pool) return;
  const CMatrix m = MeshMatrix(mesh);
  const CVector lo = mesh.boundingMin - CVector(5, 5, 5);
  const CVector hi = mesh.boundingMax + CVector(5, 5, 5);
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    auto* prop = static_cast<CPropAnim*>(pool->GetAt(i));
    if (!prop || !prop->propFlags[kPropLockedToPeds]) continue;
    const CVector local = InverseTransformPoint(m, prop->GetPosition());
    if (local.x < lo.x || local.y < lo.y || local.z < lo.z || local.x > hi.x || local.y > hi.y ||
        local.z > hi.z)
      continue;
    // This casts against the registered meshes and not just this one, so the mesh must already be
    // in the registry.
    CWalkableMeshQueryService::SetEntityPathable(prop, false);
  }
}

// A depth-first search over the edges. The marks are on edges rather than meshes, and each
// recursion marks one first, so cycles end. The caller must clear the marks beforehand. With edges
// 1-2 and 2-3, a search from 1 to 3 marks 1-2, goes on from 2 and finds 3.
bool SearchMeshGraph(int16_t from, int16_t to) {
  for (uint32_t i = 0; i < g.edgeCount; ++i) {
    MeshGraphEdge& e = g.edges[i];
    if (e.visited) continue;
    int16_t other;
    if (e.meshA == from) {
      other = e.meshB;
    } else if (e.meshB == from) {
      other = e.meshA;
    } else {
      continue;
    }
    if (other == to) return true;
    e.visited = 1;
    if (SearchMeshGraph(other, to)) return true;
  }
  return false;
}

// When several registered owners share a model index, the one registered first is taken.
CColModel* RegisteredMeshOfModel(int32_t modelIndex) {
  for (uint32_t i = 0; i < g.registeredCount; ++i)
    if (g.registered[i] && g.registered[i]->modelIndex == modelIndex)
      return MeshOf(g.registered[i]);
  return nullptr;
}

// Within [lo - tolerance, hi + tolerance] in x and y.
bool BoxNear2D(const CColModel& m, const CVector& p, float r) {
  // The point is in mesh space. Height plays no part, so a point far above the mesh still passes;
  // FindWalkableBelow and SetPathableInRadius filter by height afterwards.
  return !(p.x < m.boundingMin.x - r || p.x > m.boundingMax.x + r || p.y < m.boundingMin.y - r ||
           p.y > m.boundingMax.y + r);
}

}  // namespace

// --- Triangle access ---------------------------------------------------------

bool IsLocationValid(const WalkableLocation& l) {
  // The index is compared with -1 only, so a true result does not prove that it is below the
  // mesh's triangle count.
  return l.mesh && l.mesh->entity && HasData(l.mesh) && l.triangle != -1;
}

// The hint names the owner instead of the mesh because CastDown looks the owner up in the registry
// before using it.
MeshLocateHint LocationToHint(const WalkableLocation& l) {
  return MeshLocateHint{l.mesh ? l.mesh->entity : nullptr, l.triangle};
}

// Returns a copy, which stays good while other owners are asked for their matrices. Loops that
// hold a matrix across further calls use this one.
CMatrix MeshMatrix(const CColModel& mesh) {
  return mesh.entity ? CMatrix(mesh.entity->GetMatrix()) : CMatrix();
}

CVector TriangleVertexWorld(const CColModel& mesh, int32_t triangle, int32_t k) {
  return TransformPoint(MeshMatrixView(mesh), TriangleVertex(mesh, triangle, k));
}

void TriangleWorld(const CColModel& mesh, int32_t triangle, CVector out[3]) {
  const CMatrix& m = MeshMatrixView(mesh);
  for (int32_t k = 0; k < 3; ++k) out[k] = TransformPoint(m, TriangleVertex(mesh, triangle, k));
}

// Point and result are both in mesh space, and the distance is horizontal: 0 means the point is
// above, below or on the triangle.
float ClosestPointOnTriangle2D(const CColModel& mesh, int32_t triangle, const CVector& p,
                               CVector& closest) {
  const CVector v[3] = {TriangleVertex(mesh, triangle, 0), TriangleVertex(mesh, triangle, 1),
                        TriangleVertex(mesh, triangle, 2)};
  float side[3];
  for (int32_t k = 0; k < 3; ++k) {
    const CVector& a = v[k];
    const CVector& b = v[(k + 1) % 3];
    side[k] = Cross2D(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
  }
  // Accepting all signs of either kind makes the test independent of the winding. A zero counts as
  // inside, so points on an edge belong to the triangle.
  const bool inside = (side[0] <= 0 && side[1] <= 0 && side[2] <= 0) ||
                      (side[0] >= 0 && side[1] >= 0 && side[2] >= 0);
  float distance = 0.0f;
  if (inside) {
    const CVector e1 = v[1] - v[0], e2 = v[2] - v[0];
    const CVector n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                    e1.x * e2.y - e1.y * e2.x);
    float z = (v[0].z + v[1].z + v[2].z) / 3.0f;
    // Solves the triangle's plane for the height at p. With corners (0,0,0), (4,0,0) and (0,4,4)
    // the normal is (0,-16,16), and p at (1,1) gives z = 1. A nearly vertical triangle has no
    // single height there, so the average of its corners stays in use.
    if (std::fabs(n.z) > 1e-9f) z = v[0].z - (n.x * (p.x - v[0].x) + n.y * (p.y - v[0].y)) / n.z;
    closest = CVector(p.x, p.y, z);
  } else {
    distance = 1e30f;
    for (int32_t k = 0; k < 3; ++k) {
      CVector foot;
      const float d = SegmentDistance2D(v[k], v[(k + 1) % 3], p, foot);
      if (d < distance) {
        distance = d;
        closest = foot;
      }
    }
  }
  const CVector centroid = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
  CVector toward = centroid - closest;
  const float length = toward.Magnitude();
  // Pulls the point 0.001 toward the centroid, off the border, so that a later lookup does not
  // waver between two triangles sharing an edge. The returned distance was taken before this
  // shift. The length test covers a point that is already the centroid.
  if (length > 0.0f) closest = closest + toward * (0.001f / length);
  return distance;
}

// --- The service ---------------------------------------------------------------

void CWalkableMeshQueryService::Initialize() { LoadMeshLinks(); }

int32_t CWalkableMeshQueryService::LoadMeshLinksFromText(const char* text, size_t length) {
  size_t at = 0;
  while (text && at < length) {
    // Either line-end character closes a line, so a CR LF pair yields an extra empty line, which
    // is skipped below.
    size_t end = at;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    char line[257];
    // Only the first 256 characters of a line are parsed. The position still moves past the whole
    // line, so the tail is not read as a line of its own.
    const size_t n = std::min<size_t>(end - at, 256);
    std::memcpy(line, text + at, n);
    line[n] = '\0';
    at = end < length ? end + 1 : end;
    if (line[0] == '#' || line[0] == '\0') continue;
    float x = 0, y = 0, z = 0;
    if (std::sscanf(line, "%f %f %f", &x, &y, &z) != 3) continue;
    if (g.linkPointCount >= static_cast<uint32_t>(kMaxMeshLinkPoints)) {
      plat::Log("MeshLink.dat: more than %d link points; the rest are ignored", kMaxMeshLinkPoints);
      break;
    }
    g.linkPoints[g.linkPointCount++] = CVector(x, y, z);
  }
  // The total held, including points from earlier loads, because each load appends.
  return static_cast<int32_t>(g.linkPointCount);
}

void CWalkableMeshQueryService::LoadMeshLinks() {
  CFileBuffer file;
  // Without the file there are no link points. Meshes can still be registered, but only links
  // already in their data reach the graph.
  if (!file.LoadFile(kMeshLinkFile)) return;
  LoadMeshLinksFromText(reinterpret_cast<const char*>(file.data), file.size);
}

// This also drops the link points, so they must be loaded again before the next registration.
// Neighbour words already written into the meshes are not undone.
void CWalkableMeshQueryService::Reset() { g = ServiceState{}; }

bool CWalkableMeshQueryService::IsMeshLinkPoint(const CVector& p) {
  for (uint32_t i = 0; i < g.linkPointCount; ++i) {
    const CVector& l = g.linkPoints[i];
    // The tolerance applies to each axis separately: an offset of (0.09, 0.09, 0) matches although
    // its length is about 0.127.
    if (std::fabs(l.x - p.x) <= kLinkPointTolerance &&
        std::fabs(l.y - p.y) <= kLinkPointTolerance && std::fabs(l.z - p.z) <= kLinkPointTolerance)
      return true;
  }
  return false;
}

void CWalkableMeshQueryService::RegisterWalkableMesh(CColModel* mesh) {
  if (!mesh || !HasData(mesh)) return;
  if (CColStore::IsGenerating()) return;
  if (!mesh->entity) return;
  if (IsRegistered(mesh->entity)) return;
  if (g.registeredCount >= static_cast<uint32_t>(kMaxWalkableMeshes)) {
    plat::Log("walkable meshes: more than %d registered; mesh ignored", kMaxWalkableMeshes);
    return;
  }
  // The links are built before the mesh enters the registry, so the partner search sees only the
  // other meshes.
  BuildMeshLinks(*mesh);
  g.registered[g.registeredCount++] = mesh->entity;
  // A new mesh can connect pairs that were cached as unconnected, so the old answers are dropped.
  g.cacheCount = 0;
  ReapplyLockedObjects(*mesh);
}

void CWalkableMeshQueryService::UnregisterWalkableMesh(CColModel* mesh) {
  // The owner is the key to the registry, so call this while the mesh still has one; otherwise
  // nothing is removed.
  if (!mesh || !mesh->entity) return;
  uint32_t at = 0;
  while (at < g.registeredCount && g.registered[at] != mesh->entity) ++at;
  if (at == g.registeredCount) return;
  // Closing the gap by shifting keeps the registration order, which decides the mesh that CastDown
  // tries first.
  std::copy(g.registered + at + 1, g.registered + g.registeredCount, g.registered + at);
  g.registered[--g.registeredCount] = nullptr;
  const int16_t id = static_cast<int16_t>(mesh->walkableKey);
  uint32_t kept = 0;
  // Compacts in place. The write position never passes the read position, so no edge is
  // overwritten before it is examined.
  for (uint32_t i = 0; i < g.edgeCount; ++i)
    if (g.edges[i].meshA != id && g.edges[i].meshB != id) g.edges[kept++] = g.edges[i];
  g.edgeCount = kept;
  kept = 0;
  for (uint32_t i = 0; i < g.linkCount; ++i) {
    MeshEdgeLink& l = g.links[i];
    if (l.meshA == mesh) {
      // The surviving mesh must lose its reference to this one, or a walk over its neighbours
      // would lead to a mesh that is gone.
      if (HasData(l.meshB) && l.triangleB < l.meshB->data->numTriangles)
        l.meshB->data->walkable[l.triangleB].words[l.edgeB % 3] = kNoNeighbour;
    } else if (l.meshB == mesh) {
      if (HasData(l.meshA) && l.triangleA < l.meshA->data->numTriangles)
        l.meshA->data->walkable[l.triangleA].words[l.edgeA % 3] = kNoNeighbour;
    } else {
      g.links[kept++] = l;
      continue;
    }
  }
  g.linkCount = kept;
  g.cacheCount = 0;
}

CColModel* CWalkableMeshQueryService::FindWalkableMeshById(uint16_t id) {
  for (uint32_t i = 0; i < g.registeredCount; ++i) {
    CColModel* m = MeshOf(g.registered[i]);
    if (m && m->walkableKey == id) return m;
  }
  return nullptr;
}

// Takes model indices, unlike FindWalkableMeshById, which takes a walkable key. Equal indices
// count as connected without any look at the registry.
bool CWalkableMeshQueryService::AreMeshesConnected(int32_t a, int32_t b) {
  if (a == b) return true;
  for (uint32_t i = 0; i < g.cacheCount; ++i) {
    const CacheEntry& c = g.cache[i];
    if ((c.a == a && c.b == b) || (c.a == b && c.b == a)) return c.connected != 0;
  }
  for (uint32_t i = 0; i < g.edgeCount; ++i) g.edges[i].visited = 0;
  const CColModel* ma = RegisteredMeshOfModel(a);
  const CColModel* mb = RegisteredMeshOfModel(b);
  const bool connected =
      ma && mb &&
      SearchMeshGraph(static_cast<int16_t>(ma->walkableKey), static_cast<int16_t>(mb->walkableKey));
  // The newest answer goes to the front and, when the cache is full, the oldest falls off the end.
  // The copy runs backward because the ranges overlap. A negative answer for an unregistered mesh
  // is stored too, and the next registration discards it.
  const uint32_t keep = std::min<uint32_t>(g.cacheCount, kMeshConnectivityCacheSize - 1);
  std::copy_backward(g.cache, g.cache + keep, g.cache + keep + 1);
  g.cache[0] = CacheEntry{static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                          static_cast<uint16_t>(connected ? 1 : 0)};
  g.cacheCount = keep + 1;
  return connected;
}

namespace {

// The cast, with the mesh it ended on (null when it found none), so that a
// caller that wants it does not ask the owner for it again.
CColModel* CastDown(float x, float y, float top, float depth, MeshLocateHint& h) {
  const CVector start(x, y, top), end(x, y, top - depth);
  CColModel* hintMesh = nullptr;
  if (h.owner) {
    if (IsRegistered(h.owner)) {
      hintMesh = MeshOf(h.owner);
      float f = 1.0f;
      // Works on a copy, so a miss on the hinted mesh leaves the hint's triangle as it was for the
      // loop below.
      int32_t t = h.triangle;
      if (hintMesh && SegmentHitsMesh(start, end, *hintMesh, f, t)) {
        h.triangle = t;
        return hintMesh;
      }
    } else {
      // The owner has left the registry, so its pointer is dropped without being followed.
      h = MeshLocateHint{};
    }
  }
  // The first mesh hit in registration order wins, even if a later one has a surface nearer the
  // top of the cast. The hinted mesh is skipped because it has just missed.
  for (uint32_t i = 0; i < g.registeredCount; ++i) {
    CColModel* m = MeshOf(g.registered[i]);
    if (!m || m == hintMesh) continue;
    float f = 1.0f;
    int32_t t = h.triangle;
    if (SegmentHitsMesh(start, end, *m, f, t)) {
      h = MeshLocateHint{g.registered[i], t};
      return m;
    }
  }
  h = MeshLocateHint{};
  return nullptr;
}

}  // namespace

bool CWalkableMeshQueryService::CastDownToWalkableMesh(float x, float y, float top, float depth,
                                                       MeshLocateHint* hint) {
  return CastDown(x, y, top, depth, hint ? *hint : g.hint) != nullptr;
}

bool CWalkableMeshQueryService::LocateOnWalkableMesh(const CVector& point, WalkableLocation& out,
                                                     float depth, MeshLocateHint* hint,
                                                     bool* snapped, float fallbackHeight) {
  MeshLocateHint& h = hint ? *hint : g.hint;
  // Starting 0.5 above the point catches a surface slightly above it, and the longer depth keeps
  // the lower end in place. For z = 10 and depth 3.5 the cast runs from 10.5 down to 6.5.
  if (CColModel* mesh = CastDown(point.x, point.y, point.z + 0.5f, depth + 0.5f, h)) {
    // The location keeps the queried point, not its foot on the surface. The fallback below
    // returns a point on the triangle instead.
    out = WalkableLocation{mesh, h.triangle, point};
    if (snapped) *snapped = false;
    return true;
  }
  // A null `snapped` also means that the caller accepts no substitute, so the fallback is not
  // tried.
  if (!snapped) return false;
  *snapped = true;
  return FindWalkableBelow(point, fallbackHeight, out, &h, 2.0f);
}

bool CWalkableMeshQueryService::LocateWalkable(const CVector& point, WalkableLocation& out,
                                               MeshLocateHint* hint, bool* snapped) {
  // Passing a flag is what turns the fallback on, so a local one stands in when the caller does
  // not want the answer.
  bool scratch = false;
  return LocateOnWalkableMesh(point, out, 3.5f, hint, snapped ? snapped : &scratch, 50.0f);
}

bool CWalkableMeshQueryService::LocateWalkableExact(const CVector& point, WalkableLocation& out,
                                                    MeshLocateHint* hint) {
  return LocateOnWalkableMesh(point, out, 3.5f, hint, nullptr, 0.0f);
}

bool CWalkableMeshQueryService::IsOnWalkableMesh(const CVector& point, float depth,
                                                 bool requirePathable, MeshLocateHint* hint) {
  WalkableLocation l;
  if (!LocateOnWalkableMesh(point, l, depth, hint, nullptr, 0.0f)) return false;
  return !(requirePathable && IsTriangleBlocked(*l.mesh, l.triangle));
}

bool CWalkableMeshQueryService::IsOnPathableMesh(const CVector& point, bool requirePathable,
                                                 MeshLocateHint* hint) {
  return IsOnWalkableMesh(point, 3.5f, requirePathable, hint);
}

bool CWalkableMeshQueryService::FindWalkableBelow(const CVector& point, float maxHeight,
                                                  WalkableLocation& out, MeshLocateHint* hint,
                                                  float radius) {
  MeshLocateHint& h = hint ? *hint : g.hint;
  NearTriangle found[kNearTriangleCapacity];
  float best = 1e30f;
  bool any = false;
  for (uint32_t i = 0; i < g.registeredCount; ++i) {
    CColModel* m = MeshOf(g.registered[i]);
    if (!HasData(m)) continue;
    const CMatrix matrix = MeshMatrix(*m);
    int32_t count = 0;
    if (!CollectTrianglesNear(InverseTransformPoint(matrix, point), radius, *m, found,
                              kNearTriangleCapacity, count))
      continue;
    for (int32_t k = 0; k < count; ++k) {
      const CVector world = TransformPoint(matrix, found[k].closest);
      // Only surfaces strictly below the point and less than maxHeight down qualify.
      const float v = point.z - world.z;
      if (!(v > 0.0f && v < maxHeight)) continue;
      const float dx = point.x - world.x, dy = point.y - world.y;
      // Sideways distance and drop are added, so 3 aside and 4 down scores 7 and loses to 6
      // straight down. `best` holds the square, which keeps the same order since scores are
      // positive.
      const float score = std::sqrt(dx * dx + dy * dy) + v;
      if (score * score < best) {
        best = score * score;
        out = WalkableLocation{m, found[k].triangle, world};
        h = MeshLocateHint{g.registered[i], found[k].triangle};
        any = true;
      }
    }
  }
  if (!any) h = MeshLocateHint{};
  return any;
}

bool CWalkableMeshQueryService::FindWalkableNear(const CVector& point, float radius,
                                                 MeshLocateHint* hint) {
  WalkableLocation scratch;
  return FindWalkableBelow(point, 50.0f, scratch, hint, radius);
}

bool CWalkableMeshQueryService::CollectTrianglesNear(const CVector& p, float radius,
                                                     const CColModel& mesh, NearTriangle* out,
                                                     int32_t capacity, int32_t& count) {
  // Results are appended after the `count` entries already there, so the caller must set it to 0
  // for a fresh search. The return value tells whether the array holds anything, not whether this
  // call added to it.
  if (!HasData(&mesh) || !BoxNear2D(mesh, p, radius)) return count > 0;
  const auto visit = [&](int32_t t) {
    if (t >= mesh.data->numTriangles || count >= capacity) return;
    CVector closest;
    const float d = ClosestPointOnTriangle2D(mesh, t, p, closest);
    if (d < radius) out[count++] = NearTriangle{t, closest, d};
  };
  if (mesh.data->tree) {
    for (uint16_t t = CColTree::StartSphereQuery(mesh.data->tree, p, radius, true);
         t != kColTreeNoTriangle && count < capacity; t = CColTree::NextTriangle())
      visit(t);
    // The loop can stop at full capacity with triangles still pending, so the query is closed
    // explicitly.
    CColTree::EndQuery();
  } else {
    for (int32_t t = 0; t < mesh.data->numTriangles && count < capacity; ++t) visit(t);
  }
  return count > 0;
}

bool CWalkableMeshQueryService::SetEntityPathable(CEntity* entity, bool pathable) {
  if (!entity) return false;
  const CVector at = entity->GetPosition();
  // Starting from an empty hint keeps the result independent of the last query, because a hinted
  // mesh would be tried before the others.
  g.hint = MeshLocateHint{};
  if (!CastDownToWalkableMesh(at.x, at.y, at.z + 0.5f, 4.0f, &g.hint)) return false;
  CColModel* m = MeshOf(g.hint.owner);
  if (!TriangleInRange(*m, g.hint.triangle)) return false;
  uint8_t& flags = m->data->triangles[g.hint.triangle].flags;
  // Sets or clears just the blocked bit of the one triangle under the entity; the other flags in
  // the byte are kept.
  flags = pathable ? static_cast<uint8_t>(flags & ~kTriangleBlocked)
                   : static_cast<uint8_t>(flags | kTriangleBlocked);
  return true;
}

void CWalkableMeshQueryService::SetPathableInRadius(const CVector& point, float radius,
                                                    float height, bool pathable) {
  NearTriangle found[kNearTriangleCapacity];
  for (uint32_t i = 0; i < g.registeredCount; ++i) {
    CColModel* m = MeshOf(g.registered[i]);
    if (!HasData(m)) continue;
    const CMatrix matrix = MeshMatrix(*m);
    int32_t count = 0;
    // The return value can be ignored: `count` stays 0 when nothing is near, and the loop then
    // does nothing. At most kNearTriangleCapacity triangles per mesh are changed.
    CollectTrianglesNear(InverseTransformPoint(matrix, point), radius, *m, found,
                         kNearTriangleCapacity, count);
    for (int32_t k = 0; k < count; ++k) {
      const float below = point.z - TransformPoint(matrix, found[k].closest).z;
      if (!(below > 0.0f && below < height)) continue;
      uint8_t& flags = m->data->triangles[found[k].triangle].flags;
      flags = pathable ? static_cast<uint8_t>(flags & ~kTriangleBlocked)
                       : static_cast<uint8_t>(flags | kTriangleBlocked);
    }
  }
}

// Returns k for the edge from corner k to the next, judged by horizontal distance in world space,
// or -1 for an unusable location. The optional ends are rewritten whenever a closer edge turns up,
// so they finish with the winner's; with -1 they are left untouched.
int32_t CWalkableMeshQueryService::NearestTriangleEdge(const WalkableLocation& l, CVector* s,
                                                       CVector* e) {
  if (!l.mesh || !TriangleInRange(*l.mesh, l.triangle)) return -1;
  int32_t best = -1;
  float bestDistance = 1e30f;
  for (int32_t k = 0; k < 3; ++k) {
    const CVector a = TriangleVertexWorld(*l.mesh, l.triangle, k);
    const CVector b = TriangleVertexWorld(*l.mesh, l.triangle, (k + 1) % 3);
    CVector foot;
    const float d = SegmentDistance2D(a, b, l.point, foot);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
      if (s) *s = a;
      if (e) *e = b;
    }
  }
  return best;
}

// Measures in three dimensions, unlike NearestTriangleEdge, and expects a world-space point. The
// huge value for an unusable triangle reads as far from the edges, so a caller checking for
// clearance has to validate the triangle itself.
float CWalkableMeshQueryService::DistanceToTriangleEdges(const CColModel& mesh, int32_t triangle,
                                                         const CVector& point) {
  if (!mesh.entity || !TriangleInRange(mesh, triangle)) return 1e12f;
  float best = 1e30f;
  CVector v[3];
  TriangleWorld(mesh, triangle, v);
  for (int32_t k = 0; k < 3; ++k) {
    const CVector& a = v[k];
    const CVector& b = v[(k + 1) % 3];
    const CVector d = b - a;
    const float len2 = d.MagnitudeSqr();
    float t = len2 > 0.0f ? (point - a).Dot(d) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, (point - (a + d * t)).Magnitude());
  }
  return best;
}

int32_t CWalkableMeshQueryService::RegisteredCount() {
  return static_cast<int32_t>(g.registeredCount);
}
CEntity* CWalkableMeshQueryService::RegisteredOwner(int32_t i) {
  return i >= 0 && i < static_cast<int32_t>(g.registeredCount) ? g.registered[i] : nullptr;
}
int32_t CWalkableMeshQueryService::GraphEdgeCount() { return static_cast<int32_t>(g.edgeCount); }
// No range check here or in LinkPoint, unlike RegisteredOwner: the index must be at least 0 and
// below the matching count.
const MeshGraphEdge& CWalkableMeshQueryService::GraphEdge(int32_t i) { return g.edges[i]; }
int32_t CWalkableMeshQueryService::EdgeLinkCount() { return static_cast<int32_t>(g.linkCount); }
int32_t CWalkableMeshQueryService::LinkPointCount() {
  return static_cast<int32_t>(g.linkPointCount);
}
const CVector& CWalkableMeshQueryService::LinkPoint(int32_t i) { return g.linkPoints[i]; }
int32_t CWalkableMeshQueryService::CacheCount() { return static_cast<int32_t>(g.cacheCount); }
// Hands out the live shared hint, so a change made through it affects the next query that passes
// no hint.
MeshLocateHint& CWalkableMeshQueryService::OwnHint() { return g.hint; }
