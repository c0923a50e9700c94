/*
 * Keeps a fixed pool of convex footprints with height ranges for entities that stand on the
 * walkable mesh, and answers point and segment tests against them. An entity goes from the add
 * list to AddEntityObstacle, which builds its polygon; one whose collision data is not there yet
 * waits in the pending list until ProcessPendingObstacles moves it back to the add list. Obstacles
 * close to each other are linked into rings that share a group id, and removing one dissolves its
 * ring and regroups the rest by distance. The lists hold plain entity pointers, so
 * RemoveEntityObstacle has to run before an entity is destroyed.
 */
#include "ai/navigation/dynamic_obstacles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/navigation/walkable_mesh_service.h"
#include "ai/navigation/walkable_walks.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/models/base_model_info.h"
#include "world/models/panim_model_info.h"

namespace {

struct ObstacleManager {
  DynamicObstacle pool[kObstaclePoolSize];
  // Runs parallel to pool, whereas obstacles below holds the live records packed in creation
  // order, so an index into one is not an index into the other.
  bool used[kObstaclePoolSize] = {};
  DynamicObstacle* obstacles[kObstaclePoolSize] = {};
  uint32_t count = 0;
  uint32_t groupMask[2] = {0, 0};
  CEntity* addList[kObstacleListSize] = {};
  uint32_t addCount = 0;
  CEntity* pending[kObstacleListSize] = {};
  uint32_t pendingCount = 0;
} g;

// The record is blanked here because ReleaseRecord just clears the used flag and leaves the old
// corners behind. BuildObstacleFromBox depends on the blank state, as it refuses a record that
// already has an entity.
DynamicObstacle* TakeRecord() {
  for (int32_t i = 0; i < kObstaclePoolSize; ++i) {
    if (g.used[i]) continue;
    g.used[i] = true;
    g.pool[i] = DynamicObstacle{};
    return &g.pool[i];
  }
  return nullptr;
}

void ReleaseRecord(DynamicObstacle* o) {
  const std::ptrdiff_t i = o - g.pool;
  if (i >= 0 && i < kObstaclePoolSize) g.used[i] = false;
}

// Hands out the lowest clear bit of the 64-bit mask, so id 40 is bit 8 of the second word. With
// all 64 taken it returns kNoObstacleGroup, which callers must check.
uint8_t TakeGroupId() {
  for (uint8_t i = 0; i < 64; ++i) {
    uint32_t& word = g.groupMask[i / 32];
    if (!(word & (1u << (i % 32)))) {
      word |= 1u << (i % 32);
      return i;
    }
  }
  return kNoObstacleGroup;
}

void FreeGroupId(uint8_t id) {
  if (id < 64) g.groupMask[id / 32] &= ~(1u << (id % 32));
}

float Cross2D(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// The centre is the mean of the corners and the radius reaches the farthest one. ObstacleDistance
// rejects far pairs by this circle, so it must be refreshed whenever the polygon's corners change.
void Recentre(DynamicObstacle& o) {
  float cx = 0, cy = 0;
  for (uint32_t i = 0; i < o.cornerCount; ++i) {
    cx += o.cornerX[i];
    cy += o.cornerY[i];
  }
  if (o.cornerCount) {
    cx /= static_cast<float>(o.cornerCount);
    cy /= static_cast<float>(o.cornerCount);
  }
  o.centre[0] = cx;
  o.centre[1] = cy;
  o.radius = 0.0f;
  for (uint32_t i = 0; i < o.cornerCount; ++i)
    o.radius = std::max(o.radius, std::hypot(o.cornerX[i] - cx, o.cornerY[i] - cy));
}

void InsertCorner(DynamicObstacle& o, uint32_t at, float x, float y) {
  for (uint32_t i = o.cornerCount; i > at; --i) {
    o.cornerX[i] = o.cornerX[i - 1];
    o.cornerY[i] = o.cornerY[i - 1];
  }
  o.cornerX[at] = x;
  o.cornerY[at] = y;
  ++o.cornerCount;
}

void RemoveCorner(DynamicObstacle& o, uint32_t at) {
  for (uint32_t i = at; i + 1 < o.cornerCount; ++i) {
    o.cornerX[i] = o.cornerX[i + 1];
    o.cornerY[i] = o.cornerY[i + 1];
  }
  --o.cornerCount;
}

CColLine CornerEdge(const DynamicObstacle& o, uint32_t i) {
  const uint32_t j = i + 1 < o.cornerCount ? i + 1 : 0;
  return CColLine(CVector(o.cornerX[i], o.cornerY[i], 0), CVector(o.cornerX[j], o.cornerY[j], 0));
}

// Strict on both sides: ranges that merely touch at one height do not overlap.
bool HeightsOverlap(const DynamicObstacle& a, const DynamicObstacle& b) {
  return b.zLow < a.zHigh && b.zHigh > a.zLow;
}

bool UsesDefaultPropAction(const CEntity* e) {
  if (!e || !e->IsPropAnim()) return false;
  const auto* info = dynamic_cast<const CPAnimModelInfo*>(e->GetModelInfo());
  return info && info->actionNode && info->actionNode == CPAnimModelInfo::GetSharedActionNode(1);
}

bool InList(CEntity* const* list, uint32_t count, const CEntity* e) {
  return std::find(list, list + count, e) != list + count;
}

}  // namespace

// Adds a corner while keeping the polygon convex and counterclockwise, and returns the corner's
// index, or -1 if it was refused. A refused corner leaves the box and the height range as they
// were.
int32_t AddObstacleCorner(DynamicObstacle& o, float x, float y, float zLow, float zHigh) {
  if (o.cornerCount >= 4) return -1;
  if (o.cornerCount < 2) {
    InsertCorner(o, o.cornerCount, x, y);
  } else if (o.cornerCount == 2) {
    const float c = Cross2D(x - o.cornerX[0], y - o.cornerY[0], o.cornerX[1] - o.cornerX[0],
                            o.cornerY[1] - o.cornerY[0]);
    // A point in line with the first two is refused, as it would span no area. Otherwise the sign
    // picks the slot that gives counterclockwise order: with corners (0,0) and (1,0), the point
    // (0,1) gives -1 and goes last, while (0,-1) gives 1 and goes between them.
    if (c == 0.0f) return -1;
    InsertCorner(o, c > 0.0f ? 1 : 2, x, y);
    Recentre(o);
  } else {
    // The edge crossed on the way from the centre to the new point is the one to split. If no edge
    // is crossed, the point lies within the triangle and adds nothing.
    const CColLine ray(CVector(o.centre[0], o.centre[1], 0), CVector(x, y, 0));
    bool added = false;
    for (uint32_t i = 0; i < o.cornerCount; ++i) {
      if (!col_line::Intersect2D(ray, CornerEdge(o, i), nullptr, nullptr)) continue;
      InsertCorner(o, i + 1, x, y);
      added = true;
      break;
    }
    if (!added) return -1;
    Recentre(o);
    if (o.cornerCount == 4) {
      // A clearly negative turn marks a corner that the new point has made concave, and it is
      // dropped. The index stays put after a removal because the next corner has moved into that
      // place.
      for (uint32_t i = 0; i < o.cornerCount;) {
        const uint32_t prev = i == 0 ? o.cornerCount - 1 : i - 1;
        const uint32_t next = i + 1 < o.cornerCount ? i + 1 : 0;
        const float turn =
            Cross2D(o.cornerX[i] - o.cornerX[prev], o.cornerY[i] - o.cornerY[prev],
                    o.cornerX[next] - o.cornerX[prev], o.cornerY[next] - o.cornerY[prev]);
        if (turn < -0.01f) {
          RemoveCorner(o, i);
        } else {
          ++i;
        }
      }
      Recentre(o);
    }
  }
  int32_t found = -1;
  for (uint32_t i = 0; i < o.cornerCount; ++i)
    if (o.cornerX[i] == x && o.cornerY[i] == y) found = static_cast<int32_t>(i);
  if (found < 0) return -1;
  // The first corner sets the extents outright; merging with the zeros of a blank record would
  // stretch the box to the world origin.
  if (o.cornerCount == 1) {
    o.boxMin[0] = o.boxMax[0] = x;
    o.boxMin[1] = o.boxMax[1] = y;
    o.zLow = zLow;
    o.zHigh = zHigh;
  } else {
    o.boxMin[0] = std::min(o.boxMin[0], x);
    o.boxMin[1] = std::min(o.boxMin[1], y);
    o.boxMax[0] = std::max(o.boxMax[0], x);
    o.boxMax[1] = std::max(o.boxMax[1], y);
    o.zLow = std::min(o.zLow, zLow);
    o.zHigh = std::max(o.zHigh, zHigh);
  }
  return found;
}

// Takes the record for the entity and turns the box's bottom face into the footprint. The box is
// padded by 0.5 below and above, so one from 0 to 1 in height covers at least 2 units once placed
// upright.
bool BuildObstacleFromBox(DynamicObstacle& o, CEntity* entity, const CVector& boxMin,
                          const CVector& boxMax) {
  if (o.entity || !entity) return false;
  const CVector lo(boxMin.x, boxMin.y, boxMin.z - 0.5f);
  const CVector hi(boxMax.x, boxMax.y, boxMax.z + 0.5f);
  o.entity = entity;
  const CMatrix m(entity->GetMatrix());
  const CVector corners[4] = {
      TransformPoint(m, CVector(lo.x, lo.y, lo.z)), TransformPoint(m, CVector(hi.x, lo.y, lo.z)),
      TransformPoint(m, CVector(hi.x, hi.y, lo.z)), TransformPoint(m, CVector(lo.x, hi.y, lo.z))};
  float zLow = corners[0].z, zHigh = corners[0].z;
  for (const CVector& c : corners) {
    zLow = std::min(zLow, c.z);
    zHigh = std::max(zHigh, c.z);
  }
  // The height range spans the box, not only its bottom face.
  zHigh = std::max(zHigh, zLow + (hi.z - lo.z));
  for (const CVector& c : corners) AddObstacleCorner(o, c.x, c.y, zLow, zHigh);
  return true;
}

// Members of a group form a closed ring through nextInGroup, and an obstacle has a group id
// exactly when it has a link. Two separate rings are spliced: a-x and b-y become a-b-y-x, b's old
// members take a's id and b's id is freed.
void JoinObstacleGroups(DynamicObstacle& a, DynamicObstacle& b) {
  const bool ga = a.groupId != kNoObstacleGroup && a.nextInGroup;
  const bool gb = b.groupId != kNoObstacleGroup && b.nextInGroup;
  if (!ga && !gb) {
    const uint8_t id = TakeGroupId();
    // Every id in use: the two stay apart rather than share "no group".
    if (id == kNoObstacleGroup) return;
    a.groupId = b.groupId = id;
    a.nextInGroup = &b;
    b.nextInGroup = &a;
  } else if (ga && !gb) {
    b.nextInGroup = a.nextInGroup;
    a.nextInGroup = &b;
    b.groupId = a.groupId;
  } else if (!ga && gb) {
    a.nextInGroup = b.nextInGroup;
    b.nextInGroup = &a;
    a.groupId = b.groupId;
  } else {
    for (DynamicObstacle* p = a.nextInGroup; p; p = p->nextInGroup) {
      if (p == &b) return;  // same ring
      if (p == &a) break;
    }
    const uint8_t oldId = b.groupId;
    DynamicObstacle* afterA = a.nextInGroup;
    DynamicObstacle* beforeB = &b;
    while (beforeB->nextInGroup != &b) beforeB = beforeB->nextInGroup;
    for (DynamicObstacle* p = &b;; p = p->nextInGroup) {
      p->groupId = a.groupId;
      if (p == beforeB) break;
    }
    a.nextInGroup = &b;
    beforeB->nextInGroup = afterA;
    if (oldId != a.groupId) FreeGroupId(oldId);
  }
}

// Breaks up the whole ring, then joins the other members again pair by pair, leaving a out. Two
// obstacles that were connected just through a therefore end up apart. The id is freed before the
// rejoining, so a new group can reuse it.
void SplitObstacleGroup(DynamicObstacle& a) {
  if (!a.nextInGroup) return;
  DynamicObstacle* members[kObstaclePoolSize];
  int32_t n = 0;
  for (DynamicObstacle* p = a.nextInGroup; p && p != &a && n < kObstaclePoolSize;) {
    DynamicObstacle* next = p->nextInGroup;
    p->nextInGroup = nullptr;
    p->groupId = kNoObstacleGroup;
    members[n++] = p;
    p = next;
  }
  FreeGroupId(a.groupId);
  a.groupId = kNoObstacleGroup;
  a.nextInGroup = nullptr;
  if (n < 2) return;
  for (int32_t j = 1; j < n; ++j)
    for (int32_t k = 0; k < j; ++k)
      if (HeightsOverlap(*members[j], *members[k]) &&
          ObstacleDistance(*members[j], *members[k], kObstacleGroupDistance) <
              kObstacleGroupDistance)
        JoinObstacleGroups(*members[j], *members[k]);
}

// Gives the smallest distance found between the edges, but FLT_MAX as soon as the bounding circles
// are limit or more apart. With centres 5 apart and radii 2 and 2.5 the gap is 0.5, so a limit of
// 0.75 goes on to compare the edges.
float ObstacleDistance(const DynamicObstacle& a, const DynamicObstacle& b, float limit) {
  const float between = std::hypot(a.centre[0] - b.centre[0], a.centre[1] - b.centre[1]);
  if (!(between - (a.radius + b.radius) < limit)) return FLT_MAX;
  float best = FLT_MAX;
  for (uint32_t i = 0; i < a.cornerCount; ++i) {
    const CColLine ea = CornerEdge(a, i);
    for (uint32_t j = 0; j < b.cornerCount; ++j) {
      const CColLine eb = CornerEdge(b, j);
      const CVector p = col_line::ClosestPointToLine(ea, eb, 0.0f);
      best = std::min(best, col_line::DistanceToPoint2D(eb, p));
    }
  }
  return best;
}

// Builds an obstacle if the entity has collision near its base and walkable mesh under its
// footprint; otherwise it returns without one. Calling it again for a recorded entity does
// nothing.
void AddEntityObstacle(CEntity* e) {
  if (!e) return;
  const CBaseModelInfo* info = e->GetModelInfo();
  CColModel* col = e->GetColModel();
  if (!info || !col || !info->ownsColModel) return;
  if (FindEntityObstacle(e)) return;
  if (!col->data) {
    if (!InList(g.pending, g.pendingCount, e) && g.pendingCount < kObstacleListSize)
      g.pending[g.pendingCount++] = e;
    return;
  }
  // Just the collision in the lowest 2 units counts, so an overhang higher up does not widen the
  // footprint.
  CVector lo, hi;
  if (!col->data->GetBoundsBelowHeight(col->boundingMin.z + 2.0f, lo, hi) || lo.x > hi.x) return;
  const CMatrix m(e->GetMatrix());
  const CVector localTest(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), col->boundingMin.z + 0.2f);
  const CVector test = TransformPoint(m, localTest);
  const float radius = 0.5f * std::hypot(hi.x - lo.x, hi.y - lo.y);
  const float halfHeight = 0.5f * (col->boundingMax.z - col->boundingMin.z);
  WalkableLocation found;
  MeshLocateHint hint;
  // The second search starts half the entity's height further up and reaches down by the same
  // amount more, so it ends at the same depth. It finds mesh that lies above the first test point,
  // as when the model's base is sunk below the ground.
  if (!CWalkableMeshQueryService::FindWalkableBelow(test, 3.7f, found, &hint, radius) &&
      !CWalkableMeshQueryService::FindWalkableBelow(test + CVector(0, 0, halfHeight),
                                                    3.7f + halfHeight, found, &hint, radius))
    return;
  // The mesh point is checked in model space, where the box is axis-aligned, so that ground beside
  // the entity does not count as ground under it.
  const CVector local = InverseTransformPoint(m, found.point);
  if (!(local.x > lo.x && local.x < hi.x && local.y > lo.y && local.y < hi.y)) return;
  if (g.count >= static_cast<uint32_t>(kObstaclePoolSize)) return;
  DynamicObstacle* o = TakeRecord();
  if (!o) return;
  if (!BuildObstacleFromBox(*o, e, lo, hi)) {
    ReleaseRecord(o);
    return;
  }
  g.obstacles[g.count++] = o;
  // The new obstacle is the last in the list, and the bound leaves it out so that it is not
  // compared with itself. It can be near several groups, which are then merged through it.
  for (uint32_t i = 0; i + 1 < g.count; ++i) {
    DynamicObstacle& other = *g.obstacles[i];
    if (HeightsOverlap(*o, other) &&
        ObstacleDistance(*o, other, kObstacleGroupDistance) < kObstacleGroupDistance)
      JoinObstacleGroups(*o, other);
  }
}

void AddObstacleIfNotDoor(CEntity* e) {
  if (!UsesDefaultPropAction(e)) AddEntityObstacle(e);
}

void QueueEntityObstacle(CEntity* e) {
  if (e && g.addCount < kObstacleListSize) g.addList[g.addCount++] = e;
}

// Entities that are still without collision data, or that find the add list full, are packed to
// the front of the pending list and tried again on the next call.
void ProcessPendingObstacles() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g.pendingCount; ++i) {
    CEntity* e = g.pending[i];
    CColModel* col = e->GetColModel();
    if (col && col->data && g.addCount < kObstacleListSize) {
      g.addList[g.addCount++] = e;
    } else {
      g.pending[kept++] = e;
    }
  }
  g.pendingCount = kept;
}

void ProcessObstacleAddList() {
  for (uint32_t i = 0; i < g.addCount; ++i)
    if (!UsesDefaultPropAction(g.addList[i])) AddEntityObstacle(g.addList[i]);
  g.addCount = 0;
}

void RemoveEntityObstacle(CEntity* e) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g.pendingCount; ++i)
    if (g.pending[i] != e) g.pending[kept++] = g.pending[i];
  g.pendingCount = kept;
  // A queued entity that leaves before the frame's step must not be built.
  kept = 0;
  for (uint32_t i = 0; i < g.addCount; ++i)
    if (g.addList[i] != e) g.addList[kept++] = g.addList[i];
  g.addCount = kept;
  for (uint32_t i = 0; i < g.count; ++i) {
    DynamicObstacle* o = g.obstacles[i];
    if (o->entity != e) continue;
    o->entity = nullptr;
    // The split walks the ring through this record's link, so it must come before the record is
    // released. The copy below then closes the gap without changing the order of the rest.
    SplitObstacleGroup(*o);
    ReleaseRecord(o);
    std::copy(g.obstacles + i + 1, g.obstacles + g.count, g.obstacles + i);
    g.obstacles[--g.count] = nullptr;
    return;
  }
}

void ClearAllObstacles() { g = ObstacleManager{}; }

// Corners run counterclockwise, which makes the edge value negative on the inner side: for the
// edge (0,0) to (1,0), the point (0.5,0.5) gives -0.5. The small margin puts points on the border
// outside. Heights are compared inclusively.
bool PointInObstacle(const DynamicObstacle& o, const CVector& p, float zLow, float zHigh) {
  if (!(o.zLow <= zHigh && o.zHigh >= zLow)) return false;
  if (p.x < o.boxMin[0] || p.x > o.boxMax[0] || p.y < o.boxMin[1] || p.y > o.boxMax[1])
    return false;
  if (o.cornerCount <= 2) return false;
  for (uint32_t i = 0; i < o.cornerCount; ++i) {
    const uint32_t j = i + 1 < o.cornerCount ? i + 1 : 0;
    const float gx = (o.cornerY[j] - o.cornerY[i]) * (p.x - o.cornerX[i]) -
                     (o.cornerX[j] - o.cornerX[i]) * (p.y - o.cornerY[i]);
    if (!(gx < -0.001f)) return false;
  }
  return true;
}

bool PointInAnyObstacle(const DynamicObstacle* skip, const CVector& p) {
  for (uint32_t i = 0; i < g.count; ++i) {
    const DynamicObstacle* o = g.obstacles[i];
    if (o == skip) continue;
    if (p.z < o->zLow || p.z > o->zHigh) continue;
    if (PointInObstacle(*o, p, p.z, p.z)) return true;
  }
  return false;
}

// A flat test that ignores heights. A segment lying wholly inside the polygon crosses no edge and
// gives false.
bool SegmentCrossesObstacle(const DynamicObstacle& o, const CVector& a, const CVector& b) {
  const CColLine segment(a, b);
  for (uint32_t i = 0; i < o.cornerCount && o.cornerCount >= 2; ++i)
    if (col_line::Intersect2D(segment, CornerEdge(o, i), nullptr, nullptr)) return true;
  return false;
}

bool SegmentCrossesAnyObstacle(const DynamicObstacle* skip, const CVector& a, const CVector& b) {
  for (uint32_t i = 0; i < g.count; ++i)
    if (g.obstacles[i] != skip && SegmentCrossesObstacle(*g.obstacles[i], a, b)) return true;
  return false;
}

// The return value says whether there is walkable mesh below the point, not whether the point is
// blocked. When it is false, inside is left unwritten.
bool IsPointInObstacleOnMesh(const CVector& p, bool* inside) {
  MeshLocateHint hint;
  if (!CWalkableMeshQueryService::CastDownToWalkableMesh(p.x, p.y, p.z + 0.5f, 4.0f, &hint))
    return false;
  if (inside) *inside = PointInAnyObstacle(nullptr, p);
  return true;
}

int32_t ObstacleCount() { return static_cast<int32_t>(g.count); }
// Indices shift down when an earlier obstacle is removed, so an index should not be kept across a
// removal.
DynamicObstacle* GetObstacle(int32_t i) {
  return i >= 0 && i < static_cast<int32_t>(g.count) ? g.obstacles[i] : nullptr;
}
DynamicObstacle* FindEntityObstacle(const CEntity* e) {
  for (uint32_t i = 0; i < g.count; ++i)
    if (g.obstacles[i]->entity == e) return g.obstacles[i];
  return nullptr;
}
int32_t ObstacleAddListCount() { return static_cast<int32_t>(g.addCount); }
int32_t ObstaclePendingCount() { return static_cast<int32_t>(g.pendingCount); }
uint64_t ObstacleGroupMask() {
  return static_cast<uint64_t>(g.groupMask[0]) | (static_cast<uint64_t>(g.groupMask[1]) << 32);
}
