#pragma once
// Immediate-mode 3D drawing: game code hands a plain array of vertices and
// the layer fills one pooled engine geometry per draw from fixed per-frame
// staging, then draws it at once or leaves it on a scene list for the main
// view. Nothing is allocated per draw once the pools are warm.
#include <cstdint>

#include "engine/core/ni_tri_shape.h"

class NiTransform;
class RwRenderStateProperties;

struct RwIm3DVertex {
  float x, y, z;
  float nx, ny, nz;
  // Blue, green, red, alpha in memory order; alpha 128 is fully opaque.
  uint8_t colour[4];
  float u, v;
};
static_assert(sizeof(RwIm3DVertex) == 36, "RwIm3DVertex is a fixed 36-byte record");

enum RwIm3DPrimitive : int32_t {
  kIm3DLineList = 1,
  kIm3DLineStrip = 2,
  kIm3DTriList = 3,
  kIm3DTriStrip = 4,
  kIm3DTriFan = 5,
  kIm3DPoints = 6,
};

// Capacities of one frame; a draw that would pass one draws nothing.
constexpr uint32_t kIm3DMaxVertices = 300000;
constexpr uint32_t kIm3DMaxIndices = 300000;
constexpr uint32_t kIm3DMaxLineVertices = 2048;
constexpr uint32_t kIm3DTriShapePool = 1024;
constexpr uint32_t kIm3DLinesPool = 200;
// Batch flag bit 0: the vertices carry texture coordinates.
constexpr uint32_t kIm3DTextured = 0x1;
// Written into a drawn object's flag word when the draw asks for a marker.
constexpr uint16_t kIm3DMarker = 0x10;

// The pooled objects: an engine geometry that carries the property set the
// immediate render states are copied into. Their data only points into the
// staging arrays, which they never free.
class TriShape : public NiTriShape {
  NiDeclareRTTI;

 public:
  TriShape();
  ~TriShape() override;
  RwRenderStateProperties* GetRenderStateProperties() const { return m_spStates; }

 private:
  NiPointer<RwRenderStateProperties> m_spStates;
};

class Lines : public NiLines {
  NiDeclareRTTI;

 public:
  Lines();
  ~Lines() override;
  RwRenderStateProperties* GetRenderStateProperties() const { return m_spStates; }

 private:
  NiPointer<RwRenderStateProperties> m_spStates;
};

// Makes the array the current batch (flags | 0x18 kept); returns it. A null
// array opens no batch.
RwIm3DVertex* RwIm3DBeginBatch(RwIm3DVertex* vertices, uint32_t count, const NiTransform* transform,
                               uint32_t flags);
// 1 when drawn, 0 otherwise. Without indices the batch's vertices are taken
// in order and indexCount is ignored.
int32_t RwIm3DDrawIndexed(int32_t kind, const uint16_t* indices, uint32_t indexCount,
                          int32_t marker);
int32_t RwIm3DDrawPrimitive(int32_t kind);
// 1 when a batch was open.
int32_t RwIm3DEndBatch();
void RwIm3DSetImmediate(bool on);
bool RwIm3DIsImmediate();
// Later deferred draws go to "Render Close" instead of "Render Last".
void RwIm3DSetOverlay(bool on);
void RwIm3DInit();
// Once a frame, after it has been drawn: the next draws reuse the first
// pooled objects and staging.
void RwIm3DResetFrame();
void RwIm3DShutdown();

struct RwIm3DCounts {
  uint32_t vertices, indices, lineVertices, triShapes, lines;
};
RwIm3DCounts RwIm3DGetFrameCounts();
// The pooled object of the frame's n-th draw of its kind; null when unmade.
TriShape* RwIm3DGetTriShape(uint32_t n);
Lines* RwIm3DGetLines(uint32_t n);
