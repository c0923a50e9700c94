// The 2D primitive renderer: the lowest layer of all screen drawing. Turns
// rectangles, quads, vertex lists, line strips and grids given on the
// 640 x 480 virtual screen into draws of its own on the screen renderer's
// device: a store batching up to 500 quads, a growable vertex list, three
// dynamic vertex buffers, one index buffer, two vertex layouts and five
// small programs compiled on first use. Positions become the unit square
// (x / 640, y / 480); the screen-space camera or, in screen-depth mode, the
// vertex program maps that onto the viewport. Without a device the stores
// and counts still work and nothing reaches a screen. Main thread only.
#pragma once
#include <cstdint>

#include "platform/gpu.h"
#include "render/colour_rgba.h"

class NiTexture;
struct RwRasterImage;
class NiDX9Renderer;

// One vertex as the device reads it (24 bytes): the colour in blue, green,
// red, alpha byte order.
struct Im2DVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float u = 0.0f, v = 0.0f;
  uint8_t colour[4] = {};
};
static_assert(sizeof(Im2DVertex) == 24);

// A grid vertex (20 bytes): no colour; z is always 0.01.
struct Im2DGridVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(Im2DGridVertex) == 20);

constexpr int32_t kIm2DMaxQuads = 500;
constexpr uint32_t kIm2DVertexBufferBytes = 196608;
constexpr uint32_t kIm2DGridBufferBytes = 81920;
constexpr uint32_t kIm2DIndexBufferBytes = 98304;

// The raster kept on the texture becomes current (none without one).
RwRasterImage* Im2DSetRaster(NiTexture* texture);
void Im2DSetCurrentRaster(RwRasterImage* raster);
RwRasterImage* Im2DGetRaster();

// Colours as red, green, blue, alpha; stored swapped.
void Im2DSetRectColour(const CColourRGBA& colour);
// All four corners one colour, as Im2DSetQuadColours(c, c, c, c).
void Im2DSetQuadColour(const CColourRGBA& colour);
void Im2DSetQuadColours(const CColourRGBA& c0, const CColourRGBA& c1, const CColourRGBA& c2,
                        const CColourRGBA& c3);
void Im2DSetListColour(const CColourRGBA& colour);
void Im2DSetLineColour(const CColourRGBA& colour);
// Texture coordinates in texels, stored as given (the 2D drawing insets them).
void Im2DSetQuadTexCoords(const float uv[8]);
void Im2DSetRectTexCoords(float u0, float v0, float u1, float v1);
// While set, textured draws place depth through the projection alone and
// skip the screen-space camera (the legacy particles use it).
void Im2DSetScreenDepthMode(bool on);
bool Im2DGetScreenDepthMode();

void Im2DDrawRect(float x0, float y0, float z0, float x1, float y1, float z1);
void Im2DDrawQuad(float xA, float yA, float zA, float xB, float yB, float zB, float xC, float yC,
                  float zC, float xD, float yD, float zD);
// Batched: flushes only when the store fills.
void Im2DAddQuad(float xA, float yA, float zA, float xB, float yB, float zB, float xC, float yC,
                 float zC, float xD, float yD, float zD);
// Draws the stored quads; keeps them when no target is bound. The device's
// result (0 when nothing was drawn).
int32_t Im2DFlushQuads();
int32_t Im2DStoredQuads();

void Im2DBeginList(int32_t count);
void Im2DBeginStrip(int32_t count);
void Im2DBeginFan(int32_t count);
void Im2DVertexPos(float x, float y, uint32_t z);
void Im2DVertexUV(float u, float v);
void Im2DEmitVertex();
// count vertices at once, as VertexPos (and VertexUV when uv is given) and
// EmitVertex for each would: xy (and uv) hold count pairs.
void Im2DEmitVertices(const float* xy, const float* uv, int32_t count, uint32_t z);
// The vertices of a ring's steps in pairs, as Im2DEmitVertices would take
// them without uv: for each (cos, sin) of steps, (centre + inner * (cos, sin))
// then (centre + outer * (cos, sin)), the products taken per axis.
void Im2DEmitRingSteps(const float centre[2], const float inner[2], const float outer[2],
                       const float* steps, int32_t count, uint32_t z);
void Im2DEnd();
// The open list: 0 none, 4 list, 5 strip, 6 fan.
int32_t Im2DListType();
int32_t Im2DListCapacity();

// A connected line through count (x, y) points in the line colour.
void Im2DDrawLineStrip(int32_t count, const float* points);
// rect (x0, y0, x1, y1) in the unit square, opaque white, the device texture
// given (0 none).
void Im2DDrawNormalisedRect(const float rect[4], plat::gpu::Handle texture);
void Im2DDrawFullScreenTexture(plat::gpu::Handle texture);
// The unit square as a grid of strips through the grid layout; the caller
// has set programs and textures.
void Im2DDrawGrid(int32_t columns, int32_t rows, const float uvRect[4]);
void Im2DDrawFullScreenGrid(int32_t columns, int32_t rows);

// Buffers go before a device reset and come back on the next use.
void Im2DReleaseDeviceObjects();
void Im2DFreeVertices();
// Everything made on the current device goes (the screen renderer changes).
void Im2DForgetDevice();

// Quads drawn since start (the run's summary), and draw calls made.
uint64_t Im2DQuadsDrawn();
uint64_t Im2DDrawCalls();
// The store as it is (tests).
const Im2DVertex* Im2DStoredVertices();
// Back to start: stores, colours, counts; device objects forgotten.
void ResetIm2D();
