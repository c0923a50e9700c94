/*
 * Turns a table of wall mirrors into one extra view of the room per frame. LoadData fills the
 * table and CreateCamera makes a second camera; until both have succeeded, Update draws nothing.
 * Update takes the main camera's pose, lets ChooseMirror pick an entry and passes both to
 * DrawMirrorView, which scans the room, draws it from the reflected pose and hands the glass its
 * corners. The chosen index, facing value and facing box stay in the manager afterwards for other
 * code to read.
 */
#include "render/reflection_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_transform.h"
#include "platform/log.h"
#include "render/im3d_camera.h"
#include "render/objects/rw_transform_convert.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/render_services.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "render/world_render_lists.h"
#include "render/zelko_main.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

ReflectionManager g_ReflectionManager;

namespace {
constexpr int32_t kAreaCodes = 64;
constexpr float kMirrorNearClip = 0.05f;
constexpr float kMirrorScanFieldOfView = 120.0f;
constexpr float kPi = 3.14159265358979f;

// Case-sensitive, as the area table's own look-up.
int32_t AreaCodeFromName(const char* name) {
  // The first code with this name wins, and codes without a name are skipped. A mirror whose area
  // is unknown gets -1: it keeps its place in the table, but Qualifies refuses it.
  for (int32_t code = 0; code < kAreaCodes; ++code) {
    const char* area = svc::Shell().AreaName(code);
    if (area && std::strcmp(area, name) == 0) return code;
  }
  return -1;
}

CVector Normalised(CVector v) {
  v.Normalise();
  return v;
}

// The vectors become columns 0, 1 and 2, so row 2 holds their z parts. The reflection in
// DrawMirrorView relies on that layout.
RwTransform FromColumns(const CVector& a, const CVector& b, const CVector& c, const CVector& at) {
  RwTransform t;
  const CVector* columns[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    t.rotation[0][k] = columns[k]->x;
    t.rotation[1][k] = columns[k]->y;
    t.rotation[2][k] = columns[k]->z;
  }
  t.translation = at;
  return t;
}

// The main camera's pose: the camera manager's view, else its frame's.
bool MainCameraTransform(RwTransform& out) {
  CVector position, left, ahead;
  if (svc::Camera().MainCameraFrame(position, left, ahead)) {
    // Columns are left, up and ahead, with up made from the other two. The fallback below takes
    // the frame's matrix as it stands.
    out = FromColumns(left, CrossProduct(ahead, left), ahead, position);
    return true;
  }
  RwTransformFrame* frame = g_pMainCamera ? RwCamera::GetFrame(g_pMainCamera) : nullptr;
  if (!frame) return false;
  out = RwTransformFrame::GetMatrix(frame);
  return true;
}

void PlaceCameraFrame(RwCamera* camera, const RwTransform& t) {
  RwTransformFrame* frame = RwCamera::GetFrame(camera);
  if (!frame) return;
  // The matrix is overwritten in place, so the frame has to be marked dirty afterwards or its
  // users could go on with the old pose.
  RwTransformFrame::GetMatrix(frame) = t;
  RwTransformFrame::MarkDirty(frame);
}

// The mirror camera's window for a field of view (degrees) and aspect ratio.
void SetViewWindow(RwCamera* camera, float fieldOfView, float aspect) {
  // Degrees times pi / 360 is half the angle in radians: 120 degrees gives tan(60 degrees), a half
  // window of about 1.73.
  RwCameraSetSizeAndViewWindow(camera, nullptr, std::tan(fieldOfView * kPi / 360.0f), aspect);
}
}  // namespace

const MirrorInfo* ReflectionManager::GetMirror(int32_t index) const {
  // The index may be -1, as both stored indices are when no mirror is set; the answer is then
  // null.
  return index >= 0 && index < GetCount() ? &m_akMirrors[index] : nullptr;
}

void ReflectionManager::LoadData() {
  m_uiCount = 0;
  std::vector<char> buffer(kFileCapacity);
  const int32_t size = FileLoadWhole(kFileName, buffer.data(), kFileCapacity, "r");
  if (size <= 0) return;
  ParseData(buffer.data(), static_cast<size_t>(size));
}

// The text needs no terminator, since each search for a newline is bounded by the bytes left.
// Every call starts the table afresh.
int32_t ReflectionManager::ParseData(const char* text, size_t size) {
  m_uiCount = 0;
  if (!text) return 0;
  size_t at = 0;
  int32_t lineNumber = 0;
  bool fullReported = false;
  while (at < size) {
    const char* start = text + at;
    const void* newline = std::memchr(start, '\n', size - at);
    const size_t length =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) : size - at;
    // Steps over the newline too. After a last line without one this lands one past size, which
    // still ends the loop.
    at += length + 1;
    ++lineNumber;
    // A line of exactly 255 characters is accepted, because the buffer below has one more place
    // for the terminator.
    if (length > kLineCapacity) {
      plat::Log("mirrors.dat: line %d is longer than %zu characters; it holds no mirror",
                lineNumber, kLineCapacity);
      continue;
    }
    char line[kLineCapacity + 1];
    for (size_t i = 0; i < length; ++i) {
      const char c = start[i];
      // Separators become spaces so one sscanf format reads them all. A null byte is replaced as
      // well, or it would end the line early.
      line[i] = (c == '\t' || c == '\r' || c == ',' || c == '\0') ? ' ' : c;
    }
    line[length] = '\0';
    const char* first = line;
    while (*first && static_cast<unsigned char>(*first) <= ' ') ++first;
    if (!*first || *first == '#') continue;
    // Tested after blank and comment lines are skipped, so only a real entry past the 25th sets
    // off the log line, and only once.
    if (m_uiCount >= static_cast<uint32_t>(kMirrorCapacity)) {
      if (!fullReported)
        plat::Log("mirrors.dat: more than %d mirrors; line %d and later are left out",
                  kMirrorCapacity, lineNumber);
      fullReported = true;
      continue;
    }
    MirrorInfo m;
    char area[65] = {};
    float ignored = 0.0f;
    // The file gives the room as min x, min y, max x, max y, then min z and max z. The twentieth
    // field is read only to keep the count and is dropped. The area name stops at 64 characters,
    // leaving room for its terminator.
    const int fields = std::sscanf(
        line, "%f %f %f %f %f %f %f %f %f %f %f %f %64s %f %f %f %f %f %f %f %f %f %f %f %f",
        &m.corner0.x, &m.corner0.y, &m.corner0.z, &m.corner1.x, &m.corner1.y, &m.corner1.z,
        &m.corner2.x, &m.corner2.y, &m.corner2.z, &m.corner3.x, &m.corner3.y, &m.corner3.z, area,
        &m.roomMin.x, &m.roomMin.y, &m.roomMax.x, &m.roomMax.y, &m.roomMin.z, &m.roomMax.z,
        &ignored, &m.farClip, &m.heightHigh, &m.heightLow, &m.fogDistance, &m.aspectRatio);
    if (fields != 25) {
      plat::Log("mirrors.dat: line %d holds %d of the 25 fields; it holds no mirror", lineNumber,
                fields < 0 ? 0 : fields);
      continue;
    }
    m.areaCode = AreaCodeFromName(area);
    // The entry is copied in only once all its fields were read, so a rejected line leaves no
    // half-filled mirror behind.
    m_akMirrors[m_uiCount++] = m;
  }
  return GetCount();
}

// A second call does nothing while the camera exists. The main camera should therefore exist
// first, as its raster and view window are taken over only here.
void ReflectionManager::CreateCamera() {
  if (m_pCamera) return;
  m_pCamera = RwCamera::Create();
  if (!m_pCamera) return;
  RwCamera::SetFrame(m_pCamera, RwTransformFrame::Create());
  RwCamera::SetProjection(m_pCamera, rwPERSPECTIVE);
  if (g_pMainCamera) {
    RwCamera::SetRaster(m_pCamera, RwCamera::GetRaster(g_pMainCamera));
    RwCamera::SetViewWindow(m_pCamera, RwCamera::GetViewWindow(g_pMainCamera));
  }
}

void ReflectionManager::DestroyCamera() {
  if (!m_pCamera) return;
  if (RwTransformFrame* frame = RwCamera::GetFrame(m_pCamera)) {
    // The frame is detached before it is destroyed, so the camera never points at a dead one.
    RwCamera::SetFrame(m_pCamera, nullptr);
    RwTransformFrame::Destroy(frame);
  }
  // The raster is the main camera's.
  RwCamera::SetRaster(m_pCamera, nullptr);
  RwCamera::Destroy(m_pCamera);
  m_pCamera = nullptr;
}

// The comparisons are strict: a camera exactly on a face of the room box is outside. The test for
// a negative area code keeps an unknown area from matching a current area of -1.
bool ReflectionManager::Qualifies(int32_t index, const CVector& p, int32_t area) const {
  const MirrorInfo* m = GetMirror(index);
  return m && m->areaCode >= 0 && m->areaCode == area && m->roomMin.x < p.x && p.x < m->roomMax.x &&
         m->roomMin.y < p.y && p.y < m->roomMax.y && m->roomMin.z < p.z && p.z < m->roomMax.z;
}

int32_t ReflectionManager::ChooseMirror(const CVector& camera, int32_t area, bool clothingShown) {
  m_cCurrent = -1;
  if (clothingShown) return -1;
  // The mirror drawn last is tried first, so overlapping rooms don't make the choice jump. If
  // entries 2 and 5 both hold the camera and 5 was drawn last, 5 stays; with none drawn before, 2
  // wins.
  if (Qualifies(m_cBeingRendered, camera, area)) {
    m_cCurrent = m_cBeingRendered;
  } else {
    for (int32_t i = 0; i < GetCount(); ++i)
      if (Qualifies(i, camera, area)) {
        m_cCurrent = static_cast<int8_t>(i);
        break;
      }
  }
  return m_cCurrent;
}

float ReflectionManager::BlendAspect(const MirrorInfo& mirror, float distance, float screen) {
  // Zero means the mirror has no ratio of its own.
  if (mirror.aspectRatio == 0.0f) return screen;
  const float half = 0.5f * mirror.farClip;
  // The blend reaches the screen's ratio at half the far clip distance. With farClip 40, a mirror
  // ratio of 1.0 and a screen ratio of 1.6, a distance of 10 gives t = 0.5 and 1.3; from 20 on it
  // is 1.6. A far clip of zero or less gives the screen's ratio at once.
  const float t = half > 0.0f ? std::clamp(distance / half, 0.0f, 1.0f) : 1.0f;
  return (1.0f - t) * mirror.aspectRatio + t * screen;
}

bool ReflectionManager::Update() {
  m_cCurrent = -1;
  m_bRendering = 1;
  RwTransform view;
  const bool placed = MainCameraTransform(view);
  const CVector p = placed ? view.translation : CVector();
  const bool clothing = svc::Hud().HudComponentVisible(kClothingComponent);
  if (!placed || !m_pCamera || ChooseMirror(p, svc::World().CurrentArea(), clothing) < 0) {
    m_cCurrent = -1;
    m_bRendering = 0;
    return false;
  }
  // Set before drawing because the scan asks for this mirror. It is not cleared when a later frame
  // chooses none, so ChooseMirror can return to it.
  m_cBeingRendered = m_cCurrent;
  DrawMirrorView(m_akMirrors[m_cCurrent], view);
  m_bRendering = 0;
  return true;
}

void ReflectionManager::DrawMirrorView(const MirrorInfo& mirror, const RwTransform& view) {
  const CVector& p = view.translation;
  const CVector& c0 = mirror.corner0;
  const CVector& c1 = mirror.corner1;
  const CVector& c2 = mirror.corner2;
  const CVector& c3 = mirror.corner3;
  // Corners 1 and 2 lie diagonally opposite, so their midpoint is the centre. With c0 (0,0,2), c1
  // (1,0,2), c2 (0,0,0) and c3 (1,0,0), x is (1,0,0), y is (0,0,1), n is (0,-1,0) and the centre
  // is (0.5,0,1). The corner order decides which way n points, and it must point into the room.
  const CVector centre = (c1 + c2) * 0.5f;
  const CVector x = Normalised(c1 - c0);
  const CVector y = Normalised(c1 - c3);
  const CVector n = Normalised(CrossProduct(x, y));
  const RwTransform mirrorT = FromColumns(x, y, n, centre);

  // The box in front of the glass the facing condition reads.
  const CVector a = c0 - y * 0.1f + x * 0.2f;
  const CVector b = c3 + y * 0.1f - x * 0.2f;
  // For the glass above, the box runs from (0.2,-1.25,0.1) to (0.8,0,1.9): inset at the edges and
  // 1.25 deep. It is aligned to the world axes, so a slanted mirror gets a larger one.
  const CVector points[4] = {a, b, a + n * 1.25f, b + n * 1.25f};
  m_kFacingMax = m_kFacingMin = points[0];
  for (const CVector& q : points) {
    m_kFacingMax = CVector(std::max(m_kFacingMax.x, q.x), std::max(m_kFacingMax.y, q.y),
                           std::max(m_kFacingMax.z, q.z));
    m_kFacingMin = CVector(std::min(m_kFacingMin.x, q.x), std::min(m_kFacingMin.y, q.y),
                           std::min(m_kFacingMin.z, q.z));
  }
  CEntity* player = svc::Peds().PlayerPedEntity();
  m_fFacing = 0.0f;
  if (player) {
    CVector forward;
    player->GetForward(forward);
    // About -1 when the player looks straight into the glass, 1 when turned away from it, and 0
    // when sideways or when there is no player.
    m_fFacing = DotProduct(n, forward);
  }

  // Outside first person the player shows whole in the glass.
  const bool firstPerson = svc::Camera().FirstPersonActive();
  uint8_t playerAlpha = 255;
  bool playerFadeOff = false;
  const bool playerAlphaKept = !firstPerson && svc::Peds().PlayerAlpha(playerAlpha, playerFadeOff);
  // A player already whole with its fading on is left as it is.
  if (playerAlphaKept && (playerAlpha < 255 || playerFadeOff))
    svc::Peds().SetPlayerAlpha(255, false);

  // The main camera's window gives the screen's aspect and, while the
  // camera manager gives none, the field of view.
  float mainWindow[2] = {std::tan(70.0f * kPi / 360.0f), std::tan(70.0f * kPi / 360.0f)};
  if (g_pMainCamera)
    std::memcpy(mainWindow, RwCamera::GetViewWindow(g_pMainCamera), sizeof mainWindow);
  float fieldOfView = svc::Camera().CurrentFieldOfView();
  // The reverse of SetViewWindow's formula. The negated test also catches a value that is not a
  // number.
  if (!(fieldOfView > 0.0f)) fieldOfView = std::atan(mainWindow[0]) * 360.0f / kPi;
  const float screen = mainWindow[1] > 0.0f ? mainWindow[0] / mainWindow[1] : 1.0f;

  // The main camera mirrored through the glass, in the mirror's own space.
  NiTransform inverse;
  InvertAffineTransform(ToNiTransform(mirrorT), inverse);
  inverse.m_fScale = 1.0f;
  RwTransform local = RwTransform::Compose(FromNiTransform(inverse), view);
  // In mirror space the glass is the plane z = 0, so negating the z row and the z position
  // reflects the camera. For the glass above, a camera at (0.5,-3,1) has local z 3, which becomes
  // -3 and lands at (0.5,3,1) in the world.
  for (int c = 0; c < 3; ++c) local.rotation[2][c] = -local.rotation[2][c];
  local.translation.z = -local.translation.z;
  const RwTransform reflected = RwTransform::Compose(mirrorT, local);

  RwCamera::SetFarClipPlane(m_pCamera, mirror.farClip);
  RwCamera::SetNearClipPlane(m_pCamera, kMirrorNearClip);
  // The value must fit an int32_t before the cast; otherwise the camera keeps the fog distance it
  // had.
  if (std::isfinite(mirror.fogDistance) && std::fabs(mirror.fogDistance) < 2.0e9f)
    RwCamera::SetFogDistance(m_pCamera, static_cast<int32_t>(mirror.fogDistance));

  // The room scanned from a unit behind the glass.
  RwTransform behind = mirrorT;
  behind.translation = centre - n;
  PlaceCameraFrame(m_pCamera, behind);
  SetViewWindow(m_pCamera, kMirrorScanFieldOfView, 1.0f);
  WorldScanCamera scan;
  scan.position = behind.translation;
  scan.left = x;
  scan.up = y;
  scan.ahead = n;
  scan.farClip = mirror.farClip > 0.0f ? mirror.farClip : scan.farClip;
  const float* window = RwCamera::GetViewWindow(m_pCamera);
  scan.windowX = window[0];
  scan.windowY = window[1];
  // The lists are built from the scan pose and stay valid when the same camera moves to the
  // reflected pose below. Building has to come first, as the later steps work on what it found.
  CWorldRenderLists::BuildForCamera(scan);
  CWorldRenderLists::PreRenderEntities();
  SetCoronaFrameFlag();

  PlaceCameraFrame(m_pCamera, reflected);
  const float aspect = BlendAspect(mirror, (centre - p).Magnitude(), screen);
  SetViewWindow(m_pCamera, fieldOfView, aspect);
  CWorldRenderLists::SetCameraValues(m_pCamera);

  if (RwCamera::BeginRendering(m_pCamera)) {
    SetDefaultRenderStates();
    int fog = 0, cull = 0;
    RwGetRenderState(kRsFog, &fog);
    RwGetRenderState(kRsCullMode, &cull);
    // A reflection reverses the winding of every triangle, so the view needs its own cull mode.
    // The old cull and fog values are put back after the draw.
    RwSetRenderState(kRsCullMode, 3);
    RwSetRenderState(kRsFog, 0);
    CWorldRenderLists::DrawWorldLists();
    // In first person the player is in no list: drawn on its own.
    if (firstPerson && player) CWorldRenderLists::DrawEntity(player);
    RenderMirrorWorldEffects();
    svc::Effects().RenderMirrorEffects(m_pCamera);
    if (auto* app = dynamic_cast<ZelkoMain*>(NiApplication::GetApplication())) {
      auto point = [](const CVector& v) { return NiPoint3(v.x, v.y, v.z); };
      if (QmZelkoMirror* glass = app->GetMirror())
        glass->SetPlane(point(c0), point(c1), point(c2), point(c3), m_pCamera);
    }
    RwSetRenderState(kRsCullMode, cull);
    RwSetRenderState(kRsFog, fog);
    SetDefaultRenderStates();
    RwCamera::EndRendering(m_pCamera);
    ++m_uiViewsDrawn;
  }

  // The list code was given the mirror camera's values above; the main scan and draw need the main
  // camera's again, even if rendering could not begin.
  if (g_pMainCamera) CWorldRenderLists::SetCameraValues(g_pMainCamera);
  if (playerAlphaKept && playerAlpha < 255) svc::Peds().SetPlayerAlpha(playerAlpha, playerFadeOff);
}

void ReflectionManager::Reset() {
  DestroyCamera();
  m_kFacingMax = m_kFacingMin = CVector();
  m_fFacing = 0.0f;
  // The old entries stay in memory, but a count of zero puts them out of GetMirror's reach.
  // CreateCamera and LoadData must run again before another mirror can be drawn.
  m_uiCount = 0;
  m_cCurrent = m_cBeingRendered = -1;
  m_bRendering = 0;
  m_uiViewsDrawn = 0;
}
