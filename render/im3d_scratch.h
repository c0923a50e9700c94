#pragma once
// The shared Im3D scratch batch: callers reserve room for their vertices and
// indices, fill it and add the first vertex's number to their indices; a
// flush draws everything held as one triangle list. The ring sector (a flat
// arc of a ring, drawn as one strip) fills it too. Main thread only.
#include <cstdint>

#include "render/colour_rgba.h"

struct RwIm3DVertex;
class CMatrix;
class NiTexture;
class NiTransform;
class RwMeshInstance;

constexpr uint32_t kIm3DScratchVertices = 2865;
constexpr uint32_t kIm3DScratchIndices = 5732;

// Room for `indexCount` indices and `vertexCount` vertices, flushing first
// when they would pass the batch's size. False (nothing handed out) for a
// request larger than the whole batch.
bool ReserveIm3DScratch(uint32_t indexCount, uint32_t vertexCount, uint16_t** outIndices,
                        RwIm3DVertex** outVertices, uint32_t* outBaseVertex);
// Draws what is held (no transform, textured) and empties the batch.
void FlushIm3DScratch();
// Empties the batch without drawing.
void ResetIm3DScratch();
uint32_t GetIm3DScratchVertexCount();
uint32_t GetIm3DScratchIndexCount();

// `segments` + 1 pairs of vertices (inner radius, then outer) along an arc
// of `degrees` in the transform's xy plane, the arc centred on the x axis's
// far side when `centred`; drawn untextured as one strip. Nothing for no
// segments or more than the batch holds.
void DrawIm3DRingSector(const NiTransform* transform, const CColourRGBA& colour, float inner,
                        float outer, float degrees, int32_t segments, bool centred);

// A free-standing atomic drawing its own copy of the source's object: what a
// placed copy of a model template is drawn from. Null without an object.
RwMeshInstance* CloneMeshInstance(const RwMeshInstance* source);
// The atomic's triangles placed by the matrix (its axes may carry a scale),
// tinted, through the scratch batch with the texture (null: untextured) and
// the render states set: the batch reaches the frame as Im3D draws do.
void DrawMeshInstanceIm3D(RwMeshInstance* atomic, const CMatrix& m, float scale,
                          const uint8_t rgba[4], NiTexture* texture);
