#pragma once
// The particle renderer: turns one particle system's particles into
// textured, coloured quads (camera-facing billboards, or quads stretched
// along each particle's velocity) and sends them as one indexed triangle
// list per system through the immediate-mode layer.
#include <cstdint>

#include "app/core/vector.h"
#include "render/im3d.h"

struct RwCamera;
struct RwViewMatrix;
struct RenderInfo;
struct ParticleSystemInstance;
struct Particle;
struct EffectPlacement;

// A rotation (rows) and translation.
struct ParticleBasis {
  float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  CVector t;
  CVector Rotate(const CVector& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
};

// One quad's four vertices around a centre; the hot loop of every variant.
inline void WriteParticleQuad(RwIm3DVertex* v, const CVector& centre, const CVector corners[4],
                              const uint8_t bgra[4], const float uv[4][2]) {
  for (int k = 0; k < 4; ++k) {
    v[k].x = centre.x + corners[k].x;
    v[k].y = centre.y + corners[k].y;
    v[k].z = centre.z + corners[k].z;
    for (int c = 0; c < 4; ++c) v[k].colour[c] = bgra[c];
    v[k].u = uv[k][0];
    v[k].v = uv[k][1];
  }
}

class ParticleRenderer {
 public:
  // A system holds at most 255 particles.
  static constexpr int kMaxQuads = 256;

  void SetCamera(RwCamera* camera);
  void SetViewBasis(const RwViewMatrix& view);
  void SetFaceBasis(const ParticleBasis& basis);
  void SetRenderStates();
  void SetTexture(int index);
  void SetBlendMode(int mode);
  void SetColour(const uint8_t rgba[4]);
  // The drawn system's colour override and its effect's fade (0 to 1).
  void SetBaseColour(const uint8_t rgba[4]);
  void SetFade(float fade) { alphaPercent_ = static_cast<int32_t>(fade * 100.0f); }
  void SetLit(bool lit) { lit_ = lit; }
  void ApplyRenderInfos(const RenderInfo* list);
  void DrawParticleSystem(ParticleSystemInstance* system);
  void Flush();

  const ParticleBasis& Basis() const { return basis_; }
  const CVector& CameraPosition() const { return cameraPosition_; }
  // Red, green, blue, alpha now written into vertices.
  const uint8_t* VertexColour() const { return vertexColour_; }
  float Size() const { return size_; }
  const CVector* WorldCorners() const { return worldCorners_; }
  const CVector* FlatCorners() const { return flatCorners_; }
  const RwIm3DVertex* Vertices() const { return vertices_; }
  int32_t QuadsInBatch() const { return quads_; }
  // Quads sent since the last reset, over every system.
  uint64_t QuadsDrawn() const { return quadsDrawn_; }
  // Batches sent since the last reset.
  uint64_t BatchesSent() const { return batchesSent_; }
  void Reset();

 private:
  void ResetShape();
  void BuildCorners();
  void SetViewBasisDefaults();
  void EmitBillboards(const Particle*& p, int n, const EffectPlacement* placement);
  void EmitPseudoBillboards(const Particle*& p, int n, const EffectPlacement* placement);
  void Emit(const Particle*& p, int n, const ParticleSystemInstance& system);

  CVector cameraPosition_;
  RwCamera* camera_ = nullptr;
  ParticleBasis basis_;
  uint8_t baseColour_[4] = {255, 255, 255, 255};
  uint8_t vertexColour_[4] = {255, 255, 255, 255};
  float size_ = 1.0f;
  float distanceSizeFactor_ = 1.0f;
  float sizeLevel_ = 1.0f;
  float uv_[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  bool rectangle_ = false;
  float rect_[4] = {};
  bool rotation_ = false;
  float sin_ = 0.0f, cos_ = 1.0f;
  int32_t alphaPercent_ = 100;
  bool lit_ = false;
  CVector unitCorners_[4];
  CVector flatCorners_[4];
  CVector worldCorners_[4];
  int32_t quads_ = 0;
  bool faceBasis_ = false;
  uint64_t quadsDrawn_ = 0;
  uint64_t batchesSent_ = 0;
  RwIm3DVertex vertices_[4 * kMaxQuads] = {};
  uint16_t indices_[6 * kMaxQuads] = {};
};

extern ParticleRenderer g_particleRenderer;
