/*
 * Decides which entities are hidden behind large boxes or flat panels placed in the world.
 * Occluders live in a fixed pool threaded into free, far and near lists; once a frame, part of the
 * far list and all of the near list are checked against the camera, and near ones are projected to
 * screen outlines made of inward-facing edges. Outlines covered by a closer one are dropped.
 * IsOccluded then tests an entity's bounds against the remaining outlines, so it answers for the
 * camera of the last ProcessOccluders call, which must come first each frame.
 */
#include "world/entities/occlusion.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "world/entities/entity.h"
#include "services/camera_service.h"
#include "services/world_service.h"

namespace {

constexpr uint16_t kNone = 0xffff;
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr float kNearZ = 0.25f;
constexpr float kBoxClipZ = 0.275f;
constexpr float kUnitsPerDegree = 182.04445f;
constexpr float kRadiansPerUnit = 6.2831853f / 65536.0f;

// The lists are linked by 16-bit indices in each record's next field, and a record is on exactly
// one of them between calls. Records return to the free list only when everything is emptied.
struct State {
  COccluder records[COcclusion::kMaxOccluders];
  uint16_t freeHead = kNone;
  uint16_t farHead = kNone;
  uint16_t nearHead = kNone;
  // The far-list scan resumes here next frame; `farCursorPrev` is the record
  // before it (kNone while the cursor is the head).
  uint16_t farCursor = kNone;
  uint16_t farCursorPrev = kNone;
  int32_t count = 0;

  CActiveOccluder active[COcclusion::kMaxActive];
  int32_t activeCount = 0;

  OcclusionCamera camera;
  bool haveCamera = false;
  bool badCameraLogged = false;
};

State& S() {
  static State s;
  return s;
}

bool Finite(const CVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool CameraIsFinite(const OcclusionCamera& c) {
  return Finite(c.position) && Finite(c.right) && Finite(c.up) && Finite(c.forward) &&
         std::isfinite(c.fieldOfView);
}

int32_t CurrentArea() { return svc::World().CurrentArea(); }

CVector ToCameraSpace(const CVector& p) {
  const OcclusionCamera& c = S().camera;
  const CVector d = p - c.position;
  return {DotProduct(d, c.right), DotProduct(d, c.up), DotProduct(d, c.forward)};
}

// The depth must not be zero; callers clip or reject near points first. A ratio x / z of 0 to 1
// spans the screen width, so x = 1 at z = 2 lands on 320.
void ToScreen(const CVector& cs, float* x, float* y) {
  *x = cs.x * kScreenWidth / cs.z;
  *y = cs.y * kScreenHeight / cs.z;
}

// With a unit direction this is the signed distance in pixels from the edge, positive on the inner
// side. For an edge at (0, 0) running along (0, 1), the point (5, 3) gives 5.
float Side(const CActiveOccluderLine& l, float px, float py) {
  return (px - l.x) * l.dy - (py - l.y) * l.dx;
}

// A margin equal to a circle's radius asks for the whole circle to be inside. The negated
// comparison makes a NaN distance count as outside.
bool InsideAll(const CActiveOccluder& a, float px, float py, float margin) {
  for (int32_t i = 0; i < a.edgeCount; ++i)
    if (!(Side(a.lines[i], px, py) >= margin)) return false;
  return true;
}

// An edge from (x0, y0) to (x1, y1), turned so that (ix, iy) lies inside and
// with a unit direction. False for an edge of no length: it bounds nothing.
bool MakeLine(float x0, float y0, float x1, float y1, float ix, float iy,
              CActiveOccluderLine* out) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  CActiveOccluderLine l{x0, y0, dx / len, dy / len, len};
  // Turning the edge swaps its start to the other end as well, so start + direction * length still
  // reaches the opposite end, as CoveredBy expects.
  if (Side(l, ix, iy) < 0.0f) l = CActiveOccluderLine{x1, y1, -l.dx, -l.dy, len};
  *out = l;
  return true;
}

// Starts inside out, so the first point sets both limits and bounds without points fail BigEnough.
struct Bounds {
  float minX = 999999.9f, minY = 999999.9f;
  float maxX = -999999.9f, maxY = -999999.9f;
  void Add(float x, float y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  bool BigEnough() const {
    return maxX - minX >= COcclusion::kMinScreenWidth &&
           maxY - minY >= COcclusion::kMinScreenHeight;
  }
};

// Half-extent vectors in world space, turned about the vertical axis. At angle 0 width runs along
// -y and length along +x; at 16384, a quarter turn, width runs along +x and length along +y.
void HalfAxes(const COccluder& o, CVector axes[3]) {
  const float a = static_cast<float>(o.angle) * kRadiansPerUnit;
  const float s = std::sin(a), c = std::cos(a);
  axes[0] = CVector(s * o.width * 0.5f, -c * o.width * 0.5f, 0.0f);
  axes[1] = CVector(c * o.length * 0.5f, s * o.length * 0.5f, 0.0f);
  axes[2] = CVector(0.0f, 0.0f, o.height * 0.5f);
}

bool ProjectFlat(const COccluder& o, CActiveOccluder* out) {
  CVector axes[3];
  HalfAxes(o, axes);
  // Picks the two axes that still have extent. If two dimensions are zero, one chosen vector is
  // zero or both are the same, and the cross product below comes out as zero.
  const CVector& a = o.width == 0.0f ? axes[1] : axes[0];
  const CVector& b = o.height == 0.0f ? axes[1] : axes[2];
  CVector normal = CrossProduct(a, b);
  if (!(normal.Magnitude() > 0.0f)) return false;  // a line or a point hides nothing
  normal.Normalise();

  const CVector corners[4] = {o.centre + a + b, o.centre + a - b, o.centre - a - b,
                              o.centre - a + b};
  CVector cs[4];
  for (int32_t i = 0; i < 4; ++i) cs[i] = ToCameraSpace(corners[i]);

  Bounds bounds;
  float sumX = 0.0f, sumY = 0.0f;
  float ends[4][4];
  int32_t sides = 0;
  for (int32_t i = 0; i < 4; ++i) {
    CVector p = cs[i], q = cs[(i + 1) % 4];
    if (p.z < kNearZ && q.z < kNearZ) continue;
    // Moves the near end along the edge to the near plane: from z = -0.75 to z = 1.25 the fraction
    // is 1.0 / 2.0, the midpoint. The other end is at or past the plane here, so the divisor is
    // positive.
    if (p.z < kNearZ) p = p + (kNearZ - p.z) / (q.z - p.z) * (q - p);
    if (q.z < kNearZ) q = q + (kNearZ - q.z) / (p.z - q.z) * (p - q);
    float x0, y0, x1, y1;
    ToScreen(p, &x0, &y0);
    ToScreen(q, &x1, &y1);
    if (!std::isfinite(x0 + y0 + x1 + y1)) return false;
    bounds.Add(x0, y0);
    bounds.Add(x1, y1);
    sumX += x0 + x1, sumY += y0 + y1;
    ends[sides][0] = x0, ends[sides][1] = y0, ends[sides][2] = x1, ends[sides][3] = y1;
    ++sides;
  }
  if (!bounds.BigEnough()) return false;
  if ((bounds.minX < 0.0f && bounds.maxX < 0.0f) ||
      (bounds.minX > kScreenWidth && bounds.maxX > kScreenWidth))
    return false;
  if ((bounds.minY < 0.0f && bounds.maxY < 0.0f) ||
      (bounds.minY > kScreenHeight && bounds.maxY > kScreenHeight))
    return false;
  if (sides == 0) return false;

  // The mean of the edge ends serves as the inner point for MakeLine. The projected panel centre
  // would not do, since a panel is accepted even when its centre is behind the camera.
  const float cx = sumX / static_cast<float>(2 * sides), cy = sumY / static_cast<float>(2 * sides);
  uint8_t kept = 0;
  for (int32_t i = 0; i < sides; ++i)
    if (MakeLine(ends[i][0], ends[i][1], ends[i][2], ends[i][3], cx, cy, &out->lines[kept])) ++kept;
  if (kept == 0) return false;
  out->edgeCount = kept;
  out->isFlat = 1;
  out->plane[0] = normal.x, out->plane[1] = normal.y, out->plane[2] = normal.z;
  // The plane is stored as a normal and offset, so that depth is the camera's perpendicular
  // distance from it. With normal (0, 1, 0), centre y 10 and camera y 4, the offset is -10 and the
  // depth 6.
  out->plane[3] = -DotProduct(normal, o.centre);
  out->depth = std::fabs(DotProduct(normal, S().camera.position) + out->plane[3]);
  return true;
}

// Treats the edge as an infinite line: it crosses when screen corners lie strictly on both sides.
bool LineCrossesScreen(const CActiveOccluderLine& l) {
  const float s[4] = {Side(l, 0.0f, 0.0f), Side(l, kScreenWidth, 0.0f),
                      Side(l, 0.0f, kScreenHeight), Side(l, kScreenWidth, kScreenHeight)};
  return *std::min_element(s, s + 4) < 0.0f && *std::max_element(s, s + 4) > 0.0f;
}

bool ProjectBox(const COccluder& o, const CVector& centreCs, CActiveOccluder* out) {
  // Unlike a panel's plane distance, this depth is measured along the view direction and pushed
  // back from the centre by 0.35 of the longer horizontal side.
  out->depth = std::max(o.width, o.length) * 0.35f + centreCs.z;
  float centreX, centreY;
  ToScreen(centreCs, &centreX, &centreY);

  CVector axes[3];
  HalfAxes(o, axes);
  const CVector& camera = S().camera.position;
  // Face 2 * axis + (negative side).
  bool facing[6];
  for (int32_t axis = 0; axis < 3; ++axis)
    for (int32_t neg = 0; neg < 2; ++neg) {
      const CVector outward = neg ? -axes[axis] : axes[axis];
      // A face is turned to the camera when the camera lies beyond it on the outward side. From
      // inside the box no face qualifies, so no outline edge is found and the box is rejected.
      facing[2 * axis + neg] = DotProduct(o.centre + outward - camera, outward) < 0.0f;
    }

  // Corner bit k set: the positive side of axis k.
  CVector cs[8];
  for (int32_t c = 0; c < 8; ++c) {
    CVector p = o.centre;
    for (int32_t k = 0; k < 3; ++k) p = p + ((c >> k) & 1 ? axes[k] : -axes[k]);
    cs[c] = ToCameraSpace(p);
  }

  Bounds bounds;
  uint8_t kept = 0;
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t b = (axis + 1) % 3, c = (axis + 2) % 3;
    for (int32_t signs = 0; signs < 4; ++signs) {
      const int32_t sb = signs & 1, sc = (signs >> 1) & 1;
      // An edge belongs to the outline only where one of its two adjoining faces is turned to the
      // camera and the other is not. A sign of 1 means the positive side, which is the even index
      // in facing, hence the 1 - sb.
      if (facing[2 * b + (1 - sb)] == facing[2 * c + (1 - sc)]) continue;
      // The start corner has this axis's bit clear and the end corner has it set, so each edge
      // along the axis is visited once.
      const int32_t base = (sb << b) | (sc << c);
      CVector p = cs[base], q = cs[base | (1 << axis)];
      if (p.z < kBoxClipZ && q.z < kBoxClipZ) continue;
      // The clip depth lies a little beyond kNearZ, so an end moved here still passes the strict
      // test below after rounding.
      if (p.z < kBoxClipZ) p = p + (kBoxClipZ - p.z) / (q.z - p.z) * (q - p);
      if (q.z < kBoxClipZ) q = q + (kBoxClipZ - q.z) / (p.z - q.z) * (p - q);
      if (!(p.z > kNearZ) || !(q.z > kNearZ)) return false;
      float x0, y0, x1, y1;
      ToScreen(p, &x0, &y0);
      ToScreen(q, &x1, &y1);
      if (!std::isfinite(x0 + y0 + x1 + y1)) return false;
      bounds.Add(x0, y0);
      bounds.Add(x1, y1);
      CActiveOccluderLine line;
      if (!MakeLine(x0, y0, x1, y1, centreX, centreY, &line)) continue;
      const bool startOnScreen =
          line.x > 0.0f && line.x < kScreenWidth && line.y > 0.0f && line.y < kScreenHeight;
      if (startOnScreen || LineCrossesScreen(line)) {
        if (kept < 6) out->lines[kept++] = line;
      } else if (Side(line, kScreenWidth * 0.5f, kScreenHeight * 0.5f) < 0.0f) {
        return false;
      }
    }
  }
  out->edgeCount = kept;
  out->isFlat = 0;
  // An outline without edges must not get through, since InsideAll would accept every point for
  // it.
  return bounds.BigEnough() && kept > 0;
}

// A box needs its centre in front of the near plane because that centre is projected as the inner
// point. A panel does not, as its edges are clipped one by one.
bool ProjectOccluder(const COccluder& o, CActiveOccluder* out) {
  out->isFlat = o.width == 0.0f || o.length == 0.0f || o.height == 0.0f;
  out->edgeCount = 0;
  const CVector centreCs = ToCameraSpace(o.centre);
  if (!(centreCs.z > kNearZ || out->isFlat) || !(centreCs.z <= COcclusion::kMaxDepth)) return false;
  return out->isFlat ? ProjectFlat(o, out) : ProjectBox(o, centreCs, out);
}

// Checking the edge ends is enough because the outer outline is an intersection of half-planes: if
// both ends are inside, so is the edge between them.
bool CoveredBy(const CActiveOccluder& inner, const CActiveOccluder& outer) {
  for (int32_t e = 0; e < inner.edgeCount; ++e) {
    const CActiveOccluderLine& l = inner.lines[e];
    if (!InsideAll(outer, l.x, l.y, 0.0f)) return false;
    if (!InsideAll(outer, l.x + l.dx * l.length, l.y + l.dy * l.length, 0.0f)) return false;
  }
  return true;
}

// Keeps the far cursor's predecessor right when a record goes in front of
// the cursor.
void PushFar(uint16_t index) {
  State& s = S();
  s.records[index].next = s.farHead;
  if (s.farCursor != kNone && s.farCursor == s.farHead) s.farCursorPrev = index;
  s.farHead = index;
}

void PushNear(uint16_t index) {
  State& s = S();
  s.records[index].next = s.nearHead;
  s.nearHead = index;
}

// The cap on the count keeps a looped list from hanging the walk.
int32_t CountList(uint16_t head) {
  int32_t n = 0;
  for (uint16_t i = head; i != kNone && n <= COcclusion::kMaxOccluders; i = S().records[i].next)
    ++n;
  return n;
}

void Empty() {
  State& s = S();
  s = State{};
  for (int32_t i = 0; i < COcclusion::kMaxOccluders; ++i)
    s.records[i].next = i + 1 < COcclusion::kMaxOccluders ? static_cast<uint16_t>(i + 1) : kNone;
  s.freeHead = 0;
}

}  // namespace

void COcclusion::Init() { Empty(); }

// New occluders start on the far list and cannot hide anything until a scan moves them to the near
// one. Both refusals come before the slot is taken, so a rejected call uses nothing up.
void COcclusion::AddOccluder(float x, float y, float z, float length, float width, float height,
                             float angleDegrees, int32_t areaCode) {
  State& s = S();
  if (s.count >= kMaxOccluders || s.freeHead == kNone) {
    plat::Log("COcclusion: occluder at (%.1f, %.1f, %.1f) ignored; all %d are in use", x, y, z,
              kMaxOccluders);
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(length) ||
      !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(angleDegrees)) {
    plat::Log("COcclusion: occluder with a value that is not a number ignored");
    return;
  }
  const uint16_t index = s.freeHead;
  COccluder& o = s.records[index];
  s.freeHead = o.next;
  float degrees = std::fmod(angleDegrees, 360.0f);
  if (degrees < 0.0f) degrees += 360.0f;
  o.width = width;
  o.length = length;
  o.height = height;
  o.centre = CVector(x, y, z);
  // Maps a full turn to 65536 units: -90 becomes 270 and then 49152. The mask matters when a tiny
  // negative angle plus 360 rounds to exactly 360, which gives 65536 and must wrap to 0.
  o.angle = static_cast<uint16_t>(static_cast<uint32_t>(degrees * kUnitsPerDegree) & 0xffffu);
  o.areaCode = areaCode;
  ++s.count;
  PushFar(index);
}

// Measures from the camera to the centre, less half the longer horizontal side, so a long wall
// counts as near before its centre is. Height plays no part.
bool COcclusion::IsOccluderNear(const COccluder& o) {
  const State& s = S();
  if (!s.haveCamera) return false;
  return (s.camera.position - o.centre).Magnitude() - std::max(o.width, o.length) * 0.5f <
         kNearDistance;
}

void COcclusion::ProcessOccluders() {
  State& s = S();
  // Cleared before the camera is asked for, so a frame without a usable camera hides nothing
  // instead of reusing old outlines.
  s.activeCount = 0;
  OcclusionCamera camera;
  s.haveCamera = svc::Camera().OcclusionView(camera);
  if (s.haveCamera && !CameraIsFinite(camera)) {
    // Nothing is hidden this frame; the lists wait for a usable camera.
    if (!s.badCameraLogged) plat::Log("COcclusion: camera is not a number; nothing occluded");
    // Logs once per spell of bad cameras; the next finite one re-arms the message.
    s.badCameraLogged = true;
    s.haveCamera = false;
  }
  if (!s.haveCamera) return;
  s.badCameraLogged = false;
  // IsOccluded divides by this angle, so zero, negative or NaN must not be stored. 70 makes its
  // scale exactly 1.
  if (!(camera.fieldOfView > 0.0f)) camera.fieldOfView = 70.0f;
  // Must be stored before the scans, because the distance test and the projections read it from
  // the shared state.
  s.camera = camera;
  const int32_t area = CurrentArea();

  // Only kFarScanPerFrame far records are checked per call, continuing from the saved cursor, so
  // an occluder coming into range may be noticed some frames later. After the end of the list the
  // scan starts again from the head.
  uint16_t prev = s.farCursor == kNone ? kNone : s.farCursorPrev;
  uint16_t cur = s.farCursor == kNone ? s.farHead : s.farCursor;
  for (int32_t n = 0; n < kFarScanPerFrame && cur != kNone; ++n) {
    // Read before the move, since PushNear overwrites the link.
    const uint16_t next = s.records[cur].next;
    if (s.records[cur].areaCode == area && IsOccluderNear(s.records[cur])) {
      if (prev == kNone)
        s.farHead = next;
      else
        s.records[prev].next = next;
      PushNear(cur);
    } else {
      prev = cur;
    }
    cur = next;
  }
  s.farCursor = cur;
  s.farCursorPrev = cur == kNone ? kNone : prev;

  // Runs after the far scan, so an occluder that has just become near is projected in the same
  // frame.
  prev = kNone;
  cur = s.nearHead;
  for (int32_t steps = 0; cur != kNone && steps < kMaxOccluders; ++steps) {
    const uint16_t next = s.records[cur].next;
    const COccluder& o = s.records[cur];
    // The next free slot doubles as scratch space: a failed projection leaves it half written, and
    // the count stays put so the next attempt overwrites it. The limit is tested first to keep the
    // write inside the array.
    if (s.activeCount < kMaxActive && ProjectOccluder(o, &s.active[s.activeCount])) ++s.activeCount;
    if (o.areaCode == area && !IsOccluderNear(o)) {
      if (prev == kNone)
        s.nearHead = next;
      else
        s.records[prev].next = next;
      PushFar(cur);
    } else {
      prev = cur;
    }
    cur = next;
  }

  // Drops outlines that lie wholly within a closer one. The strict depth comparison keeps two
  // equal outlines from removing each other, and i stays put after a removal because the next
  // entry has moved into its place.
  for (int32_t i = 0; i < s.activeCount;) {
    bool covered = false;
    for (int32_t j = 0; j < s.activeCount && !covered; ++j)
      covered =
          j != i && s.active[j].depth < s.active[i].depth && CoveredBy(s.active[i], s.active[j]);
    if (!covered) {
      ++i;
      continue;
    }
    std::copy(s.active + i + 1, s.active + s.activeCount, s.active + i);
    --s.activeCount;
  }
}

// Returns false for points at or before the near plane. The camera-space position is filled in
// even then, but the screen coordinates are not.
bool COcclusion::ProjectPoint(const CVector& world, CVector* cameraSpace, float* screenX,
                              float* screenY) {
  const CVector cs = ToCameraSpace(world);
  if (cameraSpace) *cameraSpace = cs;
  if (!(cs.z > kNearZ)) return false;
  float x, y;
  ToScreen(cs, &x, &y);
  if (screenX) *screenX = x;
  if (screenY) *screenY = y;
  return true;
}

// True only when one single outline hides the entity; partial cover by several is not combined.
// Without outlines, with a nonzero creationValue, or with the bound centre too close to the
// camera, the entity counts as visible.
bool COcclusion::IsOccluded(const CEntity* entity) {
  const State& s = S();
  if (!entity || s.activeCount == 0 || entity->creationValue != 0) return false;
  ColModelBounds bounds;
  entity->GetColBounds(bounds);
  CVector centre;
  entity->TransformBoundCentre(centre, bounds);
  CVector cs;
  float sx, sy;
  if (!ProjectPoint(centre, &cs, &sx, &sy)) return false;
  const float fovScale = 70.0f / s.camera.fieldOfView;
  const float scaleX = kScreenWidth / cs.z * fovScale;
  const float scaleY = kScreenHeight / cs.z * fovScale;
  const float r = bounds.sphereRadius;
  // At depth 64 and a field of view of 70 the scales are 10 and 7.5, so a radius of 2 becomes 2 *
  // 10 * 0.9 = 18 pixels.
  const float screenRadius = r * std::max(scaleX, scaleY) * 0.9f;
  const float nearDepth = cs.z - r * 0.85f;
  const CVector toCentre = centre - s.camera.position;
  const float d = toCentre.Magnitude();

  // The box corners are projected at most once a call.
  bool cornersDone = false, cornersUsable = false;
  float corners[4][2];

  for (int32_t i = 0; i < s.activeCount; ++i) {
    const CActiveOccluder& a = s.active[i];
    if (a.isFlat) {
      const CVector n(a.plane[0], a.plane[1], a.plane[2]);
      const float denom = DotProduct(n, toCentre);
      if (denom == 0.0f) continue;
      // The fraction of the way to the entity at which the sight line meets the panel. With the
      // camera 6 units before the plane and the entity 20 units away straight ahead, t is 0.3,
      // leaving 14 units behind the panel; the sphere's radius must be smaller than that.
      const float t = -(DotProduct(n, s.camera.position) + a.plane[3]) / denom;
      if (!(t > 0.0f && t < 1.0f && r < d - t * d)) continue;
    } else if (!(a.depth < nearDepth)) {
      continue;
    }
    // The cheap test first: the whole circle inside settles it. If even the centre is outside, the
    // corners are not worth projecting.
    if (InsideAll(a, sx, sy, screenRadius)) return true;
    if (!InsideAll(a, sx, sy, 0.0f)) continue;
    if (!cornersDone) {
      cornersDone = true;
      cornersUsable = true;
      const CVector& lo = bounds.boxMin;
      const CVector& hi = bounds.boxMax;
      // Four alternate corners of the box, no two sharing an edge, so each face is represented by
      // one diagonal.
      const CVector local[4] = {
          {lo.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}};
      const CMatrix& m = entity->GetMatrix();
      for (int32_t k = 0; k < 4 && cornersUsable; ++k)
        cornersUsable =
            ProjectPoint(TransformPoint(m, local[k]), nullptr, &corners[k][0], &corners[k][1]);
    }
    // With a corner too near to project, only the circle test can hide the entity, for this and
    // the remaining outlines.
    if (!cornersUsable) continue;
    bool all = true;
    for (int32_t k = 0; k < 4 && all; ++k) all = InsideAll(a, corners[k][0], corners[k][1], 0.0f);
    if (all) return true;
  }
  return false;
}

int32_t COcclusion::GetOccluderCount() { return S().count; }
// The index is a pool slot, not a position in a list. Walking both lists means a slot still on the
// free list gives null.
const COccluder* COcclusion::GetOccluder(int32_t index) {
  const State& s = S();
  for (uint16_t head : {s.farHead, s.nearHead}) {
    int32_t n = 0;
    for (uint16_t i = head; i != kNone && n <= kMaxOccluders; i = s.records[i].next, ++n)
      if (i == index) return &s.records[i];
  }
  return nullptr;
}
int32_t COcclusion::GetActiveCount() { return S().activeCount; }
const CActiveOccluder* COcclusion::GetActive(int32_t index) {
  return index >= 0 && index < S().activeCount ? &S().active[index] : nullptr;
}
int32_t COcclusion::CountNearOccluders() { return CountList(S().nearHead); }
int32_t COcclusion::CountFarOccluders() { return CountList(S().farHead); }

void ResetOcclusionState() { Empty(); }
