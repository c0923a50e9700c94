/*
 * Resets and starts render-effect records whose values lie in storage lent by the owner through
 * SetStorage. Start copies at most capacity values from the source, and none when the source or
 * the storage is null.
 */
#include "world/entities/ped_render_effect.h"

#include <algorithm>

void PedRenderEffect::Clear() {
  a = b = 0.0f;
  periodCount = currentPeriod = state = 0;
  count = 0;
  c = d = 0.0f;
  if (values)
    for (int32_t i = 0; i < capacity; ++i) values[i] = 0;
}

void PedRenderEffect::Start(float fa, float fb, int32_t periodLimit, float percentC, float percentD,
                            int32_t valueCount, const int32_t* source) {
  a = fa;
  b = fb;
  count = source && values ? std::clamp(valueCount, 0, capacity) : 0;
  for (int32_t i = 0; i < count; ++i) values[i] = source[i];
  periodCount = std::min(periodCount, std::max(periodLimit, 1));
  currentPeriod = 0;
  state = 1;
  c = percentC * 0.01f;
  d = percentD * 0.01f;
}
