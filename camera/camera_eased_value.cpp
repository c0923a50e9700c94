/*
 * Moves a value from where it stands to a target on the game clock, and goes idle on arrival.
 */
#include "camera/camera_eased_value.h"

#include <cmath>

#include "app/core/frame_timer.h"

void CameraEasedValue::Start(float target, int32_t time, bool ease) {
  startValue = current;
  startTime = CFrameTimer::m_gameTimeMs;
  targetValue = target;
  duration = time;
  eased = ease ? 1 : 0;
}

void CameraEasedValue::Update() {
  if (startTime == 0) return;
  const uint32_t elapsed = CFrameTimer::m_gameTimeMs - startTime;
  float u = duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(duration) : 1.0f;
  if (u < 1.0f) {
    // Half a sine wave rescaled to 0..1, slow at both ends: u = 0.25 becomes about 0.146 and 0.5
    // stays 0.5.
    if (eased) u = (std::sin((u - 0.5f) * 3.14159265f) + 1.0f) * 0.5f;
    current = startValue + u * (targetValue - startValue);
  } else {
    startTime = 0;
    current = targetValue;
  }
}
