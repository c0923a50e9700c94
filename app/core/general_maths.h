#pragma once
// Small numeric helpers shared by gameplay code: angles (radians), clamps,
// interpolation and smoothing, 2D line tests, a quadratic solver and a string
// table lookup. Heading h faces (-sin h, cos h, 0), so heading 0 faces +y;
// angle a points along (cos a, sin a, 0).
#include <cstdint>

#include "app/core/vector.h"

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;

// Previous values holding these have not been set yet.
constexpr float kUnsetFloat = 13571113.0f;
constexpr uint16_t kUnsetShort = 64179;  // -1357 as a signed short

// acos with the argument clamped: 0 for x >= 1, pi for x <= -1.
float SafeAcos(float x);

// min when min > v, else max when max < v, else v.
inline float Clamp(float v, float min, float max) { return min > v ? min : (max < v ? max : v); }
// On a tie, the second.
inline float MinFloat(float a, float b) { return a < b ? a : b; }
inline float MaxFloat(float a, float b) { return a > b ? a : b; }
float FloorFloat(float x);
inline bool IsWithinTolerance(float a, float b, float tolerance) {
  const float d = a - b;
  return tolerance >= (d < 0.0f ? -d : d);
}
// y0 when x0 and x1 are closer than 0.00001.
float InterpolateLinear(float x, float y0, float x0, float y1, float x1);
// Roots of a x^2 + b x + c; false when there are none. r1 <= r2 for a > 0.
// A zero a solves the linear equation instead.
bool SolveQuadratic(float a, float b, float c, float& r1, float& r2);

// [0, 2 pi).
float WrapAngle0To2PiFast(float x);
// [-pi, pi].
float WrapAngle(float x);
float WrapAngle0To2Pi(float x);
// From `from` to `to` the short way, in [-pi, pi].
float AngleDifference(float from, float to);
// Polar angle in (0, 2 pi]: (1, 0) gives 2 pi; (0, 0) gives 0.
float AngleOfXY(float x, float y);
// The heading that faces from (x2, y2) towards (x1, y1); not wrapped.
float HeadingBetweenPoints(float x1, float y1, float x2, float y2);
// Heading that faces from p towards the origin; not wrapped.
float GetHeadingToOrigin(const CVector& p);
// Heading that faces from the origin towards p, wrapped.
float GetHeadingFromOrigin(const CVector& p);
// Heading that faces from a towards b, wrapped.
float GetHeadingFromTo(const CVector& a, const CVector& b);
float AngleToHeading(float angle);
inline CVector HeadingToForward(float heading) {
  return {-std::sin(heading), std::cos(heading), 0.0f};
}
inline CVector AngleToDirection(float angle) { return {std::cos(angle), std::sin(angle), 0.0f}; }
// asin(z / |v|); 0 for the zero vector.
float GetElevationAngle(const CVector& v);
// Angle in [0, 2 pi) from the horizontal unit direction u to the unit
// direction v; `flag` chooses which side counts as the short one.
float AngleBetweenDirections(const CVector& u, const CVector& v, bool flag);

// out = previous moved at most `step` towards target (target at once when
// previous is kUnsetFloat); previous = out.
void ApproachFloat(float& out, float& previous, float target, float step);
// Steps one unit towards target on half the draws of the global generator;
// 255 is a value that is jumped to and from at once.
void ApproachShortRandomly(uint16_t& out, uint16_t& previous, uint16_t target);
// Moves value towards target under constant acceleration over one frame of
// `timeStep` units of 20 ms (the frame timer's step), never overshooting.
void ApproachWithAcceleration(float& value, float& velocity, float target, float acceleration,
                              float tolerance, float timeStep);

// Kinds of a 2D line or segment test.
enum : int { kIntersectNone = 0, kIntersectPoint = 1, kIntersectOverlap = 2 };

struct LineIntersection2D {
  CVector2D offset;           // p1 - p0
  float dir0LengthSq = 0.0f;  // |d0|^2
  int kind = kIntersectNone;
  float t0 = 0.0f, t1 = 0.0f;  // parameters on each line for kind 1
};
// Lines p0 + t0 d0 and p1 + t1 d1. Kind 1 meets at one point, 2 is the same
// line (or a zero d1 whose point lies on line 0), 0 disjoint (or a zero d0);
// true unless kind 0.
bool IntersectLines2D(const CVector2D& p0, const CVector2D& d0, const CVector2D& p1,
                      const CVector2D& d1, LineIntersection2D& out);

struct SegmentIntersection2D {
  int kind = kIntersectNone;
  // Kind 1: t on the first segment and s on the second. Kind 2: the overlap
  // as an interval of t on the first segment.
  float params[2] = {0.0f, 0.0f};
};
// Segments p0 + t d0 and p1 + s d1 for t, s in [0, 1], ends included; true
// unless kind 0. A zero-length first segment never meets anything; a
// zero-length second one meets the first where its point lies on it.
bool IntersectSegments2D(const CVector2D& p0, const CVector2D& d0, const CVector2D& p1,
                         const CVector2D& d1, SegmentIntersection2D& out);

// First index whose entry equals text (ASCII case ignored when ignoreCase),
// else defaultIndex. Null entries never match.
int FindStringInTable(const char* const* table, int count, const char* text, int defaultIndex,
                      bool ignoreCase);
