/*
 * Moves a point along a smooth curve by keeping a distance travelled within one segment at a time.
 * Build stores the points as knots with a measured length each, after one extra knot ahead of the
 * first. Segment s therefore runs from knot s + 1 to knot s + 2, and its length is kept at the
 * latter. Update then sets the speed, advances the distance and evaluates the curve, in that
 * order.
 */
#include "camera/spline_interpolater.h"

#include <cstring>

#include "platform/log.h"

CVector EvaluateCatmullRom(const CVector& p0, const CVector& p1, const CVector& p2,
                           const CVector& p3, float t) {
  // The weights add up to 1 for every t. Halfway they are -0.0625, 0.5625, 0.5625 and -0.0625.
  const float t2 = t * t, t3 = t2 * t;
  // (1, t, t^2, t^3) times the basis rows, one weight per control point.
  const float w0 = -0.5f * t + t2 - 0.5f * t3;
  const float w1 = 1.0f - 2.5f * t2 + 1.5f * t3;
  const float w2 = 0.5f * t + 2.0f * t2 - 1.5f * t3;
  const float w3 = -0.5f * t2 + 0.5f * t3;
  return w0 * p0 + w1 * p1 + w2 * p2 + w3 * p3;
}

// Only the distance of the outer points changes, not their direction: with p1 and p2 10 units
// apart, a p0 that is 40 from p1 moves in to 10. An outer point that coincides with its neighbour
// has no direction and stays.
void FitOuterControlPoints(CVector& p0, const CVector& p1, const CVector& p2, CVector& p3) {
  const float h = (p1 - p2).Magnitude();
  CVector a = p0 - p1;
  if (a.Magnitude() != 0.0f) {
    a.Normalise();
    p0 = p1 + h * a;
  }
  CVector b = p3 - p2;
  if (b.Magnitude() != 0.0f) {
    b.Normalise();
    p3 = p2 + h * b;
  }
}

SplineInterpolater::~SplineInterpolater() { Clear(); }

void SplineInterpolater::Clear() {
  delete[] knots;
  knots = nullptr;
  knotCapacity = 0;
  knotCount = 0;
}

void SplineInterpolater::Append(const CVector& at, float length) {
  if (knotCount == knotCapacity) {
    const int32_t grown = knotCapacity == 0 ? 1 : knotCapacity * 2;
    SplineKnot* fresh = new SplineKnot[grown];
    if (knotCount) std::memcpy(fresh, knots, sizeof(SplineKnot) * knotCount);
    delete[] knots;
    knots = fresh;
    knotCapacity = grown;
  }
  knots[knotCount++] = SplineKnot{at.x, at.y, at.z, length};
}

const SplineKnot& SplineInterpolater::GetKnot(int32_t i) const {
  static const SplineKnot none;
  if (knotCount == 0) return none;
  if (i < 0) i = 0;
  // Reads beyond the end repeat the last knot, which the segment code relies on for its outer
  // point and after the path has ended.
  if (i >= knotCount) i = knotCount - 1;
  return knots[i];
}

CVector SplineInterpolater::KnotPoint(int32_t i) const {
  const SplineKnot& k = GetKnot(i);
  return CVector(k.x, k.y, k.z);
}

void SplineInterpolater::SetAcceleration(float a) {
  acceleration = a;
  if (a == 0.0f) speed = maxSpeed;
}

void SplineInterpolater::FitSegment() {
  // These two are kept for the whole segment, so this has to run again whenever segment changes.
  startControl = KnotPoint(segment);
  endControl = KnotPoint(segment + 3);
  FitOuterControlPoints(startControl, KnotPoint(segment + 1), KnotPoint(segment + 2), endControl);
}

bool SplineInterpolater::Build(const CVector* points, int32_t n) {
  if (!points || n < 1) {
    plat::Log("camera spline: a path needs at least one point");
    return false;
  }
  // Comes after the check, so a refused call leaves the old path running. The speed limits survive
  // a rebuild; the progress does not.
  Clear();
  speed = distance = t = 0.0f;
  segment = 0;
  auto q = [&](int32_t i) { return points[i < 0 ? 0 : (i >= n ? n - 1 : i)]; };
  CVector d = q(1) - q(0);
  d.NormaliseWithLength();
  // The extra knot lies 5 units behind the first point, in line with the first leg, and gives the
  // first segment its outer control point.
  Append(q(0) - 5.0f * d, 0.0f);
  Append(q(0), 5.0f);
  for (int32_t i = 1; i < n; ++i) {
    const float chord = (q(i) - q(i - 1)).Magnitude();
    float length = 0.0f;
    if (chord != 0.0f) {
      CVector a = q(i - 2), b = q(i - 1), c = q(i), e = q(i + 1);
      FitOuterControlPoints(a, b, c, e);
      float previous = chord;
      // Finer and finer chords until two estimates agree within 0.1.
      for (int32_t s = 2;; ++s) {
        float estimate = 0.0f;
        CVector last = EvaluateCatmullRom(a, b, c, e, 0.0f);
        for (int32_t k = 1; k <= s; ++k) {
          const CVector next =
              EvaluateCatmullRom(a, b, c, e, static_cast<float>(k) / static_cast<float>(s));
          estimate += (next - last).Magnitude();
          last = next;
        }
        // The limit on s ends the loop even when the estimates never settle, as with coordinates
        // that are not finite.
        if (std::fabs(estimate - previous) <= 0.1f || s >= 4096) {
          length = estimate;
          break;
        }
        previous = estimate;
      }
    }
    Append(q(i), length);
  }
  FitSegment();
  return true;
}

void SplineInterpolater::NextSegment() {
  ++segment;
  distance = 0.0f;
  t = 0.0f;
  FitSegment();
}

void SplineInterpolater::UpdateSpeed(float dt) {
  float remaining = GetKnot(segment + 2).length - distance;
  for (int32_t i = segment + 3; i < knotCount; ++i) remaining += knots[i].length;
  const float v = speed, dec = deceleration;
  // 1.5 v^2 / D, as the braking rule is written; with no deceleration the
  // comparison is undefined and counts as not braking.
  const float braking = v * (v / dec) + 0.5f * dec * (v / dec) * (v / dec);
  // At speed 10 and deceleration 5 the rule gives 30, so braking starts once 30 units or less
  // remain.
  if (dec != 0.0f && braking >= remaining)
    speed = v - dec * dt;
  else
    speed = v + acceleration * dt;
  if (speed > maxSpeed) speed = maxSpeed;
  if (speed < 0.0f) speed = 0.0f;
}

void SplineInterpolater::Advance(float dt) {
  const float reached = distance + speed * dt;
  distance = reached;
  const float length = GetKnot(segment + 2).length;
  if (reached > length) {
    // The overshoot carries over: 3.5 plus a step of 1 on a segment of length 4 continues 0.5 into
    // the next. Past the last point all four control points coincide, so the position rests there.
    NextSegment();
    distance = reached - length;
  }
}

void SplineInterpolater::Update(float dt) {
  if (knotCount == 0) return;
  UpdateSpeed(dt);
  Advance(dt);
  const float length = GetKnot(segment + 2).length;
  // A segment of length 0 keeps the t of 0 it started with, which avoids a division by zero.
  if (length > 0.0f) t = distance / length;
  position = EvaluateCatmullRom(startControl, KnotPoint(segment + 1), KnotPoint(segment + 2),
                                endControl, t);
}
