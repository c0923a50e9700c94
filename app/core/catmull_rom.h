#pragma once
// A full 4 x 4 matrix by rows (only the spline needs one) and the
// Catmull-Rom spline point.
#include "app/core/vector.h"

class Matrix44 {
 public:
  float m[16] = {};

  // this = this * b.
  Matrix44& operator*=(const Matrix44& b);
};

// The point at t of the segment from p1 (t = 0) to p2 (t = 1).
CVector CatmullRomPoint(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3,
                        float t);
