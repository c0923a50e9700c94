/*
 * Draws flat shapes, textured boxes, circles, arcs, sprites, text quads and camera-facing
 * billboards by passing corners, colours and texture coordinates to the immediate 2D and 3D
 * layers. Raster, coordinates and colour are state of the 2D layer, so each drawer sets them
 * before the call that emits the shape. The Draw functions emit at once, while the Add functions
 * put quads in a batch that Flush2DBatch sends. Positions are on a 640 by 480 screen, and the
 * projection functions bring world points to that same screen through the main camera. The older
 * screen calls at the end use a remembered texture and colour, and also record what they draw.
 */
#include "render/draw_2d.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

#include "app/core/preferences.h"
#include "app/core/vector.h"
#include "platform/call_record.h"
#include "render/im2d.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "render/render_services_state.h"
#include "render/rw_camera.h"
#include "services/world_service.h"

namespace {

float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }

// Only ever switches blending on. After an opaque colour the state stays as the previous drawing
// left it, so a caller that needs blending off must see to it.
void BlendOnWhen(bool on) {
  if (on) RwSetRenderState(kRsVertexAlpha, 1);
}

void OneColour(const CColourRGBA& c) { Im2DSetQuadColour(c); }

// The raster's texel corners for uv0, uv1; none without a raster.
void BoxTexCoords(RwRasterImage* raster, const CUVPair& uv0, const CUVPair& uv1) {
  // Without a raster the coordinates set earlier stay in place. With one 256 texels wide, u from
  // 0.25 to 0.5 becomes 64 to 128, which Set2DQuadTexCoords then narrows to 64.5 to 127.5.
  if (!raster) return;
  const float w = float(raster->width), h = float(raster->height);
  Set2DQuadTexCoords(uv0.u * w, uv0.v * h, uv1.u * w, uv0.v * h, uv0.u * w, uv1.v * h, uv1.u * w,
                     uv1.v * h);
}

// (r * k >> 8, g * k >> 8, b * k >> 8, alpha).
CColourRGBA Scaled(uint8_t r, uint8_t g, uint8_t b, int32_t k, uint8_t alpha) {
  // A factor of 256 would leave a colour unchanged, so 255 loses a little: 255 * 255 >> 8 is 254.
  // A factor of 128 turns 200 into 100. Alpha is passed on unscaled.
  return CColourRGBA{uint8_t((int32_t(r) * k) >> 8), uint8_t((int32_t(g) * k) >> 8),
                     uint8_t((int32_t(b) * k) >> 8), alpha};
}

// Depth keeps its fraction only in screen depth mode; otherwise 12.7 becomes 12.
float Depth(float z) { return Im2DGetScreenDepthMode() ? z : std::trunc(z); }

// A vertex list in one colour, untextured.
template <typename Emit>
void DrawList(const CColourRGBA& colour, Emit emit) {
  // The colour and the empty raster must be set before the vertices. The emit callback begins its
  // own fan or strip with the right vertex count, and the list is ended here.
  Im2DSetListColour(colour);
  Im2DSetCurrentRaster(nullptr);
  BlendOnWhen(colour.a != 255);
  emit();
  Im2DEnd();
}

}  // namespace

// 0 is the left or top edge, 1 the middle, 2 the last pixel of the far edge; other kinds fall back
// to 0.
float GetAnchorX(int kind) { return kind == 1 ? 320.0f : (kind == 2 ? 639.0f : 0.0f); }
float GetAnchorY(int kind) { return kind == 1 ? 240.0f : (kind == 2 ? 479.0f : 0.0f); }

float* AnchoredScreenPos(float* out, float x, float y, int hAnchor, int vAnchor) {
  // The anchor itself is not scaled, only the offset from it. With a scale of 0.75, x = -40 from
  // the right edge gives 639 - 30 = 609.
  out[0] = GetAnchorX(hAnchor) + Sx() * x;
  out[1] = GetAnchorY(vAnchor) + Sy() * y;
  return out;
}

float* AnchoredScreenPosUnscaled(float* out, float x, float y, int hAnchor, int vAnchor) {
  out[0] = GetAnchorX(hAnchor) + x;
  out[1] = GetAnchorY(vAnchor) + y;
  return out;
}

float* AnchoredScreenRect(float* out, float x, float y, float w, float h, int hAlign, int vAlign) {
  // The result is left, smaller y, right, larger y. These starting values show through when an
  // alignment is not 0, 1 or 2, and put the rectangle far off the screen.
  out[0] = 1000000.0f;
  out[1] = -1000000.0f;
  out[2] = -1000000.0f;
  out[3] = 1000000.0f;
  const float W = Sx() * w;
  const float X = GetAnchorX(hAlign) + Sx() * x;
  if (hAlign == 0) out[0] = X;
  // Centred on the anchor: with a scale of 0.75, w = 100 and x = 0, W is 75 and the sides fall at
  // 282.5 and 357.5.
  if (hAlign == 1) out[0] = X - 0.5f * W;
  if (hAlign == 2) out[0] = X - W;
  out[2] = out[0] + W;
  const float H = Sy() * h;
  const float Y = GetAnchorY(vAlign) + y;
  if (vAlign == 0) out[1] = Y;
  if (vAlign == 1) out[1] = Y - 0.5f * H;
  if (vAlign == 2) out[1] = Y - H;
  out[3] = out[1] + H;
  return out;
}

void Set2DQuadTexCoords(float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                        float v3) {
  // Coordinates move half a texel inwards, to the centres of the edge texels, so filtering does
  // not draw in the neighbouring texels: 0 to 64 becomes 0.5 to 63.5. The corners come in rows,
  // upper left, upper right, lower left, lower right.
  const float uv[8] = {u0 + 0.5f, v0 + 0.5f, u1 - 0.5f, v1 + 0.5f,
                       u2 + 0.5f, v2 - 0.5f, u3 - 0.5f, v3 - 0.5f};
  float clamped[8];
  // A zero far coordinate would become -0.5 after the inset, so nothing is allowed below 0.
  for (int i = 0; i < 8; ++i) clamped[i] = std::max(uv[i], 0.0f);
  Im2DSetQuadTexCoords(clamped);
}

void Set2DRectTexCoords(float u0, float v0, float u1, float v1) {
  Im2DSetRectTexCoords(std::max(u0 + 0.5f, 0.0f), std::max(v0 + 0.5f, 0.0f),
                       std::max(u1 - 0.5f, 0.0f), std::max(v1 - 0.5f, 0.0f));
}

void DrawColouredRect(const float* rect, const CColourRGBA& colour) {
  // The three states changed here are read first and put back at the end, so the caller's depth
  // and blend settings survive. The quad drawers below do not do this.
  int zWrite = 0, zTest = 0, blend = 0;
  RwGetRenderState(kRsZWrite, &zWrite);
  RwGetRenderState(kRsZTest, &zTest);
  RwGetRenderState(kRsVertexAlpha, &blend);
  // The rectangle is drawn at depth 0, so without the test it lands over whatever is there, and
  // without the write it leaves no depth behind for later drawing.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  BlendOnWhen(colour.a != 255);
  Im2DSetCurrentRaster(nullptr);
  Im2DSetRectColour(colour);
  Im2DDrawRect(rect[0], rect[3], 0.0f, rect[2], rect[1], 0.0f);
  RwSetRenderState(kRsZWrite, zWrite);
  RwSetRenderState(kRsZTest, zTest);
  RwSetRenderState(kRsVertexAlpha, blend);
}

void DrawColouredQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, const CColourRGBA& colour) {
  Im2DSetCurrentRaster(nullptr);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  // Corners go in rows, A and B on one side and C and D on the other, not round the outline. In
  // outline order the quad would cross itself.
  Im2DDrawQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}

void AddColouredQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     const CColourRGBA& colour) {
  Im2DSetCurrentRaster(nullptr);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  // Goes into the batch, so it may not be on the screen until Flush2DBatch or another flush sends
  // it.
  Im2DAddQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}

void AddGradientQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                     const CColourRGBA& cD) {
  Im2DSetCurrentRaster(nullptr);
  Im2DSetQuadColours(cA, cB, cC, cD);
  BlendOnWhen(cA.a != 255 && cB.a != 255 && cC.a != 255 && cD.a != 255);
  Im2DAddQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}

void DrawGradientQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                      const CColourRGBA& cD) {
  Im2DSetCurrentRaster(nullptr);
  Im2DSetQuadColours(cA, cB, cC, cD);
  BlendOnWhen(cA.a != 255 && cB.a != 255 && cC.a != 255 && cD.a != 255);
  Im2DDrawQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}

void DrawGradientRect(const float* rect, const CColourRGBA& c0, const CColourRGBA& c1,
                      const CColourRGBA& c2, const CColourRGBA& c3) {
  Im2DSetCurrentRaster(nullptr);
  Im2DSetQuadColours(c0, c1, c2, c3);
  // c0 and c1 belong to the rect[3] edge, c2 and c3 to the rect[1] edge, left before right. The
  // blend state is left as the caller set it.
  Im2DDrawQuad(rect[0], rect[3], 0, rect[2], rect[3], 0, rect[0], rect[1], 0, rect[2], rect[1], 0);
}

void DrawTexturedBox(float x0, float y0, float x1, float y1, NiTexture* texture,
                     const CColourRGBA& colour, const CUVPair& uv0, const CUVPair& uv1) {
  // Im2DSetRaster both selects the texture's raster and returns it, and its size is needed to turn
  // the 0 to 1 coordinates into texels.
  BoxTexCoords(Im2DSetRaster(texture), uv0, uv1);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  Im2DDrawQuad(x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0);
}

void AddTexturedBox(float x0, float y0, float x1, float y1, NiTexture* texture,
                    const CColourRGBA& colour, const CUVPair& uv0, const CUVPair& uv1) {
  BoxTexCoords(Im2DSetRaster(texture), uv0, uv1);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  Im2DAddQuad(x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0);
}

void DrawTexturedBoxGradient(float x0, float y0, float x1, float y1, NiTexture* texture,
                             const CColourRGBA& cA, const CColourRGBA& cB, const CColourRGBA& cC,
                             const CColourRGBA& cD, const CUVPair& uv0, const CUVPair& uv1) {
  BoxTexCoords(Im2DSetRaster(texture), uv0, uv1);
  Im2DSetQuadColours(cA, cB, cC, cD);
  // One translucent corner is enough, since alpha is interpolated across the quad.
  BlendOnWhen(cA.a != 255 || cB.a != 255 || cC.a != 255 || cD.a != 255);
  Im2DDrawQuad(x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0);
}

void DrawTexturedQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD,
                      float yD, NiTexture* texture, const CColourRGBA& colour, const CUVPair& uv0,
                      const CUVPair& uv1) {
  BoxTexCoords(Im2DSetRaster(texture), uv0, uv1);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  Im2DDrawQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}

namespace {
// A textured quad on a raster the caller has found; inline, as each glyph
// of the text comes through here.
[[gnu::always_inline]] inline void AddRasterQuad(float xA, float yA, float xB, float yB, float xC,
                                                 float yC, float xD, float yD,
                                                 RwRasterImage* raster, const CColourRGBA& colour,
                                                 const CUVPair& uv0, const CUVPair& uv1) {
  // Takes a raster rather than a texture so that DrawGlyphQuad can compare it with the last one
  // before queuing, without a second lookup.
  Im2DSetCurrentRaster(raster);
  BoxTexCoords(raster, uv0, uv1);
  OneColour(colour);
  BlendOnWhen(colour.a != 255);
  Im2DAddQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}
}  // namespace

void AddTexturedQuad(float xA, float yA, float xB, float yB, float xC, float yC, float xD, float yD,
                     NiTexture* texture, const CColourRGBA& colour, const CUVPair& uv0,
                     const CUVPair& uv1) {
  // A null texture becomes a null raster, which gives a plain coloured quad with no coordinates
  // set.
  AddRasterQuad(xA, yA, xB, yB, xC, yC, xD, yD, texture ? RwGetTextureRaster(texture) : nullptr,
                colour, uv0, uv1);
}

void DrawTexturedRect(const float* rect, NiTexture* texture, const CColourRGBA& colour,
                      const CUVPair& uv0, const CUVPair& uv1) {
  // rect[3] is passed as the first y, so uv0.v falls on that edge and uv1.v on the rect[1] edge.
  DrawTexturedBox(rect[0], rect[3], rect[2], rect[1], texture, colour, uv0, uv1);
}

void Flush2DBatch() { Im2DFlushQuads(); }

void DrawThickLine(float x0, float y0, float x1, float y1, const float& halfWidth,
                   const CColourRGBA& colour) {
  // A quarter turn of the line's direction gives its normal, which is then brought to halfWidth,
  // so the line is twice that wide. From (0, 0) to (10, 0) with a half width of 2 the normal is
  // (0, 2), and the corners are (0, 2), (0, -2), (10, 2) and (10, -2).
  const float angle = 1.5707963705062866f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = x1 - x0, dy = y1 - y0;
  CVector n(c * dx - s * dy, s * dx + c * dy, 0.0f);
  n.NormaliseQuick();
  n.x *= halfWidth;
  n.y *= halfWidth;
  DrawColouredQuad(x0 + n.x, y0 + n.y, x0 - n.x, y0 - n.y, x1 + n.x, y1 + n.y, x1 - n.x, y1 - n.y,
                   colour);
}

namespace {
// The radar's shapes and the ring meters draw the same few circles and arcs
// frame after frame: the cosines and sines of a shape's steps are kept by
// the bits it is made from, the oldest given up first.
constexpr int32_t kMostKeptSegments = 64;

// The inputs that made a set, kept beside its steps so that a lookup can check them exactly.
struct KeptSteps {
  uint32_t from = 0, to = 0;  // an arc's angles' bits; 0 for a whole circle
  int32_t segments = 0;       // none kept while 0
  // One pair more than there are segments, because both ends are stored: 64 segments need 65
  // pairs, 130 floats.
  float steps[2 * (kMostKeptSegments + 1)];
};

// N sets used in turn. After a failed Find the caller must Take a set and fill its steps at once,
// since Find will hand them out from then on. A pointer to a set's steps holds until the Nth Take
// after the one that made it, which overwrites them.
template <int32_t N>
struct KeptStepRing {
  KeptSteps sets[N];
  int32_t used = 0, next = 0;
  // Where each set was last found, by a hash of its inputs; a place is
  // trusted only when the set there still has those inputs, so one taken
  // again for others is simply searched for.
  mutable int32_t foundAt[32];
  KeptStepRing() { std::fill(std::begin(foundAt), std::end(foundAt), -1); }

  static bool Holds(const KeptSteps& set, uint32_t from, uint32_t to, int32_t segments) {
    return set.from == from && set.to == to && set.segments == segments;
  }
  // The kept (cos, sin) pairs of steps 0..segments, or null.
  const float* Find(uint32_t from, uint32_t to, int32_t segments) const {
    // The shift keeps the top 5 bits, giving 0 to 31 to match the 32 places of foundAt; the two
    // sizes must change together.
    const uint32_t hash = (from * 0x9E3779B1u ^ to * 0x85EBCA77u ^ uint32_t(segments)) >> 27;
    const int32_t at = foundAt[hash];
    if (at >= 0 && at < used && Holds(sets[at], from, to, segments)) return sets[at].steps;
    // The remembered place was empty or taken by other inputs, so the sets in use are searched and
    // the place is corrected for next time.
    for (int32_t k = 0; k < used; ++k) {
      if (!Holds(sets[k], from, to, segments)) continue;
      foundAt[hash] = k;
      return sets[k].steps;
    }
    return nullptr;
  }
  // The oldest set, given to these inputs for its steps to be worked out.
  KeptSteps& Take(uint32_t from, uint32_t to, int32_t segments) {
    // Until all N sets are in use, next points at an unused one; after that it is the one filled
    // longest ago. A successful Find does not make a set any younger.
    KeptSteps& set = sets[next];
    next = (next + 1) % N;
    used = std::min(used + 1, N);
    set.from = from;
    set.to = to;
    set.segments = segments;
    return set;
  }
};

// (cos, sin) of steps 0..segments round the circle, or null for one too
// fine to keep.
const float* KeptCircleSteps(int32_t segments) {
  if (segments > kMostKeptSegments) return nullptr;
  // Made on first use and not destroyed, so it stays usable until the program ends. Circles and
  // arcs have separate rings, so a circle's zero key cannot be mistaken for an arc's angles.
  static auto* kept = new KeptStepRing<8>();
  if (const float* steps = kept->Find(0, 0, segments)) return steps;
  KeptSteps& circle = kept->Take(0, 0, segments);
  // The callers have already turned away zero and negative counts, which this division relies on.
  // Step i = segments comes back to the start and closes the circle: 4 segments store the angles
  // 0, 90, 180, 270 and 360 degrees.
  const float step = 6.2831855f / float(segments);
  for (int32_t i = 0; i <= segments; ++i) {
    const float a = float(i) * step;
    circle.steps[2 * i] = std::cos(a);
    circle.steps[2 * i + 1] = std::sin(a);
  }
  return circle.steps;
}
}  // namespace

void DrawFilledCircle(const float* centre, float radius, const CColourRGBA& colour,
                      int32_t segments) {
  if (segments <= 0) return;
  DrawList(colour, [&] {
    // The centre and segments + 1 rim points, the last on top of the first: 8 segments make 10
    // vertices.
    Im2DBeginFan(segments + 2);
    Im2DVertexPos(centre[0], centre[1], 0);
    Im2DEmitVertex();
    const float* kept = KeptCircleSteps(segments);
    // Above 64 segments nothing is kept, so each rim point is worked out and emitted here in turn.
    if (!kept) {
      const float step = 6.2831855f / float(segments);
      for (int32_t i = 0; i <= segments; ++i) {
        const float a = float(i) * step;
        Im2DVertexPos(centre[0] + Sx() * radius * std::cos(a),
                      centre[1] + Sy() * radius * std::sin(a), 0);
        Im2DEmitVertex();
      }
      return;
    }
    // The kept pairs are for a circle of radius 1, so one set serves every radius and centre. The
    // two screen scales are applied here, outside the kept values.
    const float xRadius = Sx() * radius, yRadius = Sy() * radius;
    // Large enough because a non-null result from KeptCircleSteps means at most 64 segments.
    float xy[2 * (kMostKeptSegments + 1)];
    for (int32_t i = 0; i <= segments; ++i) {
      xy[2 * i] = centre[0] + xRadius * kept[2 * i];
      xy[2 * i + 1] = centre[1] + yRadius * kept[2 * i + 1];
    }
    Im2DEmitVertices(xy, nullptr, segments + 1, 0);
  });
}

void DrawFilledArc(const float* centre, float radius, const CColourRGBA& colour, int32_t segments,
                   float from, float to) {
  if (segments <= 0) return;
  DrawList(colour, [&] {
    Im2DBeginFan(segments + 2);
    Im2DVertexPos(centre[0], centre[1], 0);
    Im2DEmitVertex();
    for (int32_t i = 0; i <= segments; ++i) {
      // The quarter turn taken off puts angle 0 at the top, and since y grows downwards the angle
      // runs clockwise. From 0 to 1.5707964 in 2 segments the points are at the top, halfway, and
      // at the right. Nothing is kept for these arcs.
      const float a = (from - 1.5707964f) + float(i) * (to - from) / float(segments);
      Im2DVertexPos(centre[0] + Sx() * radius * std::cos(a),
                    centre[1] + Sy() * radius * std::sin(a), 0);
      Im2DEmitVertex();
    }
  });
}

namespace {
// One step of an arc: its angle from the top, clockwise on the screen.
void ArcStep(float from, float to, int32_t segments, int32_t i, float& c, float& s) {
  // The same formula as in DrawFilledArc; the two must agree if a ring is to line up with a filled
  // arc of the same angles.
  const float a = (from - 1.5707964f) + float(i) * (to - from) / float(segments);
  c = std::cos(a);
  s = std::sin(a);
}

// Angles are compared by their exact bits, so the smallest difference makes another key. 0.0 and
// -0.0 count as different too, which costs a second set but does not change the picture.
uint32_t Bits(float f) {
  uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// (cos, sin) of an arc's steps 0..segments, or null for one too fine to
// keep.
const float* KeptArcSteps(float from, float to, int32_t segments) {
  if (segments > kMostKeptSegments) return nullptr;
  // A meter whose end angle moves takes a new set for each new angle, while the shapes that stay
  // still keep finding theirs until the ring comes round to them.
  static auto* kept = new KeptStepRing<24>();
  const uint32_t f = Bits(from), t = Bits(to);
  if (const float* steps = kept->Find(f, t, segments)) return steps;
  KeptSteps& arc = kept->Take(f, t, segments);
  for (int32_t i = 0; i <= segments; ++i)
    ArcStep(from, to, segments, i, arc.steps[2 * i], arc.steps[2 * i + 1]);
  return arc.steps;
}
}  // namespace

void DrawRingArc(const float* centre, float inner, float outer, const CColourRGBA& colour,
                 int32_t segments, float from, float to) {
  if (segments <= 0) return;
  DrawList(colour, [&] {
    // Each step gives one inner and one outer vertex: 8 segments have 9 steps and 18 vertices.
    Im2DBeginStrip(2 * segments + 2);
    const float* kept = KeptArcSteps(from, to, segments);
    const float inside[2] = {Sx() * inner, Sy() * inner};
    const float outside[2] = {Sx() * outer, Sy() * outer};
    if (kept) {
      Im2DEmitRingSteps(centre, inside, outside, kept, segments + 1, 0);
      return;
    }
    // Arcs too fine to keep are worked out in pieces, so the stack buffer stays small for any
    // count. 100 segments have 101 steps, sent as 32, 32, 32 and 5 within the same strip.
    constexpr int32_t kChunk = 32;
    float steps[2 * kChunk];
    for (int32_t first = 0; first <= segments; first += kChunk) {
      const int32_t count = std::min(kChunk, segments + 1 - first);
      for (int32_t k = 0; k < count; ++k)
        ArcStep(from, to, segments, first + k, steps[2 * k], steps[2 * k + 1]);
      Im2DEmitRingSteps(centre, inside, outside, steps, count, 0);
    }
  });
}

void DrawScreenSpriteAtDepth(float x, float y, float z, float halfX, float halfY, uint8_t r,
                             uint8_t g, uint8_t b, int16_t intensity, uint8_t alpha) {
  // The texture is the one already set in the render state, so the caller must select it before
  // this call.
  RwRasterImage* raster = RwGetRenderStateRaster();
  Im2DSetCurrentRaster(raster);
  Im2DSetRectColour(Scaled(r, g, b, intensity, alpha));
  if (raster) Set2DRectTexCoords(0, 0, float(raster->width), float(raster->height));
  z = Depth(z);
  Im2DDrawRect(x - halfX / Sy(), y - halfY / Sx(), z, x + halfX / Sy(), y + halfY / Sx(), z);
}

namespace {
void RotatedSprite(float x, float y, float z, float halfX, float halfY, CColourRGBA colour,
                   float angle, bool faded) {
  RwRasterImage* raster = RwGetRenderStateRaster();
  Im2DSetCurrentRaster(raster);
  const float c = std::cos(angle), s = std::sin(angle);
  // Unit corners in the row order Im2DDrawQuad takes, matching the order of the texture
  // coordinates below.
  static constexpr float kUnit[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  float corner[4][2];
  for (int i = 0; i < 4; ++i) {
    float cx = kUnit[i][0], cy = kUnit[i][1];
    // The plain sprite is sized before it is turned and keeps its right angles. The faded one is
    // turned as a unit square and stretched afterwards, so with unequal half sizes it leans as it
    // turns.
    if (!faded) {
      cx *= halfX / Sy();
      cy *= halfY / Sx();
    }
    // A positive angle turns anticlockwise on the screen: at a quarter turn the corner (-1, -1),
    // upper left, goes to (-1, 1), lower left.
    float px = cx * c + cy * s, py = -cx * s + cy * c;
    if (faded) {
      px = x + px * halfX / Sy();
      py = y + py * halfY / Sx();
      // Corners are held within 1400 units of each edge of the 640 by 480 screen, then cut to
      // whole units. A sprite close to the camera could otherwise reach extreme coordinates.
      px = std::trunc(std::clamp(px, -1400.0f, 2040.0f));
      py = std::trunc(std::clamp(py, -1400.0f, 1880.0f));
    } else {
      px += x;
      py += y;
    }
    corner[i][0] = px;
    corner[i][1] = py;
  }
  if (raster) {
    // The coordinates go straight to the 2D layer without the half-texel inset. The faded sprite
    // runs one texel past the raster, so a width of 64 gives 0 to 65.
    const float w = float(raster->width) + (faded ? 1.0f : 0.0f);
    const float h = float(raster->height) + (faded ? 1.0f : 0.0f);
    const float uv[8] = {0, 0, w, 0, 0, h, w, h};
    Im2DSetQuadTexCoords(uv);
  }
  OneColour(colour);
  z = Depth(z);
  Im2DDrawQuad(corner[0][0], corner[0][1], z, corner[1][0], corner[1][1], z, corner[2][0],
               corner[2][1], z, corner[3][0], corner[3][1], z);
}
}  // namespace

void DrawRotatedScreenSpriteFaded(float x, float y, float z, float halfX, float halfY, uint8_t r,
                                  uint8_t g, uint8_t b, int16_t intensity, float angle,
                                  uint8_t alpha) {
  // Written as a negated test so that a depth that is not a number is turned away too.
  if (!(z >= 1.3f)) return;
  if (z < 2.3f) {
    // Between 1.3 and 2.3 the sprite fades in. At 1.8, k is 127: red 200 becomes 99 and intensity
    // 255 becomes 126. Scaled then multiplies the two, giving 48 where the full sprite has 199, so
    // the brightness follows roughly the square of k.
    const int32_t k = int32_t((z - 1.3f) * 255.0f);
    r = uint8_t((int32_t(r) * k) >> 8);
    g = uint8_t((int32_t(g) * k) >> 8);
    b = uint8_t((int32_t(b) * k) >> 8);
    intensity = int16_t((int32_t(intensity) * k) >> 8);
  }
  RotatedSprite(x, y, z, halfX, halfY, Scaled(r, g, b, intensity, alpha), angle, true);
}

void DrawRotatedScreenSprite(float x, float y, float z, float halfX, float halfY, uint8_t r,
                             uint8_t g, uint8_t b, int16_t intensity, float angle, uint8_t alpha) {
  RotatedSprite(x, y, z, halfX, halfY, Scaled(r, g, b, intensity, alpha), angle, false);
}

// The view matrix maps onto the unit screen (its first two rows mix the view
// axis in and are scaled by the view window), so the camera's own place and
// axes come from its frame.
CVector MainCameraPosition() {
  // Before there is a camera, or when it has no frame, the world origin stands in.
  RwTransformFrame* frame = g_pMainCamera ? RwCamera::GetFrame(g_pMainCamera) : nullptr;
  return frame ? RwTransformFrame::GetMatrix(frame).translation : CVector(0, 0, 0);
}

CVector MainCameraRight() {
  RwTransformFrame* frame = g_pMainCamera ? RwCamera::GetFrame(g_pMainCamera) : nullptr;
  if (!frame) return CVector(1, 0, 0);
  const RwTransform& m = RwTransformFrame::GetMatrix(frame);
  // The right axis is the first column of the rotation, so it is gathered down the rows.
  return CVector(m.rotation[0][0], m.rotation[1][0], m.rotation[2][0]);
}

void DrawBillboard3D(uint8_t r, uint8_t g, uint8_t b, const CVector& position, float sizeA,
                     float sizeB, int16_t intensity, float angle, uint8_t alpha) {
  CVector d = MainCameraPosition() - position;
  d.NormaliseWithLength();
  CVector side, up;
  // side is level with the ground and at right angles to the view, and up completes the pair; both
  // have length 1, so up needs no normalising. With the camera due south, d is (0, -1, 0), side
  // (1, 0, 0) and up (0, 0, -1). Here up points down in the world.
  if (d.z < 0.999f) {
    side = CrossProduct(CVector(0, 0, 1), d);
    side.NormaliseWithLength();
    up = CrossProduct(side, d);
  } else {
    // Seen from straight above the cross products degenerate: a fixed turn.
    side = CVector(1, 0, 0);
    up = CVector(0, 1, 0);
  }
  if (angle != 0.0f) {
    const float c = std::cos(-angle), s = std::sin(-angle);
    // Both vectors are worked out from the old pair before either is replaced; assigning one early
    // would skew the other.
    const CVector u2 = up * c + side * s, s2 = side * c - up * s;
    up = u2;
    side = s2;
  }
  // The sizes are half extents, since the corners lie at plus and minus one of them: sizeA along
  // side, sizeB along up.
  const float a = sizeA / Sy(), bb = sizeB / Sx();
  const CColourRGBA colour = Scaled(r, g, b, intensity, alpha);
  // Each row holds the up and side signs, then u and v. The corners go round the outline, as the
  // triangle fan needs, unlike the row order of the 2D quads.
  static constexpr float kCorner[4][4] = {
      {-1, 1, 0, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}};
  RwIm3DVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    const CVector p = position + up * (kCorner[i][0] * bb) + side * (kCorner[i][1] * a);
    RwIm3DVertex& v = vertices[i];
    v = RwIm3DVertex{};
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.nz = 1.0f;
    // The vertex stores its colour as blue, green, red, alpha.
    v.colour[0] = colour.b, v.colour[1] = colour.g, v.colour[2] = colour.r, v.colour[3] = alpha;
    v.u = kCorner[i][2], v.v = kCorner[i][3];
  }
  // The batch is ended only if it could be begun; otherwise the billboard is skipped for this
  // frame.
  if (RwIm3DBeginBatch(vertices, 4, nullptr, kIm3DTextured)) {
    RwIm3DDrawPrimitive(kIm3DTriFan);
    RwIm3DEndBatch();
  }
}

void DrawBillboard3DSimple(const CVector& position, float sizeA, float sizeB, uint8_t r, uint8_t g,
                           uint8_t b, int16_t intensity, uint8_t alpha) {
  DrawBillboard3D(r, g, b, position, sizeA, sizeB, intensity, 0.0f, alpha);
}

void DrawBillboard3DFaded(const CVector& position, float fade, float sizeA, float sizeB, uint8_t r,
                          uint8_t g, uint8_t b, int16_t intensity, float angle, uint8_t alpha) {
  // The same ramp from 1.3 to 2.3 as the faded screen sprite, but driven by a value the caller
  // passes, not by a distance measured here.
  if (!(fade >= 1.3f)) return;
  if (fade < 2.3f) {
    const int32_t k = int32_t((fade - 1.3f) * 255.0f);
    r = uint8_t((int32_t(r) * k) >> 8);
    g = uint8_t((int32_t(g) * k) >> 8);
    b = uint8_t((int32_t(b) * k) >> 8);
    intensity = int16_t((int32_t(intensity) * k) >> 8);
  }
  DrawBillboard3D(r, g, b, position, sizeA, sizeB, intensity, angle, alpha);
}

float ScreenFieldOfView() {
  // The first view window value is the tangent of half the horizontal angle: about 0.7 gives 70
  // degrees. Without a camera or a usable value the answer is 70, which makes the zoom in the
  // projections exactly 1.
  const float w = g_pMainCamera ? RwCamera::GetViewWindow(g_pMainCamera)[0] : 0.0f;
  if (!(w > 0.0f) || !std::isfinite(w)) return 70.0f;
  return 2.0f * std::atan(w) * 57.29578f;
}

namespace {
// The point in view space: x and y across the screen from 0 to z, z ahead.
bool ToView(const CVector& point, CVector* out) {
  if (!g_pMainCamera) return false;
  const RwViewMatrix& m = *RwCamera::GetViewMatrix(g_pMainCamera);
  *out = CVector(m.u.Dot(point) + m.t.x, m.v.Dot(point) + m.t.y, m.w.Dot(point) + m.t.z);
  return true;
}
}  // namespace

bool ProjectToScreen(const CVector& point, CVector* outScreen, float* outScaleX, float* outScaleY,
                     bool checkFar, float marginX, float marginY, bool checkNear) {
  CVector v;
  if (!ToView(point, &v)) return false;
  *outScreen = v;
  // outScreen already holds the view-space point here, so after a false result it may contain that
  // instead of screen coordinates, and the scales may be unset.
  const float z = v.z;
  if (checkNear && !(z > RwCamera::GetNearClipPlane(g_pMainCamera) + 1.0f)) return false;
  if (checkFar && !(z < RwCamera::GetFarClipPlane(g_pMainCamera))) return false;
  // Needed even with the near and far checks turned off, because everything below divides by z.
  if (z == 0.0f) return false;
  // Sizes grow as the view narrows: 70 degrees gives 1, 35 degrees gives 2. The position needs no
  // zoom, as the view matrix already includes the view window: a view point of (5, 2.5, 10) lands
  // at (320, 120).
  const float zoom = 70.0f / ScreenFieldOfView();
  *outScreen = CVector(640.0f * v.x / z, 480.0f * v.y / z, z);
  *outScaleX = 640.0f / z * zoom;
  *outScaleY = 480.0f / z * zoom;
  // The margins are world sizes turned into screen units with half as much again to spare. A
  // marginX of 1 at depth 10 and zoom 1 allows 1.5 * 64 = 96 units past either side.
  const float mx = 1.5f * marginX * *outScaleX, my = 1.5f * marginY * *outScaleY;
  if (!(outScreen->x >= -mx && outScreen->x < 640.0f + mx)) return false;
  if (!(outScreen->y >= -my && outScreen->y < 480.0f + my)) return false;
  return true;
}

float GetGroundPointScreenY() {
  if (!g_pMainCamera) return 240.0f;
  const RwViewMatrix& m = *RwCamera::GetViewMatrix(g_pMainCamera);
  // Takes the point on the ground at height 0 that lies the horizon distance ahead of the camera,
  // following the level part of its view direction, and returns its screen row.
  CVector ground = MainCameraPosition();
  const float c = svc::World().HorizonDistance();
  ground.x += c * m.w.x;
  ground.y += c * m.w.y;
  ground.z = 0.0f;
  CVector v;
  ToView(ground, &v);
  // When the point is almost level with the camera's plane the division is avoided, and 1/480
  // makes the result simply v.y.
  const float inverse = std::fabs(v.z) > 1e-7f ? 1.0f / v.z : 1.0f / 480.0f;
  return 480.0f * v.y * inverse;
}

bool ProjectToScreenWithScale(const CVector& point, CVector* outScreen, float* outScaleX,
                              float* outScaleY) {
  CVector v;
  if (!ToView(point, &v)) return false;
  *outScreen = v;
  const float z = v.z;
  // Both clip checks are fixed here and there is no test against the screen edges, so a true
  // result can still lie off the screen.
  if (!(z > RwCamera::GetNearClipPlane(g_pMainCamera) + 1.0f) ||
      !(z < RwCamera::GetFarClipPlane(g_pMainCamera)))
    return false;
  const float zoom = 70.0f / ScreenFieldOfView();
  *outScreen = CVector(640.0f * v.x / z, 480.0f * v.y / z, z);
  // Nearer than depth 1 the scale stops growing. At depth 10 with zoom 1 the scales are 64 and 48.
  const float s = std::min(1.0f / z, 1.0f);
  *outScaleX = 640.0f * s * zoom;
  *outScaleY = 480.0f * s * zoom;
  return true;
}

// The immediate texture and colour the older screen calls draw with.
namespace {
CColourRGBA g_immediateColour{255, 255, 255, 255};
NiTexturePtr g_immediateTexture;
// Kept just for comparison with the next glyph's raster; it is not owned or drawn from.
RwRasterImage* g_glyphRaster = nullptr;
}  // namespace

void SetImmediateTexture(const NiTexture* texture) {
  plat::RecordCall("SetImmediateTexture");
  // The smart pointer holds a reference, so the texture stays alive until another is set or it is
  // released. The cast is needed because the pointer type is not const.
  g_immediateTexture = const_cast<NiTexture*>(texture);
}

void SetImmediateColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  plat::RecordCall("SetImmediateColour");
  g_immediateColour = CColourRGBA{r, g, b, a};
}

void DrawScreenQuad(float top, float bottom, float left, float right, float, float) {
  plat::RecordCall("DrawScreenQuad");
  RecordedDraw d;
  d.kind = RecordedDraw::Kind::Quad;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.colour = g_immediateColour;
  d.texture = TextureName(g_immediateTexture);
  RecordDraw(std::move(d));
  // Drawn at once with the whole texture, not batched. The last two parameters have no effect.
  DrawTexturedBox(left, top, right, bottom, g_immediateTexture, g_immediateColour, CUVPair{0, 0},
                  CUVPair{1, 1});
}

// Glyphs batch while they share a texture.
void DrawGlyphQuad(const NiTexture* texture, float left, float top, float right, float bottom,
                   float u0, float v0, float u1, float v1, const CColourRGBA& colour, float slant,
                   uint16_t glyph) {
  // Made where the record takes it, with its name, rather than filled in and
  // moved there.
  RecordDraw(RecordedDraw{.kind = RecordedDraw::Kind::Glyph,
                          .left = left,
                          .top = top,
                          .right = right,
                          .bottom = bottom,
                          .colour = colour,
                          .texture = TextureName(texture),
                          .u0 = u0,
                          .v0 = v0,
                          .u1 = u1,
                          .v1 = v1,
                          .slant = slant,
                          .glyph = glyph});
  auto* t = const_cast<NiTexture*>(texture);
  RwRasterImage* raster = t ? RwGetTextureRaster(t) : nullptr;
  // Quads queued for the previous raster must go out before the raster changes. The last run of
  // glyphs stays queued until someone flushes the batch.
  if (raster != g_glyphRaster) Flush2DBatch();
  g_glyphRaster = raster;
  // The slant pushes the top edge right and the bottom edge left by the same amount: a glyph from
  // 10 to 20 with a slant of 2 has its top from 12 to 22 and its bottom from 8 to 18.
  AddRasterQuad(left + slant, top, right + slant, top, left - slant, bottom, right - slant, bottom,
                raster, colour, CUVPair{u0, v0}, CUVPair{u1, v1});
}

// Lets go of the texture but keeps the colour; ResetScreen2D resets both.
void ReleaseImmediateTexture() { g_immediateTexture = nullptr; }

void ResetScreen2D() {
  g_immediateColour = CColourRGBA{255, 255, 255, 255};
  g_immediateTexture = nullptr;
  g_glyphRaster = nullptr;
  ResetIm2D();
}
