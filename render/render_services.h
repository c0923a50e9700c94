// Stands in for the game rendering layer's parts not split into classes yet
// until they are built: records each call from start-up, the outer loop, the
// frame and shutdown, keeps render states,
// a list of the 2D draws and the visible entities.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/objects/rw_objects.h"
#include "render/objects/entity_draw.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/colour_rgba.h"
#include "render/renderer_frame.h"
#include "render/version_number.h"

class CEntity;
struct RwCamera;

// Pumps the window messages; the activation message also sets or clears the
// timer's inactive-window pause.
void PumpMessages();
bool IsWindowActive();
// Frame pacing at the start of each active frame: on the fake clock a fixed
// 1/30 s passes; on the real clock, while the 30-frames lock is on or a frame
// limit is set, the frame is held until at least a frame of the slower of
// the two has passed since the last frame start.
void FrameStart();
// The 30-frames-a-second lock the missions switch (off at start).
void SetLockFPS30(bool on);
bool IsFPS30Locked();
// The frame limiter's setting: frames a second, 1 to kMaxFrameLimit; -1 (the
// default, and what any other value gives) holds no frame.
constexpr int32_t kMaxFrameLimit = 1000;
void SetFrameLimit(int32_t framesPerSecond);
int32_t FrameLimit();
// Whole milliseconds still to wait so that `elapsed` counter ticks (at
// `frequency` a second) reach one frame at `framesPerSecond`; 0 once they have.
uint32_t FramePacingWaitMs(int64_t elapsed, int64_t frequency, int32_t framesPerSecond = 30);

struct ScreenPos {
  float x = 0.0f;
  float y = 0.0f;
};
// An offset from an edge or the centre of the 640 x 480 virtual screen:
// anchor 0 the left (top) edge, 1 the centre, 2 the right (bottom) edge.
ScreenPos AnchoredScreenPos(float x, float y, int anchorX, int anchorY);

// The 2D clip rectangle in whole pixels.
struct ClipRect2D {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
void SetImmediateClipRect(const ClipRect2D& rect);
ClipRect2D GetImmediateClipRect();

void ComputeVideoMemoryBudget();
void PumpMessagesUntilActive();
void Begin2DPass();
void End2DPass();
void CopySceneTexture();
void ApplicationPostRender();
void ApplicationPostRender2();
void RenderPreFrame();
void RenderPostFrame();
void RenderPerPassReset();
void RenderEndOfPlay();
void SetProjection(RwCamera*, const void*, float, float);
void PrepareCamera(RwCamera*);
void SetFarClip(RwCamera*, float);
void SetFogDistance(RwCamera*, float);
void Set2DRenderStates();
void SetImmediateTexture(const NiTexture* texture);
void SetImmediateColour(uint8_t, uint8_t, uint8_t, uint8_t);
// (top, bottom, left, right, 0, 0) in the immediate colour and texture.
void DrawScreenQuad(float top, float bottom, float left, float right, float, float);
bool SelectMirror();
void SetupFrustum();
// The world scan from the main camera (render/world_render_lists.h), then
// the pre-render step of the entities it found. No camera pose: empty lists.
void VisibilityScan();
// The visible list of the last scan.
int32_t GetVisibleEntityCount();
CEntity* GetVisibleEntity(int32_t index);
void RenderVisibleSecondPass();
void RenderEntity(const void*);
// The early list, then the visible list in order (vehicles and fading peds
// deferred to the fading list). Lists 2 to 4: the vehicles by distance, the
// underwater fading list, the fading list.
void RenderEntityList();
void RenderWorldList1();
void RenderWorldList2();
void RenderWorldList3();
void RenderWorldList4();
void RenderSpecialEffects();
// The world's effects as the mirror view sees them: the tag overlays (their
// list kept for the main view), the marker arrows, projected shadows, skid
// marks, world coronas, the reticle and the light cones. The markers' own
// pass and the ground icons stay the main view's: they end each frame's requests.
void RenderMirrorWorldEffects();
void RenderCoronas();
void RenderCoronaOverlays();
void RenderShadows();
// While set (a full-screen minigame is up) the main view's lists and the
// shadows draw nothing.
void SetWorldRenderSuppressed(bool on);
bool WorldRenderSuppressed();
void RenderShadowQuads();
void RenderSkidMarks();
void Render3DMarkers();
void RenderMarkerPass();
void CreateRenderObjectLists();
void ReleaseRenderObjectLists();
void CreateSharedScratchObjects();
void ReleaseSharedScratchObjects();
void CreateMirrorCamera();
void ReleaseMirrorCamera();
void LoadMirrors(const char*);
void FindBigBuildings();
void ReleaseBigBuildingList();
void InitialiseCoronas();
void ReleaseCoronaTextures();
void PrepareCoronas();
void UpdateCoronas();
void LoadShadowTextures();
void ReleaseShadowTextures();
void UpdateShadows();
void ClearShadowCasterCount();
void LoadSkidTexture();
void ReleaseSkidTexture();
void UpdateSkidMarks();
void InitialiseLegacyParticles();
void ResetLegacyParticles();
void ReleaseLegacyParticles();
void UpdateLegacyParticles();
void LoadMoonAndStars();
void ReleaseMoonAndStars();
void InitialiseFlashLights();
void ReleaseFlashLights();
void InitialiseSpecialEffects();
void ResetSpecialEffects();
void UpdateSpecialEffects();
void ReleaseMarkers();
void ReleaseSceneDescriptions(void*);
bool SetRenderListFlag();
bool SetTxdStoreReady();
bool ClearCameraLayerFlag();
void RenderSky();

void* GetSceneDescriptionManager();
// A sky object to draw, null when there is none.
const void* GetSkyObject();
bool IsMarkerPassRequested();
void ClearMarkerPassRequest();

// What the 2D draws put on screen, in order: quads in the immediate colour
// and texture, sprites with theirs ("" = no texture).
// Glyphs are textured quads with their texture rectangle, the unit drawn
// and the italic slant (top edge right, bottom edge left by it).
struct RecordedDraw {
  enum class Kind : uint8_t { Quad, Sprite, Glyph };
  Kind kind = Kind::Quad;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  CColourRGBA colour;
  std::string texture;
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
  float slant = 0.0f;
  uint16_t glyph = 0;
};
void DrawGlyphQuad(const NiTexture* texture, float left, float top, float right, float bottom,
                   float u0, float v0, float u1, float v1, const CColourRGBA& colour, float slant,
                   uint16_t glyph);

void ResetRenderState();
