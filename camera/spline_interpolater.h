#pragma once
// Carries one point along a Catmull-Rom curve through a list of points:
// from rest at the first, accelerating to a top speed in world units per
// second, braking to rest on the last. Segment lengths are measured once,
// when the curve is built.
#include <cstdint>

#include "app/core/vector.h"

struct SplineKnot {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // Length of the curve segment that ends at this knot.
  float length = 0.0f;
};

// The point at t of the uniform Catmull-Rom segment from p1 (t = 0) to p2
// (t = 1); t is not limited.
CVector EvaluateCatmullRom(const CVector& p0, const CVector& p1, const CVector& p2,
                           const CVector& p3, float t);
// Re-spaces the outer control points of a segment to its chord length.
void FitOuterControlPoints(CVector& p0, const CVector& p1, const CVector& p2, CVector& p3);

class SplineInterpolater {
 public:
  SplineInterpolater() = default;
  virtual ~SplineInterpolater();
  SplineInterpolater(const SplineInterpolater&) = delete;
  SplineInterpolater& operator=(const SplineInterpolater&) = delete;

  // A run from rest along the points (a point read past the end is the last
  // one); refused, with a log line, without points.
  bool Build(const CVector* points, int32_t count);
  void Clear();
  void Update(float dt);
  CVector GetPosition() const { return position; }
  void SetMaxSpeed(float speed) { maxSpeed = speed; }
  // Exactly 0 also puts the speed at the maximum at once.
  void SetAcceleration(float a);
  void SetDeceleration(float d) { deceleration = d; }
  int32_t GetKnotCount() const { return knotCount; }
  const SplineKnot& GetKnot(int32_t i) const;

  void UpdateSpeed(float dt);
  void Advance(float dt);
  void NextSegment();

  CVector position;
  CVector startControl;
  CVector endControl;
  int32_t segment = 0;
  float acceleration = 5.0f;
  float deceleration = 5.0f;
  float maxSpeed = 30.0f;
  float speed = 0.0f;
  float distance = 0.0f;
  float t = 0.0f;

 private:
  void Append(const CVector& at, float length);
  CVector KnotPoint(int32_t i) const;
  void FitSegment();

  SplineKnot* knots = nullptr;
  int32_t knotCapacity = 0;
  int32_t knotCount = 0;
};
