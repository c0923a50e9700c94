/*
 * Draws the crosshair, two markers and a slit sight from one shared state. Initialise finds the
 * textures and writes a style slot into each butes set; the show, hide and set calls then only
 * change that state. Draw turns visible sprites into quads and submits them, while DrawReticle
 * builds the sight's mesh at a prop's socket. Sprite 0 takes its texture from the current style,
 * the markers from one shared texture. ResetState overwrites the texture pointers without
 * releasing them, so Shutdown has to come first.
 */
#include "weapons/crosshair_system.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "acttree/nodes/butes_tree.h"
#include "platform/log.h"
#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"

namespace {

CrosshairState g_state;

constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kFrameArgb = 0x7F000000u;  // black at alpha 127

// Alpha goes in the top byte: (127, 0, 0, 0) packs to 0x7F000000, the value of kFrameArgb.
uint32_t PackArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | b;
}

// Nulls the caller's pointer, so releasing the same slot twice does nothing the second time.
void Release(NiTexture*& texture) {
  if (texture) RwReleaseTexture(texture);
  texture = nullptr;
}

void SetInitialValues() {
  CrosshairSprite& main = g_state.sprites[0];
  main.visible = false;
  // Show restores this same position after ShowAt has moved the crosshair into the world.
  main.position = CVector(320.0f, 240.0f, 3.0f);
  main.screenMode = main.fixedSize = true;
  main.billboard = false;
  main.colour[0] = 255, main.colour[1] = 255, main.colour[2] = 50, main.colour[3] = 255;
  main.brightness = 200;
  main.spin = 0.0f;
  for (int32_t i = 1; i < 3; ++i) {
    CrosshairSprite& m = g_state.sprites[i];
    m.visible = m.screenMode = m.fixedSize = m.billboard = false;
    m.colour[0] = 255, m.colour[1] = 88, m.colour[2] = 100, m.colour[3] = 128;
    m.brightness = 128;
    // Radians per draw, so a full turn takes about 314 draws; ShowMarker replaces it.
    m.spin = 0.02f;
    // A copy of the pointer, so the marker texture has to be looked up before this runs.
    m.texture = g_state.markerTexture;
  }
  g_state.reticleEnabled = false;
  g_state.reticleType = -1;
  g_state.reticleSocket = static_cast<HashID>(-1);
}

// One sight's measures.
struct SlitSight {
  int32_t slits;
  // w is half the box's width and height and also its depth, f the y of the front face. z0 is the
  // first slit's centre height and pitch the drop to the next. h is half a slit's height, a and b
  // its half widths at the top and bottom edge. g, ia and ib are how far the clear opening lies
  // inside that outline: vertically, at the top and at the bottom.
  float w, f, z0, pitch, h, a, b, g, ia, ib;
};
// A slit costs 42 vertices (6 for the band above, 24 for the ring, 12 for the side fills) and the
// rest of the box 30. Seven slits make 7 * 42 + 30 = 324, exactly kReticleMaxVertices, so another
// slit needs a larger limit. pitch must stay above 2 * h, or neighbouring slits would run into
// each other.
constexpr SlitSight kSights[3] = {
    {3, 0.12f, -0.062f, 0.02f, 0.02f, 0.0075f, 0.0925f, 0.1f, 0.003f, 0.003f, 0.006f},
    {5, 0.36f, -0.25f, 0.106f, 0.053f, 0.0115f, 0.2f, 0.185f, 0.006f, 0.012f, 0.006f},
    {7, 0.36f, -0.125f, 0.18f, 0.06f, 0.015f, 0.155f, 0.145f, 0.007f, 0.009f, 0.006f},
};
// Neighbouring pieces reach this far into each other, so that no hairline gap shows between them.
constexpr float kOverlap = 0.0001f;

// Appends a triangle list to the caller's buffer. It keeps a reference to the socket matrix and
// does not own the buffer, so both must outlive it.
class MeshWriter {
 public:
  MeshWriter(const CMatrix& socket, ReticleVertex* out, int32_t capacity)
      : m_socket(socket), m_out(out), m_capacity(capacity) {}
  // A local point: across x, out along y, up along z; half a turn about the
  // vertical through the socket.
  void Vertex(float x, float y, float z, uint32_t argb) {
    // Once the buffer is full, further vertices are dropped silently and the count stays at the
    // capacity.
    if (m_count >= m_capacity) return;
    const CVector local = m_socket.right * x + m_socket.forward * y + m_socket.up * z;
    const CVector& p = m_socket.position;
    // Subtracting x and y but adding z makes the half turn: an offset of (1, 2, 3) from (10, 10,
    // 10) lands on (9, 8, 13).
    m_out[m_count].position = CVector(p.x - local.x, p.y - local.y, p.z + local.z);
    m_out[m_count].argb = argb;
    ++m_count;
  }
  // Two triangles (0, 1, 2) (0, 2, 3) of a front-face quad given as (x, z).
  void FrontQuad(float y, const float (&q)[4][2], const uint32_t (&c)[4]) {
    const int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i : order) Vertex(q[i][0], y, q[i][1], c[i]);
  }
  // Corners must run round the edge, because the quad is split along the line from corner 0 to
  // corner 2.
  void Quad(const CVector (&q)[4], uint32_t argb) {
    const int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i : order) Vertex(q[i].x, q[i].y, q[i].z, argb);
  }
  int32_t Count() const { return m_count; }

 private:
  const CMatrix& m_socket;
  ReticleVertex* m_out;
  int32_t m_capacity;
  int32_t m_count = 0;
};

// Covers the full width of the front face between two heights.
void FillBand(MeshWriter& mesh, const SlitSight& s, float top, float bottom) {
  const float q[4][2] = {{-s.w, top}, {s.w, top}, {s.w, bottom}, {-s.w, bottom}};
  const uint32_t c[4] = {kFrameArgb, kFrameArgb, kFrameArgb, kFrameArgb};
  mesh.FrontQuad(s.f, q, c);
}

// The slit's fading ring (8 triangles) and the fills beside it (4).
void Slit(MeshWriter& mesh, const SlitSight& s, float zc) {
  const float top = zc + s.h, bottom = zc - s.h;
  const float itop = top - s.g, ibottom = bottom + s.g;
  // For type 0 the opening's half width is 0.0925 - 0.003 = 0.0895 at the top and 0.1 - 0.006 =
  // 0.094 at the bottom.
  const float oa = s.a, ob = s.b, iA = s.a - s.ia, iB = s.b - s.ib;
  const uint32_t clear = 0x00000000u;
  // Outline corners (upper left, upper right, lower right, lower left) and the opening's.
  const float outer[4][2] = {{-oa, top}, {oa, top}, {ob, bottom}, {-ob, bottom}};
  const float inner[4][2] = {{-iA, itop}, {iA, itop}, {iB, ibottom}, {-iB, ibottom}};
  for (int32_t e = 0; e < 4; ++e) {
    // Wraps round, so the last edge joins corner 3 to corner 0.
    const int32_t n = (e + 1) & 3;
    const float q[4][2] = {{outer[e][0], outer[e][1]},
                           {outer[n][0], outer[n][1]},
                           {inner[n][0], inner[n][1]},
                           {inner[e][0], inner[e][1]}};
    // The outer two corners are dark and the inner two have alpha 0, so each side fades towards
    // the opening. The opening itself gets no triangles, which is what leaves it see-through.
    const uint32_t c[4] = {kFrameArgb, kFrameArgb, clear, clear};
    mesh.FrontQuad(s.f, q, c);
  }
  const uint32_t c[4] = {kFrameArgb, kFrameArgb, kFrameArgb, kFrameArgb};
  // The inner edge slants from a at the top to b at the bottom, following the side of the ring.
  const float left[4][2] = {
      {-s.w, top}, {-oa + kOverlap, top}, {-ob + kOverlap, bottom}, {-s.w, bottom}};
  const float right[4][2] = {
      {oa - kOverlap, top}, {s.w, top}, {s.w, bottom}, {ob - kOverlap, bottom}};
  mesh.FrontQuad(s.f, left, c);
  mesh.FrontQuad(s.f, right, c);
}

// Four sides running from the front face to a depth of w behind it. The back stays open; the front
// is closed by the bands and slits.
void Walls(MeshWriter& mesh, const SlitSight& s) {
  const float w = s.w, y0 = s.f, y1 = s.f + s.w;
  const CVector top[4] = {{-w, y0, w}, {w, y0, w}, {w, y1, w}, {-w, y1, w}};
  const CVector bottom[4] = {{-w, y0, -w}, {w, y0, -w}, {w, y1, -w}, {-w, y1, -w}};
  const CVector left[4] = {{-w, y0, w}, {-w, y0, -w}, {-w, y1, -w}, {-w, y1, w}};
  const CVector right[4] = {{w, y0, w}, {w, y0, -w}, {w, y1, -w}, {w, y1, w}};
  mesh.Quad(top, kFrameArgb);
  mesh.Quad(bottom, kFrameArgb);
  mesh.Quad(left, kFrameArgb);
  mesh.Quad(right, kFrameArgb);
}

}  // namespace

CrosshairState& CrosshairSystem::State() { return g_state; }

void CrosshairSystem::Initialise() {
  // Paired with RestoreCurrent below, so the caller's current texture dictionary survives the
  // lookups.
  CTxdStore::SaveCurrent();
  const int slot = CTxdStore::FindSlot("HUDElems");
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  const HashIDPath path{ComputeNameHash("Weapons"), ComputeNameHash("Crosshairs")};
  const HashID type = ComputeNameHash("CrosshairButes");
  const int32_t groups = CountButesGroups(path);
  // Stops once the style slots are full; sets after that point are not given a slot number.
  for (int32_t i = 0; i < groups && g_state.styleCount < kCrosshairStyleSlots; ++i) {
    auto* set = dynamic_cast<LaidOutButes*>(FindButesInGroup(path, static_cast<uint32_t>(i), type));
    if (!set) continue;
    const char* name = set->Name(crosshair_butes::kTextureName);
    if (!name) name = "";
    char mask[100];
    // 97 characters, the two of the suffix and the terminator fill the 100 bytes exactly, so a
    // longer name is cut rather than overrun.
    std::snprintf(mask, sizeof mask, "%.97s_x", name);
    int32_t found = -1;
    // Sets naming the same image share one slot, so the texture is looked up once and released
    // once.
    for (int32_t s = 0; s < g_state.styleCount; ++s)
      if (std::strcmp(g_state.styleMasks[s], mask) == 0) found = s;
    if (found < 0) {
      found = g_state.styleCount++;
      // The lookup uses the plain name; the suffixed mask serves here only as the key for
      // comparison.
      g_state.styleTextures[found] = RwFindTexture(name);
      std::memcpy(g_state.styleMasks[found], mask, sizeof mask);
    }
    // Written back into the set itself, so the slot number can be read from there and passed to
    // SetStyle.
    set->Image().Set<int32_t>(crosshair_butes::kStyleSlot, found);
  }
  g_state.markerTexture = RwFindTexture("HUD_xhair");
  CTxdStore::RestoreCurrent();
  SetInitialValues();
}

void CrosshairSystem::Shutdown() {
  for (NiTexture*& t : g_state.styleTextures) Release(t);
  Release(g_state.markerTexture);
  // The markers only borrowed markerTexture, released just above, so their pointers are dropped
  // without a second release.
  for (CrosshairSprite& s : g_state.sprites) s.texture = nullptr;
  // With the masks and the count cleared, a later Initialise fills the slots from 0 again.
  std::memset(g_state.styleMasks, 0, sizeof g_state.styleMasks);
  g_state.styleCount = 0;
}

void CrosshairSystem::SetStyle(int32_t slot) {
  // An index outside the table keeps the former style, so Draw can index styleTextures unchecked.
  // A slot without a texture is accepted.
  if (slot >= 0 && slot < kCrosshairStyleSlots) g_state.style = slot;
}

void CrosshairSystem::Show(float size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  CrosshairSprite& s = g_state.sprites[0];
  // Only a crosshair left in world mode by ShowAt needs its screen position back.
  if (!s.screenMode) {
    s.position = CVector(320.0f, 240.0f, 3.0f);
    s.screenMode = true;
  }
  s.visible = true;
  s.size = size;
  s.colour[0] = r, s.colour[1] = g, s.colour[2] = b, s.colour[3] = a;
}

void CrosshairSystem::ShowAt(float x, float y, float z, float size, uint8_t r, uint8_t g, uint8_t b,
                             uint8_t a) {
  CrosshairSprite& s = g_state.sprites[0];
  s.visible = true;
  // The position is now a world point, projected at each draw. fixedSize is left as it is, so the
  // crosshair does not shrink with distance.
  s.screenMode = false;
  s.position = CVector(x, y, z);
  s.size = size;
  s.colour[0] = r, s.colour[1] = g, s.colour[2] = b, s.colour[3] = a;
}

void CrosshairSystem::Hide() { g_state.sprites[0].visible = false; }

void CrosshairSystem::ShowMarker(int32_t marker, float x, float y, float z, float nx, float ny,
                                 float nz, float spin, float size) {
  if (marker < 0 || marker > 1) return;
  // Markers 0 and 1 are sprites 1 and 2. The angle is not reset, so a marker shown every frame
  // keeps turning smoothly.
  CrosshairSprite& s = g_state.sprites[1 + marker];
  s.visible = s.billboard = true;
  s.position = CVector(x, y, z);
  s.normal = CVector(nx, ny, nz);
  s.spin = spin;
  s.size = size;
}

void CrosshairSystem::HideMarker(int32_t marker) {
  if (marker < 0 || marker > 1) return;
  g_state.sprites[1 + marker].visible = g_state.sprites[1 + marker].billboard = false;
}

void CrosshairSystem::SetMarkerColour(int32_t marker, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                      uint8_t brightness) {
  if (marker < 0 || marker > 1) return;
  CrosshairSprite& s = g_state.sprites[1 + marker];
  s.colour[0] = r, s.colour[1] = g, s.colour[2] = b, s.colour[3] = a;
  s.brightness = brightness;
}

void CrosshairSystem::SetReticle(bool enabled, int32_t type, HashID socket) {
  g_state.reticleEnabled = enabled;
  // Disabling also wipes the type and socket, so no old sight is remembered, and HashState sees
  // the change.
  g_state.reticleType = enabled ? type : -1;
  g_state.reticleSocket = enabled ? socket : static_cast<HashID>(-1);
}

// Besides building the quad this advances the sprite's angle, so a second call in one frame would
// turn it twice. A hidden sprite returns at once, leaving both its angle and the output untouched.
bool CrosshairSystem::BuildSpriteQuad(CrosshairSprite& s, const NiTexture* texture,
                                      CrosshairQuad& out) {
  if (!s.visible) return false;
  bool drawn = true;
  out = CrosshairQuad{};
  out.texture = texture;
  if (s.billboard) {
    CVector side(1.0f, 0.0f, 0.0f);
    // With the normal straight up, the cross product below would vanish, so the x axis serves as
    // the side.
    if (!(s.normal.z > 0.9999f)) {
      // A tilted plane: its side axis is level, across the normal.
      side = CrossProduct(CVector(0.0f, 0.0f, 1.0f), s.normal);
      // Catches a normal pointing straight down, whose cross product is also zero and cannot be
      // normalised.
      if (side.MagnitudeSqr() < 1e-12f) side = CVector(1.0f, 0.0f, 0.0f);
      side.Normalise();
    }
    const CVector up = CrossProduct(s.normal, side);
    const float a = std::sin(s.angle) * s.size / 2.0f, b = std::cos(s.angle) * s.size / 2.0f;
    // At angle 0, size 2 and an upward normal, o is (0, 1, 0) and v is (1, 0, 0), so the corners
    // run (-1, -1), (-1, 1), (1, 1), (1, -1) about the position: round the edge, as the indexed
    // draw expects. Here size is the full edge length.
    const CVector o = up * b + side * a, v = side * b - up * a;
    const CVector& p = s.position;
    out.corner[0] = p - o - v, out.corner[1] = p + o - v;
    out.corner[2] = p + o + v, out.corner[3] = p - o + v;
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int32_t i = 0; i < 4; ++i) out.u[i] = us[i], out.v[i] = vs[i];
    out.argb = PackArgb(s.colour[3], s.colour[0], s.colour[1], s.colour[2]);
    out.world = true;
  } else {
    float x = s.position.x, y = s.position.y, kxScale = 1.0f, kyScale = 1.0f;
    if (!s.screenMode) {
      // The renderer's projection onto the virtual screen, with its size factors.
      CVector screen;
      float scaleX = 1.0f, scaleY = 1.0f;
      if (!::ProjectToScreen(s.position, &screen, &scaleX, &scaleY, true, 0.0f, 0.0f, true)) {
        // No early return, because the spin step at the end still has to run.
        drawn = false;
      } else {
        x = screen.x;
        y = screen.y;
        if (!s.fixedSize) kxScale = scaleX, kyScale = scaleY;
      }
    }
    if (drawn) {
      const float sx = s.size * kxScale, sy = s.size * kyScale;
      const float c = std::cos(s.angle), n = std::sin(s.angle);
      const float kx = 1.0f, ky = 1.0f;  // the virtual screen's own aspect
      // At angle 0, size 10 and centre (320, 240), u and m are 10 while o and l are 0, giving
      // (310, 230), (330, 230), (310, 250), (330, 250). Size is thus half the edge here, and the
      // corners go row by row, not round the edge.
      const float u = c * sx * kx, o = n * sx * ky, m = c * sy * ky, l = n * sy * kx;
      out.corner[0] = CVector(x - u + l, y - o - m, 0.0f);
      out.corner[1] = CVector(x + u + l, y + o - m, 0.0f);
      out.corner[2] = CVector(x - u - l, y - o + m, 0.0f);
      out.corner[3] = CVector(x + u - l, y + o + m, 0.0f);
      const float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
      for (int32_t i = 0; i < 4; ++i) out.u[i] = us[i], out.v[i] = vs[i];
      auto lit = [&](uint8_t channel) {
        // Brightness is in 256ths: 255 at brightness 200 becomes 199. Alpha is not scaled.
        return static_cast<uint8_t>(channel * s.brightness / 256);
      };
      out.argb = PackArgb(s.colour[3], lit(s.colour[0]), lit(s.colour[1]), lit(s.colour[2]));
    }
  }
  // The angle moves once a draw, also when a projected sprite is off screen.
  if (s.spin != 0.0f) {
    s.angle += s.spin;
    // One subtraction is enough as long as spin is less than a full turn.
    if (s.angle > kTwoPi) s.angle -= kTwoPi;
  }
  return drawn;
}

namespace {

// Draw and DrawReticle both turn vertex alpha off and the two depth states on again when they
// finish.
void SetBlendedOverlayStates() {
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

void SubmitQuad(const CrosshairQuad& q) {
  const uint8_t a = static_cast<uint8_t>(q.argb >> 24), r = static_cast<uint8_t>(q.argb >> 16),
                g = static_cast<uint8_t>(q.argb >> 8), b = static_cast<uint8_t>(q.argb);
  auto* texture = const_cast<NiTexture*>(q.texture);
  if (!q.world) {
    // The texture range is passed as two opposite corners, so q.u and q.v matter only to the world
    // path below.
    DrawTexturedQuad(q.corner[0].x, q.corner[0].y, q.corner[1].x, q.corner[1].y, q.corner[2].x,
                     q.corner[2].y, q.corner[3].x, q.corner[3].y, texture, CColourRGBA(r, g, b, a),
                     CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    return;
  }
  // A marker lies in the world: the depth test hides it behind what stands before it.
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderStateRaster(texture ? RwGetTextureRaster(texture) : nullptr);
  RwIm3DVertex v[4];
  for (int32_t i = 0; i < 4; ++i) {
    v[i] = RwIm3DVertex{};
    v[i].x = q.corner[i].x, v[i].y = q.corner[i].y, v[i].z = q.corner[i].z;
    // The vertex stores blue first, the reverse of the order in which the colour was unpacked.
    v[i].colour[0] = b, v[i].colour[1] = g, v[i].colour[2] = r, v[i].colour[3] = a;
    v[i].u = q.u[i], v[i].v = q.v[i];
  }
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  // If the batch cannot begin, neither the draw nor the end call is made.
  if (RwIm3DBeginBatch(v, 4, nullptr, texture ? kIm3DTextured : 0)) {
    RwIm3DDrawIndexed(kIm3DTriList, kIndices, 6, 0);
    RwIm3DEndBatch();
  }
  // Back to the overlay setting, which Draw's final flush of the 2D batch relies on.
  RwSetRenderState(kRsZTest, 0);
}

}  // namespace

void CrosshairSystem::Draw() {
  g_state.quadCount = 0;
  for (int32_t i = 0; i < 3; ++i) {
    CrosshairSprite& s = g_state.sprites[i];
    const NiTexture* texture = s.texture;
    if (i == 0) texture = g_state.styleTextures[g_state.style];
    // Builds straight into the next free slot. If nothing is drawn the count stays, and the next
    // sprite reuses the slot.
    if (BuildSpriteQuad(s, texture, g_state.quads[g_state.quadCount])) {
      ++g_state.quadCount;
      if (i == 0) ++g_state.framesDrawn;
    }
  }
  if (g_state.quadCount == 0) return;
  SetBlendedOverlayStates();
  for (int32_t i = 0; i < g_state.quadCount; ++i) SubmitQuad(g_state.quads[i]);
  // Flushed while the overlay states still hold, before alpha and depth are put back.
  Flush2DBatch();
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 1);
}

int32_t CrosshairSystem::BuildSlitReticle(int32_t type, const CMatrix& socket, ReticleVertex* out,
                                          int32_t capacity) {
  if (type < 0 || type > 2 || !out) return 0;
  const SlitSight& s = kSights[type];
  MeshWriter mesh(socket, out, capacity);
  // The box's top edge, where the first band starts.
  float previousBottom = s.w;
  for (int32_t i = 0; i < s.slits; ++i) {
    const float zc = s.z0 - s.pitch * static_cast<float>(i);
    // For type 0 the first slit is centred on 0.02, so its band runs from 0.12 down to 0.0274,
    // just past the slit's top at 0.0275. The next band starts at 0.0126, just above that slit's
    // bottom at 0.0125.
    FillBand(mesh, s, previousBottom + (i ? kOverlap : 0.0f), zc + s.h - kOverlap);
    Slit(mesh, s, zc);
    previousBottom = zc - s.h;
  }
  FillBand(mesh, s, previousBottom + kOverlap, -s.w);
  Walls(mesh, s);
  return mesh.Count();
}

void CrosshairSystem::DrawReticle() {
  // Cleared before the early returns, so a frame without a sight leaves an empty batch and not the
  // last one.
  g_state.reticleVertexCount = 0;
  if (!g_state.reticleEnabled) return;
  CEntity* player = CWorld::FindPlayerPed();
  if (!player) return;
  CPropAnim* prop =
      GetActionContextPropAnim(static_cast<const ActionContext*>(player->GetActionContext()));
  if (!prop) return;
  CMatrix socket;
  if (!prop->GetSocketPosition(g_state.reticleSocket, socket, false)) return;
  g_state.reticleVertexCount =
      BuildSlitReticle(g_state.reticleType, socket, g_state.reticle, kReticleMaxVertices);
  if (g_state.reticleVertexCount <= 0) return;
  // A dark glass box, shaded and lit by nothing, seen from both sides.
  static RwIm3DVertex vertices[kReticleMaxVertices];
  for (int32_t i = 0; i < g_state.reticleVertexCount; ++i) {
    const ReticleVertex& r = g_state.reticle[i];
    RwIm3DVertex& v = vertices[i];
    v = RwIm3DVertex{};
    v.x = r.position.x, v.y = r.position.y, v.z = r.position.z;
    // The lowest byte of argb is blue, which the vertex stores first.
    v.colour[0] = static_cast<uint8_t>(r.argb), v.colour[1] = static_cast<uint8_t>(r.argb >> 8);
    v.colour[2] = static_cast<uint8_t>(r.argb >> 16),
    v.colour[3] = static_cast<uint8_t>(r.argb >> 24);
  }
  SetBlendedOverlayStates();
  RwSetRenderState(kRsFog, 0);
  RwSetRenderState(kRsState7, 2);
  RwSetRenderState(kRsCullMode, 1);
  RwSetRenderStateRaster(nullptr);
  if (RwIm3DBeginBatch(vertices, static_cast<uint32_t>(g_state.reticleVertexCount), nullptr, 0)) {
    RwIm3DDrawPrimitive(kIm3DTriList);
    RwIm3DEndBatch();
  }
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 1);
}

void CrosshairSystem::ResetState() {
  // The shut-down released the textures; the store may be gone by now.
  g_state = CrosshairState{};
}

uint64_t CrosshairSystem::HashState(uint64_t h) {
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const CrosshairSprite& s : g_state.sprites) {
    mix(s.visible);
    // Sizes count in thousandths, so smaller differences do not change the hash.
    mix(static_cast<uint64_t>(s.size * 1000.0f));
  }
  mix(static_cast<uint64_t>(g_state.style));
  mix(static_cast<uint64_t>(g_state.reticleType));
  mix(g_state.framesDrawn);
  return h;
}
