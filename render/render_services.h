#pragma once
// Services of the game rendering layer that start-up, the outer loop, the
// frame and shutdown call. The main camera is kept here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/rw_objects.h"

struct RwCamera {
  int32_t width = 0;
  int32_t height = 0;
  float farClip = 0.0f;
  float nearClip = 0.0f;
  float fogDistance = 0.0f;
  float tanHalfAngle = 0.0f;
  float aspect = 0.0f;
  uint8_t rendering = 0;

  static bool BeginRendering(RwCamera* camera);
  static void EndRendering(RwCamera* camera);
  static void SetNearClipPlane(RwCamera* camera, float distance);
};

// The main camera, created by the once-only initialisation.
extern RwCamera* g_pMainCamera;
RwCamera* CreateMainCamera(int width, int height, bool withDepth);
void DestroyCamera(RwCamera* camera);

// Frame states: 0 none, 1 open, 3 ended.
int GetRendererFrameState();
void BeginFrame();
void EndAndDisplayFrame();
bool IsScreenTargetInUse();

// Pumps the window messages; the activation message also sets or clears the
// timer's inactive-window pause.
void PumpMessages();
bool IsWindowActive();
bool IsFrontEndPauseShowing();
// Frame pacing at the start of each active frame: on the fake clock a fixed
// 1/30 s passes.
void FrameStart();

void ReadVersionFile(const char* name);
const char* GetVersionText();

int RwGetRenderState(int state, int* out);
void RwSetRenderState(int state, int value);

// Render states by number, and the screen render target the game draws to.
constexpr int kRsTextureMode = 2;
constexpr int kRsZTest = 6;
constexpr int kRsZWrite = 8;
constexpr int kRsSrcBlend = 10;
constexpr int kRsDestBlend = 11;
constexpr int kRsVertexAlpha = 12;
constexpr int kRsFog = 14;
constexpr int kScreenRenderTarget = 7;
// Overlays: depth test and write off, vertex alpha on, blend 5/6.
void SetOverlayRenderStates();

struct CColourRGBA {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr CColourRGBA() = default;
  constexpr CColourRGBA(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const CColourRGBA&) const = default;
};

struct RwTexDictionary {
  std::string file;
  std::vector<std::shared_ptr<RwTexture>> textures;
};
// The named texture of a dictionary (letter case ignored), null when absent.
std::shared_ptr<RwTexture> RwFindTextureInPalette(const RwTexDictionary* dictionary, const char* name);

class CTxdStore {
 public:
  static void AddSlotRef(int);
  // A slot without references is refused with a log line.
  static void ReleaseSlotRef(int slot);
  static int GetNumRefs(int slot);  // -1 for no such slot
  static void MakeCurrent(int);
  // Frees the slot: its dictionary, references and name go.
  static void DeleteSlot(int);
  // Drops the slot's dictionary; the slot stays.
  static void UnloadSlot(int slot);
  static int FindSlot(const char* name, int language = 0);  // -1 when absent
  static int FindOrAddSlot(const char* name);
  static bool LoadSlotFile(int slot, const char* file);
  // The dictionary a slot holds; null for a free slot or one without.
  static RwTexDictionary* GetDictionary(int slot);
  static RwTexDictionary* GetCurrent();
};

// A 2D sprite: one texture drawn over a screen rectangle.
struct CScreenSprite {
  std::shared_ptr<RwTexture> texture;
  // The named texture of the current dictionary; none when it lacks it.
  static void LoadTexture(CScreenSprite* sprite, const char* name);
  static void ReleaseTexture(CScreenSprite* sprite);
  static void DrawRect(const CScreenSprite* sprite, float left, float top, float right, float bottom,
                       const CColourRGBA& colour);
};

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
void EndFrameState();
void PresentFrame();
void SelectScreenTarget(int);
// The screen target last selected or begun; -1 after it ended.
int GetCurrentScreenTarget();
void BeginScreenRenderTarget(int, bool);
void EndScreenRenderTarget();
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
void SetDefaultRenderStates();
void Set2DRenderStates();
void CreateEmptyDictionary(int);
void CreateTxdStore();
void ReleaseTxdStore();
void ReleaseTxdNameTable();
void TidyTxdStore();
void ReleaseAllTxdSlots();
void SetImmediateTexture(const RwTexture* texture);
void SetImmediateColour(uint8_t, uint8_t, uint8_t, uint8_t);
// (top, bottom, left, right, 0, 0) in the immediate colour and texture.
void DrawScreenQuad(float top, float bottom, float left, float right, float, float);
bool SelectMirror();
void SetupFrustum();
void VisibilityScan();
void RenderVisibleSecondPass();
void RenderEntity(const void*);
void RenderEntityList();
void RenderWorldList1();
void RenderWorldList2();
void RenderWorldList3();
void RenderWorldList4();
void RenderSpecialEffects();
void RenderCoronas();
void RenderCoronaOverlays();
void RenderShadows();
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
struct RecordedDraw {
  enum class Kind : uint8_t { Quad, Sprite };
  Kind kind = Kind::Quad;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  CColourRGBA colour;
  std::string texture;
};
const std::vector<RecordedDraw>& InterimDrawList();
void ClearInterimDrawList();
// What loading a dictionary file gives: the textures it holds. A file not
// named here loads as an empty dictionary when it exists in the data tree.
void SetInterimDictionaryFile(const char* file, const std::vector<RwTexture>& textures);

// --- Entity drawing ----------------------------------------------------------------
// Stands in for the world render's drawing of entities: each draw is
// recorded with what it was asked (render object, world transform, sway).
constexpr int kRsState7 = 7;
constexpr int kRsAlphaTestFunction = 20;
constexpr int kRsAlphaTestRef = 21;
void RwSetTextureStageState(int state, int value);
struct RecordedEntityDraw {
  const RwBaseObject* object = nullptr;
  CVector position;
  float swayX = 0.0f, swayY = 0.0f;
  uint8_t alpha = 255;
};
void RenderAtomicEntity(RwAtomic* atomic, const RwTransform& world, float swayX, float swayY);
void RenderClumpEntity(RwClumpModel* clump);
// The two clump preparations, chosen by a flag of the clump.
void PrepareClumpForRender(RwClumpModel* clump, bool alternate);
void ProcessEntityEffects(const void* entity, int32_t modelIndex);
float GetWindStrength();
float GetWindFactor();
// The next value of a model's sway random walk.
int8_t SwayRandomWalk(int8_t value, int8_t amplitude);
const std::vector<RecordedEntityDraw>& InterimEntityDraws();
void ClearInterimEntityDraws();

// Stand-in control for tests.
void SetInterimCameraCreateFails(bool fails);
void SetInterimBeginRenderingFails(bool fails);
void SetInterimScreenTargetInUse(bool inUse);
void ResetInterimRender();
