// Small movement utilities of the ped: its recent-position ring and the side
// a direction lies on.
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "peds/ped.h"
#include "platform/crand.h"

namespace {
constexpr float kHungUpDistance = 0.2f;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

bool IsRumbleSurface(uint8_t surface) {
  return surface == 8 || surface == 35 || surface == 42 || surface == 56 || surface == 58;
}
constexpr uint8_t kBumpySurface = 59;
}  // namespace

void CPed::RecordPosition() {
  // The ring has four slots. After a reset the index is -1, so the first position goes into slot
  // 0.
  recentPositionIndex = (recentPositionIndex + 1) & 3;
  recentPositions[recentPositionIndex] = GetPosition();
  if (recentPositionCount < 4) ++recentPositionCount;
}

void CPed::ResetPositionHistory() {
  recentPositionIndex = -1;
  recentPositionCount = 0;
}

bool CPed::IsHungUp() const {
  // With the newest position in slot 3 of a full ring, slot 0 holds the oldest, so the test spans
  // three moves. At other indexes the answer is false, which makes this a check on one record in
  // four.
  if (recentPositionIndex != 3 || recentPositionCount < 4) return false;
  const float dx = recentPositions[0].x - recentPositions[3].x;
  const float dy = recentPositions[0].y - recentPositions[3].y;
  return dx * dx + dy * dy <= kHungUpDistance * kHungUpDistance;
}

int32_t CPed::GetQuadrant(const CVector& direction) const {
  // Headings turn anticlockwise from +y: forward is (-sin h, cos h).
  const float heading = std::atan2(-direction.x, direction.y);
  // The added eighth of a turn centres each quarter on its direction: 0 ahead, 1 left, 2 behind, 3
  // right. Facing +y with a direction of -x gives 90 + 45 = 135 degrees, hence 1. The mask below
  // turns a 4 from rounding back into 0.
  float relative = std::fmod(heading - facts.Heading + kPi / 4.0f, kTwoPi);
  if (relative < 0.0f) relative += kTwoPi;
  return static_cast<int32_t>(relative / (kPi / 2.0f)) & 3;
}

void CPed::UpdatePadVibration() {
  if (!IsPlayer()) return;
  const float speed2 = moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y;
  if (IsRumbleSurface(surfaceType) && speed2 > 0.01f) {
    StartPadVibration(0, 75, static_cast<uint8_t>(static_cast<int32_t>(speed2 * 50.0f + 1.0f)),
                      true);
    return;
  }
  if (surfaceType != kBumpySurface || speed2 <= 0.025f) return;
  // Once each time the game clock crosses a 256 ms boundary.
  if ((CFrameTimer::m_gameTimeMs >> 8) == (CFrameTimer::m_previousGameTimeMs >> 8)) return;
  // The threshold is drawn between 0 and 0.08, so faster movement shakes the pad more often: a
  // squared speed of 0.04 passes about half the time, and one above 0.08 passes each time.
  const float threshold = 0.08f * static_cast<float>(plat::CRand()) / plat::kCRandMax;
  if (speed2 <= threshold) return;
  StartPadVibration(0, static_cast<int32_t>(speed2 * 35.0f) * 30,
                    static_cast<uint8_t>(static_cast<int32_t>(speed2 * 15.0f)), true);
}
