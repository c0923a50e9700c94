#pragma once
// NiTransform::Compose written straight into a transform that is neither
// input, for the walks that place a whole tree: the same bits, no copy.
#include "engine/core/ni_transform.h"

void NiComposeTransformInto(const NiTransform& parent, const NiTransform& child, NiTransform& out);
