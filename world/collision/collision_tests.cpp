/*
 * Tests spheres, line segments, boxes and triangles against one another, and finds nearest points
 * on segments. The Process forms share a contact and a `best` that the caller carries from shape
 * to shape: both are overwritten only on acceptance, so the nearest hit survives. In the sphere
 * forms `best` is a squared distance, in the line forms a fraction along the line, so one value
 * cannot serve both. Line against triangle runs in two stages: rough cuts on the unnormalised
 * normal, singly or four triangles at a time, then an exact test on what is left. The rough forms
 * must pick the same projection axes and margins, with or without SSE2. Nothing is kept between
 * calls.
 */
#include "world/collision/collision_tests.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// An unordered or equal comparison picks the later operand. The SSE min and max behind Lesser and
// Greater have the same rule, so both builds choose alike.
inline float Min3(float a, float b, float c) {
  const float m = a < b ? a : b;
  return m < c ? m : c;
}
inline float Max3(float a, float b, float c) {
  const float m = a > b ? a : b;
  return m > c ? m : c;
}

struct Tri {
  CVector a, b, c;
};
// Vertex indices are used as they come, with no range check: the triangle must belong to this
// vertex array.
Tri Decode(const CColVertex* v, const CColTriangle& t) {
  return {v[t.a].Get(), v[t.b].Get(), v[t.c].Get()};
}

// The point of triangle abc nearest p (regions: inside, edges, vertices).
CVector ClosestPointOnTriangle(const CVector& p, const CVector& a, const CVector& b,
                               const CVector& c) {
  // Each d is p, seen from one corner, projected on ab or ac. With a = (0,0,0), b = (4,0,0), c =
  // (0,4,0) and p = (2,-1,0): d1 = 8, d2 = -4, d3 = -8, d4 = -4, so vc = -64 and the ab edge is
  // chosen with v = 8 / 16, giving (2,0,0).
  const CVector ab = b - a, ac = c - a, ap = p - a;
  const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
  // p lies behind a along both edges, so the corner itself is nearest. The corner tests come
  // before the edge tests, whose fractions could otherwise be taken for a point beyond the edge's
  // end.
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const CVector bp = p - b;
  const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    // d1 - d3 is ab's squared length, so v is the fraction of the way from a to b.
    const float v = d1 / (d1 - d3);
    return a + ab * v;
  }
  const CVector cp = p - c;
  const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    const float w = d2 / (d2 - d6);
    return a + ac * w;
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    // The two terms are p projected on bc from b and from c. They add up to bc's squared length,
    // which makes w the fraction from b towards c.
    const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return b + (c - b) * w;
  }
  const float sum = va + vb + vc;
  if (sum == 0.0f) return a;  // degenerate: every vertex test failed only by rounding
  const float denom = 1.0f / sum;
  // va, vb and vc are unscaled weights of the corners a, b and c. Dividing by their sum makes them
  // add up to 1, so a's weight needs no term of its own.
  const float v = vb * denom, w = vc * denom;
  return a + ab * v + ac * w;
}

// Nearest point and distance of the sphere's centre to the triangle, or
// false when the sphere cannot reach the triangle's plane.
bool NearestOnTriangle(const CSphere& sphere, const Tri& t, CVector& nearest, float& dist,
                       CVector& normal, float& planeDist) {
  // Cheap rejections first: the sphere's cube clear of the triangle's box,
  // or the centre clearly farther than r from the plane.
  const CVector& c = sphere.centre;
  const float r = sphere.radius;
  // The comparisons are strict: a cube that just touches the triangle's box goes on to the plane
  // test.
  if (Min3(t.a.x, t.b.x, t.c.x) > c.x + r || Max3(t.a.x, t.b.x, t.c.x) < c.x - r ||
      Min3(t.a.y, t.b.y, t.c.y) > c.y + r || Max3(t.a.y, t.b.y, t.c.y) < c.y - r ||
      Min3(t.a.z, t.b.z, t.c.z) > c.z + r || Max3(t.a.z, t.b.z, t.c.z) < c.z - r)
    return false;
  const CVector raw = CrossProduct(t.c - t.a, t.b - t.a);
  const float rawDist = raw.Dot(c - t.a);
  // raw is not unit length, so both sides carry its squared length and no square root is needed.
  // With r = 1, a raw of length 2 and the centre 1.5 off the plane, rawDist is 3 and 9 > 4.0004
  // rejects. The extra 1.0001 leaves borderline cases to the exact comparison below.
  if (rawDist * rawDist > 1.0001f * r * r * raw.MagnitudeSqr()) return false;
  normal = TriangleNormal(t.a, t.b, t.c);
  planeDist = normal.Dot(sphere.centre) - normal.Dot(t.a);
  // This test decides, on the unit normal; the one above only saves the cost of getting here.
  if (sphere.radius < std::fabs(planeDist)) return false;
  nearest = ClosestPointOnTriangle(sphere.centre, t.a, t.b, t.c);
  // True means only that the plane is within reach. The nearest point may lie on a far edge with
  // dist above the radius, so callers still compare dist themselves.
  dist = (sphere.centre - nearest).Magnitude();
  return true;
}

// Any k other than 0 or 1 reads z.
float Axis(const CVector& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Line against one face plane of a box; the other two coordinates must be
// strictly inside the face.
[[gnu::always_inline]] inline bool CrossesFace(const CColLine& line, const CVector& mn,
                                               const CVector& mx, int k, float v, float& t,
                                               CVector& point) {
  const float s = Axis(line.start, k), e = Axis(line.end, k);
  // The product is negative only with the ends strictly on opposite sides, so an end lying on the
  // plane is no crossing. It also means e differs from s, which the division below needs. Written
  // negated, so that a NaN is rejected too.
  if (!((s - v) * (e - v) < 0.0f)) return false;
  // For s = 5, e = -5 and v = 2 the product above is 3 * -7 = -21, and t = -3 / -10 = 0.3.
  t = (v - s) / (e - s);
  point = line.start + (line.end - line.start) * t;
  for (int j = 0; j < 3; ++j) {
    if (j == k) continue;
    const float c = Axis(point, j);
    if (!(c > Axis(mn, j) && c < Axis(mx, j))) return false;
  }
  return true;
}

// Whether p lies outside the triangle by more than rounding could explain,
// in the projection that drops the dominant axis of `normal`.
// The axes are constants in each form, so the coordinates are plain loads.
template <int u, int v>
bool ClearlyOutsideOn(const Tri& tri, const CVector& p) {
  // Each e is the signed area test of p against one edge. Inside, all three share a sign,
  // whichever way the triangle winds. For (0,0), (4,0), (0,4) and p = (5,5) they are 20, -24 and
  // 20.
  const float aU = Axis(tri.a, u), aV = Axis(tri.a, v), bU = Axis(tri.b, u), bV = Axis(tri.b, v);
  const float cU = Axis(tri.c, u), cV = Axis(tri.c, v), pU = Axis(p, u), pV = Axis(p, v);
  const float e0 = (bU - aU) * (pV - aV) - (bV - aV) * (pU - aU);
  const float e1 = (cU - bU) * (pV - bV) - (cV - bV) * (pU - bU);
  const float e2 = (aU - cU) * (pV - cV) - (aV - cV) * (pU - cU);
  // The tolerance grows with the values themselves, so it suits small and large triangles alike.
  // In the example it is 0.0064, far below both 20 and 24, so the point is clearly outside.
  const float tol = 1e-4f * (std::fabs(e0) + std::fabs(e1) + std::fabs(e2));
  const float hi = Max3(e0, e1, e2), lo = Min3(e0, e1, e2);
  return hi > tol && lo < -tol;
}

// The normal need not be unit length, as only the relative sizes of its components count; callers
// pass the raw cross product. On a tie for the largest, the later axis is dropped: (2,2,1) drops
// y, (1,1,1) drops z. Projection and MakeLineTriangleLane repeat this rule.
bool ClearlyOutsideProjected(const Tri& tri, const CVector& p, const CVector& normal) {
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  if (ax > ay && ax > az) return ClearlyOutsideOn<1, 2>(tri, p);
  if (ay > az) return ClearlyOutsideOn<2, 0>(tri, p);
  return ClearlyOutsideOn<0, 1>(tri, p);
}

// The exact part of the line-triangle tests, past their first cuts: where
// the line crosses the triangle's plane, and whether that point is inside.
bool LineTriangleExact(const CColLine& line, const Tri& tri, CVector& n, float& t, CVector& point) {
  float k = 0.0f;
  int32_t axis = 0;
  CalcTrianglePlane(tri.a, tri.b, tri.c, n, k, &axis);
  const float ds = n.Dot(line.start) - k, de = n.Dot(line.end) - k;
  // Only ends strictly on the same side are rejected. An end on the plane gives 0 and still counts
  // as meeting it.
  if (ds * de > 0.0f) return false;
  const CVector d = line.end - line.start;
  const float denom = n.Dot(d);
  // A line parallel to the plane has no single crossing, so one lying in the plane is no hit
  // either.
  if (denom == 0.0f) return false;
  // t is not clamped: the side test above is what keeps it between 0 and 1, but for rounding. n, t
  // and point may have been written even when the result is false.
  t = (k - n.Dot(line.start)) / denom;
  point = line.start + d * t;
  return IsPointInProjectedTriangle(tri.a, tri.b, tri.c, point, axis);
}

// Shared line-triangle work: the crossing fraction and point when the line
// meets the triangle (fraction 1 included). VerticalLineTriangleCut repeats
// the first cuts for vertical lines: keep the two alike.
bool LineTriangle(const CColLine& line, const Tri& tri, CVector& n, float& t, CVector& point,
                  float best = 2.0f) {
  // Both ends clearly on one side of the plane: no need for the unit normal.
  const CVector raw = CrossProduct(tri.c - tri.a, tri.b - tri.a);
  // rs and re are the ends' distances from the plane times raw's length; only their signs and
  // ratio matter. With raw = (0,0,-16), a at z = 0 and a line from z = 10 to z = 5 they are -160
  // and -80, both past the margin of 0.0024, so the line is rejected.
  const float rs = raw.Dot(line.start - tri.a), re = raw.Dot(line.end - tri.a);
  const float margin = 1e-5f * (std::fabs(rs) + std::fabs(re));
  if ((rs > margin && re > margin) || (rs < -margin && re < -margin)) return false;
  // A crossing clearly outside the projected triangle needs no more.
  if (rs != re) {
    const float roughT = rs / (rs - re);
    // The slack keeps a crossing about as near as the held one, which the exact fraction must
    // settle, above all when equal hits are taken. roughT hardly passes 1 here, so the default
    // best of 2 cuts nothing.
    if (roughT > best + 1e-4f) return false;  // clearly no nearer than the held hit
    const CVector rough = line.start + (line.end - line.start) * roughT;
    if (ClearlyOutsideProjected(tri, rough, raw)) return false;
  }
  return LineTriangleExact(line, tri, n, t, point);
}

#if !defined(__SSE2__)
// LineTriangle's first cuts alone, for one triangle: the scalar form of
// CutLineTriangles' lanes.
void CutLineTriangle(const CColLine& line, const Tri& tri, int32_t k, CLineTriangleCuts& cuts) {
  const CVector raw = CrossProduct(tri.c - tri.a, tri.b - tri.a);
  const float rs = raw.Dot(line.start - tri.a), re = raw.Dot(line.end - tri.a);
  const float margin = 1e-5f * (std::fabs(rs) + std::fabs(re));
  // A lane without a fraction reads 0, as in the SSE2 form; the timed bit tells it from a true
  // crossing at 0.
  cuts.roughT[k] = 0.0f;
  if ((rs > margin && re > margin) || (rs < -margin && re < -margin)) {
    cuts.miss |= 1u << k;
    return;
  }
  // Neither a miss nor timed: the triangle still needs the exact test.
  if (rs == re) return;
  const float roughT = rs / (rs - re);
  cuts.roughT[k] = roughT;
  cuts.timed |= 1u << k;
  const CVector rough = line.start + (line.end - line.start) * roughT;
  // No held hit is known here, so roughT is handed out where LineTriangle would compare it with
  // best.
  if (ClearlyOutsideProjected(tri, rough, raw)) cuts.miss |= 1u << k;
}
#endif

#if defined(__SSE2__)
// a > b ? a : b and a < b ? a : b, lane by lane, as the scalar selects.
inline __m128 Greater(__m128 a, __m128 b) { return _mm_max_ps(a, b); }
inline __m128 Lesser(__m128 a, __m128 b) { return _mm_min_ps(a, b); }
// -0.0f has only the sign bit set, and andnot clears that bit in each lane.
inline __m128 Abs(__m128 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// The mask must be all ones or all zeros in a lane, as the SSE comparisons give it; anything else
// would mix the bits of both values.
inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// One coordinate of one corner of four triangles, decoded as CColVertex::Get.
template <int kAxis>
inline __m128 Corner(const CColVertex* v, const uint16_t (&index)[4]) {
  const auto at = [&](int j) -> int32_t {
    const CColVertex& p = v[index[j]];
    return kAxis == 0 ? p.x : (kAxis == 1 ? p.y : p.z);
  };
  // setr puts index[0] in the lowest lane, so lane j matches bit j of the movemask results and
  // roughT[j].
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(at(0), at(1), at(2), at(3))),
                    _mm_set1_ps(kColVertexScale));
}
#endif

}  // namespace

#if defined(__SSE2__)
namespace {

// The projection that drops raw's dominant axis, as ClearlyOutsideProjected
// picks it: (y, z) where onX, else (z, x) where onY, else (x, y).
struct Projection {
  __m128 onX, onY;
  Projection(__m128 rx, __m128 ry, __m128 rz) {
    const __m128 nx = Abs(rx), ny = Abs(ry), nz = Abs(rz);
    onX = _mm_and_ps(_mm_cmpgt_ps(nx, ny), _mm_cmpgt_ps(nx, nz));
    // Taking out onX keeps the two masks from overlapping. Where x does not dominate, y needs only
    // to beat z, as in the scalar chain: raw = (2,2,1) gives onY, so U is z and V is x.
    onY = _mm_andnot_ps(onX, _mm_cmpgt_ps(ny, nz));
  }
  __m128 U(__m128 x, __m128 y, __m128 z) const { return Select(onX, y, Select(onY, z, x)); }
  __m128 V(__m128 x, __m128 y, __m128 z) const { return Select(onX, z, Select(onY, x, y)); }
};

// The first cuts from a triangle's lane values, four at a time.
[[gnu::always_inline]] inline void CutFromLanes(const CColLine& line, __m128 ax, __m128 ay,
                                                __m128 az, __m128 rx, __m128 ry, __m128 rz,
                                                __m128 aU, __m128 aV, __m128 bU, __m128 bV,
                                                __m128 cU, __m128 cV, int32_t count,
                                                CLineTriangleCuts& cuts) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 sx = _mm_set1_ps(line.start.x), sy = _mm_set1_ps(line.start.y),
               sz = _mm_set1_ps(line.start.z);
  const auto dot = [&](float x, float y, float z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, _mm_sub_ps(_mm_set1_ps(x), ax)),
                                 _mm_mul_ps(ry, _mm_sub_ps(_mm_set1_ps(y), ay))),
                      _mm_mul_ps(rz, _mm_sub_ps(_mm_set1_ps(z), az)));
  };
  const __m128 rs = dot(line.start.x, line.start.y, line.start.z);
  const __m128 re = dot(line.end.x, line.end.y, line.end.z);
  const __m128 margin = _mm_mul_ps(_mm_set1_ps(1e-5f), _mm_add_ps(Abs(rs), Abs(re)));
  const __m128 negMargin = _mm_xor_ps(margin, sign);
  const __m128 beside =
      _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(rs, margin), _mm_cmpgt_ps(re, margin)),
                _mm_and_ps(_mm_cmplt_ps(rs, negMargin), _mm_cmplt_ps(re, negMargin)));
  // Not-equal is also true for an unordered pair, just as the scalar's rs == re is then false and
  // the lane goes on.
  const __m128 timed = _mm_andnot_ps(beside, _mm_cmpneq_ps(rs, re));
  // All four lanes are divided, even where rs equals re and the result is infinite or NaN. Such
  // lanes are not timed, so the masks below keep their values out of miss and roughT.
  const __m128 roughT = _mm_div_ps(rs, _mm_sub_ps(rs, re));
  const CVector d = line.end - line.start;
  const __m128 px = _mm_add_ps(sx, _mm_mul_ps(_mm_set1_ps(d.x), roughT));
  const __m128 py = _mm_add_ps(sy, _mm_mul_ps(_mm_set1_ps(d.y), roughT));
  const __m128 pz = _mm_add_ps(sz, _mm_mul_ps(_mm_set1_ps(d.z), roughT));
  const Projection on(rx, ry, rz);
  const __m128 pU = on.U(px, py, pz), pV = on.V(px, py, pz);
  const auto edge = [&](__m128 fU, __m128 fV, __m128 tU, __m128 tV) {
    return _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(tU, fU), _mm_sub_ps(pV, fV)),
                      _mm_mul_ps(_mm_sub_ps(tV, fV), _mm_sub_ps(pU, fU)));
  };
  // The edges run a to b, b to c, c to a, on the same two axes the point was projected on. Corners
  // projected by another rule than Projection's would make the signs meaningless.
  const __m128 e0 = edge(aU, aV, bU, bV), e1 = edge(bU, bV, cU, cV), e2 = edge(cU, cV, aU, aV);
  const __m128 tol =
      _mm_mul_ps(_mm_set1_ps(1e-4f), _mm_add_ps(_mm_add_ps(Abs(e0), Abs(e1)), Abs(e2)));
  const __m128 hi = Greater(Greater(e0, e1), e2), lo = Lesser(Lesser(e0, e1), e2);
  const __m128 outside = _mm_and_ps(_mm_cmpgt_ps(hi, tol), _mm_cmplt_ps(lo, _mm_xor_ps(tol, sign)));
  // One bit for each real triangle: a count of 3 gives binary 111, and the fourth lane's bits are
  // dropped. count may not exceed 4.
  const uint32_t lanes = (1u << count) - 1u;
  // The outside test counts only where there was a fraction to make the point from; a lane with rs
  // equal to re is left for the exact test.
  cuts.miss =
      static_cast<uint32_t>(_mm_movemask_ps(_mm_or_ps(beside, _mm_and_ps(timed, outside)))) & lanes;
  cuts.timed = static_cast<uint32_t>(_mm_movemask_ps(timed)) & lanes;
  // Four floats are written whatever the count, zero in lanes without a fraction.
  _mm_storeu_ps(cuts.roughT, _mm_and_ps(timed, roughT));
}

}  // namespace
#endif

void CutLineTriangles(const CColLine& line, const CColVertex* vertices,
                      const CColTriangle* triangles, int32_t count, CLineTriangleCuts& cuts) {
#if defined(__SSE2__)
  // Lanes past `count` repeat the first triangle; their bits are dropped.
  uint16_t ia[4], ib[4], ic[4];
  for (int32_t j = 0; j < 4; ++j) {
    // Triangles past count are never read, so the run may end at the array's end. The first one is
    // read regardless, so count must be at least 1.
    const CColTriangle& t = triangles[j < count ? j : 0];
    ia[j] = t.a;
    ib[j] = t.b;
    ic[j] = t.c;
  }
  const __m128 ax = Corner<0>(vertices, ia), ay = Corner<1>(vertices, ia),
               az = Corner<2>(vertices, ia);
  const __m128 bx = Corner<0>(vertices, ib), by = Corner<1>(vertices, ib),
               bz = Corner<2>(vertices, ib);
  const __m128 cx = Corner<0>(vertices, ic), cy = Corner<1>(vertices, ic),
               cz = Corner<2>(vertices, ic);
  // raw = (c - a) x (b - a)
  const __m128 px = _mm_sub_ps(cx, ax), py = _mm_sub_ps(cy, ay), pz = _mm_sub_ps(cz, az);
  const __m128 qx = _mm_sub_ps(bx, ax), qy = _mm_sub_ps(by, ay), qz = _mm_sub_ps(bz, az);
  const __m128 rx = _mm_sub_ps(_mm_mul_ps(py, qz), _mm_mul_ps(pz, qy));
  const __m128 ry = _mm_sub_ps(_mm_mul_ps(pz, qx), _mm_mul_ps(px, qz));
  const __m128 rz = _mm_sub_ps(_mm_mul_ps(px, qy), _mm_mul_ps(py, qx));
  // CutFromLanes builds the same projection from the same raw for the crossing point, so corners
  // and point land on the same axes.
  const Projection on(rx, ry, rz);
  CutFromLanes(line, ax, ay, az, rx, ry, rz, on.U(ax, ay, az), on.V(ax, ay, az), on.U(bx, by, bz),
               on.V(bx, by, bz), on.U(cx, cy, cz), on.V(cx, cy, cz), count, cuts);
#else
  cuts.miss = 0;
  cuts.timed = 0;
  for (int32_t j = 0; j < count; ++j)
    CutLineTriangle(line, Decode(vertices, triangles[j]), j, cuts);
#endif
}

void MakeLineTriangleLane(const CColVertex* vertices, const CColTriangle& triangle,
                          CLineTriangleLane& lane) {
  // Everything here depends on the triangle alone, so a lane can be made once and tested against
  // many lines. It must be remade if the vertices change.
  const Tri tri = Decode(vertices, triangle);
  const CVector raw = CrossProduct(tri.c - tri.a, tri.b - tri.a);
  const float nx = std::fabs(raw.x), ny = std::fabs(raw.y), nz = std::fabs(raw.z);
  // u and v name the axes that are kept: raw = (0,0,-16) gives 0 and 1, the x-y plane. The scalar
  // form of CutLineTriangleLanes works them out again from the stored raw and must get the same
  // pair.
  const int u = nx > ny && nx > nz ? 1 : (ny > nz ? 2 : 0), v = u == 1 ? 2 : (u == 2 ? 0 : 1);
  // The order of the values is fixed: the SSE2 reader loads a lane as twelve floats in a row.
  lane = {tri.a.x,        tri.a.y,        tri.a.z,        raw.x,
          raw.y,          raw.z,          Axis(tri.a, u), Axis(tri.a, v),
          Axis(tri.b, u), Axis(tri.b, v), Axis(tri.c, u), Axis(tri.c, v)};
}

void CutLineTriangleLanes(const CColLine& line, const CLineTriangleLane* lanes, int32_t count,
                          CLineTriangleCuts& cuts) {
#if defined(__SSE2__)
  // Four whole lanes, 48 floats, are read whatever the count, so the array must be readable that
  // far even for a single triangle. Only the bits past count are dropped.
  const float* f = &lanes[0].ax;
  // Each load takes four fields of one triangle; the transpose turns them into one field of four
  // triangles, the layout CutFromLanes wants.
  __m128 g0 = _mm_loadu_ps(f), g1 = _mm_loadu_ps(f + 12), g2 = _mm_loadu_ps(f + 24),
         g3 = _mm_loadu_ps(f + 36);
  _MM_TRANSPOSE4_PS(g0, g1, g2, g3);  // ax, ay, az, rx
  __m128 h0 = _mm_loadu_ps(f + 4), h1 = _mm_loadu_ps(f + 16), h2 = _mm_loadu_ps(f + 28),
         h3 = _mm_loadu_ps(f + 40);
  _MM_TRANSPOSE4_PS(h0, h1, h2, h3);  // ry, rz, aU, aV
  __m128 k0 = _mm_loadu_ps(f + 8), k1 = _mm_loadu_ps(f + 20), k2 = _mm_loadu_ps(f + 32),
         k3 = _mm_loadu_ps(f + 44);
  _MM_TRANSPOSE4_PS(k0, k1, k2, k3);  // bU, bV, cU, cV
  CutFromLanes(line, g0, g1, g2, g3, h0, h1, h2, h3, k0, k1, k2, k3, count, cuts);
#else
  cuts.miss = 0;
  cuts.timed = 0;
  for (int32_t j = 0; j < count; ++j) {
    const CLineTriangleLane& l = lanes[j];
    const CVector a(l.ax, l.ay, l.az), raw(l.rx, l.ry, l.rz);
    // The same cuts as CutLineTriangle, with the cross product and the projected corners read from
    // the lane instead of worked out again.
    const float rs = raw.Dot(line.start - a), re = raw.Dot(line.end - a);
    const float margin = 1e-5f * (std::fabs(rs) + std::fabs(re));
    cuts.roughT[j] = 0.0f;
    if ((rs > margin && re > margin) || (rs < -margin && re < -margin)) {
      cuts.miss |= 1u << j;
      continue;
    }
    if (rs == re) continue;
    const float roughT = rs / (rs - re);
    cuts.roughT[j] = roughT;
    cuts.timed |= 1u << j;
    const CVector p = line.start + (line.end - line.start) * roughT;
    const float nx = std::fabs(raw.x), ny = std::fabs(raw.y), nz = std::fabs(raw.z);
    const int u = nx > ny && nx > nz ? 1 : (ny > nz ? 2 : 0), v = u == 1 ? 2 : (u == 2 ? 0 : 1);
    const float pU = Axis(p, u), pV = Axis(p, v);
    const float e0 = (l.bU - l.aU) * (pV - l.aV) - (l.bV - l.aV) * (pU - l.aU);
    const float e1 = (l.cU - l.bU) * (pV - l.bV) - (l.cV - l.bV) * (pU - l.bU);
    const float e2 = (l.aU - l.cU) * (pV - l.cV) - (l.aV - l.cV) * (pU - l.cU);
    const float tol = 1e-4f * (std::fabs(e0) + std::fabs(e1) + std::fabs(e2));
    if (Max3(e0, e1, e2) > tol && Min3(e0, e1, e2) < -tol) cuts.miss |= 1u << j;
  }
#endif
}

namespace {

// The contact of a line-triangle crossing at t, when nearer than best.
bool TakeLineTriangleHit(const CColTriangle& triangle, const CVector& n, float t, const CVector& p,
                         CColContact& contact, float& best, bool takeEqual) {
  // Negated so that a NaN fraction is refused. With takeEqual a later triangle at the same
  // fraction replaces the held one, so the result then depends on the order of the calls.
  // contact.depth is left as it was.
  if (!(t < best || (takeEqual && t == best))) return false;
  contact.point = p;
  contact.normal = n;
  contact.surfaceA = 0;
  contact.pieceA = 0;
  contact.surfaceB = triangle.surface;
  contact.pieceB = 0;
  best = t;
  return true;
}

// The smaller root of the line-sphere equation. A line of no length is
// treated as its point: inside the sphere (or on it) gives fraction 0.
bool LineSphereFraction(const CColLine& line, const CSphere& sphere, float& t) {
  const CVector d = line.end - line.start;
  const CVector toCentre = sphere.centre - line.start;
  const float dd = d.MagnitudeSqr();
  // Zero or below means the line starts on or inside the sphere.
  const float cc = toCentre.MagnitudeSqr() - sphere.radius * sphere.radius;
  if (dd == 0.0f) {
    if (cc > 0.0f) return false;
    t = 0.0f;
    return true;
  }
  const float b = d.Dot(toCentre);
  // The roots solve dd * t * t - 2 * b * t + cc = 0. For a line from z = 10 to z = 0 through a
  // sphere of radius 1 at z = 4: dd = 100, b = 60, cc = 35, disc = 100 and t = (60 - 10) / 100 =
  // 0.5, the top at z = 5.
  const float disc = b * b - dd * cc;
  if (disc < 0.0f) return false;
  t = (b - std::sqrt(disc)) / dd;
  // Only the entry counts. A line that starts well inside the sphere has a negative smaller root
  // and gives no hit, though it may leave through the far side.
  return t >= 0.0f && t <= 1.0f;
}

}  // namespace

CVector TriangleNormal(const CVector& a, const CVector& b, const CVector& c) {
  // The order of the product sets the facing: corners running counter-clockwise seen from above
  // give a normal that points down. (0,0,0), (4,0,0), (0,4,0) give (0,0,-1).
  CVector n = CrossProduct(c - a, b - a);
  n.Normalise();
  return n;
}

void CalcTrianglePlane(const CVector& a, const CVector& b, const CVector& c, CVector& normal,
                       float& constant, int32_t* axisCode) {
  normal = TriangleNormal(a, b, c);
  // Every point p on the plane has p.Dot(normal) equal to this, so subtracting it gives a signed
  // distance.
  constant = a.Dot(normal);
  if (!axisCode) return;
  // The code names the dominant axis and its sign, even for positive: (0,0,-1) gives 5. Ties go to
  // the later axis, as in the rough cuts. Readers rely on 4 and 5 both meaning z.
  const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  if (ax > ay && ax > az)
    *axisCode = normal.x > 0.0f ? 0 : 1;
  else if (ay > az)
    *axisCode = normal.y > 0.0f ? 2 : 3;
  else
    *axisCode = normal.z > 0.0f ? 4 : 5;
}

bool IsPointInProjectedTriangle(const CVector& a, const CVector& b, const CVector& c,
                                const CVector& p, int32_t axisCode) {
  // Project onto the two axes other than the dominant one; the sign of the
  // three edge tests only has to agree, which keeps one winding whatever the
  // normal's direction. The vertical grid bounds these very values over its
  // cells (col_vertical_grid.cpp): keep the two alike.
  int u = 1, v = 2;
  // Codes 0 and 1 keep the y and z set above. The pairs are the ones ClearlyOutsideProjected uses.
  if (axisCode == 2 || axisCode == 3) {
    u = 2;
    v = 0;
  } else if (axisCode >= 4) {
    u = 0;
    v = 1;
  }
  const float ax = Axis(a, u), ay = Axis(a, v), bx = Axis(b, u), by = Axis(b, v);
  const float cx = Axis(c, u), cy = Axis(c, v), px = Axis(p, u), py = Axis(p, v);
  const float e0 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  const float e1 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
  const float e2 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
  // Zero passes on both sides, so a point on an edge or corner is inside, and a line through a
  // shared edge can hit both triangles. For (0,0), (4,0), (0,4) and p = (1,1) the values are 4, 8
  // and 4.
  return (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
}

bool LineTestsProjectOnXY(const CVector& a, const CVector& b, const CVector& c) {
  CVector n;
  float k = 0.0f;
  int32_t axis = 0;
  CalcTrianglePlane(a, b, c, n, k, &axis);
  // True when the normal's z is largest or ties for it, whichever way it faces.
  return axis >= 4;
}

bool ProcessSphereSphere(const CColSphere& a, const CColSphere& b, CColContact& contact,
                         float& best) {
  // g is the distance from a's centre to b's surface. It is held at 0 when the centre is inside b,
  // since the squares compared below would otherwise treat a deep overlap as a large distance.
  float g = (a.centre - b.centre).Magnitude() - b.radius;
  if (g < 0.0f) g = 0.0f;
  // With centres 5 apart and both radii 3, g is 2: best must be above 4, the depth is 1 and best
  // becomes 4.
  if (!(best > g * g && g < a.radius)) return false;
  CVector n = a.centre - b.centre;
  n.Normalise();
  contact.point = a.centre - n * g;
  contact.normal = n;
  contact.depth = a.radius - g;
  contact.surfaceA = a.surface;
  contact.pieceA = a.piece;
  contact.surfaceB = b.surface;
  contact.pieceB = b.piece;
  best = g * g;
  return true;
}

bool ProcessSphereBox(const CColSphere& sphere, const CColBox& box, CColContact& contact,
                      float& best) {
  const CVector& c = sphere.centre;
  const float r = sphere.radius;
  const CVector& mn = box.min;
  const CVector& mx = box.max;
  // A cheap cut on the sphere's cube. It lets through cubes near a box corner that the sphere
  // itself misses; the distance test below sorts those out.
  if (mn.x > c.x + r || mx.x < c.x - r || mn.y > c.y + r || mx.y < c.y - r || mn.z > c.z + r ||
      mx.z < c.z - r)
    return false;
  const bool outside =
      c.x < mn.x || c.x > mx.x || c.y < mn.y || c.y > mx.y || c.z < mn.z || c.z > mx.z;
  if (outside) {
    // Clamping the centre to the box on each axis gives the box's nearest point.
    const CVector p(std::fmin(std::fmax(c.x, mn.x), mx.x), std::fmin(std::fmax(c.y, mn.y), mx.y),
                    std::fmin(std::fmax(c.z, mn.z), mx.z));
    const float d2 = (c - p).MagnitudeSqr();
    if (!(d2 < r * r && best > d2)) return false;
    const float dist = std::sqrt(d2);
    contact.point = p;
    contact.normal = (c - p) * (1.0f / dist);
    contact.depth = r - dist;
    best = d2;
  } else {
    const CVector m = (mn + mx) * 0.5f;
    // For each axis, the distance from the centre to the nearer of its two faces; the centre is
    // inside, so none is negative.
    const float fx = c.x <= m.x ? c.x - mn.x : mx.x - c.x;
    const float fy = c.y <= m.y ? c.y - mn.y : mx.y - c.y;
    const float fz = c.z <= m.z ? c.z - mn.z : mx.z - c.z;
    float f;
    CVector n;
    // With a box from 0 to 10 on each axis and the centre at (1,5,5), fx = 1 is smallest: the
    // normal is (-1,0,0) and the depth 1 + r, enough to push the whole sphere out through that
    // face.
    if (fx < fy && fx < fz) {
      f = fx;
      n = CVector(c.x > m.x ? 1.0f : -1.0f, 0.0f, 0.0f);
    } else if (fy < fx && fy < fz) {
      f = fy;
      n = CVector(0.0f, c.y > m.y ? 1.0f : -1.0f, 0.0f);
    } else {
      f = fz;
      n = CVector(0.0f, 0.0f, c.z > m.z ? 1.0f : -1.0f);
    }
    if (!(best > f * f)) return false;
    contact.point = c;
    contact.normal = n;
    contact.depth = f + r;
    // No distance is below 0, so none of the sphere tests here can replace this contact once it is
    // held.
    best = 0.0f;
  }
  contact.surfaceA = sphere.surface;
  contact.pieceA = sphere.piece;
  contact.surfaceB = box.surface;
  contact.pieceB = box.piece;
  return true;
}

bool SphereIntersectsTriangle(const CSphere& sphere, const CColVertex* vertices,
                              const CColTriangle& triangle) {
  CVector nearest, normal;
  float dist = 0.0f, s = 0.0f;
  if (!NearestOnTriangle(sphere, Decode(vertices, triangle), nearest, dist, normal, s))
    return false;
  // Needed after a true result, which promises only that the plane is in reach. A sphere that just
  // touches does not count.
  return dist < sphere.radius;
}

bool ProcessSphereTriangle(const CColSphere& sphere, const CColVertex* vertices,
                           const CColTriangle& triangle, CColContact& contact, float& best) {
  CVector nearest, normal;
  float dist = 0.0f, s = 0.0f;
  if (!NearestOnTriangle(sphere, Decode(vertices, triangle), nearest, dist, normal, s))
    return false;
  // No point of the triangle is nearer than its plane, so a held hit closer than the plane cannot
  // be beaten.
  if (best < s * s) return false;
  if (!(dist < sphere.radius && dist * dist < best)) return false;
  CVector n = sphere.centre - nearest;
  // A centre lying on the triangle has no direction of its own: the face's.
  if (n.Normalise() == 0.0f) n = normal;
  contact.point = nearest;
  contact.normal = n;
  contact.depth = sphere.radius - dist;
  contact.surfaceA = sphere.surface;
  contact.pieceA = sphere.piece;
  contact.surfaceB = triangle.surface;
  contact.pieceB = 0;
  // For a radius of 2 and a nearest point 1.5 away, the depth is 0.5 and best becomes 2.25.
  best = dist * dist;
  return true;
}

bool LineIntersectsSphere(const CColLine& line, const CSphere& sphere) {
  float t = 0.0f;
  return LineSphereFraction(line, sphere, t);
}

bool ProcessLineSphere(const CColLine& line, const CColSphere& sphere, CColContact& contact,
                       float& best) {
  float t = 0.0f;
  // Strictly nearer only: of two spheres hit at the same fraction the first one tested stays.
  if (!LineSphereFraction(line, sphere, t) || !(t < best)) return false;
  contact.point = line.start + (line.end - line.start) * t;
  CVector n = contact.point - sphere.centre;
  n.Normalise();
  contact.normal = n;
  contact.surfaceA = 0;
  contact.pieceA = 0;
  contact.surfaceB = sphere.surface;
  contact.pieceB = sphere.piece;
  best = t;
  return true;
}

bool ProcessLineBox(const CColLine& line, const CColBox& box, CColContact& contact, float& best) {
  float localBest = 1.0f;
  CVector normal, point;
  const float planes[6] = {box.min.x, box.max.x, box.min.y, box.max.y, box.min.z, box.max.z};
  for (int face = 0; face < 6; ++face) {
    const int k = face / 2;
    float t = 0.0f;
    CVector p;
    // Faces are taken in pairs, minimum then maximum, for x, y and z. The smallest fraction wins,
    // whichever way the line passes, so a line that starts inside reports the face it leaves by.
    if (CrossesFace(line, box.min, box.max, k, planes[face], t, p) && t < localBest) {
      localBest = t;
      point = p;
      normal = CVector();
      (k == 0 ? normal.x : (k == 1 ? normal.y : normal.z)) = (face & 1) ? 1.0f : -1.0f;
    }
  }
  // With no face crossed localBest is still 1, which a best of at most 1 turns away here.
  if (!(best > localBest)) return false;
  contact.point = point;
  contact.normal = normal;
  contact.surfaceA = 0;
  contact.pieceA = 0;
  contact.surfaceB = box.surface;
  contact.pieceB = box.piece;
  // depth takes the fraction along the line here, not a penetration as in the sphere forms.
  contact.depth = localBest;
  best = localBest;
  return true;
}

// CrossesFace with its axis fixed at compile time, so the coordinates are
// plain loads instead of choices on the axis.
template <int k>
[[gnu::always_inline]] inline bool CrossesFaceOn(const CColLine& line, const CVector& mn,
                                                 const CVector& mx, float v) {
  const float s = Axis(line.start, k), e = Axis(line.end, k);
  if (!((s - v) * (e - v) < 0.0f)) return false;
  const float t = (v - s) / (e - s);
  const CVector point = line.start + (line.end - line.start) * t;
  // The two axes other than k: y and z for 0, x and z for 1, x and y for 2.
  constexpr int j0 = k == 0 ? 1 : 0, j1 = k == 2 ? 1 : 2;
  const float c0 = Axis(point, j0), c1 = Axis(point, j1);
  return c0 > Axis(mn, j0) && c0 < Axis(mx, j0) && c1 > Axis(mn, j1) && c1 < Axis(mx, j1);
}

bool LineIntersectsBox(const CColLine& line, const CVector& mn, const CVector& mx) {
  const auto inside = [&](const CVector& p) {
    return p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y && p.z > mn.z && p.z < mx.z;
  };
  // A line wholly inside crosses no face, so the ends must be tested as well.
  if (inside(line.start) || inside(line.end)) return true;
  return CrossesFaceOn<0>(line, mn, mx, mn.x) || CrossesFaceOn<0>(line, mn, mx, mx.x) ||
         CrossesFaceOn<1>(line, mn, mx, mn.y) || CrossesFaceOn<1>(line, mn, mx, mx.y) ||
         CrossesFaceOn<2>(line, mn, mx, mn.z) || CrossesFaceOn<2>(line, mn, mx, mx.z);
}

bool VerticalLineIntersectsBox(const CColLine& line, const CVector& mn, const CVector& mx) {
  // Needs start and end to have exactly the same x and y. The side product for an x or y face is
  // then a square, never below zero, so leaving those four faces out gives the same answer as
  // LineIntersectsBox.
  const auto inside = [&](const CVector& p) {
    return p.x > mn.x && p.x < mx.x && p.y > mn.y && p.y < mx.y && p.z > mn.z && p.z < mx.z;
  };
  if (inside(line.start) || inside(line.end)) return true;
  // The ends are as far from an x or y face, so they never cross one.
  float t = 0.0f;
  CVector p;
  return CrossesFace(line, mn, mx, 2, mn.z, t, p) || CrossesFace(line, mn, mx, 2, mx.z, t, p);
}

bool LineIntersectsTriangle(const CColLine& line, const CColVertex* vertices,
                            const CColTriangle& triangle) {
  CVector n, p;
  float t = 0.0f;
  return LineTriangle(line, Decode(vertices, triangle), n, t, p);
}

bool ProcessLineTriangle(const CColLine& line, const CColVertex* vertices,
                         const CColTriangle& triangle, CColContact& contact, float& best,
                         bool takeEqual) {
  CVector n, p;
  float t = 0.0f;
  // best is used twice: the rough cut drops clearly farther planes early, then the exact fraction
  // is compared. contact and best change only if both steps succeed.
  return LineTriangle(line, Decode(vertices, triangle), n, t, p, best) &&
         TakeLineTriangleHit(triangle, n, t, p, contact, best, takeEqual);
}

bool ProcessLineTrianglePastCuts(const CColLine& line, const CColVertex* vertices,
                                 const CColTriangle& triangle, CColContact& contact, float& best,
                                 bool takeEqual) {
  CVector n, p;
  float t = 0.0f;
  // For a triangle the cuts did not mark as a miss. best plays no part until the crossing is
  // known, so a farther triangle costs the full exact test unless the caller compares roughT
  // first.
  return LineTriangleExact(line, Decode(vertices, triangle), n, t, p) &&
         TakeLineTriangleHit(triangle, n, t, p, contact, best, takeEqual);
}

bool LineIntersectsTrianglePastCuts(const CColLine& line, const CColVertex* vertices,
                                    const CColTriangle& triangle) {
  CVector n, p;
  float t = 0.0f;
  return LineTriangleExact(line, Decode(vertices, triangle), n, t, p);
}

bool IsPointInBox(const CColBox& box, const CVector& p) {
  // Strict on every side: a point on a face is outside, and a box with no thickness on some axis
  // holds no point.
  return p.x > box.min.x && p.x < box.max.x && p.y > box.min.y && p.y < box.max.y &&
         p.z > box.min.z && p.z < box.max.z;
}

float PointSegmentDistanceSqr(const CVector& start, const CVector& end, const CVector& point) {
  const CVector v = point - start, d = end - start;
  const float t = v.Dot(d);
  // t is not yet divided by the squared length. A segment of no length gives 0 and ends here, so
  // the division further down never sees a zero dd.
  if (t <= 0.0f) return v.MagnitudeSqr();
  const float dd = d.MagnitudeSqr();
  if (t >= dd) return (point - end).MagnitudeSqr();
  // Pythagoras: the squared distance to start less the squared part along the segment. From
  // (0,0,0) to (10,0,0) with the point (3,4,0): t = 30, dd = 100 and 25 - 9 = 16.
  const float r = v.MagnitudeSqr() - t * t / dd;
  // Rounding can take r just below zero for a point on the segment, and PointSegmentDistance would
  // then take the root of a negative number.
  return r > 0.0f ? r : 0.0f;
}

float PointSegmentDistance(const CVector& start, const CVector& end, const CVector& point) {
  return std::sqrt(PointSegmentDistanceSqr(start, end, point));
}

void ClosestPointsBetweenSegments(const CColLine& s1, const CColLine& s2, CVector& p1,
                                  CVector& p2) {
  const CVector d1 = s1.end - s1.start, d2 = s2.end - s2.start, r = s1.start - s2.start;
  const float a = d1.MagnitudeSqr(), e = d2.MagnitudeSqr(), b = d1.Dot(d2);
  const float c = d1.Dot(r), f = d2.Dot(r);
  // Zero when the segments are parallel or one has no length. s then stays 0 and only t is fitted
  // to it.
  const float denom = a * e - b * b;
  const auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
  float s = 0.0f;
  if (!(denom < 1e-6f)) {
    // For (0,0,0)-(10,0,0) and (4,-5,3)-(4,5,3): a = e = 100, b = 0, c = -40, f = 50, so num =
    // 4000, denom = 10000 and s = 0.4. Then tnum = 50 gives t = 0.5, and the points are (4,0,0)
    // and (4,0,3).
    const float num = b * f - c * e;
    s = std::fabs(num) < 1e-6f ? 0.0f : clamp01(num / denom);
  }
  float tnum = b * s + f;
  float t = 0.0f;
  // A second segment of no length keeps t at 0, its start, instead of dividing by zero.
  if (std::fabs(tnum) >= 1e-6f && e > 0.0f) t = tnum / e;
  // s was fitted to a point beyond the second segment's end. Once t is clamped to that end, s must
  // be worked out again for it, or p1 would not be the nearest point to p2.
  if (t < 0.0f || t > 1.0f) {
    t = clamp01(t);
    const float snum = b * t - c;
    // The same guard for a first segment of no length: s stays 0.
    s = (std::fabs(snum) < 1e-6f || a == 0.0f) ? 0.0f : clamp01(snum / a);
  }
  p1 = s1.start + d1 * s;
  p2 = s2.start + d2 * t;
}
