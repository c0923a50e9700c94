#include "peds/balance_meter.h"

#include <cmath>

#include "platform/crand.h"

void CBalanceMeter::Clear() {
  position = 0.0f;
  rate = 0.0f;
}

void CBalanceMeter::Start() {
  position = 0.0f;
  rate = 0.0f;
  spare = 0.0f;
  startGain = initialGain;
  // A random push to one side, uniform over the push range.
  const float u =
      (static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax) * 2.0f - 1.0f) *
      pushRange;
  rate = limit * u;
}

void CBalanceMeter::Update(float input, float balanceControl, float dt) {
  // A step of no time would divide by zero below: nothing moves.
  if (!(dt > 0.0f)) return;
  const float a = position;
  rate += std::tan(a) * gain;
  gain += gainGrowth * dt;
  if (gain > maximumGain) gain = maximumGain;
  position += gain * balanceControl * input * dt;
  position += rate * dt;
  rate = (position - a) / dt;
}
