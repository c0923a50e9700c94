/*
 * Drops a vertical probe through a position, takes height and slope from what it hits, and builds
 * three perpendicular axes from the slope and the given direction.
 */
#include "world/entities/ground_alignment.h"

#include <cmath>

#include "services/world_service.h"

namespace {
bool Finite(const CVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit vector, or false when it is too short or not finite.
bool Unit(CVector* v) {
  if (!Finite(*v)) return false;
  const float length = v->Magnitude();
  // Finite components can still overflow when squared, so the length is tested for infinity as
  // well.
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  *v *= 1.0f / length;
  return true;
}
}  // namespace

void AlignMatrixToGround(NiTransform* transform, const CVector& position, const CVector& direction,
                         float heightOffset) {
  if (!transform) return;
  CVector up(0.0f, 0.0f, 1.0f);
  CVector at = position;
  CVector hit, normal;
  // For z = 10 the probe runs from 11 down to -89.
  if (svc::World().TestVerticalLine(CVector(position.x, position.y, position.z + 1.0f),
                                    position.z + 1.0f - 100.0f, hit, normal) &&
      Finite(hit)) {
    if (Unit(&normal)) up = normal;
    at = CVector(hit.x, hit.y, hit.z + heightOffset);
  }
  CVector d(-direction.x, -direction.y, -direction.z);
  CVector right = CrossProduct(d, up);
  if (!Unit(&d) || !Unit(&right)) {
    // No direction across the ground: any horizontal axis will do.
    const CVector axis =
        std::fabs(up.x) < 0.9f ? CVector(1.0f, 0.0f, 0.0f) : CVector(0.0f, 1.0f, 0.0f);
    // The chosen axis is well away from up, so this product cannot vanish.
    right = CrossProduct(axis, up);
    Unit(&right);
  }
  // On flat ground, direction (0,1,0) gives right (-1,0,0) and forward (0,1,0), the direction
  // itself.
  CVector forward = CrossProduct(right, up);
  Unit(&forward);
  transform->m_Rotate.SetColumns(NiPoint3(right.x, right.y, right.z), NiPoint3(up.x, up.y, up.z),
                                 NiPoint3(forward.x, forward.y, forward.z));
  transform->m_Translate = NiPoint3(at.x, at.y, at.z);
}
