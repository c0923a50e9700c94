// Interim: recording least forms until the subsystem lands.
#include "render/render_services.h"

#include "app/core/cd_stream.h"

#include "platform/call_record.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/frame_timer.h"
#include "frontend/front_end.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/window.h"

RwCamera* g_pMainCamera = nullptr;

namespace {
int g_frameState = 0;
bool g_cameraCreateFails = false;
bool g_beginRenderingFails = false;
bool g_screenTargetInUse = false;
bool g_markerPassRequested = false;
int g_renderStates[64];
struct TxdSlot {
  std::string name;
  bool used = false;
  int refs = 0;
  std::shared_ptr<RwTexDictionary> dictionary;
};
std::vector<TxdSlot> g_txdSlots;
// Lower-cased name -> its first used slot, kept beside the slots. Slots are
// never given back, so the search for a free one is needed only when one is.
std::unordered_map<std::string, int> g_txdSlotByName;
size_t g_unusedTxdSlots = 0;
int g_currentTxd = -1;
std::map<std::string, std::vector<RwTexture>> g_dictionaryFiles;
std::vector<RecordedDraw> g_drawList;
CColourRGBA g_immediateColour{255, 255, 255, 255};
std::string g_immediateTexture;
ClipRect2D g_clipRect{0, 0, 640, 480};
int g_screenTarget = -1;
// Long headless runs draw every frame: the record keeps only the latest.
constexpr size_t kMaxRecordedDraws = 4096;

void RecordDraw(RecordedDraw d) {
  if (g_drawList.size() >= kMaxRecordedDraws)
    g_drawList.erase(g_drawList.begin(), g_drawList.begin() + kMaxRecordedDraws / 2);
  g_drawList.push_back(std::move(d));
}

// Data names compare with either slash and in any letter case.
std::string FoldName(const char* name) {
  std::string out = name ? name : "";
  for (char& c : out) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool EqualNoCase(const std::string& a, const char* b) {
  if (!b) return false;
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

TxdSlot* SlotAt(int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= g_txdSlots.size() || !g_txdSlots[slot].used) return nullptr;
  return &g_txdSlots[slot];
}
std::string g_version;
int g_sceneDescriptions = 0;
}  // namespace

bool RwCamera::BeginRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::BeginRendering");
  if (!camera || g_beginRenderingFails) return false;
  camera->rendering = 1;
  return true;
}

void RwCamera::EndRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::EndRendering");
  if (camera) camera->rendering = 0;
}

void RwCamera::SetNearClipPlane(RwCamera* camera, float distance) {
  plat::RecordCall("RwCamera::SetNearClipPlane");
  if (camera) camera->nearClip = distance;
}

RwCamera* CreateMainCamera(int width, int height, bool) {
  plat::RecordCall("CreateMainCamera");
  if (g_cameraCreateFails || width <= 0 || height <= 0) return nullptr;
  auto* camera = new RwCamera;
  camera->width = width;
  camera->height = height;
  return camera;
}

void DestroyCamera(RwCamera* camera) {
  plat::RecordCall("DestroyCamera");
  delete camera;
}

int GetRendererFrameState() { return g_frameState; }

void BeginFrame() {
  plat::RecordCall("BeginFrame");
  if (g_frameState != 1) g_frameState = 1;
}

void EndAndDisplayFrame() {
  plat::RecordCall("EndAndDisplayFrame");
  if (g_frameState == 1) g_frameState = 3;
}

bool IsScreenTargetInUse() { return g_screenTargetInUse; }

void PumpMessages() {
  plat::RecordCall("PumpMessages");
  plat::Message msg;
  while (plat::window::Peek(&msg)) {
    plat::window::Dispatch(msg);
    if (msg.id == plat::kMsgActivateApp) {
      CFrameTimer::m_inactiveWindowPause = msg.wparam ? 0 : 1;
      // An inactive window holds the reader between requests.
      if (msg.wparam)
        CdStreamReleaseReader();
      else
        CdStreamHoldReader();
    }
  }
}

bool IsWindowActive() { return plat::window::IsActive(); }

bool IsFrontEndPauseShowing() { return g_FrontEnd.menu[2] || g_FrontEnd.menu[3]; }

void FrameStart() {
  plat::RecordCall("FrameStart");
  if (plat::clock::GetMode() == plat::clock::Mode::Fake) plat::clock::AdvanceMs(1000.0 / 30.0);
}

void ReadVersionFile(const char* name) {
  plat::RecordCall("ReadVersionFile");
  g_version.clear();
  std::optional<std::string> path = plat::ResolveDataPath(name ? name : "");
  FILE* f = path ? std::fopen(path->c_str(), "rb") : nullptr;
  if (!f) {
    plat::Log("version file '%s' not found", name ? name : "(null)");
    return;
  }
  char line[128] = {};
  if (std::fgets(line, sizeof line, f)) {
    g_version = line;
    while (!g_version.empty() && (g_version.back() == '\n' || g_version.back() == '\r'))
      g_version.pop_back();
  }
  std::fclose(f);
}

const char* GetVersionText() { return g_version.c_str(); }

int RwGetRenderState(int state, int* out) {
  if (state < 0 || state >= 64 || !out) return 0;
  *out = g_renderStates[state];
  return 1;
}

void SetOverlayRenderStates() {
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

void RwSetRenderState(int state, int value) {
  plat::RecordCall("RwSetRenderState");
  if (state >= 0 && state < 64) g_renderStates[state] = value;
}

static std::string LowerName(const char* name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int CTxdStore::FindSlot(const char* name, int) {
  if (!name) return -1;
  const auto it = g_txdSlotByName.find(LowerName(name));
  return it == g_txdSlotByName.end() ? -1 : it->second;
}

int CTxdStore::FindOrAddSlot(const char* name) {
  plat::RecordCall("CTxdStore::FindOrAddSlot");
  const std::string n = name ? name : "";
  const int found = FindSlot(n.c_str());
  if (found >= 0) return found;
  for (size_t i = 0; g_unusedTxdSlots > 0 && i < g_txdSlots.size(); ++i) {
    if (!g_txdSlots[i].used) {
      g_txdSlots[i] = TxdSlot{n, true, 0, nullptr};
      --g_unusedTxdSlots;
      g_txdSlotByName.emplace(LowerName(n.c_str()), static_cast<int>(i));
      return static_cast<int>(i);
    }
  }
  g_txdSlots.push_back(TxdSlot{n, true, 0, nullptr});
  g_txdSlotByName.emplace(LowerName(n.c_str()), static_cast<int>(g_txdSlots.size() - 1));
  return static_cast<int>(g_txdSlots.size() - 1);
}

void CTxdStore::AddSlotRef(int slot) {
  plat::RecordCall("CTxdStore::AddSlotRef");
  TxdSlot* s = SlotAt(slot);
  if (!s) {
    plat::Log("CTxdStore::AddSlotRef: no slot %d", slot);
    return;
  }
  ++s->refs;
}

void CTxdStore::ReleaseSlotRef(int slot) {
  plat::RecordCall("CTxdStore::ReleaseSlotRef");
  TxdSlot* s = SlotAt(slot);
  if (!s) {
    plat::Log("CTxdStore::ReleaseSlotRef: no slot %d", slot);
    return;
  }
  if (s->refs <= 0) {
    plat::Log("CTxdStore::ReleaseSlotRef: slot %d has no references; refused", slot);
    return;
  }
  --s->refs;
}

int CTxdStore::GetNumRefs(int slot) {
  const TxdSlot* s = SlotAt(slot);
  return s ? s->refs : -1;
}

bool CTxdStore::LoadSlotFile(int slot, const char* file) {
  plat::RecordCall("CTxdStore::LoadSlotFile");
  TxdSlot* s = SlotAt(slot);
  if (!s || !file) return false;
  auto dictionary = std::make_shared<RwTexDictionary>();
  dictionary->file = file;
  const auto known = g_dictionaryFiles.find(FoldName(file));
  if (known != g_dictionaryFiles.end()) {
    for (const RwTexture& t : known->second) dictionary->textures.push_back(std::make_shared<RwTexture>(t));
  } else if (!plat::ResolveDataPath(file).has_value()) {
    plat::Log("texture dictionary '%s' not found", file);
    return false;
  }
  s->dictionary = std::move(dictionary);
  return true;
}

RwTexDictionary* CTxdStore::GetDictionary(int slot) {
  TxdSlot* s = SlotAt(slot);
  return s ? s->dictionary.get() : nullptr;
}

RwTexDictionary* CTxdStore::GetCurrent() { return GetDictionary(g_currentTxd); }

std::shared_ptr<RwTexture> RwFindTextureInPalette(const RwTexDictionary* dictionary, const char* name) {
  if (!dictionary || !name) return nullptr;
  for (const auto& t : dictionary->textures)
    if (t && EqualNoCase(t->name, name)) return t;
  return nullptr;
}

void CScreenSprite::LoadTexture(CScreenSprite* sprite, const char* name) {
  plat::RecordCall("CScreenSprite::LoadTexture");
  if (!sprite) return;
  sprite->texture = RwFindTextureInPalette(CTxdStore::GetCurrent(), name);
}

void CScreenSprite::ReleaseTexture(CScreenSprite* sprite) {
  plat::RecordCall("CScreenSprite::ReleaseTexture");
  if (sprite) sprite->texture.reset();
}

void CScreenSprite::DrawRect(const CScreenSprite* sprite, float left, float top, float right, float bottom,
                             const CColourRGBA& colour) {
  plat::RecordCall("CScreenSprite::DrawRect");
  RecordedDraw d;
  d.kind = RecordedDraw::Kind::Sprite;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.colour = colour;
  if (sprite && sprite->texture) d.texture = sprite->texture->name;
  RecordDraw(std::move(d));
}

ScreenPos AnchoredScreenPos(float x, float y, int anchorX, int anchorY) {
  auto base = [](int anchor, float size) {
    return anchor == 1 ? size * 0.5f : (anchor == 2 ? size : 0.0f);
  };
  return ScreenPos{base(anchorX, 640.0f) + x, base(anchorY, 480.0f) + y};
}

void SetImmediateClipRect(const ClipRect2D& rect) { g_clipRect = rect; }
ClipRect2D GetImmediateClipRect() { return g_clipRect; }

const std::vector<RecordedDraw>& InterimDrawList() { return g_drawList; }
void ClearInterimDrawList() { g_drawList.clear(); }

void SetInterimDictionaryFile(const char* file, const std::vector<RwTexture>& textures) {
  g_dictionaryFiles[FoldName(file)] = textures;
}

void* GetSceneDescriptionManager() { return &g_sceneDescriptions; }
const void* GetSkyObject() { return nullptr; }
bool IsMarkerPassRequested() { return g_markerPassRequested; }
void ClearMarkerPassRequest() { g_markerPassRequested = false; }

void SetInterimCameraCreateFails(bool fails) { g_cameraCreateFails = fails; }
void SetInterimBeginRenderingFails(bool fails) { g_beginRenderingFails = fails; }
void SetInterimScreenTargetInUse(bool inUse) { g_screenTargetInUse = inUse; }

void ResetInterimRender() {
  g_frameState = 0;
  g_cameraCreateFails = g_beginRenderingFails = g_screenTargetInUse = false;
  g_markerPassRequested = false;
  for (int& s : g_renderStates) s = 0;
  g_txdSlots.clear();
  g_txdSlotByName.clear();
  g_unusedTxdSlots = 0;
  g_currentTxd = -1;
  g_dictionaryFiles.clear();
  g_drawList.clear();
  g_immediateColour = CColourRGBA{255, 255, 255, 255};
  g_immediateTexture.clear();
  g_clipRect = ClipRect2D{0, 0, 640, 480};
  g_screenTarget = -1;
  g_version.clear();
}

void ComputeVideoMemoryBudget() { plat::RecordCall("ComputeVideoMemoryBudget"); }
void PumpMessagesUntilActive() { plat::RecordCall("PumpMessagesUntilActive"); }
void EndFrameState() { plat::RecordCall("EndFrameState"); }
void PresentFrame() { plat::RecordCall("PresentFrame"); }
void SelectScreenTarget(int target) {
  plat::RecordCall("SelectScreenTarget");
  g_screenTarget = target;
}
int GetCurrentScreenTarget() { return g_screenTarget; }
void BeginScreenRenderTarget(int target, bool) {
  plat::RecordCall("BeginScreenRenderTarget");
  g_screenTarget = target;
}
void EndScreenRenderTarget() {
  plat::RecordCall("EndScreenRenderTarget");
  g_screenTarget = -1;
}
void Begin2DPass() { plat::RecordCall("Begin2DPass"); }
void End2DPass() { plat::RecordCall("End2DPass"); }
void CopySceneTexture() { plat::RecordCall("CopySceneTexture"); }
void ApplicationPostRender() { plat::RecordCall("ApplicationPostRender"); }
void ApplicationPostRender2() { plat::RecordCall("ApplicationPostRender2"); }
void RenderPreFrame() { plat::RecordCall("RenderPreFrame"); }
void RenderPostFrame() { plat::RecordCall("RenderPostFrame"); }
void RenderPerPassReset() { plat::RecordCall("RenderPerPassReset"); }
void RenderEndOfPlay() { plat::RecordCall("RenderEndOfPlay"); }
void SetProjection(RwCamera* camera, const void*, float tanHalfAngle, float aspect) {
  plat::RecordCall("SetProjection");
  if (!camera) return;
  camera->tanHalfAngle = tanHalfAngle;
  camera->aspect = aspect;
}
void PrepareCamera(RwCamera*) { plat::RecordCall("PrepareCamera"); }
void SetFarClip(RwCamera*, float) { plat::RecordCall("SetFarClip"); }
void SetFogDistance(RwCamera*, float) { plat::RecordCall("SetFogDistance"); }
void SetDefaultRenderStates() { plat::RecordCall("SetDefaultRenderStates"); }
void Set2DRenderStates() { plat::RecordCall("Set2DRenderStates"); }
void CTxdStore::MakeCurrent(int slot) {
  plat::RecordCall("CTxdStore::MakeCurrent");
  g_currentTxd = SlotAt(slot) ? slot : -1;
}
void CTxdStore::DeleteSlot(int slot) {
  plat::RecordCall("CTxdStore::DeleteSlot");
  if (TxdSlot* s = SlotAt(slot)) *s = TxdSlot{};
  if (g_currentTxd == slot) g_currentTxd = -1;
}
void CTxdStore::UnloadSlot(int slot) {
  plat::RecordCall("CTxdStore::UnloadSlot");
  if (TxdSlot* s = SlotAt(slot)) {
    s->dictionary.reset();
    s->refs = 0;
  }
}
void CreateEmptyDictionary(int) { plat::RecordCall("CreateEmptyDictionary"); }
void CreateTxdStore() { plat::RecordCall("CreateTxdStore"); }
void ReleaseTxdStore() { plat::RecordCall("ReleaseTxdStore"); }
void ReleaseTxdNameTable() { plat::RecordCall("ReleaseTxdNameTable"); }
void TidyTxdStore() { plat::RecordCall("TidyTxdStore"); }
void ReleaseAllTxdSlots() { plat::RecordCall("ReleaseAllTxdSlots"); }
void SetImmediateTexture(const RwTexture* texture) {
  plat::RecordCall("SetImmediateTexture");
  g_immediateTexture = texture ? texture->name : std::string();
}
void SetImmediateColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  plat::RecordCall("SetImmediateColour");
  g_immediateColour = CColourRGBA{r, g, b, a};
}
void DrawScreenQuad(float top, float bottom, float left, float right, float, float) {
  plat::RecordCall("DrawScreenQuad");
  RecordedDraw d;
  d.kind = RecordedDraw::Kind::Quad;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.colour = g_immediateColour;
  d.texture = g_immediateTexture;
  RecordDraw(std::move(d));
}
bool SelectMirror() { plat::RecordCall("SelectMirror"); return false; }
void SetupFrustum() { plat::RecordCall("SetupFrustum"); }
void VisibilityScan() { plat::RecordCall("VisibilityScan"); }
void RenderVisibleSecondPass() { plat::RecordCall("RenderVisibleSecondPass"); }
void RenderEntity(const void*) { plat::RecordCall("RenderEntity"); }
void RenderEntityList() { plat::RecordCall("RenderEntityList"); }
void RenderWorldList1() { plat::RecordCall("RenderWorldList1"); }
void RenderWorldList2() { plat::RecordCall("RenderWorldList2"); }
void RenderWorldList3() { plat::RecordCall("RenderWorldList3"); }
void RenderWorldList4() { plat::RecordCall("RenderWorldList4"); }
void RenderSpecialEffects() { plat::RecordCall("RenderSpecialEffects"); }
void RenderCoronas() { plat::RecordCall("RenderCoronas"); }
void RenderCoronaOverlays() { plat::RecordCall("RenderCoronaOverlays"); }
void RenderShadows() { plat::RecordCall("RenderShadows"); }
void RenderShadowQuads() { plat::RecordCall("RenderShadowQuads"); }
void RenderSkidMarks() { plat::RecordCall("RenderSkidMarks"); }
void Render3DMarkers() { plat::RecordCall("Render3DMarkers"); }
void RenderMarkerPass() { plat::RecordCall("RenderMarkerPass"); }
void CreateRenderObjectLists() { plat::RecordCall("CreateRenderObjectLists"); }
void ReleaseRenderObjectLists() { plat::RecordCall("ReleaseRenderObjectLists"); }
void CreateSharedScratchObjects() { plat::RecordCall("CreateSharedScratchObjects"); }
void ReleaseSharedScratchObjects() { plat::RecordCall("ReleaseSharedScratchObjects"); }
void CreateMirrorCamera() { plat::RecordCall("CreateMirrorCamera"); }
void ReleaseMirrorCamera() { plat::RecordCall("ReleaseMirrorCamera"); }
void LoadMirrors(const char*) { plat::RecordCall("LoadMirrors"); }
void FindBigBuildings() { plat::RecordCall("FindBigBuildings"); }
void ReleaseBigBuildingList() { plat::RecordCall("ReleaseBigBuildingList"); }
void InitialiseCoronas() { plat::RecordCall("InitialiseCoronas"); }
void ReleaseCoronaTextures() { plat::RecordCall("ReleaseCoronaTextures"); }
void PrepareCoronas() { plat::RecordCall("PrepareCoronas"); }
void UpdateCoronas() { plat::RecordCall("UpdateCoronas"); }
void LoadShadowTextures() { plat::RecordCall("LoadShadowTextures"); }
void UpdateShadows() { plat::RecordCall("UpdateShadows"); }
void ClearShadowCasterCount() { plat::RecordCall("ClearShadowCasterCount"); }
void LoadSkidTexture() { plat::RecordCall("LoadSkidTexture"); }
void ReleaseSkidTexture() { plat::RecordCall("ReleaseSkidTexture"); }
void UpdateSkidMarks() { plat::RecordCall("UpdateSkidMarks"); }
void InitialiseLegacyParticles() { plat::RecordCall("InitialiseLegacyParticles"); }
void ResetLegacyParticles() { plat::RecordCall("ResetLegacyParticles"); }
void ReleaseLegacyParticles() { plat::RecordCall("ReleaseLegacyParticles"); }
void UpdateLegacyParticles() { plat::RecordCall("UpdateLegacyParticles"); }
void LoadMoonAndStars() { plat::RecordCall("LoadMoonAndStars"); }
void ReleaseMoonAndStars() { plat::RecordCall("ReleaseMoonAndStars"); }
void InitialiseFlashLights() { plat::RecordCall("InitialiseFlashLights"); }
void ReleaseFlashLights() { plat::RecordCall("ReleaseFlashLights"); }
void InitialiseSpecialEffects() { plat::RecordCall("InitialiseSpecialEffects"); }
void ResetSpecialEffects() { plat::RecordCall("ResetSpecialEffects"); }
void UpdateSpecialEffects() { plat::RecordCall("UpdateSpecialEffects"); }
void ReleaseMarkers() { plat::RecordCall("ReleaseMarkers"); }
void ReleaseSceneDescriptions(void*) { plat::RecordCall("ReleaseSceneDescriptions"); }
bool SetRenderListFlag() { plat::RecordCall("SetRenderListFlag"); return true; }
bool SetTxdStoreReady() { plat::RecordCall("SetTxdStoreReady"); return true; }
bool ClearCameraLayerFlag() { plat::RecordCall("ClearCameraLayerFlag"); return true; }
void RenderSky() { plat::RecordCall("RenderSky"); }
