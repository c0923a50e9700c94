#pragma once
// The walkable meshes peds move on: collision models whose data carries the
// triangle adjacency array, registered while their owner is placed. The
// service stitches meshes at the link points, keeps the graph of which
// meshes touch, turns world points into walkable locations and holds each
// triangle's blocked bit. One static instance, fixed arrays, main thread.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"
#include "world/collision/col_model.h"

class CEntity;

// Triangle walk classes and flag bits as the collision data carries them.
constexpr uint8_t kWalkClassClimb = 5;
constexpr uint8_t kWalkClassDrop = 6;
constexpr uint8_t kTriangleOpen = 1;
constexpr uint8_t kTriangleBlocked = 4;
constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

struct WalkableLocation {
  CColModel* mesh = nullptr;  // null: no location
  int32_t triangle = -1;
  CVector point;
};

struct MeshLocateHint {
  CEntity* owner = nullptr;
  int32_t triangle = -1;
};

struct MeshGraphEdge {
  int16_t meshA = 0;
  int16_t meshB = 0;
  int16_t triangleA = 0;
  int16_t triangleB = 0;
  uint8_t visited = 0;
};

struct MeshEdgeLink {
  CColModel* meshA = nullptr;
  CColModel* meshB = nullptr;
  uint16_t triangleA = 0;
  uint16_t triangleB = 0;
  uint16_t edgeA = 0;
  uint16_t edgeB = 0;
};

// One triangle found near a point: its closest point is in model space.
struct NearTriangle {
  int32_t triangle = -1;
  CVector closest;
  float distance = 0.0f;
};

constexpr int32_t kMaxWalkableMeshes = 25;
constexpr int32_t kMaxMeshEdgeLinks = 12;
constexpr int32_t kMaxMeshGraphEdges = 80;
constexpr int32_t kMaxMeshLinkPoints = 24;
constexpr int32_t kMeshConnectivityCacheSize = 16;
constexpr int32_t kNearTriangleCapacity = 50;

bool IsLocationValid(const WalkableLocation& location);
MeshLocateHint LocationToHint(const WalkableLocation& location);

// --- Triangle access for the navigation code ---------------------------------
// Inline: the walks ask these for every triangle they cross and every ring
// they turn around.
inline bool HasWalkableData(const CColModel* m) {
  return m && m->data && m->data->triangles && m->data->vertices && m->data->walkable;
}
inline bool WalkableTriangleInRange(const CColModel& m, int32_t t) {
  return HasWalkableData(&m) && t >= 0 && t < m.data->numTriangles;
}
// The owner's matrix (identity without an owner).
CMatrix MeshMatrix(const CColModel& mesh);
// Vertex k (0-2) of a triangle, in model space and in world space.
inline CVector TriangleVertex(const CColModel& mesh, int32_t triangle, int32_t k) {
  const CColTriangle& t = mesh.data->triangles[triangle];
  const uint16_t v = k == 0 ? t.a : k == 1 ? t.b : t.c;
  return v < mesh.data->vertexCount ? mesh.GetVertex(v) : CVector();
}
CVector TriangleVertexWorld(const CColModel& mesh, int32_t triangle, int32_t k);
// All three in world space, with one look at the owner's matrix.
void TriangleWorld(const CColModel& mesh, int32_t triangle, CVector out[3]);
inline uint8_t TriangleWalkClass(const CColModel& mesh, int32_t triangle) {
  return WalkableTriangleInRange(mesh, triangle) ? mesh.data->triangles[triangle].surface : 0;
}
inline bool IsTriangleBlocked(const CColModel& mesh, int32_t triangle) {
  return WalkableTriangleInRange(mesh, triangle) &&
         (mesh.data->triangles[triangle].flags & kTriangleBlocked) != 0;
}
// The adjacency entry of a triangle's edge; kNoNeighbour when out of range.
inline uint32_t TriangleAdjacency(const CColModel& mesh, int32_t triangle, int32_t edge) {
  if (!WalkableTriangleInRange(mesh, triangle) || edge < 0 || edge > 2) return kNoNeighbour;
  return mesh.data->walkable[triangle].words[edge];
}
// The 2D distance from a model-space point to the triangle and its closest
// point (moved 0.001 toward the centroid, so that it lies inside).
float ClosestPointOnTriangle2D(const CColModel& mesh, int32_t triangle, const CVector& point,
                               CVector& closest);

class CWalkableMeshQueryService {
 public:
  static void Initialize();
  // Reads the link points from text (the file's content); at most 24.
  static int32_t LoadMeshLinksFromText(const char* text, size_t length);
  static void LoadMeshLinks();
  // Back to the constructed state (game shutdown, tests).
  static void Reset();

  static void RegisterWalkableMesh(CColModel* mesh);
  static void UnregisterWalkableMesh(CColModel* mesh);
  static CColModel* FindWalkableMeshById(uint16_t id);
  static bool AreMeshesConnected(int32_t modelA, int32_t modelB);

  static bool CastDownToWalkableMesh(float x, float y, float top, float depth,
                                     MeshLocateHint* hint);
  static bool LocateOnWalkableMesh(const CVector& point, WalkableLocation& out, float depth,
                                   MeshLocateHint* hint, bool* snapped, float fallbackHeight);
  static bool LocateWalkable(const CVector& point, WalkableLocation& out, MeshLocateHint* hint,
                             bool* snapped);
  static bool LocateWalkableExact(const CVector& point, WalkableLocation& out,
                                  MeshLocateHint* hint);
  static bool IsOnWalkableMesh(const CVector& point, float depth, bool requirePathable,
                               MeshLocateHint* hint);
  static bool IsOnPathableMesh(const CVector& point, bool requirePathable, MeshLocateHint* hint);
  static bool FindWalkableBelow(const CVector& point, float maxHeight, WalkableLocation& out,
                                MeshLocateHint* hint, float radius);
  static bool FindWalkableNear(const CVector& point, float radius, MeshLocateHint* hint);
  static bool CollectTrianglesNear(const CVector& modelPoint, float radius, const CColModel& mesh,
                                   NearTriangle* out, int32_t capacity, int32_t& count);
  static bool SetEntityPathable(CEntity* entity, bool pathable);
  static void SetPathableInRadius(const CVector& point, float radius, float height, bool pathable);
  static int32_t GetEdgeToward(const WalkableLocation& location, const WalkableLocation& neighbour);
  static int32_t NearestTriangleEdge(const WalkableLocation& location, CVector* segmentStart,
                                     CVector* segmentEnd);
  static float DistanceToTriangleEdges(const CColModel& mesh, int32_t triangle,
                                       const CVector& point);

  // Looks inside, for tests and the state hash.
  static int32_t RegisteredCount();
  static CEntity* RegisteredOwner(int32_t i);
  static int32_t GraphEdgeCount();
  static const MeshGraphEdge& GraphEdge(int32_t i);
  static int32_t EdgeLinkCount();
  static int32_t LinkPointCount();
  static const CVector& LinkPoint(int32_t i);
  static int32_t CacheCount();
  static MeshLocateHint& OwnHint();
  static bool IsMeshLinkPoint(const CVector& point);
};

// Inline for the ring walks, which ask it at every step.
inline int32_t CWalkableMeshQueryService::GetEdgeToward(const WalkableLocation& l,
                                                        const WalkableLocation& n) {
  if (!l.mesh || !n.mesh || !WalkableTriangleInRange(*l.mesh, l.triangle)) return -1;
  const uint32_t* words = l.mesh->data->walkable[l.triangle].words;
  for (int32_t e = 0; e < 3; ++e) {
    const uint32_t entry = words[e];
    if (entry == kNoNeighbour || static_cast<int32_t>(entry & 0xFFFF) != n.triangle) continue;
    const uint16_t id = static_cast<uint16_t>(entry >> 16);
    if (id == 0 ? n.mesh == l.mesh : n.mesh->walkableKey == id) return e;
  }
  return -1;
}
