#pragma once
// The parametric-static byte the motion tracks and the conditions share.
#include <cstdint>

#include "app/core/name_hash.h"

// The byte the motion tracks set while the parametric value stands still.
void SetParametricStatic(bool value);
bool IsParametricStatic();
