#pragma once
// Stands a frame transform on the ground under a position, so placed props
// and tracks follow slopes. The ground comes from the world's line test
// through a hook its owner (the world's queries, `world/queries`; not
// filled) fills; empty, there is no ground.
#include "app/core/vector.h"
#include "engine/core/ni_transform.h"

struct GroundProbeHooks {
  // A vertical line from `from` down to `toZ`: the hit point and the
  // surface normal, or false for no hit.
  bool (*testVerticalLine)(const CVector& from, float toZ, CVector* hitPoint,
                           CVector* hitNormal) = nullptr;
};
void SetGroundProbeHooks(const GroundProbeHooks& hooks);
const GroundProbeHooks& GetGroundProbeHooks();

// Right, up and forward become the rotation's columns and the (grounded)
// position its translation. Never yields NaN: with no ground the position
// is kept and up is vertical; a direction along up (or none) takes a fixed
// horizontal axis instead.
void AlignMatrixToGround(NiTransform* transform, const CVector& position, const CVector& direction,
                         float heightOffset);
