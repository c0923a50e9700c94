#include "app/demo_scene.h"

#include <cmath>
#include <cstring>

#include "app/demo_phases.h"
#include "app/headless_run.h"
#include "app/win_main.h"
#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_stream.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "frontend/front_end.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"

namespace {
constexpr const char* kSceneName = "models/demo_scene.nif";
constexpr const char* kCameraName = "demo_camera";
constexpr const char* kMoverName = "demo_mover";
// The checkered box is drawn with the Shaders folder's effect.
constexpr const char* kEffectFolder = "Shaders";
constexpr const char* kEffectShader = "EffectBox";
constexpr const char* kEffectBoxName = "demo_textured";
// The phase of the run that shows the scene.
constexpr const char* kShownInPhase = "effect-box";
// The scene's clock runs at the headless frame rate.
constexpr float kFrameSeconds = 1.0f / 30.0f;

struct DemoScene {
  bool tried = false;
  NiNodePtr root;
  NiCamera* camera = nullptr;   // held by the tree
  NiAVObject* mover = nullptr;  // held by the tree
  uint32_t frames = 0;
  uint64_t drawn = 0;
  // Where the mover stood after the last frame, in hundredths of a unit.
  int32_t moverY = 0;
  NiPointer<NiD3DXEffectShaderLibrary> effects;
  uint32_t effectFiles = 0;
  uint64_t passesBefore = 0;
};
DemoScene g_scene;

// The Shaders folder's effect library, and its shader on the checkered box;
// a tree without the folder draws the box as its properties say.
void UseEffect(NiNode* root) {
  NiDX9Renderer* renderer = ScreenRenderer();
  auto* node = NiDynamicCast<NiNode>(root->GetObjectByName(kEffectBoxName));
  if (!renderer || !node || !plat::ResolveDataPath(kEffectFolder)) return;
  const char* folders[1] = {kEffectFolder};
  g_scene.effects = CreateD3DXEffectShaderLibrary(renderer, 1, folders, false);
  if (!g_scene.effects) {
    plat::Log("game: no effect in '%s' could be loaded; the box keeps its own look", kEffectFolder);
    return;
  }
  g_scene.effectFiles = g_scene.effects->GetFileCount();
  g_scene.passesBefore = NiD3DXEffectShader::GetPassesDrawn();
  NiShader* shader = g_scene.effects->GetShader(renderer, kEffectShader, 0);
  auto* box = NiDynamicCast<NiGeometry>(node->GetAt(0));
  if (!shader || !box) {
    plat::Log("game: the effect '%s' cannot draw the box", kEffectShader);
    return;
  }
  box->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true), 0);
}

bool Load() {
  g_scene.tried = true;
  const std::optional<std::string> path = plat::ResolveDataPath(kSceneName);
  if (!path) return false;  // a data tree without scenes draws nothing
  if (!NiAnimationLibraryIsInitialised())
    plat::Log("game: the animation library is not running; animated scenes will not load");
  NiStream stream;
  if (!stream.Load(kSceneName)) {
    plat::Log("game: the demo scene '%s' could not be read: %s", kSceneName,
              stream.GetErrorMessage());
    return false;
  }
  NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  if (!root) {
    plat::Log("game: the demo scene '%s' has no node at its top", kSceneName);
    return false;
  }
  NiCamera* camera = NiDynamicCast<NiCamera>(root->GetObjectByName(kCameraName));
  if (!camera) {
    plat::Log("game: the demo scene '%s' has no camera named '%s'", kSceneName, kCameraName);
    return false;
  }
  g_scene.root = root;
  g_scene.camera = camera;
  root->UpdateProperties();
  root->Update(float(g_scene.frames) * kFrameSeconds);
  // A scene without the mover still draws; it just stands still.
  g_scene.mover = root->GetObjectByName(kMoverName);
  UseEffect(root);
  return true;
}
}  // namespace

void SubmitDemoScene() {
  if (!NiIsInitialised()) return;
  if (!g_scene.tried && !Load()) return;
  ZelkoMain* app = GetApplication();
  if (!g_scene.root || !app) return;
  // The test scene is shown in its own phase only; the rest of the run is
  // the game's world through the game's camera.
  const DemoPhaseRow* row = DemoPhaseAt(HeadlessFramesRun());
  if (!row || std::strcmp(row->name, kShownInPhase) != 0) return;
  // The pose the frame's end keeps: this frame's time.
  g_scene.root->Update(float(g_scene.frames) * kFrameSeconds);
  AddLitObject(g_scene.root);
  // The scene's camera is the main view's.
  app->ShowViewFrom(g_scene.camera);
}

void StepDemoScene() {
  if (ZelkoMain* app = GetApplication()) g_scene.drawn = app->GetTotalObjectsDrawn();
  if (!NiIsInitialised()) return;
  if (!g_scene.tried) Load();
  if (!g_scene.root) return;
  const float time = float(g_scene.frames++) * kFrameSeconds;
  // Between frames only the mover's place is read: a frame that shows the
  // scene places the whole tree itself before drawing it, and the scene's
  // only controllers are the mover's, which run at the same times as in a
  // whole-tree update.
  if (g_scene.mover) {
    g_scene.mover->UpdateControllers(time);
    g_scene.moverY = int32_t(std::lround(g_scene.mover->GetTranslate().y * 100.0f));
  }
}

uint64_t DemoSceneObjectsDrawn() { return g_scene.drawn; }

int32_t DemoSceneMoverPosition() { return g_scene.moverY; }

std::string DemoEffectSummary() {
  const uint64_t passes =
      g_scene.effectFiles ? NiD3DXEffectShader::GetPassesDrawn() - g_scene.passesBefore : 0;
  return std::to_string(g_scene.effectFiles) + "/" + std::to_string(passes);
}

uint64_t HashDemoSceneState(uint64_t h) {
  const uint32_t words[2] = {g_scene.frames, uint32_t(g_scene.moverY)};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  return h;
}

void ReleaseDemoScene() {
  g_scene.root = nullptr;
  g_scene.effects = nullptr;
  g_scene.camera = nullptr;
  g_scene.mover = nullptr;
  g_scene.tried = false;
}

void ResetDemoSceneState() {
  ReleaseDemoScene();
  g_scene.drawn = 0;
  g_scene.frames = 0;
  g_scene.moverY = 0;
  g_scene.effectFiles = 0;
  g_scene.passesBefore = 0;
}
