#include "app/core/general_maths.h"

#include <cmath>

float SafeAcos(float x) {
  if (x >= 1.0f) return 0.0f;
  if (x <= -1.0f) return kPi;
  // NaN lands here too and stays NaN.
  return std::acos(x);
}
