#include "render/zelko_main.h"

#include <cmath>
#include <optional>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "engine/core/ni_shader_factory.h"
#include "render/rw_camera.h"
#include "render/screen_device.h"
#include "world/entities/world.h"
#include "render/zelko_main_state.h"
#include "platform/call_record.h"
#include "platform/jobs.h"
#include "platform/log.h"
#include "platform/settings.h"

ZelkoMainFaults g_zelkoMainFaults;

namespace {

constexpr const char* kSceneRootNames[kSceneRootCount] = {
    "Lights", "Clouds", "Lit Objects", "Un-lit Objects", "Render Last", "Render Close"};
NiPointer<NiNode> g_sceneRoots[kSceneRootCount];

NiNode* MakeNode(const char* name) {
  NiNode* node = new NiNode(0);
  node->SetName(name);
  return node;
}

// A global constant of four floats (type 7), registered with zeros first.
void SetFrameConstant(const char* name, const float (&values)[4]) {
  const NiFixedString key(name);
  if (NiShaderFactory::GetGlobalShaderConstantRegistrations(key) == 0) {
    const float zeros[4] = {};
    NiShaderFactory::RegisterGlobalShaderConstant(key, 7, sizeof zeros, zeros);
  }
  NiShaderFactory::UpdateGlobalShaderConstant(key, sizeof values, values);
}

// Centre (0, 0, 0), radius 10,000, for the node and all below it.
void ResetBounds(NiAVObject* object) {
  object->SetWorldBound(NiBound(NiPoint3{0.0f, 0.0f, 0.0f}, 10000.0f));
  if (NiNode* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* child = node->GetAt(i)) ResetBounds(child);
}

// Each used slot's child at time 0 without controllers, then its effects.
void UpdateChild(void* context, uint32_t index) {
  if (NiAVObject* child = static_cast<NiNode*>(context)->GetAt(index)) {
    child->Update(0.0f, false);
    child->UpdateEffects();
  }
}

int64_t ReadSetting(const char* key, int64_t fallback, int64_t lo, int64_t hi) {
  std::optional<int64_t> v = plat::settings::GetInt(std::string("user/Display/") + key);
  if (!v) return fallback;
  if (*v < lo || *v > hi) {
    plat::Log("display settings: %s=%lld out of range %lld-%lld, using %lld", key,
              static_cast<long long>(*v), static_cast<long long>(lo), static_cast<long long>(hi),
              static_cast<long long>(fallback));
    return fallback;
  }
  return *v;
}
}  // namespace

bool GetDisplaySettings(DisplaySettings* out) {
  plat::RecordCall("GetDisplaySettings");
  if (!out) return false;
  DisplaySettings d;
  d.width = static_cast<int32_t>(ReadSetting("Width", d.width, 0, 16384));
  d.height = static_cast<int32_t>(ReadSetting("Height", d.height, 0, 16384));
  d.windowed = static_cast<uint8_t>(ReadSetting("Windowed", d.windowed, 0, 1));
  d.shaderModel3 = static_cast<uint8_t>(ReadSetting("ShaderModel3", d.shaderModel3, 0, 1));
  d.antiAlias = static_cast<int32_t>(ReadSetting("AntiAlias", d.antiAlias, 0, 16));
  *out = d;
  return true;
}

void RendererSize(uint32_t windowWidth, uint32_t windowHeight, bool widescreen, uint32_t* width,
                  uint32_t* height) {
  *width = windowWidth;
  *height = widescreen ? windowHeight : windowWidth * 3 / 4;
}

uint32_t MultisampleCode(int32_t antiAlias) {
  return antiAlias == 0 || antiAlias == 1 ? 0 : uint32_t(antiAlias) | 0x80000000u;
}

NiNode* GetSceneRoot(SceneRoot which) { return g_sceneRoots[int(which)]; }

void AddLitObject(NiAVObject* object) {
  if (NiNode* root = GetSceneRoot(SceneRoot::kLitObjects)) root->AttachChild(object);
}

void AddUnlitObject(NiAVObject* object, bool renderLast, bool renderClose) {
  const SceneRoot which = renderClose  ? SceneRoot::kRenderClose
                          : renderLast ? SceneRoot::kRenderLast
                                       : SceneRoot::kUnlitObjects;
  if (NiNode* root = GetSceneRoot(which)) root->AttachChild(object);
}

void EmptySceneRoots() {
  for (SceneRoot which : {SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
                          SceneRoot::kRenderLast, SceneRoot::kRenderClose}) {
    NiNode* root = GetSceneRoot(which);
    if (!root) continue;
    for (uint32_t i = root->GetArrayCount(); i-- > 0;)
      if (root->GetAt(i)) root->DetachChildAt(i);
  }
  // The light manager's end of frame and the mirror's used-this-frame flag
  // join here with their parts.
}

ZelkoMain* ZelkoMain::Create() {
  plat::RecordCall("ZelkoMain::ZelkoMain");
  if (g_zelkoMainFaults.createFails) return nullptr;
  return new ZelkoMain;
}

ZelkoMain::ZelkoMain() : NiSample("Zelko", 1024, 768, true, 0, 0, 0) {
  // No engine UI: navigation steps succeed without doing anything.
  m_bUIEnabled = false;
  CreateFixedNames();
}

ZelkoMain::~ZelkoMain() {
  plat::RecordCall("ZelkoMain::~ZelkoMain");
  ReleaseFixedNames();
}

bool ZelkoMain::Initialize() {
  plat::RecordCall("ZelkoMain::Initialize");
  if (g_zelkoMainFaults.initialiseFails) return false;
  return NiSample::Initialize();
}

bool ZelkoMain::CreateRenderer() {
  // The application's input creation.
  UserInputManager::Initialise();
  return true;
}

bool ZelkoMain::CreateScene() {
  // The shadow manager's generators, material swaps and click factory join
  // here with their part.
  if (m_spRenderer) m_spRenderer->SetBackgroundColor(NiColorA{0.0f, 0.0f, 0.0f, 1.0f});
  m_spScene = MakeNode("Zelko Root");
  const SceneRoot order[] = {SceneRoot::kLights,      SceneRoot::kClouds,
                             SceneRoot::kLitObjects,  SceneRoot::kUnlitObjects,
                             SceneRoot::kRenderClose, SceneRoot::kRenderLast};
  for (SceneRoot which : order) g_sceneRoots[int(which)] = MakeNode(kSceneRootNames[int(which)]);
  for (SceneRoot below : {SceneRoot::kLights, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects})
    m_spScene->AttachChild(GetSceneRoot(below));
  m_spCamera = new NiCamera;
  for (NiNode* node :
       {m_spScene.Get(), GetSceneRoot(SceneRoot::kClouds), GetSceneRoot(SceneRoot::kRenderLast)}) {
    node->Update(0.0f);
    node->UpdateProperties();
    node->UpdateEffects();
  }
  return true;
}

bool ZelkoMain::OnWindowMessage(const plat::Message& msg) {
  // Activation itself is the message pump's work; the window layer has no
  // system-menu keys, so Alt opens nothing either way.
  return msg.id == plat::kMsgActivateApp || msg.id == plat::kMsgClose;
}

void ZelkoMain::Terminate() {
  plat::RecordCall("ZelkoMain::Terminate");
  for (NiPointer<NiNode>& root : g_sceneRoots) root = nullptr;
  NiSample::Terminate();
}
void ZelkoMain::BeginUpdate() { plat::RecordCall("ZelkoMain::BeginUpdate"); }
void ZelkoMain::UpdateFrame() {
  plat::RecordCall("ZelkoMain::UpdateFrame");
  ResetFrameTimings();
  // The light manager's frame update and the game's per-frame slot join here
  // with their parts. "Lit Objects" gets each object's alpha with its part.
  for (SceneRoot which :
       {SceneRoot::kLights, SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
        SceneRoot::kRenderClose, SceneRoot::kRenderLast}) {
    NiNode* root = GetSceneRoot(which);
    if (root && root->GetChildCount() > 0) plat::RunJob(root->GetArrayCount(), &UpdateChild, root);
  }
}
void ZelkoMain::EndUpdate() { plat::RecordCall("ZelkoMain::EndUpdate"); }
void ZelkoMain::RenderFrame() {
  plat::RecordCall("ZelkoMain::RenderFrame");
  // The main camera becomes the application's with its part; the fog colour
  // and the sky colours wait for the time cycle.
  UpdateFrameConstants(g_pMainCamera);
  const auto& cutscene = GetWorldCutsceneHooks().isCutsceneRunning;
  if ((cutscene && cutscene()) || !UserInputManager::IsPlayerInputAllowed()) ResetSceneRootBounds();
  // The shadow manager, the main-view click and the render frame's steps
  // join here with their classes.
}

void UpdateFrameConstants(const RwCamera* camera) {
  if (camera) {
    const float far = camera->farClip;
    const float fog[4] = {camera->fogDistance, far, far, far != 0.0f ? 1.0f / far : 0.0f};
    SetFrameConstant("vFogNearFar", fog);
  }
  const double frequency = double(CFrameTimer::m_frequency);
  const double us =
      frequency > 0.0
          ? double(CFrameTimer::m_currentCounter - CFrameTimer::m_startCounter) * 1e6 / frequency
          : 0.0;
  const float t = float(us) * 0.000001f;
  const float time[4] = {t, std::fmod(t, 1.0f), std::fmod(t, 120.0f), std::fmod(t, 240.0f)};
  SetFrameConstant("vTime", time);
  const float s = std::sin(t), c = std::cos(t);
  const float sinCos[4] = {s, c, 0.5f * s + 1.0f, 0.5f * c + 1.0f};
  SetFrameConstant("vTimeSinCos", sinCos);
}

void ResetSceneRootBounds() {
  for (SceneRoot which : {SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
                          SceneRoot::kRenderLast, SceneRoot::kRenderClose})
    if (NiNode* root = GetSceneRoot(which)) ResetBounds(root);
}
void ZelkoMain::LoadAllShaders() { plat::RecordCall("ZelkoMain::LoadAllShaders"); }

plat::WindowHandle ZelkoMain::CreateMainWindow(const char* className, int showCommand) {
  plat::RecordCall("ZelkoMain::CreateMainWindow");
  SetScreenSize(width, height);
  return plat::window::Create(className ? className : "", width, height, fullScreen, showCommand);
}

void ZelkoMain::ClearBackground(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool) {
  plat::RecordCall("ZelkoMain::ClearBackground");
  ScreenClear(r, g, b, a);
}

void ResetZelkoMainState() {
  g_zelkoMainFaults = ZelkoMainFaults{};
  for (NiPointer<NiNode>& root : g_sceneRoots) root = nullptr;
}
