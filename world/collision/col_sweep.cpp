/*
 * Holds the geometry for moving spheres and for nearest distances between points, segments and
 * triangles. Sphere against triangle, quad and box all come down to one polygon sweep, which tries
 * the face, the corners and the edges and keeps the earliest touch; the box adds a check for a
 * centre already inside. These sweeps return a distance along the unit direction of travel,
 * whereas SweepSphereSphere returns a fraction of the movement. The functions keep no state
 * between calls, and most optional outputs may be null.
 */
#include "world/collision/col_sweep.h"

#include <cfloat>
#include <cmath>

namespace {

inline float Min3(float a, float b, float c) {
  const float m = a < b ? a : b;
  return m < c ? m : c;
}
inline float Max3(float a, float b, float c) {
  const float m = a > b ? a : b;
  return m > c ? m : c;
}

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The point projected on the two axes other than `drop`, held in x and y.
CVector Project(const CVector& v, int drop) {
  // The axes are taken in cyclic order (y, z), (z, x), (x, y), so the projection keeps the same
  // handedness whichever axis is dropped.
  if (drop == 0) return {v.y, v.z, 0.0f};
  if (drop == 1) return {v.z, v.x, 0.0f};
  return {v.x, v.y, 0.0f};
}

// One polygon (3 or 4 corners) swept against a sphere.
bool SweepSpherePolygon(int32_t count, const CVector* v, const CVector& n, const CSphere& sphere,
                        const CVector& movement, float& distance, CVector& outNormal,
                        CVector& point, int32_t& kind) {
  // With a unit direction, every parameter solved below is a distance travelled. The movement's
  // length plays no part, so a hit may lie beyond its end and the caller has to compare.
  CVector dir = movement;
  dir.Normalise();
  const float dn = dir.Dot(n);
  // Only movement against the normal counts; a sphere leaving the face or sliding almost along it
  // is turned away, which also keeps the division by dn well scaled.
  if (dn > -0.001f) return false;
  const float r = sphere.radius;
  const CVector& centre = sphere.centre;
  // Signed distance of the centre from the polygon's plane, which needs n to be of unit length.
  const float s = n.Dot(centre) - n.Dot(v[0]);
  // The whole sphere is already behind the plane.
  if (s < -r) return false;
  float best = FLT_MAX;
  int32_t found = -1;
  CVector bestNormal, bestPoint;
  // Face.
  if (s > r && dn != 0.0f) {
    // How far the centre travels until the sphere touches the plane: at a height of 5 with radius
    // 1 and dn = -0.5, that is 4 / 0.5 = 8. A sphere already cutting the plane skips this and can
    // only meet corners or edges.
    const float m = -(s - r) / dn;
    const CVector p = centre + dir * m - n * r;
    if (IsPointInPolygon(count, v, p) && m < best) {
      best = m;
      bestNormal = n;
      bestPoint = p;
      found = kSweepContactFace;
    }
  }
  // Vertices.
  for (int32_t i = 0; i < count; ++i) {
    int32_t roots = 0;
    float t1 = 0.0f, t2 = 0.0f;
    // Holds the sphere still and moves the corner backwards, which gives the same touch as a
    // moving sphere and a fixed corner.
    if (!SolveLineSphere(sphere, v[i], v[i] - dir, &roots, &t1, &t2)) continue;
    // With two roots t2 is the smaller, the moment the corner enters the sphere. It is negative
    // for a corner already inside, which the next test drops.
    const float u = roots == 1 ? t1 : t2;
    if (u >= 0.0f && u < best) {
      best = u;
      // The corner's place relative to the unmoved sphere, subtracted from the centre, gives the
      // direction at the touch; its length is set to 1 at the end.
      bestNormal = centre - (v[i] - dir * u);
      bestPoint = v[i];
      // Corners are reported under the same kind as edges.
      found = kSweepContactEdge;
    }
  }
  // Edges.
  for (int32_t i = 0; i < count; ++i) {
    const CVector& p = v[i];
    const CVector& q = v[(i + 1) % count];
    // This plane holds the edge and the direction of travel. The sphere cuts it in a circle, and
    // that circle is all that can ever touch the edge.
    CPlane plane;
    plane.SetFromPoints(p, q, q - dir);
    const float x = plane.Distance(centre);
    // The centre keeps this distance from the plane throughout the move, so a sphere too far away
    // now stays too far.
    if (std::fabs(x) > r) continue;
    // The circle's radius by Pythagoras: a sphere of radius 5 at distance 3 cuts a circle of
    // radius 4.
    const float rho = std::sqrt(r * r - x * x);
    const CVector h = centre - plane.normal * x;
    CVector foot;
    DistPointLineSqr(h, p, q, &foot);
    CVector toward = foot - h;
    toward.Normalise();
    // The point of the circle nearest the edge's line, so the first to reach it as the circle
    // moves along dir.
    const CVector k = h + toward * rho;
    const float ax = std::fabs(plane.normal.x), ay = std::fabs(plane.normal.y),
                az = std::fabs(plane.normal.z);
    // Dropping the axis where the plane's normal is largest keeps the flattened edge and path from
    // collapsing onto one line.
    const int drop = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);
    float q2d = 0.0f;
    // The first line runs from k to k + dir, one unit long, so q2d is the distance travelled.
    // Parallel lines give no answer and the edge is skipped.
    if (!LineIntersection2D(Project(k, drop), Project(k + dir, drop), Project(p, drop),
                            Project(q, drop), &q2d))
      continue;
    if (q2d < 0.0f) continue;
    const CVector hit = k + dir * q2d;
    // The vectors from the hit to the two ends point opposite ways only when it lies between them,
    // or give 0 at an end. Using <= lets an edge replace an equal face or corner hit.
    if ((p - hit).Dot(q - hit) <= 0.0f && q2d <= best) {
      best = q2d;
      bestNormal = centre - k;
      bestPoint = hit;
      found = kSweepContactEdge;
    }
  }
  // On a miss none of the outputs has been written.
  if (found < 0) return false;
  bestNormal.Normalise();
  distance = best;
  outNormal = bestNormal;
  point = bestPoint;
  kind = found;
  return true;
}

}  // namespace

void CPlane::SetFromPointNormal(const CVector& point, const CVector& n) {
  normal = n;
  normal.Normalise();
  // Chosen so that normal.Dot(p) + d is 0 on the plane: a point at height 5 with an upward normal
  // gives d = -5.
  d = -normal.Dot(point);
}

void CPlane::SetFromPoints(const CVector& p1, const CVector& p2, const CVector& p3) {
  // The order of the points sets the side the normal faces; swapping p1 and p3 turns it round.
  normal = CrossProduct(p3 - p2, p1 - p2);
  normal.Normalise();
  d = -normal.Dot(p1);
}

// The direction spans the whole segment and is not normalised, so t runs from 0 at the origin to 1
// at the far end. The division waits until t is known to lie strictly inside, so a segment of zero
// length falls into the first case and divides by nothing.
float DistPointSegmentSqr(const CVector& point, const CColSegment& seg, float* tOut) {
  const CVector diff = point - seg.origin;
  float t = diff.Dot(seg.direction);
  const float dd = seg.direction.MagnitudeSqr();
  if (t <= 0.0f)
    t = 0.0f;
  else if (t >= dd)
    t = 1.0f;
  else
    t /= dd;
  if (tOut) *tOut = t;
  return (point - (seg.origin + seg.direction * t)).MagnitudeSqr();
}

float DistPointSegment(const CVector& point, const CColSegment& seg, float* t) {
  return std::sqrt(DistPointSegmentSqr(point, seg, t));
}

// The line has no ends here, so the foot may lie outside a and b. When the two points coincide, a
// itself is the foot.
float DistPointLineSqr(const CVector& point, const CVector& a, const CVector& b, CVector* foot) {
  const CVector d = b - a;
  const float dd = d.MagnitudeSqr();
  const float t = dd > 0.0f ? (point - a).Dot(d) / dd : 0.0f;
  const CVector f = a + d * t;
  if (foot) *foot = f;
  return (point - f).MagnitudeSqr();
}

float DistPointLine(const CVector& point, const CVector& a, const CVector& b, CVector* foot) {
  return std::sqrt(DistPointLineSqr(point, a, b, foot));
}

// Finds the nearest point on the first segment's line, clamps it, and derives the second from it.
// If that one has to be clamped as well, the first is worked out again for the new end. Segments
// of zero length are treated as points before anything is divided by their length.
float DistSegmentSegmentSqr(const CColSegment& s1, const CColSegment& s2, float* sOut,
                            float* tOut) {
  const CVector& d1 = s1.direction;
  const CVector& d2 = s2.direction;
  const CVector r = s1.origin - s2.origin;
  const float a = d1.MagnitudeSqr(), e = d2.MagnitudeSqr(), b = d1.Dot(d2);
  const float c = d1.Dot(r), f = d2.Dot(r);
  const float denom = a * e - b * b;
  float s = 0.0f, t = 0.0f;
  if (a <= 0.0f && e <= 0.0f) {
    s = t = 0.0f;
  } else if (a <= 0.0f) {
    t = Clamp01(f / e);
  } else if (e <= 0.0f) {
    s = Clamp01(-c / a);
  } else {
    // For nearly parallel segments the denominator is close to 0 and many pairs are equally near,
    // so the start of the first segment is taken.
    s = denom < 1e-6f ? 0.0f : Clamp01((b * f - c * e) / denom);
    t = (b * s + f) / e;
    if (t < 0.0f) {
      t = 0.0f;
      s = Clamp01(-c / a);
    } else if (t > 1.0f) {
      t = 1.0f;
      s = Clamp01((b - c) / a);
    }
  }
  if (sOut) *sOut = s;
  if (tOut) *tOut = t;
  return std::fabs((s1.origin + d1 * s - (s2.origin + d2 * t)).MagnitudeSqr());
}

// Sorts the point into a corner, edge or face region by the signs of dot products, so only the
// winning region is solved. The nearest point is tri.origin + edge0 * s + edge1 * t.
float DistPointTriangleSqr(const CVector& p, const CColTriangleFrame& tri, float* sOut,
                           float* tOut) {
  // Barycentric regions: the nearest point's (s, t) in the frame.
  const CVector& ab = tri.edge0;
  const CVector& ac = tri.edge1;
  const CVector ap = p - tri.origin;
  float s = 0.0f, t = 0.0f;
  // Each pair holds the point's reach along edge0 and edge1, measured from one corner: d1 and d2
  // from the origin, d3 and d4 from the end of edge0, d5 and d6 from the end of edge1.
  const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
  const CVector bp = ap - ab;
  const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
  const CVector cp = ap - ac;
  const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
  // Each is proportional to the weight of the corner it is named for; one at or below 0 puts the
  // point on or beyond the opposite edge.
  const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
  if (d1 <= 0.0f && d2 <= 0.0f) {
    s = t = 0.0f;
  } else if (d3 >= 0.0f && d4 <= d3) {
    s = 1.0f;
  } else if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    s = d1 / (d1 - d3);
  } else if (d6 >= 0.0f && d5 <= d6) {
    t = 1.0f;
  } else if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    t = d2 / (d2 - d6);
  } else if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    // On the edge between the two far corners the weights add up to 1, so t measures the way from
    // the end of edge0 and s is the rest.
    t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    s = 1.0f - t;
  } else {
    // With edges (4, 0, 0) and (0, 4, 0) and the point (1, 2, 5) from the origin corner, va, vb
    // and vc are 64, 64 and 128, giving s = 0.25, t = 0.5 and a squared distance of 25. A sum of 0
    // leaves the origin corner as the answer.
    const float sum = va + vb + vc;
    if (sum != 0.0f) {
      s = vb / sum;
      t = vc / sum;
    }
  }
  if (sOut) *sOut = s;
  if (tOut) *tOut = t;
  return (p - (tri.origin + ab * s + ac * t)).MagnitudeSqr();
}

float DistSegmentTriangleSqr(const CColSegment& seg, const CColTriangleFrame& tri, float* sOut,
                             float* tOut, float* segOut) {
  // A segment that pierces the triangle is at distance 0; otherwise the
  // nearest pair has a segment end or a triangle edge in it.
  const CVector n = CrossProduct(tri.edge0, tri.edge1);
  const float nd = n.Dot(seg.direction);
  const float nn = n.MagnitudeSqr(), dd = seg.direction.MagnitudeSqr();
  // Scaling by both lengths makes this a test of angle alone: the segment has to rise from the
  // plane with a sine above 0.001, whatever the sizes.
  if (nd * nd > 1e-6f * nn * dd && nd != 0.0f) {
    const float u = n.Dot(tri.origin - seg.origin) / nd;
    if (u >= 0.0f && u <= 1.0f) {
      const CVector p = seg.origin + seg.direction * u;
      if (IsPointInTriangle(tri.origin, tri.origin + tri.edge0, tri.origin + tri.edge1, p)) {
        float s = 0.0f, t = 0.0f;
        // Called only for s and t, as the distance at a piercing point is 0.
        DistPointTriangleSqr(p, tri, &s, &t);
        if (sOut) *sOut = s;
        if (tOut) *tOut = t;
        if (segOut) *segOut = u;
        return 0.0f;
      }
    }
  }
  float best = FLT_MAX, bs = 0.0f, bt = 0.0f, bu = 0.0f;
  const CColSegment edges[3] = {{tri.origin, tri.edge0},
                                {tri.origin + tri.edge0, tri.edge1 - tri.edge0},
                                {tri.origin, tri.edge1}};
  for (int i = 0; i < 3; ++i) {
    float u = 0.0f, e = 0.0f;
    const float d = DistSegmentSegmentSqr(seg, edges[i], &u, &e);
    if (d < best) {
      best = d;
      bu = u;
      // Turns the place along an edge into the triangle's s and t. The middle edge runs from the
      // end of edge0 to the end of edge1, so e = 0.25 there means s = 0.75 and t = 0.25.
      bs = i == 0 ? e : (i == 1 ? 1.0f - e : 0.0f);
      bt = i == 0 ? 0.0f : e;
    }
  }
  // Covers a segment end lying over the inside of the triangle, which the edge pairs cannot find.
  for (int end = 0; end < 2; ++end) {
    float s = 0.0f, t = 0.0f;
    const float d =
        DistPointTriangleSqr(seg.origin + seg.direction * static_cast<float>(end), tri, &s, &t);
    if (d < best) {
      best = d;
      bs = s;
      bt = t;
      bu = static_cast<float>(end);
    }
  }
  if (sOut) *sOut = bs;
  if (tOut) *tOut = bt;
  if (segOut) *segOut = bu;
  return best;
}

// Solves for p as a + v0 * u + v1 * v and accepts points on the border, for either order of the
// corners. Height off the plane does not show in the result, so callers pass a point already on
// it.
bool IsPointInTriangle(const CVector& a, const CVector& b, const CVector& c, const CVector& p) {
  const CVector v0 = b - a, v1 = c - a, v2 = p - a;
  const float d00 = v0.Dot(v0), d01 = v0.Dot(v1), d11 = v1.Dot(v1);
  const float d20 = v2.Dot(v0), d21 = v2.Dot(v1);
  const float det = d00 * d11 - d01 * d01;
  // The determinant is the square of twice the area, so a triangle with almost none is taken to
  // hold no point.
  if (std::fabs(det) < FLT_EPSILON) return false;
  const float u = (d11 * d20 - d01 * d21) / det;
  const float v = (d00 * d21 - d01 * d20) / det;
  return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

// Splits the polygon into a fan from the first corner: four corners give triangles 0, 1, 2 and 0,
// 2, 3. That needs a convex polygon with its corners in order round the border; fewer than three
// corners hold nothing.
bool IsPointInPolygon(int32_t count, const CVector* vertices, const CVector& p) {
  for (int32_t i = 0; i + 2 < count; ++i)
    if (IsPointInTriangle(vertices[0], vertices[i + 1], vertices[i + 2], p)) return true;
  return false;
}

// Treats both inputs as endless lines, reads only x and y, and gives t along the first. From (0,
// 0) to (1, 0) against the line through (3, -1) and (3, 1), t is 3.
bool LineIntersection2D(const CVector& p1, const CVector& p2, const CVector& q1, const CVector& q2,
                        float* t) {
  const float dx = p2.x - p1.x, dy = p2.y - p1.y;
  const float ex = q2.x - q1.x, ey = q2.y - q1.y;
  const float denom = dx * ey - dy * ex;
  if (denom == 0.0f) return false;
  if (t) *t = ((q1.x - p1.x) * ey - (q1.y - p1.y) * ex) / denom;
  return true;
}

// Roots are in units of p1 - p0 and are not limited to that stretch. Starting 3 from the centre of
// a sphere of radius 1 and heading for it by unit steps, t1 is 4 where the line leaves and t2 is 2
// where it enters.
bool SolveLineSphere(const CSphere& sphere, const CVector& p0, const CVector& p1,
                     int32_t* rootCount, float* t1, float* t2) {
  const CVector d = p1 - p0;
  const CVector f = p0 - sphere.centre;
  const float a = d.MagnitudeSqr();
  const float b = 2.0f * d.Dot(f);
  const float c = f.MagnitudeSqr() - sphere.radius * sphere.radius;
  if (a == 0.0f) return false;
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return false;
  if (disc == 0.0f) {
    if (rootCount) *rootCount = 1;
    if (t1) *t1 = -b / (2.0f * a);
    if (t2) *t2 = -b / (2.0f * a);
    return true;
  }
  const float root = std::sqrt(disc);
  if (rootCount) *rootCount = 2;
  if (t1) *t1 = (-b + root) / (2.0f * a);
  if (t2) *t2 = (-b - root) / (2.0f * a);
  return true;
}

bool SweepSphereSphere(const CSphere& a, const CSphere& b, float x, const CVector& moveA,
                       const CVector& moveB, float& fraction, CVector& point) {
  // Everything is worked out as if a stood still and b made the whole relative movement.
  const CVector v = moveB - moveA;
  const CVector d = b.centre - a.centre;
  const float R = a.radius + b.radius;
  const float vv = v.MagnitudeSqr(), dd = d.MagnitudeSqr();
  if (vv == 0.0f) {
    if (R * R >= dd) {
      fraction = 0.0f;
      point = (a.centre + b.centre) * 0.5f;
      return true;
    }
    return false;
  }
  const float w = d.Dot(v);
  // The centres are moving apart, which is no hit even when the spheres overlap.
  if (w > 0.0f) return false;
  // Goes on only if the closest approach comes by time x, or the spheres already overlap at x; the
  // second expression is the squared distance between centres at that time.
  if (!(w >= -vv * x || R * R >= dd + x * (vv * x + 2.0f * w))) return false;
  const float disc = w * w - vv * (dd - R * R);
  if (disc < 0.0f) return false;
  if (dd - R * R <= 0.0f) {
    fraction = 0.0f;
    point = (a.centre + b.centre) * 0.5f;
    return true;
  }
  // The earlier root is the first touch. With radii of 1, centres 10 apart and a moving 16 towards
  // b, t is (160 - 32) / 256 = 0.5, when the centres are 2 apart.
  float t = -(w + std::sqrt(disc)) / vv;
  if (t < 0.0f) t = 0.0f;
  if (t > x) t = x;
  fraction = t;
  // Starts from a's centre at the touch and goes along the line of centres by a's share of the
  // summed radii, which lands on both surfaces.
  point = a.centre + moveA * t + (d + v * t) * (a.radius / R);
  return true;
}

bool SweepSphereTriangle(const CVector vertices[3], const CVector& normal, const CSphere& sphere,
                         const CVector& movement, float& distance, CVector& outNormal,
                         CVector& point, int32_t& kind) {
  return SweepSpherePolygon(3, vertices, normal, sphere, movement, distance, outNormal, point,
                            kind);
}

bool SweepSphereQuad(const CVector vertices[4], const CVector& normal, const CSphere& sphere,
                     const CVector& movement, float& distance, CVector& outNormal, CVector& point,
                     int32_t& kind) {
  return SweepSpherePolygon(4, vertices, normal, sphere, movement, distance, outNormal, point,
                            kind);
}

// Compares the bounds of the whole move with the triangle's bounds, where touching counts as
// overlap. False proves the sphere misses; true only means the exact sweep is needed.
bool SweptSphereBoxTouchesTriangle(const CVector& s, const CVector& m, float r, const CVector& a,
                                   const CVector& b, const CVector& c) {
  const CVector e = s + m;
  return !(Min3(a.x, b.x, c.x) > std::fmax(s.x, e.x) + r ||
           Max3(a.x, b.x, c.x) < std::fmin(s.x, e.x) - r ||
           Min3(a.y, b.y, c.y) > std::fmax(s.y, e.y) + r ||
           Max3(a.y, b.y, c.y) < std::fmin(s.y, e.y) - r ||
           Min3(a.z, b.z, c.z) > std::fmax(s.z, e.z) + r ||
           Max3(a.z, b.z, c.z) < std::fmin(s.z, e.z) - r);
}

namespace {

// A sphere whose centre is in the box comes out by the nearest face (the one it came in by unless
// pushed past the middle). One whose centre is still outside is left to the face sweeps and the
// overlap pass: stopping it too would hold a ped or a wheel resting a little in the ground.
bool SphereInBoxGoesDeeper(const CVector& mn, const CVector& mx, const CSphere& sphere,
                           const CVector& movement, CVector& normal, CVector& point,
                           int32_t& kind) {
  const CVector& c = sphere.centre;
  if (c.x < mn.x || c.x > mx.x || c.y < mn.y || c.y > mx.y || c.z < mn.z || c.z > mx.z)
    return false;
  const CVector m = (mn + mx) * 0.5f;
  // Depth below the nearer of the two faces on each axis; the least depth picks the way out.
  const float fx = c.x <= m.x ? c.x - mn.x : mx.x - c.x;
  const float fy = c.y <= m.y ? c.y - mn.y : mx.y - c.y;
  const float fz = c.z <= m.z ? c.z - mn.z : mx.z - c.z;
  CVector n;
  if (fx < fy && fx < fz)
    n = CVector(c.x > m.x ? 1.0f : -1.0f, 0.0f, 0.0f);
  else if (fy < fx && fy < fz)
    n = CVector(0.0f, c.y > m.y ? 1.0f : -1.0f, 0.0f);
  else
    n = CVector(0.0f, 0.0f, c.z > m.z ? 1.0f : -1.0f);
  // Movement out of the box or along the face is let through, so the sphere can leave.
  if (!(movement.Dot(n) < 0.0f)) return false;
  normal = n;
  point = c;
  kind = kSweepContactFace;
  return true;
}

}  // namespace

bool SweepSphereBox(const CVector& mn, const CVector& mx, const CSphere& sphere,
                    const CVector& movement, float& distance, CVector& outNormal, CVector& point,
                    int32_t& kind, int32_t& facesHit) {
  // Entry f matches normals[f], and the corners go round each face as the fan in IsPointInPolygon
  // needs.
  const CVector faces[6][4] = {
      {{mn.x, mn.y, mn.z}, {mn.x, mx.y, mn.z}, {mn.x, mx.y, mx.z}, {mn.x, mn.y, mx.z}},
      {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z}},
      {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mn.x, mx.y, mn.z}},
      {{mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mx.x, mn.y, mx.z}},
      {{mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}},
      {{mn.x, mn.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}},
  };
  const CVector normals[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The face sweeps only see a sphere that starts clear of the box, so one already in it would
  // sink on through a thin wall: stop it where it is when it moves deeper.
  if (SphereInBoxGoesDeeper(mn, mx, sphere, movement, outNormal, point, kind)) {
    distance = 0.0f;
    ++facesHit;
    return true;
  }
  float best = FLT_MAX;
  bool hit = false;
  for (int f = 0; f < 6; ++f) {
    float dist = 0.0f;
    CVector n, p;
    int32_t k = 0;
    // Being strict, an equal distance leaves the earlier face in place.
    if (SweepSphereQuad(faces[f], normals[f], sphere, movement, dist, n, p, k) && dist < best) {
      best = dist;
      distance = dist;
      outNormal = n;
      point = p;
      kind = k;
      // Counts each time the best distance improved, not each face touched: distances 3 then 2 add
      // two, 2 then 3 add one. It adds to the caller's value, which must be set beforehand.
      ++facesHit;
      hit = true;
    }
  }
  return hit;
}
