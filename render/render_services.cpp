#include "render/colour_rgba.h"
#include "render/coronas.h"
#include "render/display_settings.h"
#include "render/draw_2d.h"
#include "render/version_number.h"
#include "render/render_services.h"
#include "render/rw_camera.h"

#include "app/core/cd_stream.h"
#include "engine/dx9/ni_dx9_cast.h"

#include "platform/call_record.h"
#include "render/render_services_state.h"
#include "render/screen_device.h"
#include "render/im3d.h"
#include "render/im3d_camera.h"
#include "render/legacy_particles.h"
#include "render/reflection_manager.h"
#include "render/shadows.h"
#include "render/ground_lights.h"
#include "render/skidmarks.h"
#include "render/sky.h"
#include "render/point_lights.h"
#include "render/world_markers.h"
#include "render/world_render_lists.h"
#include "render/zelko_main.h"
#include "render/rw_camera.h"
#include "services/effect_service.h"
#include "services/weapon_service.h"
#include "world/entities/door.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/entities/occlusion.h"
#include "services/camera_service.h"

RenderServicesControl g_renderServicesControl;
std::vector<RecordedDraw> g_renderDrawList;

namespace {
bool g_markerPassRequested = false;
ClipRect2D g_clipRect{0, 0, 640, 480};

int g_sceneDescriptions = 0;

bool g_lockFPS30 = false;
// Frames a second a screen asks to be held to; -1 none.
int32_t g_frameLimit = -1;
// The counter at the last frame start on the real clock; -1 before one.
int64_t g_lastFrameStart = -1;

}  // namespace

// Long headless runs draw every frame: the record keeps only the latest.
void RecordDraw(RecordedDraw d) {
  constexpr size_t kMaxRecordedDraws = 4096;
  // Grown once to its limit, so steady frames never allocate for it.
  if (g_renderDrawList.capacity() < kMaxRecordedDraws) g_renderDrawList.reserve(kMaxRecordedDraws);
  if (g_renderDrawList.size() >= kMaxRecordedDraws)
    g_renderDrawList.erase(g_renderDrawList.begin(),
                           g_renderDrawList.begin() + kMaxRecordedDraws / 2);
  g_renderDrawList.push_back(std::move(d));
}

void PumpMessages() {
  plat::RecordCall("PumpMessages");
  plat::Message msg;
  while (plat::window::Peek(&msg)) {
    plat::window::Dispatch(msg);
    if (msg.id == plat::kMsgActivateApp) ActivateApplication(msg.wparam != 0);
  }
}

bool IsWindowActive() { return plat::window::IsActive(); }

uint32_t FramePacingWaitMs(int64_t elapsed, int64_t frequency, int32_t framesPerSecond) {
  if (frequency <= 0 || framesPerSecond <= 0) return 0;
  const int64_t minimum = (frequency + framesPerSecond - 1) / framesPerSecond;
  if (elapsed >= minimum) return 0;
  // A counter that went back waits one whole frame, never longer.
  const int64_t left = minimum - std::max<int64_t>(elapsed, 0);
  return static_cast<uint32_t>((left * 1000 + frequency - 1) / frequency);
}

void FrameStart() {
  plat::RecordCall("FrameStart");
  BeginGameFrame();
  if (plat::clock::GetMode() == plat::clock::Mode::Fake) {
    plat::clock::AdvanceMs(1000.0 / 30.0);
    return;
  }
  int64_t now = 0;
  int64_t frequency = 0;
  if (!plat::ReadCounter(&now) || !plat::ReadCounterFrequency(&frequency)) {
    g_lastFrameStart = -1;
    return;
  }
  // The slower of the lock and the limit holds the frame.
  int32_t fps = g_lockFPS30 ? 30 : 0;
  if (g_frameLimit > 0 && (fps == 0 || g_frameLimit < fps)) fps = g_frameLimit;
  if (fps > 0 && g_lastFrameStart >= 0) {
    const uint32_t wait = FramePacingWaitMs(now - g_lastFrameStart, frequency, fps);
    if (wait > 0) {
      plat::SleepMs(wait);
      plat::ReadCounter(&now);
    }
  }
  g_lastFrameStart = now;
}

void SetLockFPS30(bool on) { g_lockFPS30 = on; }
bool IsFPS30Locked() { return g_lockFPS30; }
void SetFrameLimit(int32_t framesPerSecond) {
  g_frameLimit = framesPerSecond >= 1 && framesPerSecond <= kMaxFrameLimit ? framesPerSecond : -1;
}
int32_t FrameLimit() { return g_frameLimit; }

ScreenPos AnchoredScreenPos(float x, float y, int anchorX, int anchorY) {
  auto base = [](int anchor, float size) {
    return anchor == 1 ? size * 0.5f : (anchor == 2 ? size : 0.0f);
  };
  return ScreenPos{base(anchorX, 640.0f) + x, base(anchorY, 480.0f) + y};
}

void SetImmediateClipRect(const ClipRect2D& rect) { g_clipRect = rect; }
ClipRect2D GetImmediateClipRect() { return g_clipRect; }

void* GetSceneDescriptionManager() { return &g_sceneDescriptions; }
const void* GetSkyObject() { return nullptr; }
bool IsMarkerPassRequested() { return g_markerPassRequested; }
void ClearMarkerPassRequest() { g_markerPassRequested = false; }

void ResetRenderState() {
  if (g_pMainCamera) {
    DestroyCamera(g_pMainCamera);
    g_pMainCamera = nullptr;
  }
  ResetRendererFrameState();
  g_renderServicesControl = RenderServicesControl{};
  g_markerPassRequested = false;
  ResetRenderStatesState();
  g_renderDrawList.clear();
  ResetScreen2D();
  g_clipRect = ClipRect2D{0, 0, 640, 480};
  ResetVersionNumber();
  CWorldRenderLists::Reset();
  g_ReflectionManager.Reset();
  CShadows::Reset();
  CSky::Reset();
  CCoronas::Reset();
  CSkidmarks::Reset();
  ClearCoronaFrameFlag();
  g_lockFPS30 = false;
  g_frameLimit = -1;
  g_lastFrameStart = -1;
}

void ComputeVideoMemoryBudget() {
  plat::RecordCall("ComputeVideoMemoryBudget");
  MeasureTextureMemory();
}
void PumpMessagesUntilActive() {
  plat::RecordCall("PumpMessagesUntilActive");
  WaitWhileInactive();
}
void Begin2DPass() { plat::RecordCall("Begin2DPass"); }
// The pass's immediate texture is let go with it.
void End2DPass() {
  plat::RecordCall("End2DPass");
  ReleaseImmediateTexture();
}
void CopySceneTexture() { plat::RecordCall("CopySceneTexture"); }
// The close objects over the application's frame (none while no application).
void ApplicationPostRender() {
  plat::RecordCall("ApplicationPostRender");
  // Asked every frame: the game's application is known by its exact type.
  if (auto* app = NiDX9CastLikely<ZelkoMain, ZelkoMain>(NiApplication::GetApplication()))
    app->RenderCloseObjects();
}
// The frame's scene roots let their objects go (none while no application).
void ApplicationPostRender2() {
  plat::RecordCall("ApplicationPostRender2");
  EmptySceneRoots();
  RwIm3DResetFrame();
}
void RenderPreFrame() { plat::RecordCall("RenderPreFrame"); }
void RenderPostFrame() { plat::RecordCall("RenderPostFrame"); }
void RenderPerPassReset() { plat::RecordCall("RenderPerPassReset"); }
// The last frame of play is the picture a run keeps, not the fade after it.
void RenderEndOfPlay() {
  plat::RecordCall("RenderEndOfPlay");
  KeepScreenPicture();
}
void SetProjection(RwCamera* camera, const void*, float tanHalfAngle, float aspect) {
  plat::RecordCall("SetProjection");
  if (!camera) return;
  const float window[2] = {tanHalfAngle, aspect != 0.0f ? tanHalfAngle / aspect : 0.0f};
  RwCamera::SetViewWindow(camera, window);
}
// The camera manager keeps the view it chose; the render camera's frame
// takes it here (left, up and ahead as the rotation's columns), so the
// frame flush that begins rendering places the engine camera there.
void PrepareCamera(RwCamera* camera) {
  plat::RecordCall("PrepareCamera");
  RwTransformFrame* frame = camera ? RwCamera::GetFrame(camera) : nullptr;
  CVector position, left, ahead;
  if (!frame || !svc::Camera().MainCameraFrame(position, left, ahead)) return;
  const CVector up = CrossProduct(ahead, left);
  RwTransform& t = RwTransformFrame::GetMatrix(frame);
  const CVector* columns[3] = {&left, &up, &ahead};
  for (int c = 0; c < 3; ++c) {
    t.rotation[0][c] = columns[c]->x;
    t.rotation[1][c] = columns[c]->y;
    t.rotation[2][c] = columns[c]->z;
  }
  t.translation = position;
  RwTransformFrame::MarkDirty(frame);
}
void SetFarClip(RwCamera* camera, float distance) {
  plat::RecordCall("SetFarClip");
  if (camera) RwCamera::SetFarClipPlane(camera, distance);
}
// The camera keeps a whole number of units.
void SetFogDistance(RwCamera* camera, float distance) {
  plat::RecordCall("SetFogDistance");
  if (camera && std::isfinite(distance) && std::fabs(distance) < 2.0e9f)
    RwCamera::SetFogDistance(camera, int32_t(distance));
}
void Set2DRenderStates() { plat::RecordCall("Set2DRenderStates"); }
bool SelectMirror() {
  plat::RecordCall("SelectMirror");
  return g_ReflectionManager.Update();
}
void SetupFrustum() { plat::RecordCall("SetupFrustum"); }
// The scan, then the pre-render step of what it found.
void VisibilityScan() {
  plat::RecordCall("VisibilityScan");
  CWorldRenderLists::BuildForCamera();
  CWorldRenderLists::PreRenderEntities();
}

int32_t GetVisibleEntityCount() { return CWorldRenderLists::GetVisibleCount(); }
CEntity* GetVisibleEntity(int32_t index) { return CWorldRenderLists::GetVisible(index); }
void RenderVisibleSecondPass() { plat::RecordCall("RenderVisibleSecondPass"); }
void RenderEntity(const void*) { plat::RecordCall("RenderEntity"); }
void RenderEntityList() {
  plat::RecordCall("RenderEntityList");
  CWorldRenderLists::DrawEarlyList();
  CWorldRenderLists::DrawVisibleEntities();
}
void RenderWorldList1() { plat::RecordCall("RenderWorldList1"); }
void RenderWorldList2() {
  plat::RecordCall("RenderWorldList2");
  CWorldRenderLists::DrawSortedVehicles();
}
void RenderWorldList3() {
  plat::RecordCall("RenderWorldList3");
  CWorldRenderLists::DrawUnderwaterFadingList();
}
void RenderWorldList4() {
  plat::RecordCall("RenderWorldList4");
  CWorldRenderLists::DrawFadingList();
}
void RenderSpecialEffects() {
  plat::RecordCall("RenderSpecialEffects");
  // The highlight quads queued this frame are drawn here and the queue emptied.
  PropAnimDoors::ClearHighlights();
  // The light cones come after the reticle, in the world pass.
  CLightCones::Render();
}
void RenderMirrorWorldEffects() {
  svc::Effects().RenderOverlays(true);
  CWorldMarkers::Render(true);
  CShadows::RenderProjectedShadows();
  CSkidmarks::Render();
  CCoronas::Render(false);
  svc::Weapons().DrawReticle();
  CLightCones::Render();
}
// World billboards inside the world pass, screen sprites and flares after it.
void RenderCoronas() {
  plat::RecordCall("RenderCoronas");
  CCoronas::Render(false);
}
void RenderCoronaOverlays() {
  plat::RecordCall("RenderCoronaOverlays");
  CCoronas::Render(true);
  CPointLights::RenderFogEffect();
}
// The vehicles' body shadows stored for the frame, then every projected
// shadow drawn.
namespace {
bool g_worldRenderSuppressed = false;
}  // namespace
void SetWorldRenderSuppressed(bool on) { g_worldRenderSuppressed = on; }
bool WorldRenderSuppressed() { return g_worldRenderSuppressed; }
void RenderShadows() {
  plat::RecordCall("RenderShadows");
  if (g_worldRenderSuppressed) return;
  CShadows::StoreVehicleShadows();
  CShadows::RenderProjectedShadows();
}
void RenderShadowQuads() { plat::RecordCall("RenderShadowQuads"); }
void RenderSkidMarks() {
  plat::RecordCall("RenderSkidMarks");
  CSkidmarks::Render();
  // The lamps' light on the ground lies over the marks.
  CGroundLights::Render();
}
void Render3DMarkers() {
  plat::RecordCall("Render3DMarkers");
  CWorldMarkers::Render(false);
  CWorldMarkers::RenderGroundIcons();
}
void RenderMarkerPass() { plat::RecordCall("RenderMarkerPass"); }
void CreateRenderObjectLists() {
  plat::RecordCall("CreateRenderObjectLists");
  CWorldRenderLists::InitSortedLists();
}
void ReleaseRenderObjectLists() {
  plat::RecordCall("ReleaseRenderObjectLists");
  CWorldRenderLists::Shutdown();
}
void CreateSharedScratchObjects() { plat::RecordCall("CreateSharedScratchObjects"); }
void ReleaseSharedScratchObjects() { plat::RecordCall("ReleaseSharedScratchObjects"); }
void CreateMirrorCamera() {
  plat::RecordCall("CreateMirrorCamera");
  g_ReflectionManager.CreateCamera();
}
void ReleaseMirrorCamera() {
  plat::RecordCall("ReleaseMirrorCamera");
  g_ReflectionManager.DestroyCamera();
}
// The reflection manager reads its own file.
void LoadMirrors(const char*) {
  plat::RecordCall("LoadMirrors");
  g_ReflectionManager.LoadData();
}
void FindBigBuildings() {
  plat::RecordCall("FindBigBuildings");
  CWorldRenderLists::FindBigBuildings();
}
void ReleaseBigBuildingList() { plat::RecordCall("ReleaseBigBuildingList"); }
void InitialiseCoronas() {
  plat::RecordCall("InitialiseCoronas");
  CCoronas::Init();
}
void ReleaseCoronaTextures() {
  plat::RecordCall("ReleaseCoronaTextures");
  CCoronas::Shutdown();
}
// The sun registers its coronas with the frame's other registrations.
void PrepareCoronas() {
  plat::RecordCall("PrepareCoronas");
  CCoronas::RegisterSunCoronas();
}
void UpdateCoronas() {
  plat::RecordCall("UpdateCoronas");
  CCoronas::Update();
}
void LoadShadowTextures() {
  plat::RecordCall("LoadShadowTextures");
  CShadows::Init();
}
// No step of the game's shutdown lets the shadow textures go; this one is
// called with the skid texture's so their names do not outlive the engine.
void ReleaseShadowTextures() {
  plat::RecordCall("ReleaseShadowTextures");
  CShadows::ReleaseTextures();
}
void UpdateShadows() {
  plat::RecordCall("UpdateShadows");
  CShadows::UpdateProjectedShadows();
}
void ClearShadowCasterCount() { plat::RecordCall("ClearShadowCasterCount"); }
void LoadSkidTexture() {
  plat::RecordCall("LoadSkidTexture");
  CSkidmarks::Init();
}
void ReleaseSkidTexture() {
  plat::RecordCall("ReleaseSkidTexture");
  CSkidmarks::Shutdown();
}
void UpdateSkidMarks() {
  plat::RecordCall("UpdateSkidMarks");
  CSkidmarks::Update();
}
void InitialiseLegacyParticles() {
  plat::RecordCall("InitialiseLegacyParticles");
  LegacyParticles::Initialise();
}
void ResetLegacyParticles() {
  plat::RecordCall("ResetLegacyParticles");
  LegacyParticles::Reset();
}
void ReleaseLegacyParticles() {
  plat::RecordCall("ReleaseLegacyParticles");
  LegacyParticles::Shutdown();
}
void UpdateLegacyParticles() {
  plat::RecordCall("UpdateLegacyParticles");
  LegacyParticles::Update();
}
void LoadMoonAndStars() { plat::RecordCall("LoadMoonAndStars"); }
void ReleaseMoonAndStars() {
  plat::RecordCall("ReleaseMoonAndStars");
  CSky::ReleaseMoonMask();
}
void InitialiseFlashLights() {
  plat::RecordCall("InitialiseFlashLights");
  CLightCones::Init();
}
void ReleaseFlashLights() {
  plat::RecordCall("ReleaseFlashLights");
  CLightCones::Shutdown();
}
void InitialiseSpecialEffects() { plat::RecordCall("InitialiseSpecialEffects"); }
void ResetSpecialEffects() { plat::RecordCall("ResetSpecialEffects"); }
void UpdateSpecialEffects() {
  plat::RecordCall("UpdateSpecialEffects");
  CStreetLights::UpdateFactor();
  // The lamps the coming draw processes start a fresh frame of lights; the cones are
  // forgotten as they are drawn.
  CPointLights::Clear();
}
void ReleaseMarkers() {
  plat::RecordCall("ReleaseMarkers");
  CWorldMarkers::Shutdown();
}
void ReleaseSceneDescriptions(void*) { plat::RecordCall("ReleaseSceneDescriptions"); }
bool SetRenderListFlag() {
  plat::RecordCall("SetRenderListFlag");
  return true;
}
bool SetTxdStoreReady() {
  plat::RecordCall("SetTxdStoreReady");
  return true;
}
bool ClearCameraLayerFlag() {
  plat::RecordCall("ClearCameraLayerFlag");
  return true;
}
void RenderSky() { plat::RecordCall("RenderSky"); }
