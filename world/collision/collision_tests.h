#pragma once
// Primitive tests between the parts of collision models, in one common space.
// Contact forms write only when strictly better than `best` (a squared
// distance for sphere tests, a line fraction for line tests) and then
// update it, so one float kept over many parts leaves the closest contact.
#include <cmath>

#include "app/core/rect.h"
#include "world/collision/col_model.h"

bool ProcessSphereSphere(const CColSphere& a, const CColSphere& b, CColContact& contact,
                         float& best);
bool ProcessSphereBox(const CColSphere& sphere, const CColBox& box, CColContact& contact,
                      float& best);
bool ProcessSphereTriangle(const CColSphere& sphere, const CColVertex* vertices,
                           const CColTriangle& triangle, CColContact& contact, float& best);
bool ProcessLineSphere(const CColLine& line, const CColSphere& sphere, CColContact& contact,
                       float& best);
bool ProcessLineBox(const CColLine& line, const CColBox& box, CColContact& contact, float& best);
// `takeEqual` lets a hit exactly at `best` replace the held one.
bool ProcessLineTriangle(const CColLine& line, const CColVertex* vertices,
                         const CColTriangle& triangle, CColContact& contact, float& best,
                         bool takeEqual = false);

bool SphereIntersectsTriangle(const CSphere& sphere, const CColVertex* vertices,
                              const CColTriangle& triangle);
bool LineIntersectsSphere(const CColLine& line, const CSphere& sphere);
bool LineIntersectsBox(const CColLine& line, const CVector& min, const CVector& max);
// LineIntersectsBox for a line whose start and end share x and y.
bool VerticalLineIntersectsBox(const CColLine& line, const CVector& min, const CVector& max);
bool LineIntersectsTriangle(const CColLine& line, const CColVertex* vertices,
                            const CColTriangle& triangle);
// The first cuts of ProcessLineTriangle and LineIntersectsTriangle (best 2
// for the yes/no form) for a line whose start and end share x and y (a
// straight-down probe), on the same values for less work: the ends' x-y part
// of the plane distances is taken once, and the rough crossing is projected
// on x-y when the raw normal leans most on z. Miss: they answer no. Passed:
// their answer is that of the ...PastCuts forms. Unsure: ask them.
enum VerticalLineCut : int8_t {
  kVerticalLineMiss = -1,
  kVerticalLineUnsure = 0,
  kVerticalLinePassed = 1
};
[[gnu::always_inline]] inline VerticalLineCut VerticalLineTriangleCut(const CColLine& line,
                                                                      const CColVertex* vertices,
                                                                      const CColTriangle& triangle,
                                                                      float best) {
  const CVector a = vertices[triangle.a].Get(), b = vertices[triangle.b].Get(),
                c = vertices[triangle.c].Get();
  const CVector raw = CrossProduct(c - a, b - a);
  const CVector sa = line.start - a;
  // The ends' x - a.x and y - a.y are equal (at most a zero's sign apart).
  const float flat = raw.x * sa.x + raw.y * sa.y;
  const float rs = flat + raw.z * sa.z, re = flat + raw.z * (line.end.z - a.z);
  const float margin = 1e-5f * (std::fabs(rs) + std::fabs(re));
  if ((rs > margin && re > margin) || (rs < -margin && re < -margin)) return kVerticalLineMiss;
  if (rs == re) return kVerticalLinePassed;
  const float roughT = rs / (rs - re);
  if (roughT > best + 1e-4f) return kVerticalLineMiss;
  if (std::fabs(raw.z) < std::fabs(raw.x) || std::fabs(raw.z) < std::fabs(raw.y))
    return kVerticalLineUnsure;
  const float px = line.start.x + (line.end.x - line.start.x) * roughT;
  const float py = line.start.y + (line.end.y - line.start.y) * roughT;
  const float e0 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
  const float e1 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
  const float e2 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
  const float tol = 1e-4f * (std::fabs(e0) + std::fabs(e1) + std::fabs(e2));
  const float hi01 = e0 > e1 ? e0 : e1, lo01 = e0 < e1 ? e0 : e1;
  const float hi = hi01 > e2 ? hi01 : e2, lo = lo01 < e2 ? lo01 : e2;
  return hi > tol && lo < -tol ? kVerticalLineMiss : kVerticalLinePassed;
}
// ProcessLineTriangle and LineIntersectsTriangle past their first cuts.
bool ProcessLineTrianglePastCuts(const CColLine& line, const CColVertex* vertices,
                                 const CColTriangle& triangle, CColContact& contact, float& best,
                                 bool takeEqual = false);
bool LineIntersectsTrianglePastCuts(const CColLine& line, const CColVertex* vertices,
                                    const CColTriangle& triangle);
// ProcessLineTriangle's first cuts for up to four consecutive triangles side
// by side, each lane making the one-triangle form's operations in its order,
// so every value is the same to the bit. Bit k of `miss`: triangle k is
// missed whatever hit is held; otherwise, with bit k of `timed`, it is missed
// when roughT[k] > best + 1e-4f. What is left is ProcessLineTrianglePastCuts'.
struct CLineTriangleCuts {
  float roughT[4];
  uint32_t miss;
  uint32_t timed;
};
void CutLineTriangles(const CColLine& line, const CColVertex* vertices,
                      const CColTriangle* triangles, int32_t count, CLineTriangleCuts& cuts);
// A triangle's values as the first cuts read them, made once: corner a, the
// raw normal (c - a) x (b - a), and the corners on the two axes the cuts
// project on (dropping the raw normal's dominant axis).
struct CLineTriangleLane {
  float ax, ay, az, rx;
  float ry, rz, aU, aV;
  float bU, bV, cU, cV;
};
static_assert(sizeof(CLineTriangleLane) == 48);
void MakeLineTriangleLane(const CColVertex* vertices, const CColTriangle& triangle,
                          CLineTriangleLane& lane);
// CutLineTriangles for the triangles whose lanes start at `lanes` (at least
// four lanes readable there).
void CutLineTriangleLanes(const CColLine& line, const CLineTriangleLane* lanes, int32_t count,
                          CLineTriangleCuts& cuts);
inline bool PassesLineTriangleCuts(const CLineTriangleCuts& cuts, int32_t k, float best) {
  if ((cuts.miss >> k) & 1u) return false;
  return !(((cuts.timed >> k) & 1u) && cuts.roughT[k] > best + 1e-4f);
}
// ProcessLineTriangle and LineIntersectsTriangle (same answers, same contact
// bits) for a line whose start and end share x and y.
inline bool ProcessVerticalLineTriangle(const CColLine& line, const CColVertex* vertices,
                                        const CColTriangle& triangle, CColContact& contact,
                                        float& best, bool takeEqual = false) {
  switch (VerticalLineTriangleCut(line, vertices, triangle, best)) {
    case kVerticalLineMiss:
      return false;
    case kVerticalLinePassed:
      return ProcessLineTrianglePastCuts(line, vertices, triangle, contact, best, takeEqual);
    case kVerticalLineUnsure:
      break;
  }
  return ProcessLineTriangle(line, vertices, triangle, contact, best, takeEqual);
}
inline bool VerticalLineIntersectsTriangle(const CColLine& line, const CColVertex* vertices,
                                           const CColTriangle& triangle) {
  switch (VerticalLineTriangleCut(line, vertices, triangle, 2.0f)) {
    case kVerticalLineMiss:
      return false;
    case kVerticalLinePassed:
      return LineIntersectsTrianglePastCuts(line, vertices, triangle);
    case kVerticalLineUnsure:
      break;
  }
  return LineIntersectsTriangle(line, vertices, triangle);
}

// The box overlaps the cube centre +- radius; touching counts.
// Inline: every model-pair listing and tree walk asks it per part.
inline bool SphereOverlapsBox(const CSphere& s, const CVector& mn, const CVector& mx) {
  const CVector& c = s.centre;
  const float r = s.radius;
  return !(mn.x > c.x + r || mx.x < c.x - r || mn.y > c.y + r || mx.y < c.y - r || mn.z > c.z + r ||
           mx.z < c.z - r);
}
// Strictly inside on every axis.
bool IsPointInBox(const CColBox& box, const CVector& point);
inline bool RectsOverlap(const CRect& a, const CRect& b) { return a.Overlaps(b); }

CVector TriangleNormal(const CVector& a, const CVector& b, const CVector& c);
// Normal, constant (a . normal) and the dominant-axis code: 0/1 +x/-x,
// 2/3 +y/-y, 4/5 +z/-z.
void CalcTrianglePlane(const CVector& a, const CVector& b, const CVector& c, CVector& normal,
                       float& constant, int32_t* axisCode = nullptr);
// The projected inside test of the line-triangle tests: `p` lies in the
// triangle's plane; points on an edge count as inside.
bool IsPointInProjectedTriangle(const CVector& a, const CVector& b, const CVector& c,
                                const CVector& p, int32_t axisCode);
// Whether the line-triangle tests (every form above) take their projected
// inside test on x-y for triangle abc: its normal leans most on z.
bool LineTestsProjectOnXY(const CVector& a, const CVector& b, const CVector& c);
float PointSegmentDistanceSqr(const CVector& start, const CVector& end, const CVector& point);
float PointSegmentDistance(const CVector& start, const CVector& end, const CVector& point);
void ClosestPointsBetweenSegments(const CColLine& s1, const CColLine& s2, CVector& p1, CVector& p2);
inline void DivideVector(CVector& out, const CVector& v, float s) { out = v * (1.0f / s); }
