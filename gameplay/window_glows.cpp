/*
 * Holds a fixed table of window glows and turns the lit ones of the current area into quads for
 * the pane and beam textures. Initialise comes before Add, because it empties the table down to
 * slot 0. Update moves each glow's level and the shared shimmer vectors. Render then builds and
 * draws three batches in turn through one shared buffer, so each batch must be drawn before the
 * next is built. Updating, switching and building skip records whose area differs from
 * s_currentArea, so glows elsewhere keep their level.
 */
#include "gameplay/window_glows.h"

#include <algorithm>
#include <cmath>

#include "app/core/random_generator.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/render_service.h"

CWindowGlow CWindowGlows::s_glows[kWindowGlowCapacity];
int32_t CWindowGlows::s_count = 0;
// -1 matches no record, because a record keeps its area in an unsigned byte; nothing fades or
// draws until SetCurrentArea names an area that some record has.
int32_t CWindowGlows::s_currentArea = -1;
CWindowGlows::ShimmerVector CWindowGlows::s_shimmer[kWindowGlowShimmers];
int32_t CWindowGlows::s_lastDrawn = 0;

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr float kFadeDistanceSquared = 900.0f;
constexpr const char* kPaneTexture = "windowglow";
constexpr const char* kBeamTextures[2] = {"windowglow3", "windowglow4"};

CVector Plus(const CVector& a, const CVector& b) {
  return CVector(a.x + b.x, a.y + b.y, a.z + b.z);
}
CVector Minus(const CVector& a, const CVector& b) {
  return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
CVector Times(const CVector& a, float k) { return CVector(a.x * k, a.y * k, a.z * k); }
float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const CVector& a) { return std::sqrt(Dot(a, a)); }
CVector Normalised(const CVector& a) {
  const float len = Length(a);
  // A zero vector comes back unchanged rather than being divided by zero, so a degenerate pane or
  // a camera at the centre gives a facing of 0 and not NaN.
  return len > 0.0f ? Times(a, 1.0f / len) : a;
}
CVector Cross(const CVector& a, const CVector& b) {
  return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector Centre(const CWindowGlow& g) {
  return Times(Plus(Plus(g.corners[0], g.corners[1]), Plus(g.corners[2], g.corners[3])), 0.25f);
}

// The pane's normal, in the component order the glow has always used.
CVector PaneNormal(const CWindowGlow& g) {
  // The result is b cross a, so its sign follows the corner order. For the fixed record in slot 0,
  // a is (-1, 0, 0) and b is (0, 0, 1), which gives (0, -1, 0).
  const CVector a = Normalised(Minus(g.corners[0], g.corners[1]));
  const CVector b = Normalised(Minus(g.corners[0], g.corners[3]));
  return Normalised(CVector(a.z * b.y - a.y * b.z, a.x * b.z - a.z * b.x, a.y * b.x - a.x * b.y));
}

// Maps a draw from 0 to 1 onto -half to half: with half 0.07, a draw of 0.25 gives -0.035.
float Uniform(float half) { return (g_randomGenerator.NextFloat() * 2.0f - 1.0f) * half; }

// Appends a quad of four vertices, triangles (0, 3, 1) and (1, 3, 2), if it fits.
bool Quad(WindowGlowGeometry& out, const CVector (&p)[4], uint8_t alpha, const float (&uv)[4][2]) {
  // Both limits are tested before anything is written, so a refused quad leaves the batch whole.
  if (out.vertexCount + 4 > WindowGlowGeometry::kMaxVertices ||
      out.indexCount + 6 > WindowGlowGeometry::kMaxIndices)
    return false;
  const auto base = static_cast<uint16_t>(out.vertexCount);
  for (int i = 0; i < 4; ++i) out.vertices[out.vertexCount++] = {p[i], alpha, uv[i][0], uv[i][1]};
  // Indices count from the first vertex just added: the second quad has base 4 and emits 4, 7, 5,
  // 5, 7, 6.
  for (uint16_t i : {0, 3, 1, 1, 3, 2}) out.indices[out.indexCount++] = uint16_t(base + i);
  return true;
}

void Draw(const WindowGlowGeometry& g, const char* textureName) {
  if (g.indexCount == 0) return;
  static constexpr int kStates[][2] = {{10, 2}, {11, 2}, {7, 2}, {6, 1}, {8, 0},
                                       {12, 1}, {14, 0}, {2, 1}, {20, 1}};
  for (const auto& s : kStates) RwSetRenderState(s[0], s[1]);
  const int slot = CTxdStore::FindSlot("EffectTextures");
  const TexDictionary* dictionary = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  NiTexture* texture = dictionary ? dictionary->FindTexture(textureName) : nullptr;
  RwSetRenderStateRaster(texture ? RwGetTextureRaster(texture) : nullptr);
  // Static storage is shared by all calls, which works only while drawing stays on one thread.
  static ImmediateVertex vertices[WindowGlowGeometry::kMaxVertices];
  for (int32_t i = 0; i < g.vertexCount; ++i) {
    const WindowGlowGeometry::Vertex& v = g.vertices[i];
    // The fade value fills all four colour components, so under additive blending a fading glow
    // dims without changing tint.
    vertices[i] = {v.position.x, v.position.y, v.position.z, v.alpha, v.alpha,
                   v.alpha,      v.alpha,      v.u,          v.v};
  }
  svc::Render().DrawImmediateTriangles(vertices, g.vertexCount, g.indices, g.indexCount);
}

WindowGlowGeometry g_geometry;
}  // namespace

void CWindowGlows::Initialise() {
  for (CWindowGlow& g : s_glows) g = CWindowGlow{};
  // This record has no beam length, so BuildBeams passes it over and only its pane can draw.
  CWindowGlow& fixed = s_glows[0];
  fixed.corners[0] = CVector(561.093f, -74.028f, 2.379f);
  fixed.corners[1] = CVector(562.589f, -74.028f, 2.379f);
  fixed.corners[2] = CVector(562.589f, -74.028f, 0.884f);
  fixed.corners[3] = CVector(561.093f, -74.028f, 0.884f);
  fixed.area = 255;
  fixed.level = 100;
  fixed.on = true;
  s_count = 1;
  s_currentArea = -1;
  s_lastDrawn = 0;
  for (ShimmerVector& s : s_shimmer) {
    s.offset = CVector(Uniform(0.07f), Uniform(0.07f), Uniform(0.07f));
    s.velocity = CVector(Uniform(0.004f), Uniform(0.004f), Uniform(0.004f));
  }
}

void CWindowGlows::Add(const CVector (&corners)[4], int32_t area, float beamLength, float beamTaper,
                       float beamTilt, bool dayOnly, bool extended, int32_t kind) {
  // The exact match on the first corner looks at records of every area, so repeating a call does
  // not use up another slot.
  for (int32_t i = 0; i < s_count; ++i) {
    const CVector& p = s_glows[i].corners[0];
    if (p.x == corners[0].x && p.y == corners[0].y && p.z == corners[0].z) return;
  }
  // A full table keeps what it has.
  if (s_count >= kWindowGlowCapacity) return;
  CWindowGlow& g = s_glows[s_count++];
  for (int i = 0; i < 4; ++i) g.corners[i] = corners[i];
  // Only areas 0 to 255 survive the cast unchanged and can match the current area later.
  g.area = static_cast<uint8_t>(area);
  g.beamLength = beamLength;
  g.beamTaper = beamTaper;
  g.beamTilt = beamTilt;
  g.dayOnly = dayOnly;
  g.extended = extended;
  g.kind = static_cast<uint8_t>(kind);
  g.level = 100;
  g.on = true;
  // A draw of exactly 1 would give 9, one past the last shimmer vector; the cap keeps the index
  // within 0 to 8.
  for (uint8_t& s : g.shimmer)
    s = static_cast<uint8_t>(std::min(8, int(9.0f * g_randomGenerator.NextFloat())));
}

// Flips only the flag, for glows whose centre lies within the radius, edge included. Update goes
// on fading glows that are off, so one switched on here appears at whatever level it has reached.
void CWindowGlows::TurnOnInRadius(const CVector& point, float radius) {
  for (int32_t i = 0; i < s_count; ++i) {
    CWindowGlow& g = s_glows[i];
    if (g.area == s_currentArea && !g.on && Length(Minus(Centre(g), point)) <= radius) g.on = true;
  }
}

void CWindowGlows::TurnOffInRadius(const CVector& point, float radius) {
  for (int32_t i = 0; i < s_count; ++i) {
    CWindowGlow& g = s_glows[i];
    if (g.area == s_currentArea && g.on && Length(Minus(Centre(g), point)) <= radius) g.on = false;
  }
}

void CWindowGlows::Update(const CVector& camera, bool night) {
  bool any = false;
  for (int32_t i = 0; i < s_count; ++i) {
    CWindowGlow& g = s_glows[i];
    if (g.area != s_currentArea) continue;
    any = true;
    // Distance is taken to corner 2, not to the centre.
    const CVector d = Minus(camera, g.corners[2]);
    const bool lit = !(g.dayOnly && night) && Dot(d, d) <= kFadeDistanceSquared;
    // Five per call, so a full fade takes 20 calls whatever the frame time. The end tests keep the
    // byte within 0 to 100: 97 goes to 100, and 3 goes to 0 instead of wrapping.
    if (lit)
      g.level = static_cast<uint8_t>(g.level > 95 ? 100 : g.level + 5);
    else
      g.level = static_cast<uint8_t>(g.level < 5 ? 0 : g.level - 5);
  }
  if (!any) return;
  for (ShimmerVector& s : s_shimmer) {
    // A pull of fixed size towards zero changes the velocity before the offset moves, so each
    // vector keeps swinging about the origin.
    s.velocity = Plus(s.velocity, Times(Normalised(s.offset), -0.00015f));
    s.offset = Plus(s.offset, s.velocity);
  }
}

void CWindowGlows::BuildPanes(const CVector& camera, WindowGlowGeometry& out) {
  out.vertexCount = out.indexCount = 0;
  static constexpr float kUv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int32_t i = 0; i < s_count; ++i) {
    const CWindowGlow& g = s_glows[i];
    if (g.area != s_currentArea || !g.on || g.level == 0) continue;
    const CVector c = Centre(g);
    const CVector n = PaneNormal(g);
    const float facing = std::fabs(Dot(n, Normalised(Minus(camera, c))));
    // Brightest when seen square on, from either side, and gone when seen edge on. A facing of 0.5
    // at level 40 gives 75 * 40 / 100 = 30.
    const int32_t alpha = std::min(int32_t(facing * 150.0f) * g.level / 100, 255);
    CVector p[4];
    // The pane grows by a fifth about its centre, then moves 0.04 along the normal, to the side
    // the corner order decides.
    for (int k = 0; k < 4; ++k)
      p[k] = Plus(Plus(c, Times(Minus(g.corners[k], c), 1.2f)), Times(n, 0.04f));
    Quad(out, p, static_cast<uint8_t>(alpha), kUv);
  }
}

void CWindowGlows::BuildBeams(const CVector& camera, int32_t kind, WindowGlowGeometry& out) {
  out.vertexCount = out.indexCount = 0;
  for (int32_t i = 0; i < s_count; ++i) {
    const CWindowGlow& g = s_glows[i];
    if (g.area != s_currentArea || !g.on || g.level == 0 || g.beamLength <= 0.0f) continue;
    if (g.kind != kind) continue;
    const CVector c = Centre(g);
    const CVector n = PaneNormal(g);
    const CVector v = Normalised(Minus(camera, c));
    const float facing = std::fabs(Dot(n, v));
    const float width = Length(Minus(g.corners[1], g.corners[0]));
    const float height = Length(Minus(g.corners[1], g.corners[2]));
    const float tilt = g.beamTilt * kDegToRad;
    // A positive tilt bends the beam towards lower z. With a level normal and 30 degrees, z is
    // -0.5 before normalising and about -0.447 after.
    const CVector d = Normalised(CVector(n.x, n.y, n.z - std::sin(tilt)));
    // k is 0 face on and 1 edge on, so the ribbon's width runs from the pane's width to its tilted
    // height. Width 2, height 1, no tilt and k 0.25 give 0.25 + 1.5 = 1.75.
    const float k = 1.0f - facing;
    float w = std::cos(tilt) * height * k + width * (1.0f - k);
    // For a pane whose normal points almost straight down, the horizontal view direction picks the
    // width instead: height when looking along the pane's width, width when looking across it.
    if (n.z > -1.1f && n.z < -0.9f) {
      const CVector m = Normalised(Minus(Times(Plus(g.corners[1], g.corners[2]), 0.5f), c));
      const CVector u(v.x, v.y, 0.0f);
      w = height + (width - height) * (1.0f - std::fabs(m.x * u.x + m.y * u.y));
      w = std::max(w, std::min(width, height));
    }
    // Perpendicular to both the view and the beam, which turns the ribbon to the camera. Looking
    // straight along the beam gives a zero vector and a quad without area.
    const CVector across = Normalised(Cross(Times(v, -1.0f), d));
    CVector nearLeft = Plus(c, Times(across, -w * 0.5f));
    CVector nearRight = Plus(c, Times(across, w * 0.5f));
    CVector farRight = Plus(Plus(c, Times(across, w * 0.5f * g.beamTaper)), Times(d, g.beamLength));
    CVector farLeft = Plus(Plus(c, Times(across, -w * 0.5f * g.beamTaper)), Times(d, g.beamLength));
    // Only the far end shimmers; the near end stays on the pane.
    if (g.dayOnly) {
      farLeft = Plus(farLeft, s_shimmer[g.shimmer[0] % kWindowGlowShimmers].offset);
      farRight = Plus(farRight, s_shimmer[g.shimmer[1] % kWindowGlowShimmers].offset);
    }
    // Pushes each near corner one unit back along its own side, so it has to follow the shimmer
    // that moves the far corners.
    if (g.extended) {
      nearLeft = Plus(nearLeft, Normalised(Minus(nearLeft, farLeft)));
      nearRight = Plus(nearRight, Normalised(Minus(nearRight, farRight)));
    }
    const int32_t alpha = std::min(20 + int32_t(30.0f * k), 255) * g.level / 100;
    const CVector nearMiddle = Times(Plus(nearLeft, nearRight), 0.5f);
    const CVector farMiddle = Times(Plus(farLeft, farRight), 0.5f);
    const float nearU = kind == 1 ? 0.25f : 0.0f;
    // Both halves use the same coordinates and meet at u 0.5, which mirrors the texture about the
    // beam's middle line.
    const float uv[4][2] = {{0, 1}, {nearU, 0}, {0.5f, 0}, {0.5f, 1}};
    const CVector right[4] = {farRight, nearRight, nearMiddle, farMiddle};
    const CVector left[4] = {farLeft, nearLeft, nearMiddle, farMiddle};
    if (!Quad(out, right, static_cast<uint8_t>(alpha), uv)) break;
    if (!Quad(out, left, static_cast<uint8_t>(alpha), uv)) break;
  }
}

void CWindowGlows::Render(const CVector& camera) {
  s_lastDrawn = 0;
  BuildPanes(camera, g_geometry);
  // A pane is one quad of 4 vertices and a beam is two, hence the 8 below; a glow with both counts
  // twice.
  s_lastDrawn += g_geometry.vertexCount / 4;
  Draw(g_geometry, kPaneTexture);
  for (int32_t kind = 0; kind < 2; ++kind) {
    BuildBeams(camera, kind, g_geometry);
    s_lastDrawn += g_geometry.vertexCount / 8;
    Draw(g_geometry, kBeamTextures[kind]);
  }
}

uint64_t CWindowGlows::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  // Covers the count, the current area and each record's level, switch and area, but not corners
  // or shimmer. Level 100, on, in area 3 packs to 100 + 256 + 196608 = 196964.
  mix(static_cast<uint32_t>(s_count) | uint64_t(static_cast<uint32_t>(s_currentArea)) << 32);
  for (int32_t i = 0; i < s_count; ++i)
    mix(uint64_t(s_glows[i].level) | uint64_t(s_glows[i].on ? 1 : 0) << 8 |
        uint64_t(s_glows[i].area) << 16);
  return h;
}
