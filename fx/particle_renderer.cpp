/*
 * Turns the particles of one system at a time into textured quads and draws them in a single
 * indexed batch. SetCamera supplies the axes the quads are laid along and the eye position;
 * DrawParticleSystem then sets the texture, blend and colour, applies the render infos, emits the
 * quads and flushes them. Colour, size and shape live in members that the render infos overwrite,
 * so the order of these steps matters and a batch inherits whatever it does not set itself.
 */
#include "fx/particle_renderer.h"

#include <algorithm>
#include <cmath>

#include "fx/effect_manager.h"
#include "fx/effect_texture_table.h"
#include "fx/particle_system.h"
#include "fx/render_info.h"
#include "render/objects/render_states.h"
#include "render/rw_camera.h"
#include "services/gameplay_service.h"

ParticleRenderer g_particleRenderer;

namespace {
// Source and destination blend factors by blend mode: additive, alpha
// blended, additive with alpha. Modes past the table draw alpha blended.
constexpr int kBlend[3][2] = {{2, 2}, {5, 6}, {5, 2}};
// Corners run left top, left bottom, right bottom, right top. The UVs, the rectangle corners and
// the indices in Flush rely on this order. A size of 1 gives a quad 2 units wide.
constexpr float kUnitCorner[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
constexpr float kDefaultUV[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

CVector Normalised(const CVector& v) {
  const float length = v.Magnitude();
  return length > 0.0f ? v * (1.0f / length) : v;
}

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace

// Rotates the unit corners once per basis, so plain quads only need scaling later. It also resets
// size and colour, so callers set those after changing the basis.
void ParticleRenderer::SetViewBasisDefaults() {
  for (int k = 0; k < 4; ++k)
    unitCorners_[k] = basis_.Rotate({kUnitCorner[k][0], kUnitCorner[k][1], 0.0f});
  distanceSizeFactor_ = 1.0f;
  sizeLevel_ = 1.0f;
  size_ = 1.0f;
  const uint8_t white[4] = {255, 255, 255, 255};
  SetColour(white);
}

// Inverts the view matrix through its cofactors and determinant. The columns of the inverse are
// the camera's axes in the world, and its translation is the eye position that SetCamera reads. A
// singular matrix leaves the default basis.
void ParticleRenderer::SetViewBasis(const RwViewMatrix& view) {
  // The view matrix holds its rotation as rows u, v, w.
  const float r[3][3] = {{view.u.x, view.u.y, view.u.z},
                         {view.v.x, view.v.y, view.v.z},
                         {view.w.x, view.w.y, view.w.z}};
  float inv[3][3];
  inv[0][0] = r[1][1] * r[2][2] - r[1][2] * r[2][1];
  inv[0][1] = r[0][2] * r[2][1] - r[0][1] * r[2][2];
  inv[0][2] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
  inv[1][0] = r[1][2] * r[2][0] - r[1][0] * r[2][2];
  inv[1][1] = r[0][0] * r[2][2] - r[0][2] * r[2][0];
  inv[1][2] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
  inv[2][0] = r[1][0] * r[2][1] - r[1][1] * r[2][0];
  inv[2][1] = r[0][1] * r[2][0] - r[0][0] * r[2][1];
  inv[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
  const float det = r[0][0] * inv[0][0] + r[0][1] * inv[1][0] + r[0][2] * inv[2][0];
  ParticleBasis b;
  if (det != 0.0f && std::isfinite(det)) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b.m[i][j] = inv[i][j] / det;
    b.t = -b.Rotate(view.t);
    // Done after the translation, which needs the true inverse. A view rotation scaled by 2 gives
    // columns of length 0.5, which would halve the quads.
    for (int c = 0; c < 3; ++c) {
      const CVector column = Normalised({b.m[0][c], b.m[1][c], b.m[2][c]});
      b.m[0][c] = column.x;
      b.m[1][c] = column.y;
      b.m[2][c] = column.z;
    }
  }
  basis_ = b;
  SetViewBasisDefaults();
}

// Leaves cameraPosition_ alone, so distances are still measured from the eye.
void ParticleRenderer::SetFaceBasis(const ParticleBasis& basis) {
  basis_ = basis;
  SetViewBasisDefaults();
}

void ParticleRenderer::SetCamera(RwCamera* camera) {
  camera_ = camera;
  if (camera) SetViewBasis(*RwCamera::GetViewMatrix(camera));
  cameraPosition_ = basis_.t;
  quads_ = 0;
  const uint8_t white[4] = {255, 255, 255, 255};
  SetColour(white);
}

// Depth is tested but not written, so solid objects hide particles while overlapping particles
// still blend. DrawParticleSystem sets only texture and blend, so these states must already be in
// force.
void ParticleRenderer::SetRenderStates() {
  RwSetRenderState(kRsState7, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsAlphaTestFunction, 8);
  RwSetRenderState(kRsFog, 0);
  RwSetRenderState(kRsTextureMode, 1);
  RwSetRenderState(kRsCullMode, 1);
  RwSetRenderState(kRsTextureFilterMode, 2);
}

void ParticleRenderer::SetTexture(int index) {
  NiTexture* texture = g_effectTextureTable.TextureAt(index);
  RwSetRenderStateRaster(texture ? RwGetTextureRaster(texture) : nullptr);
}

void ParticleRenderer::SetBlendMode(int mode) {
  const int* f = kBlend[mode >= 0 && mode < 3 ? mode : 1];
  RwSetRenderState(kRsSrcBlend, f[0]);
  RwSetRenderState(kRsDestBlend, f[1]);
}

// Multiplies the base colour, the given colour and a percentage; 25500 is 255 times 100. Red,
// green and blue are doubled, so about 128 is neutral: base 255 with 128 at 100 percent gives 256,
// cut to 255, while alpha gives 128.
void ParticleRenderer::SetColour(const uint8_t rgba[4]) {
  const int32_t p = alphaPercent_;
  int32_t rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = std::min<int32_t>(255, 2 * baseColour_[c] * rgba[c] * p / 25500);
  const int32_t a = baseColour_[3] * rgba[3] * p / 25500;
  if (lit_) {
    const float level = svc::Gameplay().TimeCycleLightLevel();
    // Light comes after the cut to 255: a doubled 510 at level 0.5 ends as 127, not 255. Levels
    // above 1 are caught by ClampByte.
    for (int32_t& v : rgb) v = static_cast<int32_t>(static_cast<float>(v) * level);
  }
  vertexColour_[0] = ClampByte(rgb[0]);
  vertexColour_[1] = ClampByte(rgb[1]);
  vertexColour_[2] = ClampByte(rgb[2]);
  // Alpha is neither doubled nor clamped: a byte keeps its low eight bits.
  vertexColour_[3] = static_cast<uint8_t>(a);
}

void ParticleRenderer::SetBaseColour(const uint8_t rgba[4]) {
  for (int c = 0; c < 4; ++c) baseColour_[c] = rgba[c];
}

void ParticleRenderer::ResetShape() {
  rectangle_ = false;
  rotation_ = false;
  for (int k = 0; k < 4; ++k) {
    uv_[k][0] = kDefaultUV[k][0];
    uv_[k][1] = kDefaultUV[k][1];
  }
}

// Later infos in the list win over earlier ones of the same kind.
void ParticleRenderer::ApplyRenderInfos(const RenderInfo* list) {
  for (const RenderInfo* info = list; info; info = info->next) {
    switch (static_cast<FxElementKind>(info->kind)) {
      case FxElementKind::ColorSize: {
        const auto* cs = static_cast<const ColorAndSizeRenderInfo*>(info);
        SetColour(cs->colour);
        // Rebuilt from the two factors and not multiplied into the old size, which would compound
        // from batch to batch.
        size_ = distanceSizeFactor_ * cs->size * sizeLevel_;
        break;
      }
      case FxElementKind::Rectangle2d: {
        const auto* r = static_cast<const Rectangle2dRenderInfo*>(info);
        rectangle_ = true;
        rect_[0] = r->topLeft[0];
        rect_[1] = r->topLeft[1];
        rect_[2] = r->bottomRight[0];
        rect_[3] = r->bottomRight[1];
        break;
      }
      case FxElementKind::Rotation: {
        const auto* r = static_cast<const RotationRenderInfo*>(info);
        rotation_ = true;
        sin_ = r->sinAngle;
        cos_ = r->cosAngle;
        break;
      }
      case FxElementKind::UV: {
        const auto* r = static_cast<const UVRenderInfo*>(info);
        for (int k = 0; k < 4; ++k) {
          uv_[k][0] = r->uv[k][0];
          uv_[k][1] = r->uv[k][1];
        }
        break;
      }
      default:
        break;
    }
  }
}

void ParticleRenderer::BuildCorners() {
  for (int k = 0; k < 4; ++k) {
    float x = kUnitCorner[k][0], y = kUnitCorner[k][1];
    if (rectangle_) {
      const float a = rect_[0], b = rect_[1], c = rect_[2], d = rect_[3];
      // The four values are reaches from the particle's centre: left, below, right, above. With 1,
      // 1, 2, 1 the quad spans x from -1 to 2 and y from -1 to 1.
      const float shaped[4][2] = {{-a, d}, {-a, -b}, {c, -b}, {c, d}};
      x = shaped[k][0];
      y = shaped[k][1];
    }
    if (rotation_) {
      // Turns about the particle's centre, even for an off-centre rectangle. With sine 1 and
      // cosine 0, (-1, 1) goes to (-1, -1).
      const float rx = x * cos_ - y * sin_, ry = x * sin_ + y * cos_;
      x = rx;
      y = ry;
    }
    flatCorners_[k] = CVector{x, y, 0.0f} * size_;
    worldCorners_[k] =
        (rectangle_ || rotation_) ? basis_.Rotate(flatCorners_[k]) : unitCorners_[k] * size_;
  }
}

// p is advanced for the caller, so the next batch carries on where this one stopped. Once
// kMaxQuads is reached, further particles are not drawn.
void ParticleRenderer::EmitBillboards(const Particle*& p, int n, const EffectPlacement* placement) {
  uint8_t bgra[4] = {vertexColour_[2], vertexColour_[1], vertexColour_[0], vertexColour_[3]};
  for (int i = 0; i < n && p && quads_ < kMaxQuads; ++i, p = p->next) {
    const CVector centre = placement ? placement->Apply(p->position) : p->position;
    WriteParticleQuad(&vertices_[4 * quads_], centre, worldCorners_, bgra, uv_);
    ++quads_;
  }
}

// Lays each quad along its particle's velocity and turns it about that line towards the eye. A
// points backwards, so the corners with positive y trail behind.
void ParticleRenderer::EmitPseudoBillboards(const Particle*& p, int n,
                                            const EffectPlacement* placement) {
  uint8_t bgra[4] = {vertexColour_[2], vertexColour_[1], vertexColour_[0], vertexColour_[3]};
  for (int i = 0; i < n && p && quads_ < kMaxQuads; ++i, p = p->next) {
    const CVector centre = placement ? placement->Apply(p->position) : p->position;
    const CVector velocity = placement ? placement->ApplyDirection(p->velocity) : p->velocity;
    CVector a = Normalised(velocity);
    // After normalising, only a particle at rest fails this test; it is treated as moving straight
    // up.
    if (a.MagnitudeSqr() < 0.001f) a = {0.0f, 0.0f, 1.0f};
    const CVector A = -a;
    const CVector D = Normalised(centre - cameraPosition_);
    const CVector e1 = Normalised(CrossProduct(A, D));
    const CVector e3 = Normalised(CrossProduct(e1, A));
    CVector corners[4];
    for (int k = 0; k < 4; ++k) {
      const CVector& f = flatCorners_[k];
      // The flat corners carry the size once already: these quads grow with
      // its square.
      corners[k] = (e1 * f.x + A * f.y + e3 * f.z) * size_;
    }
    WriteParticleQuad(&vertices_[4 * quads_], centre, corners, bgra, uv_);
    ++quads_;
  }
}

void ParticleRenderer::Emit(const Particle*& p, int n, const ParticleSystemInstance& system) {
  const ParticleSystemDefinition* def = system.Definition();
  const EffectPlacement* placement =
      def->Has(kPsUseWorldCoordinates) ? nullptr : &system.owner->placement;
  // Rebuilt for each batch, since its render infos may have changed size or shape.
  BuildCorners();
  if (def->Has(kPsPseudoBillboard))
    EmitPseudoBillboards(p, n, placement);
  else
    EmitBillboards(p, n, placement);
}

void ParticleRenderer::DrawParticleSystem(ParticleSystemInstance* system) {
  if (!system || !system->definition || !system->owner) return;
  const ParticleSystemDefinition* def = system->Definition();
  EffectInstance* owner = system->owner;
  const EffectDefinition* effect = owner->definition;
  faceBasis_ = def->Has(kPsFaceEffect);
  if (faceBasis_) {
    const float(*m)[3] = owner->placement.rotation;
    ParticleBasis face;
    // Puts the quads in the effect's own x-z plane: with an unrotated effect, corner (1, 1) goes
    // to (-1, 0, -1).
    for (int r = 0; r < 3; ++r) {
      face.m[r][0] = -m[r][0];
      face.m[r][1] = -m[r][2];
      face.m[r][2] = -m[r][1];
    }
    SetFaceBasis(face);
  }
  // A system that is due but has not started is updated before its values are read below.
  if (!system->Started() && system->LocalTime() >= 0.0f) system->Update(owner->placement);

  ResetShape();
  lit_ = effect && effect->Has(kEffectFlagLit);
  SetTexture(def->textureReference / 2);
  SetBlendMode(def->BlendMode());
  SetFade(owner->fade);
  SetBaseColour(system->colour);
  const uint8_t white[4] = {255, 255, 255, 255};
  // Gives a usable colour when no colour info follows. It needs the lighting flag and base colour
  // set above; base 100 gives 200 unlit.
  SetColour(white);

  sizeLevel_ = system->SizeLevel();
  distanceSizeFactor_ = 1.0f;
  const float m = def->DistanceSizeMultiply;
  if (m != 1.0f && effect) {
    const float d = Distance3D(cameraPosition_, owner->placement.translation);
    const float high = effect->HightDetailDistance, low = effect->LowDetailDistance;
    if (d < high) {
      distanceSizeFactor_ = 1.0f;
    } else if (d > low) {
      distanceSizeFactor_ = m;
    } else {
      // Blends from 1 at the near distance to m at the far one. With distances 20 and 60, m 3 and
      // d 30, t is 0.75 and the factor 1.5. Equal distances skip the division.
      const float t = low - high > 0.0f ? 1.0f - (d - high) / (low - high) : 1.0f;
      distanceSizeFactor_ = (m - 1.0f) * (1.0f - t) + 1.0f;
    }
  }
  size_ = distanceSizeFactor_ * sizeLevel_;
  ApplyRenderInfos(system->renderInfos);

  quads_ = 0;
  const Particle* p = system->head;
  // Batches hold only counts and infos; their particles are consecutive runs of the one list, so p
  // passes from batch to batch.
  if (def->batchRenderInfos || def->batchMovementInfos) {
    for (const ParticleBatch* batch = system->batchHead; batch; batch = batch->next) {
      ApplyRenderInfos(batch->renderInfos);
      Emit(p, batch->count, *system);
    }
  } else {
    Emit(p, system->particleCount, *system);
  }

  // Puts the camera's basis back for the next system. The quads already hold their final corners,
  // so this can precede Flush.
  if (faceBasis_) {
    faceBasis_ = false;
    if (camera_) {
      SetViewBasis(*RwCamera::GetViewMatrix(camera_));
    } else {
      ParticleBasis view;
      view.t = cameraPosition_;
      SetFaceBasis(view);
    }
  }
  Flush();
}

void ParticleRenderer::Flush() {
  if (quads_ <= 0) return;
  for (int q = 0; q < quads_; ++q) {
    // Each quad is two triangles sharing the edge between corners 1 and 3; the second quad uses 4,
    // 7, 5 and 5, 7, 6.
    const uint16_t c = static_cast<uint16_t>(4 * q);
    uint16_t* i = &indices_[6 * q];
    i[0] = c;
    i[1] = static_cast<uint16_t>(c + 3);
    i[2] = static_cast<uint16_t>(c + 1);
    i[3] = static_cast<uint16_t>(c + 1);
    i[4] = static_cast<uint16_t>(c + 3);
    i[5] = static_cast<uint16_t>(c + 2);
  }
  RwIm3DBeginBatch(vertices_, static_cast<uint32_t>(4 * quads_), nullptr, kIm3DTextured);
  RwIm3DDrawIndexed(kIm3DTriList, indices_, static_cast<uint32_t>(6 * quads_), 0);
  RwIm3DEndBatch();
  quadsDrawn_ += static_cast<uint64_t>(quads_);
  ++batchesSent_;
  quads_ = 0;
}

void ParticleRenderer::Reset() {
  camera_ = nullptr;
  basis_ = ParticleBasis{};
  cameraPosition_ = {};
  for (int c = 0; c < 4; ++c) baseColour_[c] = 255;
  alphaPercent_ = 100;
  lit_ = false;
  faceBasis_ = false;
  ResetShape();
  // Comes after the basis, base colour, percentage and lighting flag, because it derives the
  // corners and the vertex colour from them.
  SetViewBasisDefaults();
  quads_ = 0;
  quadsDrawn_ = 0;
  batchesSent_ = 0;
}
