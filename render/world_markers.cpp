/*
 * Draws short-lived marks in the world from fixed tables that callers refill each frame. AddArrow
 * queues arrows, RequestMarker finds or makes a marker entry and flags it as asked for, and Render
 * draws both, clears the flags and releases entries whose flag was not set. Markers of the ground
 * kinds are not drawn by Render itself: it passes them to QueueGroundIcon, so RenderGroundIcons
 * has to run after Render to show them in the same frame. Init loads the shared models and
 * textures, from which the mesh instances are cloned at first use, and Shutdown gives all of them
 * back.
 */
#include "render/world_markers.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"
#include "world/models/model_scene_loader.h"
#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/rw_camera.h"

namespace {
// The first `count` rows are live; rows past it hold old arrows and are overwritten by later ones.
struct Arrows {
  MarkerArrow queue[CWorldMarkers::kArrowCapacity];
  int32_t count = 0;
};
Arrows g_arrows;

// Four triangles cover the six corners, all of them sharing corner 1. The indices count from the
// shape's own first vertex.
constexpr uint16_t kHexagonTriangles[12] = {0, 1, 5, 1, 2, 3, 1, 3, 4, 1, 4, 5};
constexpr float kFlatHexagon[6][2] = {{0.162f, -0.09f}, {0.162f, 0.09f},   {0.0f, 0.162f},
                                      {-0.162f, 0.09f}, {-0.162f, -0.09f}, {0.0f, -0.162f}};
constexpr float kFacingHexagon[6][2] = {{-0.04f, 0.06f}, {0.04f, 0.06f},   {0.06f, 0.0f},
                                        {0.04f, -0.06f}, {-0.04f, -0.06f}, {-0.06f, 0.0f}};
// Twelve triangles, two to a face, over the corner numbering that DrawBox builds from the bits of
// its loop counter. Changing one means changing the other.
constexpr uint16_t kBoxTriangles[36] = {0, 2, 1, 1, 2, 3, 3, 5, 1, 3, 7, 5, 2, 7, 3, 2, 6, 7,
                                        4, 0, 1, 4, 1, 5, 6, 0, 4, 6, 2, 0, 6, 5, 7, 6, 4, 5};

// The box kinds' half sizes along the arrow's three axes.
CVector BoxHalfSizes(uint8_t kind) {
  switch (kind) {
    case 4:
    case 8:
      return CVector(0.1f, 0.2f, 0.1f);
    case 5:
    case 9:
      return CVector(0.08f, 0.08f, 0.08f);
    case 6:
    case 10:
      return CVector(0.15f, 0.15f, 0.15f);
    default:
      return CVector(0.2f, 0.08f, 0.08f);
  }
}

// The camera's screen right and up directions: its frame's first two
// rotation columns.
void CameraScreenAxes(CVector& right, CVector& up) {
  // Without a camera or its frame, the world's x and z axes stand in, so the callers get usable
  // directions in either case.
  RwTransformFrame* frame = g_pMainCamera ? RwCamera::GetFrame(g_pMainCamera) : nullptr;
  if (!frame) {
    right = CVector(1, 0, 0);
    up = CVector(0, 0, 1);
    return;
  }
  const RwTransform& m = RwTransformFrame::GetMatrix(frame);
  right = CVector(m.rotation[0][0], m.rotation[1][0], m.rotation[2][0]);
  up = CVector(m.rotation[0][1], m.rotation[1][1], m.rotation[2][1]);
}

bool ArrowColour(const MarkerArrow& a, uint8_t out[3]) {
  // Gives 0 to 51, new for each arrow in each frame, which makes the colours flicker. The number
  // is drawn before the kind is looked at, so white and custom-coloured arrows use one up as well.
  const auto k = static_cast<uint8_t>(static_cast<float>(plat::CRand() % 256) * 0.2f);
  switch (a.kind) {
    case 1:
      out[0] = k, out[1] = 255, out[2] = k;
      return true;
    case 2:
      out[0] = 255, out[1] = 128, out[2] = k;
      return true;
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
      out[0] = 255, out[1] = k, out[2] = k;
      return true;
    case 4:
    case 5:
    case 6:
    case 7:
      out[0] = out[1] = out[2] = 255;
      return true;
    case 12:
      out[0] = a.red, out[1] = a.green, out[2] = a.blue;
      return true;
    default:
      return false;
  }
}

// Past 45 units an arrow fades out, reaching 0 at the queueing range of 60: at 52.5 the alpha is
// half of 255, cut to 127. Boxes nearer than 40 fade with the square of the distance instead, so
// they thin out as the camera closes in: at 20 it is 0.25 * 254 + 1, cut to 64.
uint8_t ArrowAlpha(const MarkerArrow& a) {
  const float d = a.distance;
  float alpha = 255.0f;
  if (d > 45.0f) alpha = (1.0f - (d - 45.0f) / 15.0f) * 255.0f;
  if (a.kind >= 4 && a.kind <= 11 && d < 40.0f) alpha = (d / 40.0f) * (d / 40.0f) * 254.0f + 1.0f;
  return static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
}

void SetVertex(RwIm3DVertex& v, const CVector& at, const uint8_t rgb[3], uint8_t alpha) {
  v = RwIm3DVertex{};
  v.x = at.x, v.y = at.y, v.z = at.z;
  v.nz = 1.0f;
  // The vertex holds its colour as blue, green, red, alpha, while the rgb array runs red first.
  v.colour[0] = rgb[2], v.colour[1] = rgb[1], v.colour[2] = rgb[0], v.colour[3] = alpha;
}

void DrawHexagon(const MarkerArrow& a, const CVector& x, const CVector& y, const float (*shape)[2],
                 const uint8_t rgb[3], uint8_t alpha) {
  uint16_t* indices = nullptr;
  RwIm3DVertex* vertices = nullptr;
  uint32_t base = 0;
  // Without room in the batch the arrow is left out for this frame. `base` is the place of its
  // first vertex in the shared batch, and is added to each index below so that the triangles meet
  // their own vertices.
  if (!ReserveIm3DScratch(12, 6, &indices, &vertices, &base)) return;
  for (int i = 0; i < 6; ++i)
    SetVertex(vertices[i], a.position + x * shape[i][0] + y * shape[i][1], rgb, alpha);
  for (int i = 0; i < 12; ++i) indices[i] = static_cast<uint16_t>(kHexagonTriangles[i] + base);
}

// Maps 0..32767 onto -0.01..0.01.
float Jitter() { return static_cast<float>(plat::CRand()) / 32767.0f * 0.02f - 0.01f; }

void DrawBox(const MarkerArrow& a, const uint8_t rgb[3], uint8_t alpha) {
  uint16_t* indices = nullptr;
  RwIm3DVertex* vertices = nullptr;
  uint32_t base = 0;
  if (!ReserveIm3DScratch(36, 8, &indices, &vertices, &base)) return;
  const CVector h = BoxHalfSizes(a.kind);
  for (int c = 0; c < 8; ++c) {
    // Corner c takes its side on the first axis from c < 4, on the second from odd or even, and on
    // the third from c % 4. Corner 5, for example, is at -h.x, +h.y, +h.z.
    const float s1 = c < 4 ? 1.0f : -1.0f;
    const float s2 = c % 2 == 0 ? -1.0f : 1.0f;
    const float s3 = c % 4 < 2 ? 1.0f : -1.0f;
    CVector p =
        a.position + a.axes[0] * (s1 * h.x) + a.axes[1] * (s2 * h.y) + a.axes[2] * (s3 * h.z);
    // Each corner is moved by itself on all three world axes, so the box trembles and is slightly
    // bent from frame to frame.
    p.x += Jitter();
    p.y += Jitter();
    p.z += Jitter();
    SetVertex(vertices[c], p, rgb, alpha);
  }
  for (int i = 0; i < 36; ++i) indices[i] = static_cast<uint16_t>(kBoxTriangles[i] + base);
}

// One state saved and set, put back by Restore.
struct SavedState {
  int state;
  int value;
};

void RenderArrows() {
  if (g_arrows.count == 0) return;
  SavedState saved[] = {
      {kRsVertexAlpha, 0}, {kRsZWrite, 0}, {kRsZTest, 0}, {kRsSrcBlend, 0}, {kRsDestBlend, 0}};
  // What the caller had set is read before anything is changed, and goes back after the flush. The
  // raster is kept apart because it is not an int state.
  for (SavedState& s : saved) RwGetRenderState(s.state, &s.value);
  RwRasterImage* raster = RwGetRenderStateRaster();
  RwSetRenderState(kRsVertexAlpha, 1);
  // Arrows are tested against the depth of the scene but leave none of their own, so overlapping
  // ones do not cut each other out.
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderStateRaster(nullptr);
  ResetIm3DScratch();
  CVector screenRight, screenUp;
  CameraScreenAxes(screenRight, screenUp);
  for (int32_t i = 0; i < g_arrows.count; ++i) {
    const MarkerArrow& a = g_arrows.queue[i];
    uint8_t rgb[3];
    // Kinds outside 1..12 have no colour and are skipped; rgb would be unset for them.
    if (!ArrowColour(a, rgb)) continue;
    const uint8_t alpha = ArrowAlpha(a);
    if (a.kind <= 3)
      DrawHexagon(a, a.axes[0], a.axes[1], kFlatHexagon, rgb, alpha);
    else if (a.kind == 12)
      DrawHexagon(a, screenRight, screenUp, kFacingHexagon, rgb, alpha);
    else
      DrawBox(a, rgb, alpha);
  }
  // The batch is flushed while the arrow states are still in force; putting the saved ones back
  // first would draw the arrows with the caller's blending and texture.
  FlushIm3DScratch();
  for (const SavedState& s : saved) RwSetRenderState(s.state, s.value);
  RwSetRenderStateRaster(raster);
  // The queue lasts for one draw, so an arrow that should stay has to be added again each frame.
  g_arrows.count = 0;
}
}  // namespace

bool CWorldMarkers::AddArrow(const MarkerArrow& arrow) {
  if (g_arrows.count >= kArrowCapacity) return false;
  const float d = (arrow.position - MainCameraPosition()).Magnitude();
  // Written as a negation so that a distance that is not a number is turned away too.
  if (!(d < kArrowRange)) return false;
  MarkerArrow& slot = g_arrows.queue[g_arrows.count++];
  slot = arrow;
  // Overwrites whatever distance the caller filled in; ArrowAlpha depends on this being the
  // distance to the camera.
  slot.distance = d;
  return true;
}

int32_t CWorldMarkers::GetArrowCount() { return g_arrows.count; }

// --- World markers and ground icons ----------------------------------------------------

CWorldMarker CWorldMarkers::ms_aMarkers[kMarkerCapacity];
CGroundIcon CWorldMarkers::ms_aGroundIcons[kGroundIconCapacity];
int32_t CWorldMarkers::ms_iGroundIcons = 0;
NiTexture* CWorldMarkers::ms_apIconTextures[kIconTextures] = {};
RwClumpModel* CWorldMarkers::ms_pPointerModel = nullptr;
RwClumpModel* CWorldMarkers::ms_pPickupModel = nullptr;
RwClumpModel* CWorldMarkers::ms_pGlowBeamModel = nullptr;
int32_t CWorldMarkers::ms_iMarkersDrawn = 0;

namespace {
// Rows are found by number through GroundIconIndex, which uses 0, 1, 2 and 8 to 11, so the order
// must not change. Repeated names are looked up once for each row.
constexpr const char* kIconNames[CWorldMarkers::kIconTextures] = {
    "C_Clothes", "C_Hair",    "C_Common",      "C_Common",        "C_Common", "C_Common",
    "C_Common",  "C_Common",  "C_Punish",      "C_Snow",          "C_Spray",  "C_Lawn",
    "C_Common",  "HandLogo",  "Locker_Locked", "Locker_Unlocked", "C_Square", "C_Sleep",
    "ActivePed", "ActivePed", "ActivePed",     "ActivePed",       "ActivePed"};

// An exact comparison: a caller without an owner has to pass the very same numbers each frame to
// get its entry back.
bool Same(const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The lifted kinds float and are drawn as pointers, the ground kinds lie flat as icons. Together
// the two tests cover 1 to 18 without overlap.
bool IsLiftedKind(uint8_t kind) { return (kind >= 2 && kind <= 5) || kind == 18; }
bool IsGroundKind(uint8_t kind) { return kind == 1 || (kind >= 6 && kind <= 17); }

// The icon table's entry for a ground kind.
int32_t GroundIconIndex(uint8_t kind) {
  switch (kind) {
    case 6:
      return 0;
    case 17:
      return 1;
    case 13:
      return 8;
    case 14:
      return 9;
    case 15:
      return 10;
    case 16:
      return 11;
    default:
      return 2;  // "C_Common"
  }
}

// Reads m.kind, which must be set before the call. The kinds with a row of their own ignore the
// caller's size and colour; the others, 2 to 5 and 18, take both, with an alpha of 228.
void KindDefaults(CWorldMarker& m, float size, uint8_t r, uint8_t g, uint8_t b) {
  struct Row {
    uint8_t r, g, b, a;
  };
  Row row{r, g, b, 228};
  m.size = 1.0f;
  switch (m.kind) {
    case 1:
      row = {128, 128, 0, 100};
      break;
    case 6:
    case 17:
      row = {128, 255, 255, 64};
      break;
    case 7:
    case 11:
      row = {255, 255, 0, 64};
      break;
    case 8:
      row = {0, 128, 255, 100};
      break;
    case 9:
      row = {239, 127, 0, 100};
      break;
    case 10:
      row = {255, 0, 0, 64};
      break;
    case 12:
      row = {0, 255, 0, 55};
      break;
    case 13:
    case 14:
    case 15:
    case 16:
      row = {255, 77, 0, 100};
      break;
    default:
      m.size = size;
      break;
  }
  m.colour[0] = row.r, m.colour[1] = row.g, m.colour[2] = row.b, m.colour[3] = row.a;
}

// Without a player the distance is 0, so markers then count as near and stay within both the
// ground search and the drawing range.
float GroundDistanceToPlayer(const CVector& at) {
  CVector player;
  bool inVehicle = false;
  if (!svc::Peds().PlayerPositionAndVehicle(player, inVehicle) &&
      !svc::Peds().PlayerPosition(player))
    return 0.0f;
  return std::hypot(at.x - player.x, at.y - player.y);
}

// A free-standing atomic drawing a copy of the model's object.
RwMeshInstance* InstanceOf(RwClumpModel* model) {
  return CloneMeshInstance(model ? RwClumpModel::GetFirstAtomic(model) : nullptr);
}

// Clears the caller's pointer as well, so a second call does nothing.
void DestroyInstance(RwMeshInstance*& atomic) {
  if (atomic) RwMeshInstance::Destroy(atomic);
  atomic = nullptr;
}

RwClumpModel* LoadModel(const char* name) {
  RwClumpModel* model = LoadSceneFileClump(name);
  if (!model) return nullptr;
  RwMeshInstance* atomic = RwClumpModel::GetFirstAtomic(model);
  // A model without geometry is destroyed here, so callers hold either a model with something to
  // clone or null.
  if (!atomic || !atomic->object) {
    plat::Log("markers: '%s' holds no geometry", name);
    RwClumpModel::Destroy(model);
    return nullptr;
  }
  return model;
}

NiTexture* FindIcon(const char* name) { return RwFindTexture(name); }
}  // namespace

// Can be run again: models and textures are loaded just where the pointer is still null, while
// both tables are emptied each time. A load that failed is therefore tried again by the next call.
void CWorldMarkers::Init() {
  for (CWorldMarker& m : ms_aMarkers) {
    // The entry owns its cloned pointer, and the assignment below would lose it.
    DestroyInstance(m.pointer);
    m = CWorldMarker{};
  }
  const int hud = CTxdStore::FindSlot("HUDElems");
  const int effects = CTxdStore::FindSlot("EffectTextures");
  // The current texture dictionary is switched for the loads: "HUDElems" for the pointer and
  // pickup models, "EffectTextures" for the beam and the icons. The caller's choice is put back at
  // the end.
  CTxdStore::SaveCurrent();
  if (hud >= 0) CTxdStore::MakeCurrent(hud);
  if (!ms_pPointerModel) ms_pPointerModel = LoadModel("Models\\pointer.nif");
  if (!ms_pPickupModel) ms_pPickupModel = LoadModel("Models\\pickup.nif");
  if (effects >= 0) CTxdStore::MakeCurrent(effects);
  if (!ms_pGlowBeamModel) ms_pGlowBeamModel = LoadModel("Models\\GlowBeam.nif");
  for (int i = 0; i < kIconTextures; ++i)
    if (!ms_apIconTextures[i] && effects >= 0) ms_apIconTextures[i] = FindIcon(kIconNames[i]);
  CTxdStore::RestoreCurrent();
  for (CGroundIcon& icon : ms_aGroundIcons) {
    DestroyInstance(icon.instance);
    icon = CGroundIcon{};
  }
  ms_iGroundIcons = 0;
}

void CWorldMarkers::Shutdown() {
  g_arrows.count = 0;
  for (CWorldMarker& m : ms_aMarkers) {
    // Takes the entry's blip off the HUD and destroys its pointer before the entry is blanked.
    Release(m);
    m = CWorldMarker{};
  }
  for (RwClumpModel** model : {&ms_pPointerModel, &ms_pPickupModel, &ms_pGlowBeamModel}) {
    if (*model) RwClumpModel::Destroy(*model);
    *model = nullptr;
  }
  for (CGroundIcon& icon : ms_aGroundIcons) {
    DestroyInstance(icon.instance);
    icon = CGroundIcon{};
  }
  ms_iGroundIcons = 0;
  for (NiTexture*& t : ms_apIconTextures) {
    if (t) RwReleaseTexture(t);
    t = nullptr;
  }
  ms_iMarkersDrawn = 0;
}

void CWorldMarkers::Reset() {
  g_arrows.count = 0;
  Init();
}

// Gives back what the entry holds and marks it free with kind 255. The `requested` flag is left
// alone, since the callers either overwrite the whole entry or have found the flag clear.
void CWorldMarkers::Release(CWorldMarker& m) {
  if (m.blip >= 0) svc::Hud().RemoveBlip(m.blip);
  m.blip = -1;
  DestroyInstance(m.pointer);
  m.kind = 255;
  m.owner = nullptr;
}

// Finds the entry for this mark or sets one up, then refreshes its distance, height and blip and
// flags it for the next Render. Has to be called again each frame to keep the mark alive.
CWorldMarker* CWorldMarkers::RequestMarker(uint8_t kind, int8_t display, uint8_t blipFlag,
                                           const CVector& position, float size,
                                           const CVector& direction, int16_t tag, uint8_t red,
                                           uint8_t green, uint8_t blue, CEntity* owner,
                                           bool followOwner, int32_t /*blipColour*/) {
  CVector at = position;
  // The lift comes before the search because entries remember the lifted position; comparing the
  // raw one would make a new entry each frame.
  if (IsLiftedKind(kind)) at.z += 0.75f;
  CWorldMarker* m = nullptr;
  for (CWorldMarker& e : ms_aMarkers) {
    // An owned mark is known by owner and kind, so its owner may move. One without an owner is
    // known by place and direction alone, and keeps the kind it was first asked for with.
    const bool same = owner ? (e.owner == owner && e.kind == kind)
                            : (e.kind != 255 && !e.owner && Same(e.requestedPosition, at) &&
                               Same(e.requestedDirection, direction));
    if (same) {
      m = &e;
      break;
    }
  }
  // Done after the search, which compares the caller's own position.
  if (kind >= 10 && kind <= 12 && owner && followOwner) at = owner->GetPosition();
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (!m) {
    for (CWorldMarker& e : ms_aMarkers)
      if (e.kind == 255 && !e.requested) {
        m = &e;
        break;
      }
    // With no free entry, the last one not yet asked for this frame is taken over. Its blip and
    // pointer go through Release before it is overwritten.
    if (!m)
      for (int i = kMarkerCapacity - 1; i >= 0 && !m; --i)
        if (!ms_aMarkers[i].requested) m = &ms_aMarkers[i];
    if (!m) return nullptr;
    Release(*m);
    *m = CWorldMarker{};
    // Set ahead of KindDefaults, which chooses by it.
    m->kind = kind;
    KindDefaults(*m, size, red, green, blue);
    m->display = display;
    m->tag = tag;
    m->owner = owner;
    m->startTime = now;
    m->matrix.SetIdentity();
    if (IsGroundKind(kind)) {
      m->needsGround = 1;
      m->matrix.SetRotationZ(direction.z);
    } else if (kind == 2) {
      // Here direction.x is in degrees, 90 becoming 1.5708, while the ground kinds above pass
      // direction.z on unconverted.
      m->matrix.SetEulerRotation(1.5707964f, direction.x * 3.14159265f / 180.0f, 0.0f);
    }
    m->matrix.position = at;
    m->requestedPosition = at;
    m->requestedDirection = direction;
  }
  m->distance = GroundDistanceToPlayer(m->matrix.position);
  m->display = display;
  if (IsLiftedKind(kind)) {
    m->size = size;
    // Two full bobs in 1024 ms, up and down by 0.195 of the size. With size 0.5, 128 ms after the
    // start the phase is 0.125, the sine is 1 and the pointer stands 0.0975 above its place.
    const float phase = static_cast<float>((now - m->startTime) % 1024u) / 1024.0f;
    m->matrix.position.z = at.z + std::sin(4.0f * 3.14159265f * phase) * size * 0.195f;
  }
  if (m->needsGround && m->distance < 100.0f) {
    // The least form of a ground-height area: anywhere the ground test finds ground.
    bool found = false;
    const CVector& p = m->matrix.position;
    const float ground = CWorld::GetGroundHeightBelow(p.x, p.y, p.z, &found, 1);
    // A height of exactly 0 counts as no ground. Until some is found the search is repeated at
    // each request within 100 units; after that the mark stays 1 unit above it.
    if (found && ground != 0.0f) {
      m->matrix.position.z = ground + 1.0f;
      m->needsGround = 0;
    }
  }
  // Display -1 takes an existing blip away. Otherwise a blip is made once and kept, and a failed
  // attempt is repeated at the next request.
  if (display == -1) {
    if (m->blip >= 0) svc::Hud().RemoveBlip(m->blip);
    m->blip = -1;
  } else if (m->blip < 0) {
    m->blip = svc::Hud().AddCoordBlip(display, m->matrix.position, 0, blipFlag, tag);
    if (m->blip >= 0) svc::Hud().SetBlipSize(m->blip, 5.0f);
  }
  m->requested = 1;
  return m;
}

CWorldMarker* CWorldMarkers::RequestPickupMarker(const CVector& position, bool ownerIsPlayer,
                                                 CEntity* owner) {
  const CVector none(0.0f, 0.0f, 0.0f);
  if (ownerIsPlayer)
    return RequestMarker(2, -1, 0, position, 0.5f, none, -1, 255, 255, 0, owner, false, 0);
  return RequestMarker(2, 0, 0, position, 0.5f, none, -1, 0, 114, 188, owner, false, 0);
}

CWorldMarker* CWorldMarkers::RequestThrownItemMarker(int32_t model, const CVector& position) {
  const CVector none(0.0f, 0.0f, 0.0f);
  // Comes before the comparisons, so a negative model gets no marker whatever the two named
  // indices hold.
  if (model < 0) return nullptr;
  if (model == MI_poobag)
    return RequestMarker(2, -1, 0, position, 0.5f, none, -1, 255, 255, 0, nullptr, false, 0);
  if (model == MI_W_TPRoll)
    return RequestMarker(2, -1, 0, position, 0.5f, none, -1, 0, 114, 188, nullptr, false, 0);
  return nullptr;
}

// To be called before an entity goes away. The entry drops its pointer at once, and with its flag
// cleared the next full Render releases it, blip included.
void CWorldMarkers::ForgetEntity(const CEntity* entity) {
  if (!entity) return;
  for (CWorldMarker& m : ms_aMarkers)
    if (m.owner == entity) {
      m.owner = nullptr;
      m.requested = 0;
    }
}

bool CWorldMarkers::IsNearPlayer(const CVector& point) {
  CVector player;
  bool inVehicle = false;
  if (!svc::Peds().PlayerPositionAndVehicle(player, inVehicle) &&
      !svc::Peds().PlayerPosition(player))
    return false;
  const float dx = point.x - player.x, dy = point.y - player.y;
  // 22500 is 150 squared, which saves the square root.
  return dx * dx + dy * dy < 22500.0f;
}

void CWorldMarkers::DrawPointer(CWorldMarker& m) {
  // Cloned at the first draw and kept until the entry is released; if cloning fails it is tried
  // again at the next draw.
  if (!m.pointer) m.pointer = InstanceOf(ms_pPointerModel);
  if (!m.pointer) return;
  // Kinds 2 and 3 are drawn at 0.4 whatever size was asked for; that size still sets how far they
  // bob.
  const float size = m.kind == 2 || m.kind == 3 ? 0.4f : m.size;
  const CVector eye = MainCameraPosition();
  CMatrix placed;
  // Turns the pointer about the vertical axis along the line from the camera to the mark, so it
  // shows the same side from everywhere.
  placed.SetRotationZ(std::atan2(m.matrix.position.y - eye.y, m.matrix.position.x - eye.x));
  placed.position = m.matrix.position;
  DrawMeshInstanceIm3D(m.pointer, placed, size, m.colour, nullptr);
  ++ms_iMarkersDrawn;
}

void CWorldMarkers::DrawMarker(CWorldMarker& m) {
  if (m.kind == 4) return;
  if (IsLiftedKind(m.kind)) {
    DrawPointer(m);
    return;
  }
  if (!IsGroundKind(m.kind)) return;
  const uint32_t age = CFrameTimer::m_gameTimeMs - m.startTime;
  // Fades in over the first 500 ms: after 250 ms an alpha of 100 is drawn as 50.
  const float fade = std::min(static_cast<float>(age) / 500.0f, 1.0f);
  const uint8_t rgba[4] = {m.colour[0], m.colour[1], m.colour[2],
                           static_cast<uint8_t>(static_cast<float>(m.colour[3]) * fade)};
  QueueGroundIcon(m.matrix, rgba, ms_apIconTextures[GroundIconIndex(m.kind)], 1.0f, 40.0f);
}

void CWorldMarkers::Render(bool arrowsOnly) {
  RenderArrows();
  // Markers are neither drawn nor released in this case, and their flags wait for the next full
  // Render.
  if (arrowsOnly) return;
  SavedState saved[] = {
      {kRsSrcBlend, 0}, {kRsDestBlend, 0}, {kRsVertexAlpha, 0}, {kRsZTest, 0}, {kRsZWrite, 0}};
  for (SavedState& s : saved) RwGetRenderState(s.state, &s.value);
  RwRasterImage* raster = RwGetRenderStateRaster();
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 1);
  for (CWorldMarker& m : ms_aMarkers) {
    if (m.requested) {
      // A mark 150 units or more from the player is not drawn but keeps its entry and blip while
      // it is asked for.
      if (m.distance < 150.0f) DrawMarker(m);
      // Cleared after drawing: unless RequestMarker sets it again before the next Render, the
      // entry is released there.
      m.requested = 0;
    } else if (m.kind != 255) {
      Release(m);
    }
  }
  for (const SavedState& s : saved) RwSetRenderState(s.state, s.value);
  RwSetRenderStateRaster(raster);
}

bool CWorldMarkers::QueueGroundIcon(const CMatrix& matrix, const uint8_t rgba[4],
                                    NiTexture* texture, float scale, float range) {
  if (ms_iGroundIcons >= kGroundIconCapacity) return false;
  // Every field but `instance` is overwritten. The clone from an earlier frame stays with the row
  // and serves whichever icon lands there.
  CGroundIcon& icon = ms_aGroundIcons[ms_iGroundIcons++];
  icon.matrix = matrix;
  for (int i = 0; i < 4; ++i) icon.colour[i] = rgba[i];
  icon.texture = texture;
  icon.scale = scale;
  icon.range = range;
  return true;
}

void CWorldMarkers::RenderGroundIcons() {
  if (ms_iGroundIcons == 0) return;
  SavedState saved[] = {{kRsVertexAlpha, 0}, {kRsZTest, 0}, {kRsZWrite, 0}, {kRsFog, 0}};
  for (SavedState& s : saved) RwGetRenderState(s.state, &s.value);
  RwRasterImage* raster = RwGetRenderStateRaster();
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsFog, 0);
  const CVector eye = MainCameraPosition();
  for (int32_t i = 0; i < ms_iGroundIcons; ++i) {
    CGroundIcon& icon = ms_aGroundIcons[i];
    // The range is measured from the camera, unlike the marker distances, which are taken from the
    // player.
    if (!((icon.matrix.position - eye).Magnitude() < icon.range)) continue;
    if (!icon.instance) icon.instance = InstanceOf(ms_pGlowBeamModel);
    if (!icon.instance) continue;
    // Works on a copy: the scale goes into the axes, with the up axis turned over, and so the draw
    // below passes a size of 1.
    CMatrix m = icon.matrix;
    m.right = m.right * icon.scale;
    m.forward = m.forward * icon.scale;
    m.up = m.up * -icon.scale;
    // Uses the queued, unscaled axis, so the shift is 0.01 whatever the icon's scale, given a unit
    // axis.
    m.position = m.position + icon.matrix.forward * 0.01f;
    DrawMeshInstanceIm3D(icon.instance, m, 1.0f, icon.colour, icon.texture);
  }
  for (const SavedState& s : saved) RwSetRenderState(s.state, s.value);
  RwSetRenderStateRaster(raster);
  // The instances stay with their table rows; the queue starts again next frame.
  ms_iGroundIcons = 0;
}
