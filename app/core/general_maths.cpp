/*
 * Provides helpers for angles, smoothing, 2D intersection and text lookup. The heading functions
 * here reduce to HeadingBetweenPoints, with WrapAngle after it where a wrapped result is wanted,
 * and the segment test builds on the line test. The approach functions keep their progress in
 * references the caller owns, so the same variables must be passed back on each call.
 */
#include "app/core/general_maths.h"

#include <cmath>

#include "app/core/random_generator.h"

namespace {

// Beyond this WrapAngle's subtraction loops would take too long and lose
// precision, so it wraps through degrees instead.
constexpr float kFourPi = 2.0f * kTwoPi;

inline float Abs(float x) { return x < 0.0f ? -x : x; }

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool SameText(const char* a, const char* b, bool ignoreCase) {
  for (;; ++a, ++b) {
    const char ca = ignoreCase ? AsciiUpper(*a) : *a;
    const char cb = ignoreCase ? AsciiUpper(*b) : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

}  // namespace

float SafeAcos(float x) {
  if (x >= 1.0f) return 0.0f;
  if (x <= -1.0f) return kPi;
  // NaN lands here too and stays NaN.
  return std::acos(x);
}

float FloorFloat(float x) { return std::floor(x); }

// Not clamped to the two points: from 0 at x 0 to 100 at x 10, x 5 gives 50 and x 15 gives 150.
float InterpolateLinear(float x, float y0, float x0, float y1, float x1) {
  if (Abs(x1 - x0) < 0.00001f) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

bool SolveQuadratic(float a, float b, float c, float& r1, float& r2) {
  if (a == 0.0f) {
    // Not a quadratic: one root of b x + c, or none.
    if (b == 0.0f) return false;
    r1 = r2 = -c / b;
    return true;
  }
  const float d = b * b - 4.0f * a * c;
  if (d < 0.0f) return false;
  const float root = std::sqrt(Abs(d));
  r2 = (root - b) * 0.5f / a;
  r1 = (-b - root) * 0.5f / a;
  return true;
}

float WrapAngle0To2PiFast(float x) {
  float r = x - std::trunc(x / kTwoPi) * kTwoPi;
  // trunc rounds towards zero, so a negative input leaves a negative rest: -pi/2 stays -pi/2 until
  // the added turn makes it 3 pi/2.
  if (r < 0.0f) r += kTwoPi;
  return r;
}

float WrapAngle(float x) {
  if (Abs(x) < kFourPi) {
    while (x > kPi) x -= kTwoPi;
    while (x < -kPi) x += kTwoPi;
    return x;
  }
  // Whole degrees modulo a turn, then the fraction back on, with the sign of
  // the input. fmod keeps huge and non-finite values out of integer casts.
  const float degrees = Abs(x) * (180.0f / kPi);
  const float whole = std::trunc(degrees);
  float wrapped = std::fmod(whole, 360.0f) + (degrees - whole);
  // 7.5 pi is 1350 degrees, which leaves 270 and becomes -90, or -pi/2.
  if (wrapped > 180.0f) wrapped -= 360.0f;
  if (x < 0.0f) wrapped = -wrapped;
  return wrapped * (kPi / 180.0f);
}

float WrapAngle0To2Pi(float x) { return WrapAngle(x - kPi) + kPi; }

float AngleDifference(float from, float to) {
  float d = WrapAngle0To2PiFast(to) - WrapAngle0To2PiFast(from);
  // Two wrapped angles can differ by almost a turn: 350 to 10 degrees gives -340 first, and adding
  // a turn makes it 20.
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return d;
}

float AngleOfXY(float x, float y) {
  if (x == 0.0f && y == 0.0f) return 0.0f;
  const float a = std::atan2(y, x);
  return a <= 0.0f ? a + kTwoPi : a;
}

// Solves (-sin h, cos h) for the direction from the second point to the first. atan covers only
// half a turn, so a positive dy needs pi added or taken off. For (1, 1) seen from (0, 0), dx and
// dy are -1 and the heading is -pi/4. Coinciding points give -pi/2.
float HeadingBetweenPoints(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  if (dy == 0.0f) return dx > 0.0f ? kHalfPi : -kHalfPi;
  if (dy < 0.0f) return -std::atan(dx / dy);
  return (dx > 0.0f ? kPi : -kPi) - std::atan(dx / dy);
}

float GetHeadingToOrigin(const CVector& p) { return HeadingBetweenPoints(0.0f, 0.0f, p.x, p.y); }

float GetHeadingFromOrigin(const CVector& p) {
  return WrapAngle(HeadingBetweenPoints(p.x, p.y, 0.0f, 0.0f));
}

float GetHeadingFromTo(const CVector& a, const CVector& b) {
  const CVector d = b - a;
  return WrapAngle(HeadingBetweenPoints(d.x, d.y, 0.0f, 0.0f));
}

float AngleToHeading(float angle) {
  return WrapAngle(HeadingBetweenPoints(std::cos(angle), std::sin(angle), 0.0f, 0.0f));
}

float GetElevationAngle(const CVector& v) {
  const float length = v.Magnitude();
  if (length == 0.0f) return 0.0f;
  // Rounding can take the ratio a hair past 1.
  return std::asin(Clamp(v.z / length, -1.0f, 1.0f));
}

float AngleBetweenDirections(const CVector& u, const CVector& v, bool flag) {
  // n is u turned a quarter clockwise, so the sign of s tells v's side, which acos alone cannot.
  // With u = (0, 1) and v = (1, 0), s is 1 and c is 0: flag set gives pi/2, clear gives 3 pi/2.
  CVector n(u.y, -u.x, 0.0f);
  n.Normalise();
  const float s = DotProduct(v, n);
  const float c = DotProduct(u, v);
  if (Abs(c + 1.0f) <= 0.00001f) return kPi;
  if (Abs(c - 1.0f) <= 0.00001f) return 0.0f;
  const float a = SafeAcos(c);
  if ((s >= 0.0f && flag) || (s < 0.0f && !flag)) return a;
  return kTwoPi - a;
}

void ApproachFloat(float& out, float& previous, float target, float step) {
  if (previous != kUnsetFloat) {
    const float d = Abs(target - previous);
    // Landing exactly once the step covers the distance keeps the value from swinging about the
    // target.
    if (step >= d)
      out = target;
    else
      out = target > previous ? previous + step : previous - step;
  } else {
    out = target;
  }
  previous = out;
}

void ApproachShortRandomly(uint16_t& out, uint16_t& previous, uint16_t target) {
  if (previous != kUnsetShort && previous != target && previous != 255) {
    if (target == 255) {
      out = 255;
      return;
    }
    out = previous;
    // Half the calls leave out at previous, so the value moves one unit per two calls on average.
    if (g_randomGenerator.Chance(0.5f))
      out = static_cast<uint16_t>(target > previous ? previous + 1 : previous - 1);
  } else {
    out = target;
  }
  previous = out;
}

void ApproachWithAcceleration(float& value, float& velocity, float target, float acceleration,
                              float tolerance, float timeStep) {
  const float t = 0.02f * timeStep;
  const float diff = target - value;
  const float a = diff < 0.0f ? -Abs(acceleration) : Abs(acceleration);
  if (tolerance >= Abs(diff)) {
    value = target;
    velocity = 0.0f;
    return;
  }
  if (velocity * diff < 0.0f) velocity = 0.0f;
  // Uses the velocity from before this frame's gain: at rest, with acceleration 100 and timeStep
  // 1, t is 0.02, r is 0.02 and the velocity becomes 2.
  float r = t * t * a * 0.5f + t * velocity;
  velocity += t * a;
  if (Abs(r) > Abs(diff)) r = diff;
  value += r;
}

bool IntersectLines2D(const CVector2D& p0, const CVector2D& d0, const CVector2D& p1,
                      const CVector2D& d1, LineIntersection2D& out) {
  const CVector2D q = p1 - p0;
  const float len0 = d0.MagnitudeSqr();
  const float len1 = d1.MagnitudeSqr();
  out.offset = q;
  out.dir0LengthSq = len0;
  out.t0 = out.t1 = 0.0f;
  if (len0 == 0.0f) {
    // Every test below scales by |d0|^2: a point as the first line would
    // count as lying on anything.
    out.kind = kIntersectNone;
    return false;
  }
  // A zero d1 is a point, which the parallel test places on line 0 or not.
  const float c = d1.x * d0.y - d0.x * d1.y;
  // c is |d0||d1| times the sine of the angle between the lines, up to sign, so the test is
  // relative to their lengths and treats sines up to 0.001 as parallel. For d0 = (2, 0), d1 = (0,
  // 2) and q = (1, -1), c is -4 and t0 and t1 are both 0.5.
  if (len0 * 1e-6f * len1 < c * c) {
    out.kind = kIntersectPoint;
    out.t0 = (d1.x * q.y - q.x * d1.y) / c;
    out.t1 = (d0.x * q.y - q.x * d0.y) / c;
    return true;
  }
  const float v = q.y * d0.x - q.x * d0.y;
  out.kind = len0 * 1e-6f * q.MagnitudeSqr() < v * v ? kIntersectNone : kIntersectOverlap;
  return out.kind != kIntersectNone;
}

bool IntersectSegments2D(const CVector2D& p0, const CVector2D& d0, const CVector2D& p1,
                         const CVector2D& d1, SegmentIntersection2D& out) {
  LineIntersection2D lines;
  IntersectLines2D(p0, d0, p1, d1, lines);
  out.kind = kIntersectNone;
  out.params[0] = out.params[1] = 0.0f;
  if (lines.kind == kIntersectPoint) {
    if (lines.t0 < 0.0f || lines.t0 > 1.0f || lines.t1 < 0.0f || lines.t1 > 1.0f) return false;
    out.kind = kIntersectPoint;
    out.params[0] = lines.t0;
    out.params[1] = lines.t1;
    return true;
  }
  if (lines.kind != kIntersectOverlap) return false;

  // Collinear: project the second segment's ends onto the first, in units of
  // |d0|^2.
  const float d0d1 = DotProduct2D(d0, d1);
  float a = DotProduct2D(d0, lines.offset);
  float b = a + d0d1;
  // With d0 = (4, 0), p1 - p0 = (6, 0) and d1 = (-4, 0), a is 24 and b is 8. The swap orders them
  // as 8 to 24 against f = 16, so the overlap is 0.5 to 1.
  if (d0d1 <= 0.0f) {
    const float swap = a;
    a = b;
    b = swap;
  }
  const float f = lines.dir0LengthSq;
  // Where on the second segment a point of the first lies.
  auto onSecond = [&](float t) {
    const float len1 = d1.MagnitudeSqr();
    return len1 == 0.0f ? 0.0f : DotProduct2D(p0 + t * d0 - p1, d1) / len1;
  };
  if (b < 0.0f || a > f) return false;
  if (b == 0.0f) {
    out.kind = kIntersectPoint;
    out.params[0] = 0.0f;
    out.params[1] = onSecond(0.0f);
  } else if (a < f) {
    // A zero-length second segment strictly inside the first has a == b and is reported as an
    // overlap of no width.
    out.kind = kIntersectOverlap;
    out.params[0] = MaxFloat(0.0f, a / f);
    out.params[1] = MinFloat(1.0f, b / f);
  } else {
    out.kind = kIntersectPoint;
    out.params[0] = 1.0f;
    out.params[1] = onSecond(1.0f);
  }
  return true;
}

int FindStringInTable(const char* const* table, int count, const char* text, int defaultIndex,
                      bool ignoreCase) {
  // A null table or text counts as not found.
  if (!table || !text) return defaultIndex;
  for (int i = 0; i < count; ++i)
    if (table[i] && SameText(table[i], text, ignoreCase)) return i;
  return defaultIndex;
}
