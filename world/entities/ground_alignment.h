#pragma once
// Stands a frame transform on the ground under a position, so placed props
// and tracks follow slopes. The ground comes from the world's line test,
// asked of the world's queries (`world/queries`) through their service;
// unanswered, there is no ground.
#include "app/core/vector.h"
#include "engine/core/ni_transform.h"

// Right, up and forward become the rotation's columns and the (grounded)
// position its translation. Never yields NaN: with no ground the position
// is kept and up is vertical; a direction along up (or none) takes a fixed
// horizontal axis instead.
void AlignMatrixToGround(NiTransform* transform, const CVector& position, const CVector& direction,
                         float heightOffset);
