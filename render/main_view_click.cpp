/*
 * Draws the main view: the sky, then the world through a reflected camera when a mirror is active,
 * then the world through the real one. In each world pass the culling process walks the scene and
 * files visible geometry into the accumulator, which sorts and draws it when finished. Small
 * objects right at the camera go to a separate list in the main pass, kept until DrawCloseObjects
 * draws them with a nearer frustum. The mirror flag is shared state that the culling reads, so it
 * has to be set before a pass and cleared after it.
 */
#include "render/main_view_click.h"

#include <cstdlib>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_renderer.h"
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "render/geometry_params.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"
#include "render/sky.h"
#include "render/draw_2d.h"
#include "services/minigame_service.h"

NiImplementRTTI(QmZelkoAccumulator, NiAccumulator);
NiClassRecord QmZelkoMainViewRenderClick::ms_RTTI("QmZelkoMainViewRenderClick",
                                                  &NiRenderClick::ms_RTTI);

namespace {
bool g_mirrorPass = false;
// The sort's eye point: the C sort takes no context.
NiPoint3 g_sortEye;

constexpr float kCloseNear = 0.0005f;
constexpr float kCloseObjectsNear = 0.05f;
constexpr float kCloseFar = 10.0f;
constexpr float kCloseRadius = 2.0f;
constexpr float kCloseDistance = 2.25f;

// Positive on the side the normal points to, which for the culling planes is the inside.
float SignedDistance(const NiPlane& plane, const NiPoint3& point) {
  return plane.m_kNormal.Dot(point) - plane.m_fConstant;
}

float SquaredDistance(const NiGeometry* g, const NiPoint3& eye) {
  const NiPoint3& p = g->GetWorldTranslate();
  const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
  return dx * dx + dy * dy + dz * dz;
}

int CompareEntries(const void* a, const void* b) {
  // qsort hands over the addresses of the array's elements, which are pointers themselves. Sort
  // must have set g_sortEye before.
  return CompareForDrawing(*static_cast<NiGeometry* const*>(a), *static_cast<NiGeometry* const*>(b),
                           g_sortEye);
}

// Draws with a camera whose near and far planes (and least near distance)
// are changed for the call, then put back.
template <class Draw>
void WithNearFrustum(NiCamera* camera, float nearPlane, const Draw& draw) {
  // Changing the camera does not reach the renderer by itself, so draw has to send the camera data
  // first, and a caller that goes on drawing has to send the restored camera again.
  const NiFrustum saved = camera->GetViewFrustum();
  const float savedMinNear = camera->GetMinNearPlaneDist();
  NiFrustum close = saved;
  close.m_fNear = nearPlane;
  close.m_fFar = kCloseFar;
  // The least near distance is lowered before the frustum is set, so the smaller near plane is
  // already allowed when it arrives.
  camera->SetMinNearPlaneDist(nearPlane);
  camera->SetViewFrustum(close);
  draw();
  camera->SetMinNearPlaneDist(savedMinNear);
  camera->SetViewFrustum(saved);
}
}  // namespace

bool IsMirrorPass() { return g_mirrorPass; }
bool CullReverseFlag() { return NiD3DXEffectShader::GetCullModeFromGeometry(); }
void SetCullReverseFlag(bool on) { NiD3DXEffectShader::SetCullModeFromGeometry(on); }

// --- The accumulator ---------------------------------------------------------------------

int CompareForDrawing(const NiGeometry* a, const NiGeometry* b, const NiPoint3& eye) {
  const uint16_t fa = a->GetFlags(), fb = b->GetFlags();
  const uint32_t ra = a->m_uiRenderFlags, rb = b->m_uiRenderFlags;
  // Both return 0 when the two sides agree, which passes the decision to the next test. With first
  // the flagged geometry is drawn earlier, with last later, so the order of the tests is their
  // priority.
  auto first = [](bool inA, bool inB) { return inA == inB ? 0 : (inA ? -1 : 1); };
  auto last = [](bool inA, bool inB) { return inA == inB ? 0 : (inA ? 1 : -1); };
  if (int c = first(fa & kObjectFlagA, fb & kObjectFlagA)) return c;
  if (int c = last(fa & kObjectFlagB, fb & kObjectFlagB)) return c;
  if (int c = last(fa & kObjectAlphaBlending, fb & kObjectAlphaBlending)) return c;
  if (int c = last(ra & kRenderBitAdditive, rb & kRenderBitAdditive)) return c;
  if (int c = last(fa & kObjectFadedAlpha, fb & kObjectFadedAlpha)) return c;
  if (int c = last(ra & kRenderBitAlphaTested, rb & kRenderBitAlphaTested)) return c;
  const float da = SquaredDistance(a, eye), db = SquaredDistance(b, eye);
  // Truncated to a whole number: squared distances within 1 compare equal.
  const bool blended = (fa & kObjectAlphaBlending) && (fb & kObjectAlphaBlending);
  // Blended geometry goes far to near, the rest near to far. With squared distances 9 for a and 25
  // for b, blended gives 16 and b is drawn first; otherwise -16 and a is first. A blended and an
  // unblended one have already been told apart above.
  float difference = blended ? db - da : da - db;
  // Kept inside an int's range, where the truncation is defined.
  if (difference > 1e9f) difference = 1e9f;
  if (difference < -1e9f) difference = -1e9f;
  return static_cast<int>(difference);
}

void QmZelkoAccumulator::StartAccumulating(const NiCamera* camera) {
  NiAccumulator::StartAccumulating(camera);
  m_kItems.clear();
  m_uiNonNull = 0;
}

void QmZelkoAccumulator::RegisterObjectArray(NiVisibleArray& array) {
  for (uint32_t i = 0; i < array.GetCount(); ++i) Append(&array.GetAt(i));
}

uint32_t QmZelkoAccumulator::RegisterGeometry(NiGeometry* const* entries, uint32_t count) {
  if (!entries) return 0;
  for (uint32_t i = 0; i < count; ++i) Append(entries[i]);
  return count;
}

// Nulls are accepted and kept in the list, but left out of the non-null count.
void QmZelkoAccumulator::Append(NiGeometry* geometry) {
  m_kItems.push_back(geometry);
  if (geometry) ++m_uiNonNull;
}

void QmZelkoAccumulator::Sort(const NiPoint3& eye) {
  // The nulls go to the end, so the compare sees geometry only.
  size_t kept = 0;
  // Packs the list in place; the write position cannot overtake the read position, so no entry is
  // lost.
  for (NiGeometry* g : m_kItems)
    if (g) m_kItems[kept++] = g;
  m_kItems.resize(kept);
  g_sortEye = eye;
  if (kept > 1) std::qsort(m_kItems.data(), kept, sizeof(NiGeometry*), &CompareEntries);
}

void QmZelkoAccumulator::FinishAccumulating() {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  m_uiDrawn = 0;
  if (!renderer) return;
  // Without a camera there is no eye point: the items are drawn in the order they came, with nulls
  // still among them, hence the test in the loop.
  if (m_pkCamera) Sort(m_pkCamera->GetWorldTranslate());
  for (NiGeometry* g : m_kItems) {
    if (!g) continue;
    g->RenderImmediate(renderer);
    ++m_uiDrawn;
  }
  m_kItems.clear();
  m_uiNonNull = 0;
  NiAccumulator::FinishAccumulating();
}

// --- The culling process -----------------------------------------------------------------

void QmZelkoCullingProcess::TestObject(NiAVObject* object) {
  // Tests the bound against the planes still active, then lets the object show itself. A plane
  // with the whole sphere on its inner side is switched off for everything below: with radius 2, a
  // distance of -2 ends the test, 1 keeps the plane active and 2 switches it off. The saved mask
  // goes back on both ways out, so siblings start with the same planes.
  if (!object) return;
  const uint32_t saved = m_kPlanes.m_uiActivePlanes;
  if (saved) {
    const NiBound& bound = object->GetWorldBound();
    for (int i = 0; i < NiFrustumPlanes::MAX_PLANES; ++i) {
      const uint32_t bit = 1u << i;
      if (!(m_kPlanes.m_uiActivePlanes & bit)) continue;
      const float d = SignedDistance(m_kPlanes.m_akCullingPlanes[i], bound.m_kCenter);
      if (d <= -bound.m_fRadius) {
        m_kPlanes.m_uiActivePlanes = saved;
        return;
      }
      if (d >= bound.m_fRadius) m_kPlanes.m_uiActivePlanes &= ~bit;
    }
  }
  object->OnVisible(*this);
  m_kPlanes.m_uiActivePlanes = saved;
}

bool QmZelkoCullingProcess::PassesFrustum(const NiAVObject* object) const {
  if (!object || object->GetAppCulled()) return false;
  const uint32_t bits = object->m_uiRenderFlags;
  // An object with neither pass bit, or with both, shows in both passes; one with a single bit
  // shows in that pass alone.
  const bool passBits = g_mirrorPass
                            ? (bits & kRenderBitMirrorPass) || !(bits & kRenderBitMainPass)
                            : (bits & kRenderBitMainPass) || !(bits & kRenderBitMirrorPass);
  if (!passBits) return false;
  const NiBound& bound = object->GetWorldBound();
  // Tests the six planes whatever the active mask says, with one unit of slack beyond the radius.
  for (const NiPlane& plane : m_kPlanes.m_akCullingPlanes)
    if (SignedDistance(plane, bound.m_kCenter) < -(bound.m_fRadius + 1.0f)) return false;
  return true;
}

bool QmZelkoCullingProcess::PassesClose(const NiAVObject* object) const {
  if (!object || object->GetAppCulled() || !(object->GetFlags() & kObjectRenderClose)) return false;
  const NiBound& bound = object->GetWorldBound();
  // Close means small and near: a radius under 2 and a centre less than 2.25 beyond the near
  // plane, or behind it by no more than the radius plus 1.
  if (!(bound.m_fRadius < kCloseRadius)) return false;
  const float d =
      SignedDistance(m_kPlanes.m_akCullingPlanes[NiFrustumPlanes::NEAR_PLANE], bound.m_kCenter);
  return d >= -(bound.m_fRadius + 1.0f) && d < kCloseDistance;
}

void QmZelkoCullingProcess::Cull(NiCamera* camera, NiAVObject* root,
                                 QmZelkoAccumulator* accumulator,
                                 std::vector<NiGeometry*>* closeArray) {
  if (!camera || !root || !accumulator) return;
  m_pkCamera = camera;
  SetFrustum(camera->GetViewFrustum());
  m_pkAccumulator = accumulator;
  m_pkClose = closeArray;
  // Virtual appending must be on during the walk, so that geometry shown by special nodes comes
  // back through AppendObject. The earlier setting is restored afterwards.
  const bool virtualAppend = m_bUseVirtualAppend;
  m_bUseVirtualAppend = true;
  Walk(root, accumulator, closeArray);
  m_bUseVirtualAppend = virtualAppend;
  // Cleared so that an AppendObject call outside Cull goes to the visible set again and no pointer
  // outlives the call.
  m_pkAccumulator = nullptr;
  m_pkClose = nullptr;
  m_pkCamera = nullptr;
}

void QmZelkoCullingProcess::AppendObject(NiGeometry& geometry) {
  if (m_pkAccumulator)
    File(&geometry, m_pkAccumulator, m_pkClose);
  else if (m_pkVisibleSet)
    m_pkVisibleSet->Add(geometry);
}

// Geometry that passes ends up in exactly one list. With no close list, as in the mirror pass,
// close objects go to the accumulator with the rest.
void QmZelkoCullingProcess::File(NiGeometry* geometry, QmZelkoAccumulator* accumulator,
                                 std::vector<NiGeometry*>* closeArray) {
  if (!PassesFrustum(geometry)) return;
  if (closeArray && PassesClose(geometry))
    closeArray->push_back(geometry);
  else
    accumulator->Append(geometry);
}

void QmZelkoCullingProcess::Walk(NiAVObject* object, QmZelkoAccumulator* accumulator,
                                 std::vector<NiGeometry*>* closeArray) {
  if (!object || object->GetAppCulled()) return;
  // An object with a geometry list is judged by its own bound first. If it is close, its geometry
  // goes over as a whole without further tests; otherwise each piece is tested again in File. Its
  // children are not walked.
  if (!object->m_kGeometryBelow.empty()) {
    if (!PassesFrustum(object)) return;
    if (closeArray && PassesClose(object)) {
      for (NiGeometry* g : object->m_kGeometryBelow)
        if (g) closeArray->push_back(g);
      return;
    }
    for (NiGeometry* g : object->m_kGeometryBelow)
      if (g) File(g, accumulator, closeArray);
    return;
  }
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) {
    File(geometry, accumulator, closeArray);
    return;
  }
  auto* node = NiDynamicCast<NiNode>(object);
  if (!node) return;
  // Billboards, switches and the like choose or turn their children in their
  // own visibility step, which hands the geometry back through AppendObject.
  if (node->GetClassRecord() != &NiNode::ms_RTTI) {
    TestObject(node);
    return;
  }
  // A plain node is not tested by its bound; the tests are made on what lies below it.
  for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
    Walk(node->GetAt(i), accumulator, closeArray);
}

// --- The click ---------------------------------------------------------------------------

QmZelkoMainViewRenderClick::QmZelkoMainViewRenderClick() { m_kClose.reserve(16); }

void QmZelkoMainViewRenderClick::PerformRendering(uint32_t) {
  m_uiDrawn = 0;
  if (svc::Minigames().MinigameHidesWorld()) {
    // Emptied here too, or DrawCloseObjects would draw the last frame's objects over a minigame.
    m_kClose.clear();
    return;
  }
  SkyPass();
  if (m_spMirror && m_spMirror->IsActive() && m_spCamera) {
    // Both flags must be set before the pass: the culling reads the mirror flag, and the
    // reflection turns the triangles' winding round.
    g_mirrorPass = true;
    SetCullReverseFlag(true);
    WorldPass(m_spMirror->BuildReflectedCamera(m_spCamera), true);
    ClearRenderTarget(4);
    g_mirrorPass = false;
  }
  // Stands outside the mirror branch, so the main pass starts with normal culling whether or not a
  // mirror was drawn.
  SetCullReverseFlag(false);
  m_kClose.clear();
  if (m_spCamera) WorldPass(m_spCamera, false);
}

void QmZelkoMainViewRenderClick::SkyPass() {
  SetDefaultRenderStates();
  SetAlphaToCoverage(false);
  // With depth test and depth writing off, the sky leaves nothing in the depth buffer and whatever
  // is drawn later covers it.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsCullMode, 1);
  CSky::DrawAll(m_spCamera);
  // Flushed now, so that batched sky drawing goes out before the world pass changes the camera.
  Flush2DBatch();
}

// Draws in a fixed order: clouds, the sorted scene, the nodes meant for last, then the close
// object with a near plane of 0.0005 and a far plane of 10. The drawn count adds up over both
// passes.
void QmZelkoMainViewRenderClick::WorldPass(NiCamera* camera, bool mirrorPass) {
  SetCameraDataIfRendering(camera);
  m_uiDrawn += DrawObjectImmediate(m_spClouds);
  if (QmZelkoAccumulator* accumulator = m_spAccumulator) {
    accumulator->StartAccumulating(camera);
    if (m_spCuller)
      m_spCuller->Cull(camera, m_spScene, accumulator, mirrorPass ? nullptr : &m_kClose);
    accumulator->FinishAccumulating();
    m_uiDrawn += accumulator->GetDrawnCount();
  }
  m_uiDrawn += DrawNodeChildrenImmediate(m_spRenderLast);
  WithNearFrustum(camera, kCloseNear, [&] {
    SetCameraDataIfRendering(camera);
    m_uiDrawn += DrawObjectImmediate(m_spRenderClose);
  });
  // The camera has its own frustum back by now, but the renderer still holds the close one.
  SetCameraDataIfRendering(camera);
}

// Draws the list left by the last main pass, unsorted, between 0.05 and 10 units from the camera.
// The list holds plain pointers and is not emptied here, so this must run while that geometry
// still exists.
void QmZelkoMainViewRenderClick::DrawCloseObjects() {
  NiCamera* camera = m_spCamera;
  if (!camera) return;
  WithNearFrustum(camera, kCloseObjectsNear, [&] {
    SetDefaultRenderStates();
    RwSetRenderState(kRsZTest, 1);
    RwSetRenderState(kRsZWrite, 1);
    SetCameraDataIfRendering(camera);
    NiRenderer* renderer = NiRenderer::GetRenderer();
    for (NiGeometry* g : m_kClose)
      if (g && renderer) g->RenderImmediate(renderer);
  });
  // Leaves the screen-space camera and states without depth test or depth writing, instead of
  // those found on entry.
  SetScreenSpaceCamera();
  SetDefaultRenderStates();
  SetAlphaToCoverage(false);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsCullMode, 1);
}
