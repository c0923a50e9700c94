#pragma once
// A frame transform in the engine's form and back, the scale as it is.
#include "engine/core/ni_transform.h"
#include "render/objects/rw_objects.h"

NiTransform ToNiTransform(const RwTransform& t);
RwTransform FromNiTransform(const NiTransform& t);
