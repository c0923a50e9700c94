#pragma once
// Swept-sphere tests and the minimum-distance queries they and the camera's
// capsule tests share. Stateless; everything in one space the caller picks.
#include <cstdint>

#include "world/collision/col_model.h"

// origin + t * direction, t in [0, 1].
struct CColSegment {
  CVector origin;
  CVector direction;
};
// origin + s * edge0 + t * edge1, s, t >= 0, s + t <= 1.
struct CColTriangleFrame {
  CVector origin;
  CVector edge0;
  CVector edge1;
};

struct CPlane {
  CVector normal;
  float d = 0.0f;  // n . p + d = 0 on the plane
  void SetFromPointNormal(const CVector& point, const CVector& n);
  void SetFromPoints(const CVector& p1, const CVector& p2, const CVector& p3);
  float Distance(const CVector& p) const { return normal.Dot(p) + d; }
};

// Contact kinds of the sweeps.
constexpr int32_t kSweepContactEdge = 0;  // edge or vertex
constexpr int32_t kSweepContactFace = 1;

float DistSegmentSegmentSqr(const CColSegment& s1, const CColSegment& s2, float* s = nullptr,
                            float* t = nullptr);
float DistSegmentTriangleSqr(const CColSegment& segment, const CColTriangleFrame& triangle,
                             float* s = nullptr, float* t = nullptr, float* segmentParam = nullptr);
float DistPointTriangleSqr(const CVector& point, const CColTriangleFrame& triangle,
                           float* s = nullptr, float* t = nullptr);
float DistPointSegmentSqr(const CVector& point, const CColSegment& segment, float* t = nullptr);
float DistPointSegment(const CVector& point, const CColSegment& segment, float* t = nullptr);
float DistPointLineSqr(const CVector& point, const CVector& a, const CVector& b,
                       CVector* foot = nullptr);
float DistPointLine(const CVector& point, const CVector& a, const CVector& b,
                    CVector* foot = nullptr);
bool IsPointInTriangle(const CVector& a, const CVector& b, const CVector& c, const CVector& p);
bool IsPointInPolygon(int32_t count, const CVector* vertices, const CVector& p);
bool LineIntersection2D(const CVector& p1, const CVector& p2, const CVector& q1, const CVector& q2,
                        float* t = nullptr);
// Roots of |p0 + t (p1 - p0) - centre| = radius: t1 the larger, t2 the smaller.
bool SolveLineSphere(const CSphere& sphere, const CVector& p0, const CVector& p1,
                     int32_t* rootCount = nullptr, float* t1 = nullptr, float* t2 = nullptr);

bool SweepSphereSphere(const CSphere& a, const CSphere& b, float maxFraction, const CVector& moveA,
                       const CVector& moveB, float& fraction, CVector& point);
// Distances are along the unit direction of `movement`, not fractions.
bool SweepSphereTriangle(const CVector vertices[3], const CVector& normal, const CSphere& sphere,
                         const CVector& movement, float& distance, CVector& outNormal,
                         CVector& point, int32_t& kind);
bool SweepSphereQuad(const CVector vertices[4], const CVector& normal, const CSphere& sphere,
                     const CVector& movement, float& distance, CVector& outNormal, CVector& point,
                     int32_t& kind);
// Whether the box swept by a sphere moving from `start` by `movement` can
// reach the triangle at all (a cheap cull before the sweep).
bool SweptSphereBoxTouchesTriangle(const CVector& start, const CVector& movement, float radius,
                                   const CVector& a, const CVector& b, const CVector& c);
bool SweepSphereBox(const CVector& min, const CVector& max, const CSphere& sphere,
                    const CVector& movement, float& distance, CVector& outNormal, CVector& point,
                    int32_t& kind, int32_t& facesHit);
