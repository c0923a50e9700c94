/*
 * Turns a texture effect's projection into settings on a fixed-function stage. A function picked
 * by mode number writes the coordinate source and transform flags into the stage's state set,
 * builds the stage's own matrix and switches its transform on or off. Nothing here reaches the
 * device; that happens when the stage is applied. Lookups give a result only between Create and
 * Destroy.
 */
#include "engine/dx9/ni_d3d_texture_effect_coords.h"

#include <cstring>

#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

namespace {

constexpr uint32_t kCameraSpaceNormal = 0x10000;
constexpr uint32_t kCameraSpacePosition = 0x20000;
constexpr uint32_t kCameraSpaceReflection = 0x30000;
constexpr uint32_t kCount2 = 2, kCount3 = 3, kProjected = 0x100;

// T[i][j] = row j of M . camera-to-world row i; the translation row either
// carries the camera position through M (positions) or is t alone.
void Generate(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage,
              const NiDX9Renderer* renderer, bool position) {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Without a renderer, camera space is taken to equal world space.
  const float* v = renderer ? renderer->GetInverseViewMatrix() : kIdentity;
  float* out = stage.GetTransformMatrix();
  // The loops below write only the first three columns, and a reused unit still holds its earlier
  // matrix, so the fourth column has to be zeroed here.
  std::memset(out, 0, 16 * sizeof(float));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out[i * 4 + j] = m.GetEntry(j, 0) * v[i * 4] + m.GetEntry(j, 1) * v[i * 4 + 1] +
                       m.GetEntry(j, 2) * v[i * 4 + 2];
  const float tv[3] = {t.x, t.y, t.z};
  // With M the identity, the camera at x = 10 and t.x = 1, out[12] is 11 for a position but 1 for
  // a reflection or normal, which are directions and don't shift with the camera.
  for (int j = 0; j < 3; ++j)
    out[12 + j] = position ? m.GetEntry(j, 0) * v[12] + m.GetEntry(j, 1) * v[13] +
                                 m.GetEntry(j, 2) * v[14] + tv[j]
                           : tv[j];
  // The whole mode word becomes 0, kind bits included, so the unit uploads this matrix as it
  // stands.
  stage.SetTransformMode(NiD3DTextureUnit::SOURCE_OWN << NiD3DTextureUnit::kSourceShift);
}

void States(NiD3DTextureUnit& stage, uint32_t index, uint32_t flags, bool saved) {
  if (NiD3DStageStateSet* set = stage.GetStateSet()) {
    set->SetTextureStageState(d3dtss::TEXCOORDINDEX, index, saved);
    set->SetTextureStageState(d3dtss::TEXTURETRANSFORMFLAGS, flags, saved);
  }
}

void WorldParallel(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage, bool saved,
                   const NiDX9Renderer* renderer) {
  States(stage, kCameraSpacePosition, kCount2, saved);
  Generate(m, t, stage, renderer, true);
  stage.SetTransformEnabled(true);
}

void WorldPerspective(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage, bool saved,
                      const NiDX9Renderer* renderer) {
  const uint32_t projected = NiDX9Renderer::GetProjectedTextureFlags();
  const uint32_t flags = projected ? projected : kCount2;
  States(stage, kCameraSpacePosition, flags, saved);
  Generate(m, t, stage, renderer, true);
  // A bare 0x100 carries no coordinate count and leaves the transform off; 0x103 or the fallback 2
  // turns it on.
  stage.SetTransformEnabled(flags != 0 && flags != kProjected);
}

void SphereMap(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage, bool saved,
               const NiDX9Renderer* renderer) {
  States(stage, kCameraSpaceReflection, kCount2, saved);
  Generate(m, t, stage, renderer, false);
  stage.SetTransformEnabled(true);
}

void SpecularCubeMap(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage, bool saved,
                     const NiDX9Renderer* renderer) {
  States(stage, kCameraSpaceReflection, kCount3, saved);
  Generate(m, t, stage, renderer, false);
  stage.SetTransformEnabled(true);
}

void DiffuseCubeMap(const NiMatrix3& m, const NiPoint3& t, NiD3DTextureUnit& stage, bool saved,
                    const NiDX9Renderer* renderer) {
  States(stage, kCameraSpaceNormal, kCount3, saved);
  Generate(m, t, stage, renderer, false);
  stage.SetTransformEnabled(true);
}

bool g_bCreated = false;

}  // namespace

void NiD3DTextureEffectCoords::Create() { g_bCreated = true; }

void NiD3DTextureEffectCoords::Destroy() { g_bCreated = false; }

NiD3DCoordGenFunction NiD3DTextureEffectCoords::Get(uint32_t mode) {
  // The order is the mode numbering, from 0 for WorldParallel to 4 for DiffuseCubeMap, so moving
  // an entry changes what a mode means.
  static const NiD3DCoordGenFunction kTable[kModeCount] = {
      &WorldParallel, &WorldPerspective, &SphereMap, &SpecularCubeMap, &DiffuseCubeMap};
  return g_bCreated && mode < kModeCount ? kTable[mode] : nullptr;
}

const char* NiD3DTextureEffectCoords::SCMDataName() {
  return g_bCreated ? "__ZOV_SCMData" : nullptr;
}
