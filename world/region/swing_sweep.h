#pragma once
// What a swinging socket touches this frame: the sector cells round the
// socket are walked and each candidate's own collision is swept with a sphere
// along the socket's path. Objects (breakable, not broken) are walked once
// and kept only when nothing stands between the swinger and them; cars are
// tested in every cell that lists them, without a sight line.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

enum class SwingTargets { kObjects, kCars };

// `start` to `bone` is the path, `radius` the sphere's, `reach` the cells' and the bounds'
// margin. Never writes past `max`; the count written.
int32_t FindSwingTouches(SwingTargets targets, const CVector& bone, const CVector& start,
                         float radius, float reach, CEntity** out, int32_t max);
