/*
 * Implements the device-independent half of the renderer: registering the current instance,
 * choosing the default material, checking when camera data may pass, and guarding render-target
 * use with a lock. Public calls do their checks and bookkeeping here and then hand over to the
 * back end's Do_ or Impl methods. A successful BeginUsingRenderTargetGroup holds the render-target
 * lock until the matching EndUsingRenderTargetGroup, and camera calls inside ordinary or offscreen
 * frames depend on that active group.
 */
#include "engine/core/ni_renderer.h"

#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_particles.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"

NiImplementRTTI(NiRenderer, NiObject);
NiRenderer* NiRenderer::ms_pkRenderer = nullptr;

// The renderer built last becomes the current one, replacing any earlier pointer without
// destroying that renderer.
NiRenderer::NiRenderer() {
  m_spInitialDefaultMaterial = NiFragmentMaterial::CreateStandardMaterial();
  m_spCurrentDefaultMaterial = m_spInitialDefaultMaterial;
  ms_pkRenderer = this;
}

NiRenderer::~NiRenderer() {
  // The test keeps the destruction of an older renderer from unregistering a newer one.
  if (ms_pkRenderer == this) ms_pkRenderer = nullptr;
}

void NiRenderer::SetDefaultMaterial(NiMaterial* material) {
  // Null brings back the standard material made in the constructor, so the current default is not
  // emptied by this call.
  m_spCurrentDefaultMaterial = material ? material : m_spInitialDefaultMaterial.Get();
}

void NiRenderer::ApplyDefaultMaterial(NiGeometry* geometry) {
  if (geometry) geometry->ApplyAndSetActiveMaterial(m_spCurrentDefaultMaterial, 0xFFFFFFFFu);
}

void NiRenderer::ConvertPixelsToNormalized(uint32_t x, uint32_t y, float& fx, float& fy) {
  const Ni2DBuffer* b = GetDefaultBackBuffer();
  // On a back buffer 800 wide, x = 200 gives 0.25. A missing buffer or a zero size gives 0 instead
  // of a division by zero.
  fx = b && b->GetWidth() ? float(x) / float(b->GetWidth()) : 0.0f;
  fy = b && b->GetHeight() ? float(y) / float(b->GetHeight()) : 0.0f;
}

void NiRenderer::ConvertNormalizedToPixels(float fx, float fy, uint32_t& x, uint32_t& y) {
  const Ni2DBuffer* b = GetDefaultBackBuffer();
  // The conversion drops the fraction, and 1.0 maps to the full width, one past the last pixel
  // column.
  x = b ? uint32_t(fx * float(b->GetWidth())) : 0;
  y = b ? uint32_t(fy * float(b->GetHeight())) : 0;
}

void NiRenderer::SetCameraData(const NiCamera* camera) {
  if (!camera) return;
  const uint32_t s = m_eFrameState;
  // An internal frame needs no active group; the other two frame states do. In any other state the
  // call returns silently.
  const bool allowed = s == FRAMESTATE_INTERNAL_FRAME ||
                       ((s == FRAMESTATE_INSIDE_FRAME || s == FRAMESTATE_INSIDE_OFFSCREEN_FRAME) &&
                        m_bRenderTargetGroupActive);
  if (!allowed) return;
  Do_SetCameraData(camera->GetWorldTranslate(), camera->GetWorldDirection(),
                   camera->GetWorldUpVector(), camera->GetWorldRightVector(),
                   camera->GetViewFrustum(), camera->GetViewPort());
}

void NiRenderer::GetCameraData(NiCamera* camera) {
  if (!camera) return;
  const uint32_t s = m_eFrameState;
  const bool allowed = s == FRAMESTATE_INTERNAL_FRAME ||
                       ((s == FRAMESTATE_INSIDE_FRAME || s == FRAMESTATE_INSIDE_OFFSCREEN_FRAME) &&
                        m_bRenderTargetGroupActive);
  if (!allowed) return;
  NiPoint3 loc, dir, up, right;
  NiFrustum frustum;
  NiRect port;
  Do_GetCameraData(loc, dir, up, right, frustum, port);
  // The renderer reports world-space axes and position, but a camera with a parent stores them
  // relative to it, so the parent's transform is undone. For an unrotated parent at (10, 0, 0)
  // with scale 2, a location of (14, 0, 0) becomes a local translation of (2, 0, 0). The camera's
  // own local scale is kept.
  NiMatrix3 rot(dir, up, right);
  NiTransform local = camera->GetLocalTransform();
  if (NiNode* parent = camera->GetParent()) {
    const NiTransform& pw = parent->GetWorldTransform();
    local.m_Rotate = pw.m_Rotate.TransposeTimes(rot);
    local.m_Translate =
        pw.m_Rotate.TransposeTimesPoint(loc - pw.m_Translate) * (1.0f / pw.m_fScale);
  } else {
    local.m_Rotate = rot;
    local.m_Translate = loc;
  }
  camera->SetLocalTransform(local);
  // The frustum the renderer used, unchanged, before the world data that
  // derives the camera's matrix from it.
  camera->StoreViewFrustum(frustum);
  camera->UpdateWorldData();
  camera->SetViewPort(port);
}

// With no current renderer, as after ClearRenderer, this and the other Purge calls do nothing.
void NiRenderer::PurgeGeometryData(NiGeometryData* data) {
  if (ms_pkRenderer && data) ms_pkRenderer->PurgeGeometryDataImpl(data);
}

void NiRenderer::PurgeMaterial(NiProperty* material) {
  if (ms_pkRenderer && material) ms_pkRenderer->PurgeMaterialImpl(material);
}

void NiRenderer::PurgeEffect(NiDynamicEffect* effect) {
  if (ms_pkRenderer && effect) ms_pkRenderer->PurgeEffectImpl(effect);
}

void NiRenderer::PurgeScreenTexture(NiScreenTexture* texture) {
  if (ms_pkRenderer && texture) ms_pkRenderer->PurgeScreenTextureImpl(texture);
}

void NiRenderer::PurgeSkinPartition(NiSkinPartition* partition) {
  if (ms_pkRenderer && partition) ms_pkRenderer->PurgeSkinPartitionImpl(partition);
}

void NiRenderer::PurgePalette(NiPalette* palette) {
  if (ms_pkRenderer && palette) ms_pkRenderer->PurgePaletteImpl(palette);
}

void NiRenderer::LockPrecache() {
  m_kRenderTargetLock.Lock();
  m_kPrecacheLock.Lock();
}

void NiRenderer::UnlockPrecache() {
  m_kPrecacheLock.Unlock();
  m_kRenderTargetLock.Unlock();
}

// The object must not be null. Its property and effect states are made current before the back end
// draws; the renderer keeps those raw pointers afterwards.
void NiRenderer::RenderTristrips(NiTriStrips* strips) {
  SetStates(strips->GetPropertyState(), strips->GetEffectState());
  Do_RenderTristrips(strips);
}

void NiRenderer::RenderPoints(NiParticles* particles) {
  SetStates(particles->GetPropertyState(), particles->GetEffectState());
  Do_RenderPoints(particles);
}

void NiRenderer::RenderShape(NiTriShape* shape) {
  SetStates(shape->GetPropertyState(), shape->GetEffectState());
  Do_RenderShape(shape);
}

void NiRenderer::RenderLines(NiLines* lines) {
  SetStates(lines->GetPropertyState(), lines->GetEffectState());
  Do_RenderLines(lines);
}

bool NiRenderer::BeginUsingRenderTargetGroup(NiRenderTargetGroup* group, uint32_t clearFlags) {
  if (!group) return false;
  // Ending the active group first gives back its lock; otherwise two locks would be taken and just
  // one released. If the new group then fails to start, no group is active, not even the former
  // one.
  if (m_bRenderTargetGroupActive) EndUsingRenderTargetGroup();
  m_kRenderTargetLock.Lock();
  if (!Do_BeginUsingRenderTargetGroup(group, clearFlags)) {
    m_kRenderTargetLock.Unlock();
    return false;
  }
  m_bRenderTargetGroupActive = true;
  m_pkCurrentGroup = group;
  return true;
}

bool NiRenderer::EndUsingRenderTargetGroup() {
  if (!m_bRenderTargetGroupActive) return false;
  // The bookkeeping is reset and the lock released even when the back end reports failure, so a
  // failed end cannot block other threads.
  const bool ok = Do_EndUsingRenderTargetGroup();
  m_bRenderTargetGroupActive = false;
  m_pkCurrentGroup = nullptr;
  m_kRenderTargetLock.Unlock();
  return ok;
}

NiShaderDeclaration* NiRenderer::CreateShaderDeclaration(uint32_t, uint32_t) { return nullptr; }
