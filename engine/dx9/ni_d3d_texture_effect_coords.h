#pragma once
// How fixed-function stages draw a texture effect: one function per
// coordinate-generation mode picks what the device generates (camera-space
// position, reflection vector or normal) and the stage's texture matrix that
// carries it into the effect's projection. Also the name under which
// geometry carries its constant-map attribute cache. Both exist from the
// renderer library's start-up to its shutdown.
#include <cstdint>

#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"

class NiD3DTextureUnit;
class NiDX9Renderer;

// (projection, translation, stage, plain-or-saved flag, renderer).
using NiD3DCoordGenFunction = void (*)(const NiMatrix3& projection, const NiPoint3& translation,
                                       NiD3DTextureUnit& stage, bool saved,
                                       const NiDX9Renderer* renderer);

namespace NiD3DTextureEffectCoords {
constexpr uint32_t kModeCount = 5;
void Create();
void Destroy();
// Null for a mode past the table or while the table does not exist.
NiD3DCoordGenFunction Get(uint32_t mode);
// "__ZOV_SCMData" while the library runs; null otherwise.
const char* SCMDataName();
}  // namespace NiD3DTextureEffectCoords
