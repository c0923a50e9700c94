#include "ai/navigation/walkable_walks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "ai/navigation/dynamic_obstacles.h"
#include "world/entities/entity.h"

namespace {

float g_clearance = 0.35f;

// Bounds on walks over data that may be malformed: a ring of neighbours
// that never closes, or two triangles that name each other for ever.
constexpr int32_t kMaxRingSteps = 64;
constexpr int32_t kMaxWalkSteps = 4096;
constexpr int32_t kMaxClearanceDepth = 24;

float Cross2D(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

int32_t NextEdge(int32_t e) { return e == 2 ? 0 : e + 1; }
int32_t PrevEdge(int32_t e) { return e == 0 ? 2 : e - 1; }
int32_t StepEdge(int32_t e, int32_t step) { return step > 0 ? NextEdge(e) : PrevEdge(e); }

bool SameTriangle(const WalkableLocation& a, const WalkableLocation& b) {
  return a.mesh == b.mesh && a.triangle == b.triangle;
}

bool Usable(const WalkableLocation& l) {
  return l.mesh && l.mesh->data && l.mesh->data->walkable && l.triangle >= 0 &&
         l.triangle < l.mesh->data->numTriangles;
}

// What one walk (a straight walk and the clearance tests at its ends) reads
// again and again. Nothing moves and no triangle's flags or neighbours change
// while a walk runs, so:
// - the owner's matrix is taken once, not once a triangle (an owner without a
//   matrix of its own rebuilds one on every ask); the corners are those
//   TriangleWorld gives.
// - the last ring walk that closed answers again for every triangle and edge
//   it passed: a segment near a corner asks the same ring from each triangle
//   around it in turn.
class MeshFrame {
 public:
  [[gnu::always_inline]] void Corners(const CColModel& mesh, int32_t triangle, CVector out[3]) {
    Take(mesh);
    for (int32_t k = 0; k < 3; ++k) out[k] = Corner(mesh, triangle, k);
  }
  bool Holds(const CColModel& mesh) const { return &mesh == mesh_; }
  // Corner k of a triangle of the mesh Corners was last asked about.
  [[gnu::always_inline]] CVector Corner(const CColModel& mesh, int32_t triangle, int32_t k) const {
    // A vertex off the model's 16-bit grid is finite and never -0, so under
    // an owner that is only moved the rotation adds signed zeros to each
    // coordinate and leaves it as it is: the same point, bit for bit.
    const CVector v = TriangleVertex(mesh, triangle, k);
    return unrotated_ ? v + matrix_.position : TransformPoint(matrix_, v);
  }

  struct RingStep {
    const CColModel* mesh;
    int32_t triangle;
    int32_t edge;
  };
  bool InClosedRing(const CColModel* mesh, int32_t triangle, int32_t edge, int32_t step,
                    uint8_t flags, uint8_t cls) const {
    if (ringCount_ == 0 || step != ringStep_ || flags != ringFlags_ || cls != ringClass_)
      return false;
    for (int32_t k = 0; k < ringCount_; ++k)
      if (ring_[k].triangle == triangle && ring_[k].edge == edge && ring_[k].mesh == mesh)
        return true;
    return false;
  }
  // The steps of the ring being walked, kept when it closes.
  RingStep* StartRing() {
    ringCount_ = 0;
    return ring_;
  }
  void CloseRing(int32_t count, int32_t step, uint8_t flags, uint8_t cls) {
    ringCount_ = count;
    ringStep_ = step;
    ringFlags_ = flags;
    ringClass_ = cls;
  }

 private:
  [[gnu::always_inline]] void Take(const CColModel& mesh) {
    if (&mesh == mesh_) return;
    mesh_ = &mesh;
    matrix_ = MeshMatrix(mesh);
    const CMatrix& m = matrix_;
    unrotated_ = m.right.x == 1.0f && m.right.y == 0.0f && m.right.z == 0.0f &&
                 m.forward.x == 0.0f && m.forward.y == 1.0f && m.forward.z == 0.0f &&
                 m.up.x == 0.0f && m.up.y == 0.0f && m.up.z == 1.0f;
  }

  const CColModel* mesh_ = nullptr;
  CMatrix matrix_;
  bool unrotated_ = false;
  int32_t ringCount_ = 0;
  int32_t ringStep_ = 0;
  uint8_t ringFlags_ = 0;
  uint8_t ringClass_ = 0;
  RingStep ring_[kMaxRingSteps];
};

// kEntered as for StepCore, for l.
template <bool kEntered = false>
bool RingCloses(MeshFrame& frame, const WalkableLocation& l, int32_t firstEdge, int32_t step,
                uint8_t flags, uint8_t cls);
// kEntered as for StepCore.
// corners: l's corners, filled here; shared: those of the entry edge are
// already there (the walk carried them over from the triangle it left).
template <bool kEntered = false>
[[gnu::always_inline]] inline int32_t ExitEdgeIn(MeshFrame& frame, const WalkableLocation& l,
                                                 const CColLine& segment, int32_t entryEdge,
                                                 CVector corners[3], bool shared, CVector& crossing,
                                                 bool& blocked, uint8_t flags, uint8_t cls);
template <bool kEntered = false>
[[gnu::always_inline]] inline bool StepCore(const WalkableLocation& l, int32_t edge, uint8_t flags,
                                            uint8_t cls, CColModel*& outMesh, int32_t& outTriangle);
[[gnu::always_inline]] inline int32_t BackEdge(const WalkableLocation& n,
                                               const WalkableLocation& from);

// col_line::GetLength and DistanceToPoint2D, inline for the walks' edges;
// an edge is read from its two corners where they lie, not from a copy.
[[gnu::always_inline]] inline float Length(const CVector& start, const CVector& end) {
  return (end - start).Magnitude();
}
[[gnu::always_inline]] inline float Length(const CColLine& l) { return Length(l.start, l.end); }
[[gnu::always_inline]] inline float Distance2D(const CVector& start, const CVector& end,
                                               const CVector& p) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float len2 = dx * dx + dy * dy;
  float t = 0.0f;
  if (len2 > 0.0f) t = std::clamp(((p.x - start.x) * dx + (p.y - start.y) * dy) / len2, 0.0f, 1.0f);
  const float fx = start.x + dx * t - p.x, fy = start.y + dy * t - p.y;
  return std::sqrt(fx * fx + fy * fy);
}
[[gnu::always_inline]] inline float Distance2D(const CColLine& l, const CVector& p) {
  return Distance2D(l.start, l.end, p);
}

// The fraction col_line::ProjectPoint gives, without the point it also builds.
[[gnu::always_inline]] inline float ProjectedFraction(const CVector& start, const CVector& end,
                                                      const CVector& p) {
  const CVector d = end - start;
  const float lengthXY = std::sqrt(d.x * d.x + d.y * d.y);
  const float projected =
      lengthXY > 0.0f ? ((p.x - start.x) * d.x + (p.y - start.y) * d.y) / lengthXY : 0.0f;
  return lengthXY > 0.0f && projected != 0.0f ? projected / lengthXY : 0.0f;
}

[[gnu::always_inline]] inline uint16_t VertexOf(const CColTriangle& t, int32_t k) {
  return k == 0 ? t.a : k == 1 ? t.b : t.c;
}

// A step from triangle `from` across its edge `exit` into `into` of the same
// mesh, entered by its edge `entry`: when both edges name the same two
// vertices, the next triangle's corners at its entry edge are those of the
// exit edge (the same vertex under the same owner gives the same point).
[[gnu::always_inline]] inline bool SameEdgeVertices(const CColData& data, int32_t from,
                                                    int32_t exit, int32_t into, int32_t entry) {
  const CColTriangle& f = data.triangles[from];
  const CColTriangle& n = data.triangles[into];
  return VertexOf(n, entry) == VertexOf(f, NextEdge(exit)) &&
         VertexOf(n, NextEdge(entry)) == VertexOf(f, exit);
}

// carried: when not null, l's corners c and NextEdge(c), those of the
// triangle it was entered from (SameEdgeVertices).
bool ClearanceAt(MeshFrame& frame, const WalkableLocation& l, const CVector& p, int32_t c,
                 uint8_t flags, uint8_t cls, int32_t depth, const CVector* carried = nullptr) {
  const float r = g_clearance;
  if (r <= 0.00001f) return true;
  if (!Usable(l) || depth > kMaxClearanceDepth) return false;
  const int32_t v = c >= 0 ? PrevEdge(c) : -1;
  CVector corners[3];
  if (carried && frame.Holds(*l.mesh)) {
    corners[c] = carried[0];
    corners[NextEdge(c)] = carried[1];
    corners[v] = frame.Corner(*l.mesh, l.triangle, v);
  } else {
    frame.Corners(*l.mesh, l.triangle, corners);
  }
  for (int32_t i = 0; i < 3; ++i) {
    if (i == c) continue;
    const int32_t j = NextEdge(i);
    const CVector& a = corners[i];
    const CVector& b = corners[j];
    const float u = Distance2D(a, b, p);
    if (!(r > u)) continue;
    const float length = Length(a, b);
    const float h = length > 0.0f ? std::sqrt(r * r - u * u) / length : 1e30f;
    const float t = ProjectedFraction(a, b, p);
    if ((c < 0 || v == i) && h > t && !RingCloses(frame, l, i, -1, flags, cls)) return false;
    if ((c < 0 || v == j) && h > 1.0f - t && !RingCloses(frame, l, i, +1, flags, cls)) return false;
    const CVector d = b - a;
    const bool inner = (a.x - p.x) * -d.y + (a.y - p.y) * d.x > 0.0f;
    if (c < 0 || inner) {
      CColModel* mesh = nullptr;
      int32_t triangle = -1;
      if (!StepCore(l, i, flags, cls, mesh, triangle)) return false;
      const WalkableLocation n{mesh, triangle, l.point};
      const int32_t back = BackEdge(n, l);
      if (back < 0) return false;
      const CVector edgeCorners[2] = {corners[j], corners[i]};
      const bool carry =
          mesh == l.mesh && SameEdgeVertices(*mesh->data, l.triangle, i, triangle, back);
      if (!ClearanceAt(frame, n, p, back, flags, cls, depth + 1, carry ? edgeCorners : nullptr))
        return false;
    }
  }
  return true;
}

// col_line::Intersect2D, inline for the walks' three edges a triangle, the
// first line given by its two ends.
[[gnu::always_inline]] inline bool Crossing2D(const CVector& start, const CVector& end,
                                              const CColLine& o, float* t, CVector* point) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float ex = o.end.x - o.start.x, ey = o.end.y - o.start.y;
  const float denom = Cross2D(dx, dy, ex, ey);
  if (denom == 0.0f) return false;
  const float sx = o.start.x - start.x, sy = o.start.y - start.y;
  const float s = Cross2D(sx, sy, ex, ey) / denom;
  const float u = Cross2D(sx, sy, dx, dy) / denom;
  if (!(s > 0.0f && s < 1.0f && u > 0.0f && u < 1.0f)) return false;
  if (t) *t = s;
  if (point) *point = start + (end - start) * s;
  return true;
}

enum class WalkEnd { kReached, kEnded, kBlocked, kFailed };

// Follows the segment from `current` triangle by triangle until `done`
// holds (kReached), the segment ends inside a triangle (kEnded), passes too
// close to a border corner (kBlocked) or a step is refused (kFailed).
template <typename Done>
WalkEnd FollowSegment(MeshFrame& frame, WalkableLocation& current, CColLine segment, uint8_t flags,
                      uint8_t cls, WalkableLocation* climb, Done&& done) {
  int32_t entry = -1;
  CVector corners[3];
  bool shared = false;
  for (int32_t steps = 0; steps < kMaxWalkSteps; ++steps) {
    if (done(current)) return WalkEnd::kReached;
    CVector crossing;
    bool blocked = false;
    // A triangle entered with its way back found is known good (StepCore).
    const bool entered = entry >= 0;
    const int32_t x = entered ? ExitEdgeIn<true>(frame, current, segment, entry, corners, shared,
                                                 crossing, blocked, flags, cls)
                              : ExitEdgeIn(frame, current, segment, entry, corners, false, crossing,
                                           blocked, flags, cls);
    if (x < 0) return blocked ? WalkEnd::kBlocked : WalkEnd::kEnded;
    CColModel* mesh = nullptr;
    int32_t t = -1;
    if (!(entered ? StepCore<true>(current, x, flags, cls, mesh, t)
                  : StepCore(current, x, flags, cls, mesh, t)))
      return WalkEnd::kFailed;
    const WalkableLocation n{mesh, t, current.point};
    entry = BackEdge(n, current);
    shared = entry >= 0 && mesh == current.mesh &&
             SameEdgeVertices(*mesh->data, current.triangle, x, t, entry);
    if (shared) {
      const CVector a = corners[x], b = corners[NextEdge(x)];
      corners[entry] = b;
      corners[NextEdge(entry)] = a;
    }
    if (climb && !climb->mesh && TriangleWalkClass(*n.mesh, n.triangle) == kWalkClassClimb &&
        TriangleWalkClass(*current.mesh, current.triangle) != kWalkClassClimb && entry >= 0 &&
        IsLowEdge(n, entry))
      *climb = WalkableLocation{n.mesh, n.triangle, crossing};
    current = WalkableLocation{n.mesh, n.triangle, crossing};
    segment.start = crossing;
  }
  return WalkEnd::kFailed;
}

}  // namespace

float GetWalkClearanceRadius() { return g_clearance; }
void SetWalkClearanceRadius(float radius) { g_clearance = radius; }

// --- Segment operations ----------------------------------------------------------

namespace col_line {

float GetLength(const CColLine& l) { return Length(l); }
CVector PointAt(const CColLine& l, float t) { return l.start + (l.end - l.start) * t; }
CVector GetMidpoint(const CColLine& l) { return (l.start + l.end) * 0.5f; }
CVector GetPerpendicular(const CColLine& l) {
  const CVector d = l.end - l.start;
  return CVector(d.y, -d.x, 0.0f);
}

bool Intersect2D(const CColLine& l, const CColLine& o, float* t, CVector* point) {
  return Crossing2D(l.start, l.end, o, t, point);
}

float DistanceToPoint2D(const CColLine& l, const CVector& p) { return Distance2D(l, p); }

float DistanceToPoint3D(const CColLine& l, const CVector& p) {
  const CVector d = l.end - l.start;
  const float len2 = d.MagnitudeSqr();
  const float t = len2 > 0.0f ? std::clamp((p - l.start).Dot(d) / len2, 0.0f, 1.0f) : 0.0f;
  return (l.start + d * t - p).Magnitude();
}

CVector ProjectPoint(const CColLine& l, const CVector& p, float* t) {
  const CVector d = l.end - l.start;
  const float lengthXY = std::sqrt(d.x * d.x + d.y * d.y);
  const float projected =
      lengthXY > 0.0f ? ((p.x - l.start.x) * d.x + (p.y - l.start.y) * d.y) / lengthXY : 0.0f;
  if (t) *t = lengthXY > 0.0f && projected != 0.0f ? projected / lengthXY : 0.0f;
  if (projected <= 0.0f) return l.start;
  if (projected >= lengthXY) return l.end;
  CVector unit = d;
  unit.Normalise();
  return l.start + unit * projected;
}

CVector ClosestPointToLine(const CColLine& l, const CColLine& o, float margin) {
  const float dx = l.end.x - l.start.x, dy = l.end.y - l.start.y;
  const float ex = o.end.x - o.start.x, ey = o.end.y - o.start.y;
  const float lengthXY = std::sqrt(dx * dx + dy * dy);
  const float denom = Cross2D(dx, dy, ex, ey);
  const float edge = lengthXY > 0.0f ? margin / lengthXY : 1.0f;
  if (denom == 0.0f || edge > 0.5f) return GetMidpoint(l);
  const float s = Cross2D(o.start.x - l.start.x, o.start.y - l.start.y, ex, ey) / denom;
  return PointAt(l, std::clamp(s, edge, 1.0f - edge));
}

float AngleTo(const CColLine& l, const CVector& v) {
  CVector a = l.end - l.start, b = v;
  const float la = a.Magnitude(), lb = b.Magnitude();
  if (la == 0.0f || lb == 0.0f) return 0.0f;
  return std::acos(std::clamp(a.Dot(b) / (la * lb), -1.0f, 1.0f));
}

float AngleBetween(const CColLine& l, const CColLine& o) { return AngleTo(l, o.end - o.start); }

CVector LookAheadPoint(const CColLine& l, const CVector& position, float radius, float* tOut) {
  float t = 0.0f;
  const CVector projected = ProjectPoint(l, position, &t);
  if (tOut) *tOut = t;
  if (t >= 1.0f) return l.end;
  const float dx = l.end.x - l.start.x, dy = l.end.y - l.start.y;
  const float lengthXY = std::sqrt(dx * dx + dy * dy);
  if (lengthXY <= 0.0f) return l.end;
  const float h =
      std::fabs(Cross2D(dx, dy, position.x - l.start.x, position.y - l.start.y)) / lengthXY;
  if (h > radius) return projected;
  const float along = t * lengthXY + std::sqrt(radius * radius - h * h);
  return PointAt(l, std::clamp(along / lengthXY, 0.0f, 1.0f));
}

}  // namespace col_line

// --- Stepping ---------------------------------------------------------------------

bool IsLowEdge(const WalkableLocation& l, int32_t edge) {
  if (!Usable(l) || edge < 0 || edge > 2) return false;
  const float a = TriangleVertex(*l.mesh, l.triangle, edge).z;
  const float b = TriangleVertex(*l.mesh, l.triangle, NextEdge(edge)).z;
  const float c = TriangleVertex(*l.mesh, l.triangle, PrevEdge(edge)).z;
  return 0.5f * (a + b) < c;
}

bool CanEnterClassTriangle(const WalkableLocation& n, int32_t entryEdge, uint8_t flags) {
  const uint8_t cls = TriangleWalkClass(*n.mesh, n.triangle);
  if (cls == kWalkClassDrop) return !IsLowEdge(n, entryEdge);
  if (cls == kWalkClassClimb) return (flags & kWalkClimbAllowed) || !IsLowEdge(n, entryEdge);
  return true;
}

namespace {

// The rules of a step across `edge`, on the triangle alone: the rings and walks
// step hundreds of times a frame, so each triangle's record is checked once and
// then read directly, and no location is built unless a class rule needs one.
// kEntered: `l` is a triangle a step entered whose BackEdge was found and
// `edge` is 0-2, so its record, triangles and vertices are known good.
template <bool kEntered>
[[gnu::always_inline]] inline bool StepCore(const WalkableLocation& l, int32_t edge, uint8_t flags,
                                            uint8_t cls, CColModel*& outMesh,
                                            int32_t& outTriangle) {
  if (!kEntered && !Usable(l)) return false;
  const CColData& from = *l.mesh->data;
  if (!kEntered && (!from.triangles || !from.vertices || edge < 0 || edge > 2)) return false;
  const uint32_t entry = from.walkable[l.triangle].words[edge];
  if (entry == kNoNeighbour) return false;
  const uint16_t id = static_cast<uint16_t>(entry >> 16);
  // An entered triangle's own mesh passed every check here on the step into it.
  const bool known = kEntered && id == 0;
  CColModel* mesh = id == 0 ? l.mesh : CWalkableMeshQueryService::FindWalkableMeshById(id);
  if (!known && (!mesh || !mesh->entity || !mesh->data || !mesh->data->walkable)) return false;
  const int32_t t = static_cast<int32_t>(entry & 0xFFFF);
  const CColData& to = *mesh->data;
  if (t >= to.numTriangles) return false;
  // Without triangles or vertices the neighbour reads as open ground of class 0.
  const bool records = known || (to.triangles && to.vertices);
  if (records && (to.triangles[t].flags & kTriangleBlocked)) return false;
  const uint8_t lc = from.triangles[l.triangle].surface;
  if ((flags & kWalkDropDownOnly) && lc == kWalkClassDrop && !IsLowEdge(l, edge)) return false;
  const uint8_t nc = records ? to.triangles[t].surface : 0;
  if (nc == kWalkClassClimb || nc == kWalkClassDrop) {
    const WalkableLocation n{mesh, t, l.point};
    const int32_t back = CWalkableMeshQueryService::GetEdgeToward(n, l);
    if (!CanEnterClassTriangle(n, back, flags)) return false;
  }
  if ((flags & kWalkStayOnClass) && cls != 0 && lc == cls && nc != cls) return false;
  outMesh = mesh;
  outTriangle = t;
  return true;
}

// GetEdgeToward for a triangle StepCore has just stepped into from `from`:
// both meshes, the neighbour's record and its triangle's range are checked,
// and `from`'s mesh has its triangles and vertices (a step out of it found them).
[[gnu::always_inline]] inline int32_t BackEdge(const WalkableLocation& n,
                                               const WalkableLocation& from) {
  const CColData& d = *n.mesh->data;
  if (n.mesh != from.mesh && (!d.triangles || !d.vertices)) return -1;
  const uint32_t* words = d.walkable[n.triangle].words;
  for (int32_t e = 0; e < 3; ++e) {
    // `from` is a triangle in range, below 0x7FFF, so a word naming it is never kNoNeighbour.
    const uint32_t entry = words[e];
    if (static_cast<int32_t>(entry & 0xFFFF) != from.triangle) continue;
    const uint16_t id = static_cast<uint16_t>(entry >> 16);
    if (id == 0 ? from.mesh == n.mesh : from.mesh->walkableKey == id) return e;
  }
  return -1;
}

}  // namespace

bool StepToNeighbour(const WalkableLocation& l, int32_t edge, uint8_t flags, uint8_t cls,
                     WalkableLocation& out) {
  CColModel* mesh = nullptr;
  int32_t t = -1;
  if (!StepCore(l, edge, flags, cls, mesh, t)) return false;
  out = WalkableLocation{mesh, t, l.point};
  return true;
}

int32_t FindExitEdge(const WalkableLocation& l, const CColLine& segment, int32_t entryEdge,
                     CVector& crossing, bool& blocked, uint8_t flags, uint8_t cls) {
  MeshFrame frame;
  CVector corners[3];
  return ExitEdgeIn(frame, l, segment, entryEdge, corners, false, crossing, blocked, flags, cls);
}

namespace {

template <bool kEntered>
[[gnu::always_inline]] inline int32_t ExitEdgeIn(MeshFrame& frame, const WalkableLocation& l,
                                                 const CColLine& segment, int32_t entryEdge,
                                                 CVector corners[3], bool shared, CVector& crossing,
                                                 bool& blocked, uint8_t flags, uint8_t cls) {
  blocked = false;
  if (!kEntered && !Usable(l)) return -1;
  if (kEntered && shared && frame.Holds(*l.mesh))
    corners[PrevEdge(entryEdge)] = frame.Corner(*l.mesh, l.triangle, PrevEdge(entryEdge));
  else
    frame.Corners(*l.mesh, l.triangle, corners);
  for (int32_t i = 0; i < 3; ++i) {
    if (i == entryEdge) continue;
    const CVector& a = corners[i];
    const CVector& b = corners[NextEdge(i)];
    float t = 0.0f;
    CVector point;
    if (!Crossing2D(a, b, segment, &t, &point)) continue;
    crossing = point;
    const float length = Length(a, b);
    const int32_t step = t > 0.5f ? +1 : -1;
    const float m = t > 0.5f ? (1.0f - t) * length : t * length;
    if (m < g_clearance && !RingCloses<kEntered>(frame, l, i, step, flags, cls)) {
      blocked = true;
      return -1;
    }
    return i;
  }
  return -1;
}

}  // namespace

bool WalkAroundVertex(const WalkableLocation& l, int32_t firstEdge, int32_t step,
                      WalkableLocation* last, int32_t* lastEdge, uint8_t flags, uint8_t cls) {
  // Every triangle of the ring carries the start's point: only the triangle moves.
  WalkableLocation current = l;
  int32_t edge = StepEdge(firstEdge, step);
  for (int32_t i = 0; i < kMaxRingSteps; ++i) {
    CColModel* mesh = nullptr;
    int32_t t = -1;
    if (!StepCore(current, edge, flags, cls, mesh, t)) {
      if (last) *last = current;
      if (lastEdge) *lastEdge = edge;
      return false;
    }
    if (mesh == l.mesh && t == l.triangle) {
      if (last) *last = current;
      if (lastEdge) *lastEdge = edge;
      return true;
    }
    const WalkableLocation n{mesh, t, current.point};
    const int32_t back = CWalkableMeshQueryService::GetEdgeToward(n, current);
    if (back < 0) return false;
    edge = StepEdge(back, step);
    current.mesh = mesh;
    current.triangle = t;
  }
  return false;
}

namespace {

// Rings that closed in earlier walks, each kept with every walkable record and
// triangle record its walk read. A ring answers again only when all of those
// still hold the same bytes (and its mesh the checks a first step makes), so
// the answer is the walk's own whatever was written since: a ring lying on one
// mesh, with no climb or drop triangle, reads nothing else.
constexpr int32_t kKeptRingSteps = 12;
constexpr int32_t kKeptRings = 4096;

struct KeptRing {
  const CColModel* mesh;
  int32_t triangle;
  int8_t first;
  int8_t step;
  uint8_t flags;
  uint8_t cls;
  uint16_t key;
  int8_t count;  // 0: empty
  bool closesHere;
  int16_t triangles[kKeptRingSteps];
  int8_t edges[kKeptRingSteps];
  uint32_t words[kKeptRingSteps][3];
  uint64_t records[kKeptRingSteps];
};

// The table is one thread's, the first to walk: a walk on another thread
// goes without it.
KeptRing g_keptRings[kKeptRings];
std::atomic<bool> g_keptRingsTaken{false};
thread_local bool t_keptRingsMine = false;

[[gnu::always_inline]] inline bool KeptRingsMine() {
  if (t_keptRingsMine) [[likely]]
    return true;
  bool expected = false;
  if (g_keptRingsTaken.compare_exchange_strong(expected, true)) t_keptRingsMine = true;
  return t_keptRingsMine;
}

[[gnu::always_inline]] inline KeptRing& KeptRingSlot(const CColModel* mesh, int32_t triangle,
                                                     int32_t first, int32_t step, uint8_t flags,
                                                     uint8_t cls) {
  const uint32_t h = (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mesh) >> 6) ^
                      static_cast<uint32_t>(flags) << 8 ^ static_cast<uint32_t>(cls) << 16) *
                         0x9E3779B1u ^
                     static_cast<uint32_t>(triangle) * 6u ^ static_cast<uint32_t>(first) * 2u ^
                     (step > 0 ? 1u : 0u);
  return g_keptRings[(h ^ (h >> 15)) & (kKeptRings - 1)];
}

[[gnu::always_inline]] inline uint64_t RecordBits(const CColTriangle& t) {
  uint64_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  return bits;
}
[[gnu::always_inline]] inline bool SameWords(const CColWalkableRecord& a, const uint32_t b[3]) {
  return a.words[0] == b[0] && a.words[1] == b[1] && a.words[2] == b[2];
}

// The mesh-level checks a ring's first step makes, for either kEntered.
[[gnu::always_inline]] inline bool KeptRingMeshReady(const WalkableLocation& l) {
  return Usable(l) && l.mesh->entity && l.mesh->data->triangles && l.mesh->data->vertices;
}

// True when a kept ring answers: the walk would close, and the frame's ring
// is left as the walk would leave it.
bool KeptRingCloses(MeshFrame& frame, const WalkableLocation& l, int32_t first, int32_t step,
                    uint8_t flags, uint8_t cls) {
  if (!KeptRingsMine()) return false;
  const KeptRing& k = KeptRingSlot(l.mesh, l.triangle, first, step, flags, cls);
  if (k.count == 0 || k.mesh != l.mesh || k.triangle != l.triangle || k.first != first ||
      k.step != step || k.flags != flags || k.cls != cls)
    return false;
  if (!KeptRingMeshReady(l) || l.mesh->walkableKey != k.key) return false;
  const CColData& d = *l.mesh->data;
  for (int32_t i = 0; i < k.count; ++i) {
    const int32_t t = k.triangles[i];
    if (t >= d.numTriangles || !SameWords(d.walkable[t], k.words[i]) ||
        RecordBits(d.triangles[t]) != k.records[i])
      return false;
  }
  MeshFrame::RingStep* passed = frame.StartRing();
  for (int32_t i = 0; i < k.count; ++i)
    passed[i] = MeshFrame::RingStep{l.mesh, k.triangles[i], k.edges[i]};
  if (k.closesHere) frame.CloseRing(k.count, step, flags, cls);
  return true;
}

// Keeps a ring that has just closed after `count` steps, when it can be
// answered again from its records alone.
void KeepRing(const MeshFrame::RingStep* passed, int32_t count, const WalkableLocation& l,
              int32_t first, int32_t step, uint8_t flags, uint8_t cls, bool closesHere) {
  if (count > kKeptRingSteps || !KeptRingsMine() || !KeptRingMeshReady(l)) return;
  const CColData& d = *l.mesh->data;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = passed[i].triangle;
    if (passed[i].mesh != l.mesh || (d.walkable[t].words[passed[i].edge] >> 16) != 0) return;
    const uint8_t surface = d.triangles[t].surface;
    if (surface == kWalkClassClimb || surface == kWalkClassDrop) return;
  }
  KeptRing& k = KeptRingSlot(l.mesh, l.triangle, first, step, flags, cls);
  k.mesh = l.mesh;
  k.triangle = l.triangle;
  k.first = static_cast<int8_t>(first);
  k.step = static_cast<int8_t>(step);
  k.flags = flags;
  k.cls = cls;
  k.key = l.mesh->walkableKey;
  k.count = static_cast<int8_t>(count);
  k.closesHere = closesHere;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = passed[i].triangle;
    k.triangles[i] = static_cast<int16_t>(t);
    k.edges[i] = static_cast<int8_t>(passed[i].edge);
    for (int32_t w = 0; w < 3; ++w) k.words[i][w] = d.walkable[t].words[w];
    k.records[i] = RecordBits(d.triangles[t]);
  }
}

// WalkAroundVertex without the last triangle, answering from the ring this
// walk closed last, or from one an earlier walk kept while every record it
// read still holds the same bytes. Walked from any of its (triangle, edge) steps, a
// closed ring takes the same steps in turn and comes back to where it began
// within as many steps, once the step back into its start goes on across the
// start's first edge; so each of those steps is kept as closing too.
template <bool kEntered>
bool RingCloses(MeshFrame& frame, const WalkableLocation& l, int32_t firstEdge, int32_t step,
                uint8_t flags, uint8_t cls) {
  const int32_t first = StepEdge(firstEdge, step);
  if (frame.InClosedRing(l.mesh, l.triangle, first, step, flags, cls)) return true;
  if (KeptRingCloses(frame, l, first, step, flags, cls)) return true;
  MeshFrame::RingStep* passed = frame.StartRing();
  WalkableLocation current = l;
  int32_t edge = first;
  for (int32_t i = 0; i < kMaxRingSteps; ++i) {
    passed[i] = MeshFrame::RingStep{current.mesh, current.triangle, edge};
    CColModel* mesh = nullptr;
    int32_t t = -1;
    if (!(i == 0 ? StepCore<kEntered>(current, edge, flags, cls, mesh, t)
                 : StepCore<true>(current, edge, flags, cls, mesh, t)))
      return false;
    if (mesh == l.mesh && t == l.triangle) {
      const int32_t back = BackEdge(l, current);
      const bool closesHere = back >= 0 && StepEdge(back, step) == first;
      if (closesHere) frame.CloseRing(i + 1, step, flags, cls);
      KeepRing(passed, i + 1, l, first, step, flags, cls, closesHere);
      return true;
    }
    const WalkableLocation n{mesh, t, current.point};
    const int32_t back = BackEdge(n, current);
    if (back < 0) return false;
    edge = StepEdge(back, step);
    current.mesh = mesh;
    current.triangle = t;
  }
  return false;
}

}  // namespace

bool IsBorderVertex(const WalkableLocation& l, int32_t edge, int32_t step, uint8_t flags,
                    uint8_t cls) {
  return !WalkAroundVertex(l, edge, step, nullptr, nullptr, flags, cls);
}

bool HasClearance(const WalkableLocation& l, const CVector& p, int32_t entryEdge, uint8_t flags,
                  uint8_t cls) {
  MeshFrame frame;
  return ClearanceAt(frame, l, p, entryEdge, flags, cls, 0);
}

namespace {

bool WalkBetween(MeshFrame& frame, const WalkableLocation& from, const WalkableLocation& to,
                 uint8_t flags, uint8_t cls, bool clearanceAtEnd, WalkableLocation* climb) {
  if (!Usable(from) || !Usable(to)) return false;
  if (clearanceAtEnd && !ClearanceAt(frame, to, to.point, -1, flags, cls, 0)) return false;
  const CColLine segment(from.point, to.point + (to.point - from.point));
  if (climb) *climb = WalkableLocation{};
  if (IsTriangleBlocked(*to.mesh, to.triangle)) return false;
  if (cls != 0 && TriangleWalkClass(*to.mesh, to.triangle) != cls) return false;
  WalkableLocation current = from;
  return FollowSegment(frame, current, segment, flags, cls, climb, [&](const WalkableLocation& c) {
           return SameTriangle(c, to);
         }) == WalkEnd::kReached;
}

}  // namespace

bool WalkBetweenLocations(const WalkableLocation& from, const WalkableLocation& to, uint8_t flags,
                          uint8_t cls, bool clearanceAtEnd, WalkableLocation* climb) {
  MeshFrame frame;
  return WalkBetween(frame, from, to, flags, cls, clearanceAtEnd, climb);
}

bool WalkTowardPoint(const WalkableLocation& from, const CVector& target, uint8_t flags,
                     WalkableLocation* end, uint8_t cls, bool clearanceAtEnd,
                     WalkableLocation* climb) {
  if (!Usable(from)) return false;
  if (climb) *climb = WalkableLocation{};
  WalkableLocation current = from;
  MeshFrame frame;
  if (FollowSegment(frame, current, CColLine(from.point, target), flags, cls, climb,
                    [](const WalkableLocation&) { return false; }) != WalkEnd::kEnded)
    return false;
  const WalkableLocation last{current.mesh, current.triangle, target};
  if (clearanceAtEnd && !ClearanceAt(frame, last, target, -1, flags, cls, 0)) return false;
  if (end) *end = last;
  return true;
}

bool CanWalkStraight(const CVector& a, const CVector& b, bool* crossesObstacle, uint8_t cls,
                     uint8_t flags) {
  if (crossesObstacle) *crossesObstacle = false;
  MeshLocateHint ha, hb;
  if (!CWalkableMeshQueryService::CastDownToWalkableMesh(a.x, a.y, a.z + 0.5f, 4.0f, &ha))
    return false;
  if (!CWalkableMeshQueryService::CastDownToWalkableMesh(b.x, b.y, b.z + 0.5f, 4.0f, &hb))
    return false;
  if (!CWalkableMeshQueryService::AreMeshesConnected(ha.owner->modelIndex, hb.owner->modelIndex))
    return false;
  const WalkableLocation from{ha.owner->GetColModel(), ha.triangle, a};
  const WalkableLocation to{hb.owner->GetColModel(), hb.triangle, b};
  MeshFrame frame;
  if (!ClearanceAt(frame, to, b, -1, flags, cls, 0)) return false;
  if (!WalkBetween(frame, from, to, flags, cls, false, nullptr)) return false;
  if (crossesObstacle && SegmentCrossesAnyObstacle(nullptr, a, b)) *crossesObstacle = true;
  return true;
}
