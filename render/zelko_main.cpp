/*
 * Brings up the game's renderer, scene roots and render frame, then updates and draws them frame
 * by frame. CreateScene has to run before CreateFrame, because the main-view click is handed the
 * camera, scene and root nodes that exist at that moment. Objects reach the picture through the
 * shared g_sceneRoots: other code attaches them, UpdateFrame places them, and RenderFrame
 * publishes the shader constants, picks the view and runs the frame's steps. EmptySceneRoots
 * detaches them again. Terminate lets go of the roots and render objects before the sample layer
 * shuts down, so code that reaches a root through GetSceneRoot checks it for null.
 */
#include "render/zelko_main.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "render/im3d.h"
#include "render/legacy_particles.h"
#include "render/light_manager.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "render/screen_device.h"
#include "render/shader_loading.h"
#include "render/texture_composite.h"
#include "render/zelko_material.h"
#include "render/zelko_renderer.h"
#include "render/zelko_shadow_click.h"
#include "render/zelko_main_state.h"
#include "platform/jobs.h"
#include "platform/log.h"
#include "platform/system.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/story_service.h"

// Switches that make Create or Initialize fail on demand; ResetZelkoMainState puts them back to
// their defaults.
ZelkoMainFaults g_zelkoMainFaults;

namespace {

// Indexed by the SceneRoot value, so the order has to match the enum: kRenderLast is 4 and finds
// "Render Last". CreateScene makes the nodes in another order but still looks names up by value.
constexpr const char* kSceneRootNames[kSceneRootCount] = {
    "Lights", "Clouds", "Lit Objects", "Un-lit Objects", "Render Last", "Render Close"};
// Counted references that keep the roots alive, including those without a parent. Null before
// CreateScene and again after Terminate.
NiPointer<NiNode> g_sceneRoots[kSceneRootCount];

// A colour's bytes / 255 with alpha 1.
void SetColourConstant(const char* name, const uint8_t (&rgb)[3]);

// The node comes back as a raw pointer with no reference taken here, so the caller stores it in a
// counted pointer at once.
NiNode* MakeNode(const char* name) {
  NiNode* node = new NiNode(0);
  node->SetName(name);
  return node;
}

// The frame constants' names, made on the first frame and let go with the
// application, so a frame makes no names.
NiFixedString* g_constantNames = nullptr;
// Linear search of the table, comparing text and returning a reference into the cached array. The
// reference is good until ReleaseConstantNames runs.
const NiFixedString& ConstantName(const char* name) {
  static constexpr const char* kNames[] = {"cFog",        "vFogNearFar", "vTime",
                                           "vTimeSinCos", "cSkyTop",     "cSkyBottom"};
  constexpr size_t kCount = sizeof kNames / sizeof kNames[0];
  if (!g_constantNames) {
    g_constantNames = new NiFixedString[kCount];
    for (size_t i = 0; i < kCount; ++i) g_constantNames[i] = NiFixedString(kNames[i]);
  }
  // The loop stops one short and the last entry is the fallback: "cSkyBottom" fails five
  // comparisons and gets index 5. A name missing from the table would get that entry too, so a new
  // constant must be added to kNames first.
  for (size_t i = 0; i + 1 < kCount; ++i)
    if (std::strcmp(kNames[i], name) == 0) return g_constantNames[i];
  return g_constantNames[kCount - 1];
}
// Runs from both the destructor and ResetZelkoMainState. The null pointer makes a repeated call do
// nothing and lets ConstantName build the array again.
void ReleaseConstantNames() {
  delete[] g_constantNames;
  g_constantNames = nullptr;
}

// A global constant of four floats (type 7), registered with zeros first.
void SetFrameConstant(const char* name, const float (&values)[4]) {
  const NiFixedString& key = ConstantName(name);
  // A constant must be registered before it can be updated. The count is zero only until the first
  // registration, so later frames go straight to the update.
  if (NiShaderFactory::GetGlobalShaderConstantRegistrations(key) == 0) {
    const float zeros[4] = {};
    NiShaderFactory::RegisterGlobalShaderConstant(key, 7, sizeof zeros, zeros);
  }
  NiShaderFactory::UpdateGlobalShaderConstant(key, sizeof values, values);
}

// Centre (0, 0, 0), radius 10,000, for the node and all below it.
void ResetBounds(NiAVObject* object) {
  // Set directly instead of being merged from the children, so it lasts only until an update
  // computes the bound again.
  object->SetWorldBound(NiBound(NiPoint3{0.0f, 0.0f, 0.0f}, 10000.0f));
  // An object that is not a node fails the cast and ends the recursion; empty child slots are
  // passed over.
  if (NiNode* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i)
      if (NiAVObject* child = node->GetAt(i)) ResetBounds(child);
}

// Runs before the shadow step draws. The cast relies on being installed only on a
// NiDefaultClickRenderStep, as CreateFrame does. Clearing first keeps last frame's clicks from
// being drawn again, and without a shadow manager the step is simply left empty.
bool RefillShadowClicks(NiRenderStep* step, void*) {
  auto* clicks = static_cast<NiDefaultClickRenderStep*>(step);
  clicks->GetRenderClicks().RemoveAll();
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    for (const NiRenderClickPtr& click : shadows->GenerateRenderClicks())
      clicks->AppendRenderClick(click);
  return true;
}

// Each used slot's child at time 0 without controllers. The root's bound is
// merged once all of them are placed, not again after each one.
void UpdateChild(void* context, uint32_t index) {
  // Called from the job threads with a slot number of the root. It changes only that slot's child,
  // so calls for different slots do not depend on their order.
  if (NiAVObject* child = static_cast<NiNode*>(context)->GetAt(index))
    child->UpdateDownwardPass(0.0f, false);
}

}  // namespace

// Multiplies before dividing, so only the final result is rounded down: a width of 1366 gives 4098
// / 4 = 1024 when not wide.
void RendererSize(uint32_t windowWidth, uint32_t windowHeight, bool widescreen, uint32_t* width,
                  uint32_t* height) {
  *width = windowWidth;
  *height = widescreen ? windowHeight : windowWidth * 3 / 4;
}

// For example, a setting of 4 becomes 0x80000004, while 0 and 1 both mean no multisampling.
uint32_t MultisampleCode(int32_t antiAlias) {
  return antiAlias == 0 || antiAlias == 1 ? 0 : uint32_t(antiAlias) | 0x80000000u;
}

NiNode* GetSceneRoot(SceneRoot which) { return g_sceneRoots[int(which)]; }

void AddLitObject(NiAVObject* object) {
  if (NiNode* root = GetSceneRoot(SceneRoot::kLitObjects)) root->AttachChild(object);
}

void AddUnlitObject(NiAVObject* object, bool renderLast, bool renderClose) {
  // renderClose is tested first, so it wins when both flags are set.
  const SceneRoot which = renderClose  ? SceneRoot::kRenderClose
                          : renderLast ? SceneRoot::kRenderLast
                                       : SceneRoot::kUnlitObjects;
  if (NiNode* root = GetSceneRoot(which)) root->AttachChild(object);
}

void EmptySceneRoots() {
  // "Lights" is left out of this walk; its lights are the light manager's to remove, further down.
  for (SceneRoot which : {SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
                          SceneRoot::kRenderLast, SceneRoot::kRenderClose}) {
    NiNode* root = GetSceneRoot(which);
    if (!root) continue;
    // Counts down from the last slot: with three slots it visits 2, 1, 0, and with none the body
    // does not run. The test before the decrement keeps the unsigned index from wrapping inside
    // the loop.
    for (uint32_t i = root->GetArrayCount(); i-- > 0;)
      if (root->GetAt(i)) root->DetachChildAt(i);
  }
  LightManager::Get().RemoveLights();
  // Asked every frame: the game's application is known by its exact type.
  if (auto* app = NiDX9CastLikely<ZelkoMain, ZelkoMain>(NiApplication::GetApplication()))
    if (QmZelkoMirror* mirror = app->GetMirror()) mirror->ClearActive();
}

ZelkoMain* ZelkoMain::Create() {
  if (g_zelkoMainFaults.createFails) return nullptr;
  return new ZelkoMain;
}

ZelkoMain::ZelkoMain() : NiSample("Zelko", 1024, 768, true, 0, 0, 0) {
  // No engine UI: navigation steps succeed without doing anything.
  m_bUIEnabled = false;
  // Paired with ReleaseFixedNames in the destructor, so the names outlast Terminate.
  CreateFixedNames();
  // GetWorldDrawCounts reports these two running counters, so clearing them here makes its figures
  // start with this object.
  RwMeshInstance::ClearSubmittedCount();
  ClearZelkoTechniquesResolved();
}

WorldDrawCounts GetWorldDrawCounts() {
  return WorldDrawCounts{RwMeshInstance::SubmittedCount(), ZelkoTechniquesResolved()};
}

ZelkoMain::~ZelkoMain() {
  ReleaseConstantNames();
  ReleaseFixedNames();
}

bool ZelkoMain::Initialize() {
  // Tested before the sample layer starts, so a forced failure leaves none of its creation steps
  // run.
  if (g_zelkoMainFaults.initialiseFails) return false;
  return NiSample::Initialize();
}

// With no screen back end the whole device block is skipped and the method still returns true.
// m_spRenderer can therefore be null afterwards, and later steps test it before use.
bool ZelkoMain::CreateRenderer() {
  // The generated-program folder stays unset: made absolute under the media
  // root it is no data name, and the program cache refuses it.
  // Materials named in scene files come from the game's library, not the
  // engine's one-shader library.
  NiMaterialLibrary::RemoveFromList(
      NiMaterialLibrary::FindByName(NiFixedString("NiSingleShaderMaterialLibrary")));
  CreateZelkoMaterialLibrary();
  NiDX9ShaderConstantManagerFactory::SetFactory(new QmShaderConstantManagerFactory);
  m_bFullscreen = true;
  m_uiBitDepth = 32;
  if (SelectedScreenBackEnd() != ScreenBackEnd::kNone) {
    uint32_t w = 0, h = 0;
    // Sizes of zero or less fall back to 640 x 480, which also keeps the height from being zero in
    // the ratio below.
    const uint32_t ww = uint32_t(width > 0 ? width : 640), wh = uint32_t(height > 0 ? height : 480);
    // Wide unless narrower than 3:2, as start-up decides.
    RendererSize(ww, wh, double(ww) / double(wh) >= 1.5, &w, &h);
    DisplaySettings display;
    GetDisplaySettings(&display);
    // CreateMainWindow fills this handle, so the window has to exist before the device is made on
    // it.
    const uintptr_t window = uintptr_t(m_kWindow.renderWindow);
    // The settings' adapter, frame-buffer format 2, the default depth, the
    // vertical sync setting, one back buffer, the desktop's refresh rate.
    NiDX9Renderer* renderer =
        ZelkoNiDX9Renderer::Create(w, h, NiDX9Renderer::USE_NOFLAGS, window, window,
                                   GetDisplayAdapter(), NiDX9Renderer::DEVDESC_PURE, 2, 0,
                                   display.VS ? 1 : 0, 0, MultisampleCode(display.AA), 1, 0);
    if (!renderer) {
      const char* why = GetRendererErrorText();
      // The renderer's own error text is preferred; the engine's last error stands in when that
      // text is empty.
      plat::Log("game: no renderer (%s)", why[0] ? why : NiDX9Renderer::GetLastErrorString());
      const char16_t* text = svc::Hud().LookupText("SYS_RENDER_FAIL");
      const char16_t* title = svc::Hud().LookupText("SYS_ERROR");
      // A text that cannot be looked up is shown as an empty string, so the player still gets the
      // box before start-up fails.
      plat::ShowMessageBox(m_kWindow.mainWindow, text ? text : u"", title ? title : u"",
                           plat::kMbOk);
      return false;
    }
    m_spRenderer = renderer;
    SetScreenRenderer(renderer);
    if (NiDX9RenderStateManager* states = renderer->GetRenderState())
      states->SetRenderState(181, 0x4D504F43u);  // "COPM"
    renderer->SetBackgroundColor(NiColorA{0.0f, 0.0f, 0.0f, 1.0f});
    // Reads m_spRenderer, so it has to follow the assignment above.
    CreateScreenTargets();
  }
  // The application's input creation.
  UserInputManager::Initialise();
  // One cleared frame shown.
  BeginRendererFrame();
  BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL);
  EndScreenRenderTarget();
  EndRendererFrame();
  if (GetRendererFrameState() == kFrameWaitingForDisplay) DisplayRendererFrame();
  // The world's effect family draws whatever names no material of its own.
  if (NiMaterialLibrary* library =
          NiMaterialLibrary::FindByName(NiFixedString("QmZelkoMaterialLibrary")))
    if (NiMaterial* material = library->GetMaterial(NiFixedString("ZelkoDef")))
      if (NiRenderer* renderer = m_spRenderer) renderer->SetDefaultMaterial(material);
  return true;
}

bool ZelkoMain::CreateScreenTargets() {
  // The old pair is dropped first, so returning early without a back buffer leaves no targets of a
  // former size in use.
  SetScreenTargets(nullptr, nullptr);
  NiRenderer* renderer = m_spRenderer;
  Ni2DBuffer* backBuffer = renderer ? renderer->GetDefaultBackBuffer() : nullptr;
  if (!backBuffer) return false;
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 2;
  prefs.m_eAlphaFmt = 2;
  prefs.m_eMipMapped = 2;
  NiRenderedTexture* copy = NiRenderedTexture::Create(
      backBuffer->GetWidth(), backBuffer->GetHeight(), renderer, prefs, 256);
  // The renderer's own depth buffer, none made.
  NiRenderTargetGroup* group = NiRenderTargetGroup::Create(backBuffer, renderer, true, false);
  // Both are handed over even if one is null; the return value tells whether the pair is complete.
  SetScreenTargets(copy, group);
  return copy && group;
}

// Relies on CreateScene having filled m_spCamera, m_spScene and the roots, since the click is
// given their present values. Only the camera is set again later, by RenderFrame.
bool ZelkoMain::CreateFrame() {
  m_spAccumulator = new QmZelkoAccumulator;
  // The culling process collects into m_kVisible, a member, so the array has to outlive it. The
  // shadow manager and the main click share this one process.
  m_spCuller = new QmZelkoCullingProcess(&m_kVisible);
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager()) {
    shadows->SetActiveShadowClickGenerator(NiFixedString("NiDefaultShadowClickGenerator"));
    shadows->SetSceneCamera(m_spCamera);
    shadows->SetCullingProcess(m_spCuller);
  }
  // The shadow step draws the clicks the manager makes for this frame's
  // active generators.
  auto* shadowStep = new NiDefaultClickRenderStep;
  shadowStep->SetName(NiFixedString("Zelko Shadow Render Step"));
  shadowStep->SetPreProcessingCallback(&RefillShadowClicks, nullptr);
  m_spMainClick = new QmZelkoMainViewRenderClick;
  m_spMainClick->SetName(NiFixedString("Zelko Main Render Click"));
  if (m_spCamera) m_spMainClick->SetViewport(m_spCamera->GetViewPort());
  m_spMainClick->SetClearFlags(NiRenderer::CLEAR_ALL);
  m_spMainClick->SetCullingProcess(m_spCuller);
  m_spMainClick->SetAccumulator(m_spAccumulator);
  m_spMainClick->SetCamera(m_spCamera);
  m_spMainClick->SetSceneRoot(m_spScene);
  m_spMainClick->SetCloudsRoot(GetSceneRoot(SceneRoot::kClouds));
  m_spMainClick->SetRenderLastRoot(GetSceneRoot(SceneRoot::kRenderLast));
  m_spMainClick->SetRenderCloseRoot(GetSceneRoot(SceneRoot::kRenderClose));
  m_spMirror = new QmZelkoMirror;
  m_spMirror->Init();
  m_spMainClick->SetMirror(m_spMirror);
  auto* mainStep = new NiDefaultClickRenderStep;
  mainStep->SetName(NiFixedString("Zelko Main Render Step"));
  mainStep->AppendRenderClick(m_spMainClick);
  m_spFrame = new NiRenderFrame;
  m_spFrame->SetName(NiFixedString("Zelko Render Frame"));
  // Steps run in the order they are appended: shadows come first so that the main view can use
  // this frame's results.
  m_spFrame->AppendRenderStep(shadowStep);
  m_spFrame->AppendRenderStep(mainStep);
  // The light manager's shadow slots join the frame with their part.
  LightManager::Get().Initialise();
  return true;
}

bool ZelkoMain::CreateScene() {
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager()) {
    shadows->SetShadowRenderClickFactory(new QmShadowRenderClickFactory);
    shadows->SetMaxActiveShadowGenerators(3);
    shadows->SetActive(true);
    // Shadow casters of every light kind draw with their material's depth
    // technique.
    NiMaterial* zelkoDef = nullptr;
    // zelkoDef stays null without the library, and the swap processor is then made with null.
    if (QmZelkoMaterialLibrary* library = GetZelkoMaterialLibrary())
      zelkoDef = library->GetMaterial(NiFixedString("ZelkoDef"));
    // One processor serves the three light kinds; the counted pointer holds it while the loop
    // hands it out.
    NiPointer<NiMaterialSwapProcessor> swap = new QmZelkoMaterialSwapProcessor(zelkoDef);
    for (uint32_t kind = 0; kind < 3; ++kind) shadows->SetMaterialSwapProcessor(kind, swap);
  }
  if (m_spRenderer) m_spRenderer->SetBackgroundColor(NiColorA{0.0f, 0.0f, 0.0f, 1.0f});
  m_spScene = MakeNode("Zelko Root");
  const SceneRoot order[] = {SceneRoot::kLights,      SceneRoot::kClouds,
                             SceneRoot::kLitObjects,  SceneRoot::kUnlitObjects,
                             SceneRoot::kRenderClose, SceneRoot::kRenderLast};
  for (SceneRoot which : order) g_sceneRoots[int(which)] = MakeNode(kSceneRootNames[int(which)]);
  // Only these three hang below "Zelko Root". The other roots are outside its tree, so CreateFrame
  // gives them to the main click one by one.
  for (SceneRoot below : {SceneRoot::kLights, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects})
    m_spScene->AttachChild(GetSceneRoot(below));
  m_spCamera = new NiCamera;
  // Updating "Zelko Root" reaches the roots attached to it, while "Clouds" and "Render Last" have
  // no parent and need their own update.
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

// The order matters: the frame and click go before the mirror, accumulator and culler they refer
// to, and the culler goes before its visible array is emptied. The sample layer's own shutdown
// comes last.
void ZelkoMain::Terminate() {
  m_spViewOverride = nullptr;
  m_spFrame = nullptr;
  m_spMainClick = nullptr;
  m_spMirror = nullptr;
  m_spAccumulator = nullptr;
  m_spCuller = nullptr;
  m_kVisible.RemoveAll();
  for (NiPointer<NiNode>& root : g_sceneRoots) root = nullptr;
  SetScreenTargets(nullptr, nullptr);
  ReleaseCompositeTextures();
  // The pooled immediate-mode objects hold materials and device data.
  RwIm3DShutdown();
  LightManager::Get().Shutdown();
  DestroyZelkoMaterialLibrary();
  // Withdraws the screen's renderer only if it is still this one, and does so while m_spRenderer
  // is there to compare.
  if (m_spRenderer && ScreenRenderer() == m_spRenderer.Get()) SetScreenRenderer(nullptr);
  NiSample::Terminate();
}
void ZelkoMain::BeginUpdate() {}
void ZelkoMain::UpdateFrame() {
  ResetFrameTimings();
  // Runs ahead of the root updates, so whatever it changes in the scene is placed in the same
  // frame.
  LightManager::Get().Update();
  // The game's per-frame slot joins here with its part. "Lit Objects" gets
  // each object's alpha with its part.
  for (SceneRoot which :
       {SceneRoot::kLights, SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
        SceneRoot::kRenderClose, SceneRoot::kRenderLast}) {
    NiNode* root = GetSceneRoot(which);
    // GetChildCount counts children while GetArrayCount counts slots. A root with five slots and
    // two children runs five jobs, three of which find nothing; a root without children is
    // skipped.
    if (root && root->GetChildCount() > 0) {
      plat::RunJob(root->GetArrayCount(), &UpdateChild, root);
      // Merges the children's bounds into the root, so it must wait until the jobs have placed
      // them.
      root->UpdateUpwardPass();
    }
  }
  // The children's effects after, on this thread: an object the area lights
  // reach takes a new effect state each frame, and made on whichever thread
  // took it the frame's allocations would differ from run to run.
  for (SceneRoot which :
       {SceneRoot::kLights, SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
        SceneRoot::kRenderClose, SceneRoot::kRenderLast})
    if (NiNode* root = GetSceneRoot(which))
      for (uint32_t i = 0; i < root->GetArrayCount(); ++i)
        if (NiAVObject* child = root->GetAt(i)) child->UpdateEffects();
}
void ZelkoMain::EndUpdate() {}
void ZelkoMain::RenderFrame() {
  // Without a main camera, m_spCamera keeps the last one it had, at first the camera made in
  // CreateScene.
  if (g_pMainCamera) m_spCamera = g_pMainCamera;
  // A counted pointer, because clearing m_spViewOverride below may drop the only other reference
  // to the shown view.
  NiPointer<NiCamera> view = m_spViewOverride ? m_spViewOverride : m_spCamera;
  // A shown view was placed with its own scene.
  if (view && !m_spViewOverride) view->Update(0.0f);
  m_spViewOverride = nullptr;
  // Takes the main camera even when another view is shown. With no main camera, the fog distances
  // keep their last values.
  UpdateFrameConstants(g_pMainCamera);
  // Has to follow UpdateFrame, whose passes would compute the real bounds again and undo the large
  // ones.
  if (svc::Story().CutsceneRunning() || !UserInputManager::IsPlayerInputAllowed())
    ResetSceneRootBounds();
  if (view) {
    if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
      shadows->SetSceneCamera(view);
    if (m_spMainClick) m_spMainClick->SetCamera(view);
  }
  // The frame's steps draw inside the game's own renderer frame, which the
  // frame routine ends and presents.
  m_uiFrameObjects = 0;
  // On this early return the frame's object count is already 0, while the cull and render times
  // keep the previous frame's values.
  if (!m_spFrame || !m_spFrame->CallPreProcessing()) return;
  m_spFrame->RenderSteps();
  // Drawn after the steps and so on top of their output. These particles are not part of the step
  // figures summed below.
  LegacyParticles::Render();
  m_spFrame->CallPostProcessing();
  float cull = 0.0f, render = 0.0f;
  NiRefList<NiRenderStep>& steps = m_spFrame->GetRenderSteps();
  for (uint32_t i = 0; i < steps.GetSize(); ++i) {
    NiRenderStep* step = steps.GetAt(i);
    // An inactive step did not draw this frame, so its older figures must not be added.
    if (!step || !step->GetActive()) continue;
    m_uiFrameObjects += step->GetNumObjectsDrawn();
    cull += step->GetCullTime();
    render += step->GetRenderTime();
  }
  m_fCullTime = cull;
  m_fRenderTime = render;
  m_uiTotalObjects += m_uiFrameObjects;
}

void ZelkoMain::RenderCloseObjects() {
  NiRenderer* renderer = m_spRenderer;
  // The depth clears need an active render target, so outside one nothing is done.
  if (!renderer || !renderer->IsRenderTargetGroupActive()) return;
  // Clearing depth first lets close objects cover the world whatever their distance. The second
  // clear keeps their depth from hiding what is drawn afterwards.
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ZBUFFER);
  if (m_spMainClick) m_spMainClick->DrawCloseObjects();
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ZBUFFER);
}

FrameColours GetFrameColours() {
  FrameColours colours;
  svc::Gameplay().TimeCycleColours(colours);
  return colours;
}

namespace {
void SetColourConstant(const char* name, const uint8_t (&rgb)[3]) {
  // Maps a byte to 0 to 1: 255 gives 1 and 51 gives 0.2.
  const float k = 1.0f / 255.0f;
  const float values[4] = {float(rgb[0]) * k, float(rgb[1]) * k, float(rgb[2]) * k, 1.0f};
  SetFrameConstant(name, values);
}
}  // namespace

void UpdateFrameConstants(const RwCamera* camera) {
  const FrameColours colours = GetFrameColours();
  SetColourConstant("cFog", colours.fog);
  if (camera) {
    const float far = camera->farClip;
    // With a fog distance of 50 and a far clip of 200 this is (50, 200, 200, 0.005). A far clip of
    // 0 gives an inverse of 0 instead of a division by zero.
    const float fog[4] = {camera->fogDistance, far, far, far != 0.0f ? 1.0f / far : 0.0f};
    SetFrameConstant("vFogNearFar", fog);
  }
  const double frequency = double(CFrameTimer::m_frequency);
  // The tick difference becomes a double before it is scaled, so the product cannot overflow an
  // integer. A frequency of 0 gives time 0.
  const double us =
      frequency > 0.0
          ? double(CFrameTimer::m_currentCounter - CFrameTimer::m_startCounter) * 1e6 / frequency
          : 0.0;
  const float t = float(us) * 0.000001f;
  // For t = 130.25 this is (130.25, 0.25, 10.25, 130.25); the wrapped values stay small however
  // long the game runs.
  const float time[4] = {t, std::fmod(t, 1.0f), std::fmod(t, 120.0f), std::fmod(t, 240.0f)};
  SetFrameConstant("vTime", time);
  const float s = std::sin(t), c = std::cos(t);
  // The last two swing between 0.5 and 1.5, so they stay positive as factors. At t = 0 the four
  // are (0, 1, 1, 1.5).
  const float sinCos[4] = {s, c, 0.5f * s + 1.0f, 0.5f * c + 1.0f};
  SetFrameConstant("vTimeSinCos", sinCos);
  SetColourConstant("cSkyTop", colours.skyTop);
  SetColourConstant("cSkyBottom", colours.skyBottom);
}

void ResetSceneRootBounds() {
  for (SceneRoot which : {SceneRoot::kClouds, SceneRoot::kLitObjects, SceneRoot::kUnlitObjects,
                          SceneRoot::kRenderLast, SceneRoot::kRenderClose})
    if (NiNode* root = GetSceneRoot(which)) ResetBounds(root);
}

plat::WindowHandle ZelkoMain::CreateMainWindow(const char* className, int showCommand) {
  // Uses the public width, height and fullScreen fields, so they must be set before the call. A
  // null class name is passed on as an empty string.
  m_kWindow.mainWindow = plat::window::Create(className ? className : "", m_kWindow.caption, width,
                                              height, fullScreen, showCommand);
  // Main and render window are the same, so CreateRenderer draws straight into the main window. If
  // creation fails, both stay null and the null handle is returned.
  m_kWindow.renderWindow = m_kWindow.mainWindow;
  if (m_kWindow.mainWindow) NoteMainWindowShown();
  return m_kWindow.mainWindow;
}

// The mirror flag is accepted but not used.
void ZelkoMain::ClearBackground(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool) {
  ScreenClear(r, g, b, a);
}

// Clears the state held outside the application object, which would otherwise carry over to the
// next one: the fault switches, the material state, the cached constant names and the roots.
void ResetZelkoMainState() {
  g_zelkoMainFaults = ZelkoMainFaults{};
  ResetZelkoMaterialState();
  ReleaseConstantNames();
  for (NiPointer<NiNode>& root : g_sceneRoots) root = nullptr;
}
