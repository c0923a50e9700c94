// The game's application object, on the engine's sample layer: the device
// renderer over the screen's back end, the scene roots the world is drawn
// from, the render frame whose main-view click draws them, and the window
// messages it keeps from the window layer. The game's renderer subclass,
// material library, mirror, screen targets, shadow clicks and light manager
// wait for their classes; the main-view click, its culling process and its
// sorting accumulator are the game's own.
#pragma once
#include <cstdint>

#include "engine/app/ni_sample.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_frame.h"
#include "platform/window.h"
#include "render/display_settings.h"
#include "render/main_view_click.h"
#include "services/gameplay_service.h"

// The renderer's size: the window's width, and its height with a wide
// screen, else three quarters of the width.
void RendererSize(uint32_t windowWidth, uint32_t windowHeight, bool widescreen, uint32_t* width,
                  uint32_t* height);
// The multisample code of an anti-aliasing setting: 0 for 0 or 1, else the
// count with the top bit set.
uint32_t MultisampleCode(int32_t antiAlias);

// The program-wide scene roots other parts fill each frame. "Lights",
// "Lit Objects" and "Un-lit Objects" hang below the application's scene
// root "Zelko Root"; the other three stand alone. Null outside the
// application's life.
enum class SceneRoot { kLights, kClouds, kLitObjects, kUnlitObjects, kRenderLast, kRenderClose };
constexpr int kSceneRootCount = 6;
NiNode* GetSceneRoot(SceneRoot which);
void AddLitObject(NiAVObject* object);
// To "Render Close" when renderClose is set, else "Render Last" when
// renderLast is, else "Un-lit Objects".
void AddUnlitObject(NiAVObject* object, bool renderLast, bool renderClose);
// Empties every root but "Lights": each child's parent link is cleared,
// then the children are let go.
void EmptySceneRoots();

// The time cycle's colours the frame's constants read (services/gameplay_service.h).
FrameColours GetFrameColours();

struct RwCamera;
// The frame's global shader constants: "cFog" (the fog colour / 255, alpha
// 1), "vFogNearFar" (the camera's fog distance, far clip twice and its
// inverse; none without a camera), "vTime" (the frame timer's running
// seconds t, then t mod 1, 120 and 240), "vTimeSinCos" (sin t, cos t, then
// each halved plus one), "cSkyTop" and "cSkyBottom" (the sky colours / 255,
// alpha 1).
void UpdateFrameConstants(const RwCamera* camera);
// Every node below the five emptied roots, the roots too, gets a world
// bound of radius 10,000 at the origin.
void ResetSceneRootBounds();

class ZelkoMain : public NiSample {
 public:
  // Null when the application object cannot be made.
  static ZelkoMain* Create();
  // The game's registered names become engine names for the object's life.
  ZelkoMain();
  ~ZelkoMain() override;

  // Runs the sample layer's start-up, whose creation steps below stand in
  // for the renderer, scene, frame and shader parts until they land.
  bool Initialize() override;
  // Releases the render objects.
  void Terminate() override;
  // The engine's input system is never made: no device checks or keys.
  void UpdateInput() override {}
  void ProcessInput() override {}
  void BeginUpdate() override;
  // Zeroes the frame statistics and updates the scene roots, each root's
  // children shared among the job threads, one root after another.
  void UpdateFrame() override;
  void EndUpdate() override;
  // The game's main camera, when there is one, becomes the application
  // camera and is updated (a view shown for this frame stands in for it);
  // the frame's constants; in a cutscene or
  // without the player's control, the emptied roots' bounds are reset so
  // nothing is culled; then the camera goes to the shadow manager and the
  // main-view click and the render frame's active steps draw, their counts
  // kept as the frame's statistics.
  void RenderFrame() override;
  // Clears the depth buffer, runs the main-view click's close-object pass
  // and clears the depth again.
  void RenderCloseObjects();
  // A camera that stands in for the main camera in the next frame only (a
  // test scene's own view).
  void ShowViewFrom(NiCamera* camera) { m_spViewOverride = camera; }

  // Activation is handled, closing the window is ignored; the rest goes on
  // to the window layer.
  bool OnWindowMessage(const plat::Message& msg) override;
  // Shadowing on with at most three active generators; the seven scene
  // roots, then the application camera; the roots that have
  // no parent are updated once.
  bool CreateScene() override;
  // The engine's own camera, input, cursor, UI and log window are not made.
  bool CreateCamera() override { return true; }
  // The shadow step, refilled before each render with the shadow manager's
  // clicks, then the main step with the main-view click over the
  // application camera, the game's culling process (the shadow manager's
  // too) and accumulator, and the roots "Clouds", "Zelko Root", "Render
  // Last" and "Render Close".
  bool CreateFrame() override;
  // The device renderer over the screen's back end at the window's size
  // (three quarters of its width high unless wide), black, with its screen
  // targets; then the game's input manager and one cleared frame shown. Without a screen back end
  // (tests) no renderer is made. False when creation fails.
  bool CreateRenderer() override;
  bool CreateInputSystem() override { return true; }
  bool CreateVisualTrackers() override { return true; }
  bool CreateCursor() override { return true; }
  bool CreateUISystem() override { return true; }
  bool CreateLogWindow() override { return true; }
  bool FinishUISetup() override { return true; }
  // The shader system: errors ignored, the search folders, the parsers on
  // "Shaders\Data", the libraries of the shader detail's folders, the
  // vendor's constants. Run again by ReloadShaders.
  bool CreateShaderSystem() override;
  // The effect library's loader, once: a reload keeps the one it has.
  bool RegisterShaderLibraries() override;
  // (Re)makes the screen targets at the back buffer's size: a copy texture
  // and a group over the back buffer with the renderer's depth buffer.
  // False without a renderer or when either cannot be made.
  bool CreateScreenTargets();

  // Creates the "ZelkoDef" and "QmWater" shaders of every library now; the
  // rest wait for first use. The loading screen names every fourth one.
  static void LoadAllShaders();
  // The window object: creates the main window with the show-command.
  plat::WindowHandle CreateMainWindow(const char* className, int showCommand);
  // Clears the background through the application's renderer.
  void ClearBackground(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool mirror = false);

  NiRenderFrame* GetRenderFrame() const { return m_spFrame; }
  QmZelkoMainViewRenderClick* GetMainViewClick() const { return m_spMainClick; }
  QmZelkoMirror* GetMirror() const { return m_spMirror; }
  QmZelkoAccumulator* GetAccumulator() const { return m_spAccumulator; }
  // Objects the render frame drew in the last frame, and in every frame.
  uint32_t GetFrameObjectCount() const { return m_uiFrameObjects; }
  uint64_t GetTotalObjectsDrawn() const { return m_uiTotalObjects; }

  int32_t width = 640;
  int32_t height = 480;
  bool fullScreen = false;
  int32_t menuResource = 0;  // 0 = none

 private:
  NiRenderFramePtr m_spFrame;
  NiPointer<NiCamera> m_spViewOverride;
  QmZelkoMainViewRenderClickPtr m_spMainClick;
  QmZelkoMirrorPtr m_spMirror;
  QmZelkoAccumulatorPtr m_spAccumulator;
  QmZelkoCullingProcessPtr m_spCuller;
  NiVisibleArray m_kVisible{64, 64};
  uint32_t m_uiFrameObjects = 0;
  uint64_t m_uiTotalObjects = 0;
};

// The world's draw figures since the application object was made: atomics
// handed to a frame and technique shaders resolved by the game materials.
struct WorldDrawCounts {
  uint64_t atomics = 0;
  uint32_t techniques = 0;
};
WorldDrawCounts GetWorldDrawCounts();

// No start-up fault armed.
void ResetZelkoMainState();
