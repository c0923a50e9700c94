/*
 * Collects ground glows through Add and draws them all as one batch of flat, textured quads in
 * Render. Each stored light is placed on the ground below its position, turned along its own
 * sideways and forward axes, and sized and coloured by its kind. The list is static and is emptied
 * by each Render, so lights have to be added again before the next one.
 */
#include "render/ground_lights.h"

#include <cmath>

#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/legacy_particles.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/point_lights.h"

CGroundLight CGroundLights::ms_aLights[kCapacity];
int32_t CGroundLights::ms_iCount = 0;
uint64_t CGroundLights::ms_uDrawn = 0;

namespace {
// Just above the ground, so the glow is not lost in it.
constexpr float kLift = 0.05f;

// The axis laid flat on the ground, or `otherwise` when it has no horizontal part.
CVector Flat(const CVector& v, const CVector& otherwise) {
  // Dropping z and dividing by the remaining length keeps the glow's size independent of tilt. A
  // nearly vertical axis would divide by almost zero, hence the fallback.
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  return l > 1e-6f ? CVector(v.x / l, v.y / l, 0.0f) : otherwise;
}
}  // namespace

bool CGroundLights::Add(const CVector& position, const CVector& up, const CVector& right,
                        const CVector& forward, uint8_t kind) {
  if (ms_iCount >= kCapacity) return false;
  // Must come before the distance test: a NaN distance compares false with the limit and would get
  // through.
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return false;
  if ((position - MainCameraPosition()).MagnitudeSqr() > kReach * kReach) return false;
  CGroundLight& l = ms_aLights[ms_iCount++];
  l.position = position;
  l.up = up;
  l.right = right;
  l.forward = forward;
  l.kind = kind;
  return true;
}

// Kind 9 gives 0.8 + 0.25 = 1.05 and kind 2 gives 1.5 + 0.5 = 2. This is half the quad's side,
// since Render steps this far each way from the centre.
float CGroundLights::GlowSize(uint8_t kind) {
  // Head lamps (white) spread wider than the red lamps; each light type a little wider again.
  const float base = (kind & 8) ? 0.8f : 1.5f;
  return base + 0.25f * static_cast<float>(kind & 3);
}

void CGroundLights::GlowColour(uint8_t kind, uint8_t rgb[3]) {
  const bool red = (kind & 8) != 0;
  rgb[0] = red ? 60 : 48;
  rgb[1] = red ? 0 : 48;
  rgb[2] = red ? 0 : 44;
}

int32_t CGroundLights::Render() {
  int32_t drawn = 0;
  if (ms_iCount > 0) {
    // Six vertices for each light of a full list, so `count` cannot run past the end.
    static RwIm3DVertex vertices[kCapacity * 6];
    uint32_t count = 0;
    for (int32_t i = 0; i < ms_iCount; ++i) {
      const CGroundLight& l = ms_aLights[i];
      float ground = 0.0f;
      // With no ground found the light is skipped and not counted as drawn.
      if (!CPointLights::GetGroundHeight(l.position.x, l.position.y, l.position.z, &ground))
        continue;
      const CVector side = Flat(l.right, CVector(1.0f, 0.0f, 0.0f));
      // The fallback is `side` turned a quarter turn, so the quad keeps its area even when the
      // forward axis points straight up.
      const CVector ahead = Flat(l.forward, CVector(-side.y, side.x, 0.0f));
      const float size = GlowSize(l.kind);
      uint8_t rgb[3];
      GlowColour(l.kind, rgb);
      const CVector centre(l.position.x, l.position.y, ground + kLift);
      const CVector corners[4] = {
          centre - side * size - ahead * size, centre + side * size - ahead * size,
          centre + side * size + ahead * size, centre - side * size + ahead * size};
      const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
      // Two triangles sharing the diagonal from corner 0 to corner 2.
      for (int32_t k : {0, 1, 2, 0, 2, 3}) {
        RwIm3DVertex& v = vertices[count++];
        v = RwIm3DVertex{};
        v.x = corners[k].x, v.y = corners[k].y, v.z = corners[k].z;
        v.nz = 1.0f;
        // The vertex stores blue first, so red and blue change places here.
        v.colour[0] = rgb[2], v.colour[1] = rgb[1], v.colour[2] = rgb[0], v.colour[3] = 128;
        v.u = uv[k][0], v.v = uv[k][1];
      }
      ++drawn;
    }
    if (count > 0) {
      // The states and raster changed for the batch are saved here and put back even when the
      // batch cannot begin, so later drawing is unaffected.
      int32_t saved[4] = {0, 0, 0, 0};
      const int states[4] = {kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
      for (int i = 0; i < 4; ++i) RwGetRenderState(states[i], &saved[i]);
      RwRasterImage* raster = RwGetRenderStateRaster();
      RwSetRenderState(kRsZWrite, 0);
      RwSetRenderState(kRsVertexAlpha, 1);
      RwSetRenderState(kRsSrcBlend, 2);
      RwSetRenderState(kRsDestBlend, 2);
      RwSetRenderStateRaster(LegacyParticles::PointLightRaster());
      if (RwIm3DBeginBatch(vertices, count, nullptr, 0x19)) {
        RwIm3DDrawPrimitive(kIm3DTriList);
        RwIm3DEndBatch();
      }
      for (int i = 0; i < 4; ++i) RwSetRenderState(states[i], saved[i]);
      RwSetRenderStateRaster(raster);
    }
  }
  ms_uDrawn += static_cast<uint64_t>(drawn);
  ms_iCount = 0;
  return drawn;
}
