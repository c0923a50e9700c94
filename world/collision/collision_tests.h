#pragma once
// Primitive tests between the parts of collision models, in one common space.
// Contact forms write only when strictly better than `best` (a squared
// distance for sphere tests, a line fraction for line tests) and then
// update it, so one float kept over many parts leaves the closest contact.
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
bool LineIntersectsTriangle(const CColLine& line, const CColVertex* vertices,
                            const CColTriangle& triangle);
// The box overlaps the cube centre +- radius; touching counts.
bool SphereOverlapsBox(const CSphere& sphere, const CVector& min, const CVector& max);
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
float PointSegmentDistanceSqr(const CVector& start, const CVector& end, const CVector& point);
float PointSegmentDistance(const CVector& start, const CVector& end, const CVector& point);
void ClosestPointsBetweenSegments(const CColLine& s1, const CColLine& s2, CVector& p1, CVector& p2);
inline void DivideVector(CVector& out, const CVector& v, float s) { out = v * (1.0f / s); }
