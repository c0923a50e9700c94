#pragma once
// Services of the game rendering layer that start-up, the outer loop, the
// frame and shutdown call. The main camera is kept here.
#include <cstdint>
#include <optional>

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

// Texture dictionary slots by name, each with a reference count. Names are
// matched without regard to case; the language is not told apart yet.
class CTxdStore {
 public:
  static void AddSlotRef(int slot);
  // A slot without references is refused with a log line.
  static void ReleaseSlotRef(int slot);
  static int GetNumRefs(int slot);  // -1 for no such slot
  static void MakeCurrent(int);
  static void DeleteSlot(int);
  static int FindSlot(const char* name, int language = 0);  // -1 when absent
  static int FindOrAddSlot(const char* name);
  static bool LoadSlotFile(int slot, const char* file);
};

void ComputeVideoMemoryBudget();
void PumpMessagesUntilActive();
void EndFrameState();
void PresentFrame();
void SelectScreenTarget(int);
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
void SetImmediateTexture(const void*);
void SetImmediateColour(uint8_t, uint8_t, uint8_t, uint8_t);
void DrawScreenQuad(float, float, float, float, float, float);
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

// Stand-in control for tests.
void SetInterimCameraCreateFails(bool fails);
void SetInterimBeginRenderingFails(bool fails);
void SetInterimScreenTargetInUse(bool inUse);
void ResetInterimRender();
