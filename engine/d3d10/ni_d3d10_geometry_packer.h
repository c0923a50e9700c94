#pragma once
// The packers that fill a geometry's second-renderer data from its model
// data through a shader declaration: triangle shapes and strips (skinned in
// partitions or not), lines and particles (camera-facing quads).
#include <cstdint>

#include "engine/core/ni_point3.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"

class NiGeometryData;
class NiSkinInstance;
class NiTransform;

// Each answers false when a stream cannot be made, locked or packed.
bool NiD3D10PackTriShapeData(NiD3D10GeometryData& data, NiGeometryData& model,
                             const NiSkinInstance* skin, NiD3D10ShaderDeclaration& declaration,
                             bool force);
bool NiD3D10PackLinesData(NiD3D10GeometryData& data, NiGeometryData& model,
                          NiD3D10ShaderDeclaration& declaration, bool force);
bool NiD3D10PackParticlesData(NiD3D10GeometryData& data, NiGeometryData& model,
                              NiD3D10ShaderDeclaration& declaration, const NiPoint3& cameraRight,
                              const NiPoint3& cameraUp, bool force);

// The skin's bone palette for this frame: each bone's combined transform
// (skin to bone, the bone's world, then the root's inverse world unless the
// palette is in world space) as 4 x 4 or, with 3 rows, 3 x 4 matrices,
// transposed on request. With world space the root's world matrix is kept
// beside it. Done once a frame for a row count.
void UpdateBoneMatrices(const NiSkinInstance* skin, const NiTransform& world, bool transpose,
                        uint32_t rows, bool worldSpace);
