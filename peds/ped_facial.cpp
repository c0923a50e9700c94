#include "peds/ped_facial.h"

#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "platform/crand.h"

namespace {
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// An interval drawn from [low, high) ms.
int32_t Draw(int32_t low, int32_t high) { return low + plat::CRand() % (high - low); }
}  // namespace

void CFacialRamp::Step(float dt) {
  if (rate > 0.0f) {
    current += rate * dt;
    if (current >= target) {
      current = target;
      rate = 0.0f;
    }
  } else if (rate < 0.0f) {
    current += rate * dt;
    if (current <= target) {
      current = target;
      rate = 0.0f;
    }
  }
}

void CFacialRamp::SetTarget(float value, float speed) {
  target = value;
  rate = current < target ? speed : -speed;
}

void CFacialEyeLid::SetMode(int32_t newMode, int32_t interval) {
  mode = newMode;
  if (mode != 0) {
    blinkInterval = interval;
    return;
  }
  const float divisor = rateDivisor != 0.0f && std::isfinite(rateDivisor) ? rateDivisor : 1.0f;
  blinkInterval = static_cast<int32_t>(
      static_cast<float>(Draw(kFacialBlinkIntervalMin, kFacialBlinkIntervalMax)) / divisor);
}

void CFacialEye::SetMode(int32_t newMode, float value, int32_t newInterval) {
  mode = newMode;
  const bool positive = plat::CRand() * 99 / 32767 > 50;
  x.SetTarget(positive ? value : -value, speed);
  changedAt = Now();
  interval = newInterval == -1 ? Draw(kFacialEyeIntervalMin, kFacialEyeIntervalMax) : newInterval;
  if (mode == 0) interval *= 3;
}

void CFacialEye::SetLookTarget(float lx, float ly) {
  x.SetTarget(lx, speed);
  y.SetTarget(ly, speed);
}

void CFacialEye::SetSpeed(float newSpeed) {
  speed = newSpeed;
  x.SetTarget(x.target, speed);
  y.SetTarget(y.target, speed);
}

void CFacialMouth::SetLipHandle(uint32_t handle) {
  lipHandle = handle;
  opening = CFacialRamp{};
  mode = handle != 0 ? 1 : 0;
}

void CFacialMouth::SetSpeed(float newSpeed) {
  speed = newSpeed;
  opening.SetTarget(opening.target, speed);
}

void CFacialMouth::Update(float dt, float lipValue) {
  opening.Step(std::trunc(dt * 1000.0f) / 1000.0f);
  if (mode == 1) {
    opening.current = lipValue;
    opening.rate = 0.0f;
  }
}

void CFacialEyeBrow::SetExpression(int32_t newExpression, int32_t duration) {
  expression = newExpression;
  expressionStart = Now();
  expressionDuration = duration;
}

void CFacialEyeBrow::Timeout() {
  if (expressionDuration == 0) return;
  const uint32_t end = expressionStart + static_cast<uint32_t>(expressionDuration);
  if (static_cast<int32_t>(Now() - end) < 0) return;
  expression = 0;
  expressionStart = Now();
  expressionDuration = 0;
}

CFacialAnimation::CFacialAnimation(CPed* owner) : ped(owner) {
  eyeBrow.ped = owner;
  eyeBrow.expressionStart = Now();
}

void CPed::EnableFacialAnimation(bool on) {
  if (on) {
    if (!facialAnimation) facialAnimation = new CFacialAnimation(this);
    return;
  }
  delete facialAnimation;
  facialAnimation = nullptr;
}

void ApplyFacialTrackRow(CFacialAnimation& face, int32_t kind, int32_t mode, const float* values,
                         bool ending) {
  const float value = values ? values[0] : 0.0f;
  switch (kind) {
    case 0:  // eye
      if (ending) {
        if (mode == 2) {
          face.eye.SetLookTarget(0.0f, 0.0f);
          face.eye.SetMode(3, 0.0f, kFacialTrackInterval);
        }
      } else if (mode == 1) {
        face.eye.SetMode(3, 0.0f, kFacialTrackInterval);
      } else if (mode == 2) {
        face.eye.SetMode(4, 0.0f, kFacialTrackInterval);
        face.eye.SetLookTarget(values ? values[0] : 0.0f, values ? values[1] : 0.0f);
      } else if (mode == 3) {
        face.eye.SetSpeed(values ? values[2] : 0.0f);
      }
      break;
    case 1:  // eyelid
      if (ending) {
        if (mode == 2) {
          face.eyeLid.SetMode(0, kFacialTrackInterval);
          face.SetEyeLidTarget(0.0f);
        }
      } else if (mode == 1) {
        face.eyeLid.SetMode(0, kFacialTrackInterval);
        face.SetEyeLidTarget(0.0f);
      } else if (mode == 2) {
        face.eyeLid.SetMode(2, kFacialTrackInterval);
        face.SetEyeLidTarget(value);
      } else if (mode == 3) {
        face.eyeLid.rateDivisor = value;
      } else if (mode == 4) {
        face.eyeLid.speed = value;
      }
      break;
    case 2:  // eyebrow
      if (ending) {
        if (mode == 3) face.eyeBrow.SetExpression(0, kFacialTrackInterval);
      } else if (mode == 1) {
        face.eyeBrow.brow.SetTarget(value, face.eyeBrow.speed);
      } else if (mode == 2) {
        face.eyeBrow.speed = value;
      } else if (mode == 3) {
        if (std::isfinite(value) && value > -1.0f && value < 5.0f) {
          const int32_t expression = static_cast<int32_t>(value);
          if (expression >= 0 && expression <= 4)
            face.eyeBrow.SetExpression(expression, kFacialTrackInterval);
        }
      }
      break;
    case 3:  // mouth
      if (ending) {
        if (mode == 2) {
          face.mouth.SetMode(0);
          face.mouth.opening.SetTarget(0.0f, face.mouth.speed);
        }
      } else if (mode == 1) {
        face.mouth.SetMode(0);
        face.mouth.opening.SetTarget(0.0f, face.mouth.speed);
      } else if (mode == 2) {
        face.mouth.SetMode(2);
        face.mouth.opening.SetTarget(value, face.mouth.speed);
      } else if (mode == 3) {
        face.mouth.SetSpeed(value);
      }
      break;
    default:
      break;
  }
}
