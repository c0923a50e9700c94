// Small movement utilities of the ped: its recent-position ring and the side
// a direction lies on.
#include <cmath>

#include "peds/ped.h"

namespace {
constexpr float kHungUpDistance = 0.2f;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
}  // namespace

void CPed::RecordPosition() {
  recentPositionIndex = (recentPositionIndex + 1) & 3;
  recentPositions[recentPositionIndex] = GetPosition();
  if (recentPositionCount < 4) ++recentPositionCount;
}

void CPed::ResetPositionHistory() {
  recentPositionIndex = -1;
  recentPositionCount = 0;
}

bool CPed::IsHungUp() const {
  if (recentPositionIndex != 3 || recentPositionCount < 4) return false;
  const float dx = recentPositions[0].x - recentPositions[3].x;
  const float dy = recentPositions[0].y - recentPositions[3].y;
  return dx * dx + dy * dy <= kHungUpDistance * kHungUpDistance;
}

int32_t CPed::GetQuadrant(const CVector& direction) const {
  // Headings turn anticlockwise from +y: forward is (-sin h, cos h).
  const float heading = std::atan2(-direction.x, direction.y);
  float relative = std::fmod(heading - facts.Heading + kPi / 4.0f, kTwoPi);
  if (relative < 0.0f) relative += kTwoPi;
  return static_cast<int32_t>(relative / (kPi / 2.0f)) & 3;
}
