// The drawing vocabulary of the screen: rectangles, quads and sprites on the
// fixed 640 x 480 virtual screen with anchors, outlines (thick lines, filled
// circles, arcs, rings) and screen sprites at a depth, all turned into draws
// of the 2D primitive renderer (render/im2d.h). Owns no device objects. The
// screen factors sx, sy are the preferences' 2D scale. Main thread only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"
#include "render/colour_rgba.h"

class NiTexture;

// A texture-coordinate pair, normalised.
struct CUVPair {
  float u = 0.0f, v = 0.0f;
};
// Anything but 0, 1, 2 counts as 0.
float GetAnchorX(int kind);
float GetAnchorY(int kind);
// out = anchor + (sx x, sy y); returns out (two floats).
float* AnchoredScreenPos(float* out, float x, float y, int hAnchor, int vAnchor);
float* AnchoredScreenPosUnscaled(float* out, float x, float y, int hAnchor, int vAnchor);
// out = left, top, right, bottom; the y offset is not scaled.
float* AnchoredScreenRect(float* out, float x, float y, float w, float h, int hAlign, int vAlign);

// Texel corners of the next quad (top-left, top-right, bottom-left,
// bottom-right) and of the next rectangle, inset half a texel, never below 0.
void Set2DQuadTexCoords(float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                        float v3);
void Set2DRectTexCoords(float u0, float v0, float u1, float v1);

// rect as four floats read as (rect0, rect3) to (rect2, rect1).
void DrawColouredRect(const float* rect, const CColourRGBA& colour);
void DrawColouredQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, const CColourRGBA& colour);
void AddColouredQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     const CColourRGBA& colour);
void AddGradientQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                     const CColourRGBA& cD);
void DrawGradientQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                      const CColourRGBA& cD);
void DrawGradientRect(const float* rect, const CColourRGBA& c0, const CColourRGBA& c1,
                      const CColourRGBA& c2, const CColourRGBA& c3);
void DrawTexturedBox(float x0, float y0, float x1, float y1, NiTexture* texture,
                     const CColourRGBA& colour, const CUVPair& uv0, const CUVPair& uv1);
void AddTexturedBox(float x0, float y0, float x1, float y1, NiTexture* texture,
                    const CColourRGBA& colour, const CUVPair& uv0, const CUVPair& uv1);
void DrawTexturedBoxGradient(float x0, float y0, float x1, float y1, NiTexture* texture,
                             const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                             const CColourRGBA& cD, const CUVPair& uv0, const CUVPair& uv1);
void DrawTexturedQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, NiTexture* texture, const CColourRGBA& colour, const CUVPair& uv0,
                      const CUVPair& uv1);
void AddTexturedQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     NiTexture* texture, const CColourRGBA& colour, const CUVPair& uv0,
                     const CUVPair& uv1);
// A CRect (min x, max y, max x, min y): texture corner uv0 at (min x, min y).
void DrawTexturedRect(const float* rect, NiTexture* texture, const CColourRGBA& colour,
                      const CUVPair& uv0, const CUVPair& uv1);
void Flush2DBatch();

void DrawThickLine(float x0, float y0, float x1, float y1, const float& halfWidth,
                   const CColourRGBA& colour);
void DrawFilledCircle(const float* centre, float radius, const CColourRGBA& colour,
                      int32_t segments);
// Angles in radians, 0 at the top of the screen.
void DrawFilledArc(const float* centre, float radius, const CColourRGBA& colour, int32_t segments,
                   float from, float to);
void DrawRingArc(const float* centre, float inner, float outer, const CColourRGBA& colour,
                 int32_t segments, float from, float to);

// World to screen through the main camera's view (its view matrix as its
// rendering began): outScreen = (640 x / z, 480 y / z, z) and the scales
// 640 / z and 480 / z at a 70-degree field of view. False, with the view
// coordinates left in outScreen, when the point is not beyond the near clip
// + 1 (checkNear), not nearer than the far clip (checkFar), or off the
// screen by more than 1.5 x the margins times the scales.
bool ProjectToScreen(const CVector& point, CVector* outScreen, float* outScaleX, float* outScaleY,
                     bool checkFar, float marginX, float marginY, bool checkNear);
// The scales use min(1 / z, 1); true only between the near clip + 1 and the far clip.
bool ProjectToScreenWithScale(const CVector& point, CVector* outScreen, float* outScaleX,
                              float* outScaleY);
// The camera's field of view in degrees, from its view window.
float ScreenFieldOfView();
// The virtual-screen y where the ground meets the horizon ahead of the main
// camera (the current area says how far ahead).
float GetGroundPointScreenY();

// Sprites drawn with the raster of render state 1 (particles, coronas);
// intensity 256 is full.
void DrawScreenSpriteAtDepth(float x, float y, float z, float halfX, float halfY, uint8_t r,
                             uint8_t g, uint8_t b, int16_t intensity, uint8_t alpha);
void DrawRotatedScreenSpriteFaded(float x, float y, float z, float halfX, float halfY, uint8_t r,
                                  uint8_t g, uint8_t b, int16_t intensity, float angle,
                                  uint8_t alpha);
void DrawRotatedScreenSprite(float x, float y, float z, float halfX, float halfY, uint8_t r,
                             uint8_t g, uint8_t b, int16_t intensity, float angle, uint8_t alpha);

// The main camera's position in the world: its frame's translation (the
// origin without a camera or frame).
CVector MainCameraPosition();
// The main camera's right axis in the world: the first column of its frame's
// rotation ((1, 0, 0) without a camera or frame).
CVector MainCameraRight();

// Camera-facing quads in the world, drawn through Im3D with the raster of
// render state 1: half sizes sizeA / sy (up) and sizeB / sx (across), colour
// scaled by intensity / 256, turned by -angle about the line of sight.
void DrawBillboard3D(uint8_t r, uint8_t g, uint8_t b, const CVector& position, float sizeA,
                     float sizeB, int16_t intensity, float angle, uint8_t alpha);
void DrawBillboard3DSimple(const CVector& position, float sizeA, float sizeB, uint8_t r, uint8_t g,
                           uint8_t b, int16_t intensity, uint8_t alpha);
// Nothing below fade 1.3; faded in up to 2.3.
void DrawBillboard3DFaded(const CVector& position, float fade, float sizeA, float sizeB, uint8_t r,
                          uint8_t g, uint8_t b, int16_t intensity, float angle, uint8_t alpha);

// The older screen calls (render/render_services.h) draw through here; back
// to start with the 2D renderer.
void ResetScreen2D();
// The immediate texture's hold ends (the end of each 2D pass).
void ReleaseImmediateTexture();
