// The engine's application base: one object per process that owns the main
// window, the renderer, the scene root and the main camera and sets them up
// through a fixed order of virtual creation steps; the command line with its
// engine options, the data root and the media-path builder; the window
// record, the window procedure and the one-step message pump. The default
// renderer is the device renderer, made straight from the settings; the
// second renderer goes through its device dialog unless that is skipped.
//
// The frame step (OnIdle and the phases it runs, timing with its frame-rate
// cap and fixed step, screenshots), the render frame with its three steps and
// the two default performance trackers are here, with the input system the
// application makes over the platform's devices and its built-in keys
// (Escape or START+SELECT quits, F2 configures the devices, F11 or pad B
// toggles the trackers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "engine/app/ni_draw_scene_utility.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "platform/window.h"

class NiFrameRate;
class NiVisualTracker;
class NiVisualTrackerRenderClick;

// The stored command line: argument 0 is the start of the copy, 1..n the
// tokens; each option matches once.
class NiCommand {
 public:
  explicit NiCommand(const char* commandLine);
  // The index of the first unused argument "-name" (exact, case-sensitive),
  // marked used; 0 with the last error "option not found" otherwise.
  int FindOption(const char* name);
  int GetArgumentCount() const { return int(m_kArguments.size()); }
  const char* GetArgument(int index) const;
  const char* GetLastError() const { return m_pcLastError; }

 private:
  std::vector<char> m_kCopy;
  std::vector<const char*> m_kArguments;
  std::vector<uint8_t> m_kUsed;
  const char* m_pcLastError = nullptr;
};

// The engine's error report (text, caption, extra); nothing shown when null.
using NiMessageCallback = void (*)(const char* text, const char* caption, void* extra);
void SetEngineMessageCallback(NiMessageCallback callback);
// Logs the text and hands it to the installed callback.
void ReportEngineMessage(const char* text, const char* caption);
NiMessageCallback GetEngineMessageCallback();

class NiApplication {
 public:
  static constexpr const char* kDefaultCaption = "Zuridoze Application";
  static constexpr uint32_t kWindowStyle = 0x00CA0000;
  // The status bar's height in pixels (our own window layer draws none).
  static constexpr uint32_t kStatusBarHeight = 20;

  // The window record: the main and render windows (one window in our
  // layer), the caption, the sizes and the status bar's panes.
  struct WindowRecord {
    plat::WindowHandle mainWindow = 0;
    plat::WindowHandle renderWindow = 0;
    std::string caption;
    uint32_t renderWidth = 0, clientWidth = 0;
    uint32_t renderHeight = 0, clientHeight = 0;
    uint32_t paneCount = 0;
    bool statusBarExists = false;
    uint32_t style = 0;
    std::vector<std::string> paneTexts;
    std::vector<uint32_t> paneEdges;
  };

  NiApplication(const char* caption, uint32_t width, uint32_t height, bool useRenderFrame = false,
                uint32_t menu = 0, uint32_t paneCount = 0, uint32_t bitDepth = 0);
  virtual ~NiApplication();
  NiApplication(const NiApplication&) = delete;
  NiApplication& operator=(const NiApplication&) = delete;

  static NiApplication* GetApplication() { return ms_pkApplication; }

  // The virtual operations, in their table order.
  virtual void SetShowFrameRate(bool show);
  virtual bool Initialize();
  virtual void Terminate();
  virtual void Reserved1() {}
  virtual void UpdateInput();
  virtual void ProcessInput();
  virtual void ProcessVisualTrackerInput();
  virtual void OnIdle();
  virtual void ResetFrameTimings();
  virtual void BeginFrame();
  virtual void BeginUpdate();
  virtual void UpdateFrame();
  virtual void EndUpdate();
  virtual void BeginCull();
  virtual void CullFrame();
  virtual void EndCull();
  virtual void BeginRender();
  virtual void RenderFrame();
  virtual void EndRender();
  virtual void RenderScreenItems();
  virtual void RenderVisualTrackers();
  virtual void EndFrame();
  virtual void UpdateAutoScreenshot();
  virtual void DisplayFrame();
  virtual void UpdateVisualTrackers();
  virtual void Reserved2() {}
  virtual bool OnWindowResize(uint32_t width, uint32_t height, uint32_t sizeKind, uint32_t);
  virtual bool OnWindowDestroy(uint32_t, uint32_t) { return false; }
  virtual bool OnWindowMessage(const plat::Message&) { return false; }
  virtual bool GetExclusiveMouse() const { return m_bExclusiveMouse; }
  virtual bool CreateScene();
  virtual bool CreateCamera();
  virtual bool CreateFrame();
  virtual bool CreateRenderer();
  // The generated-program folder the renderer is made with (null: none).
  virtual const char* GetGeneratedShaderFolder() { return MakeMediaPath("Shaders\\Generated"); }
  virtual bool CreateInputSystem();
  virtual bool CreateVisualTrackers();
  // A new parameter record for the input system (the caller deletes it).
  virtual NiInputSystem::CreateParams* GetInputSystemCreateParams();
  virtual void ConfigureInputDevices();
  virtual bool MeasureTime();
  virtual void UpdateStatusFrameRate();
  virtual bool SaveScreenshot();
  virtual void MakeScreenshotName(char* buffer, size_t size, const char* extension);
  virtual bool ProcessMessage();

  // The window: both windows made with the class "Zuridoze Application".
  plat::WindowHandle CreateMainWindow(int showCommand);
  void CreateStatusBar();
  void DestroyStatusBar();
  void SetStatusText(uint32_t pane, const char* text);
  // Asks the main window to close (the program then ends).
  void QuitApplication();
  // Shows or hides every tracker of the tracker click.
  void SetVisualTrackersVisible(bool visible);

  // The process's command line, engine options and data root.
  static void SetCommandLine(const char* commandLine);
  static NiCommand* GetCommand() { return ms_pkCommand; }
  static const std::string& GetCommandLine();
  static void ParseCommandLine();
  static void SetMediaPath(const char* folder);
  // The data root followed by the name in one static 260-byte buffer, with
  // "/" turned into "\" and doubled backslashes collapsed after the first two
  // characters. Valid until the next call.
  static const char* MakeMediaPath(const char* relative);
  // Frees the stored command line (the application's destructor does too).
  static void ClearCommand();

  // The window procedure: size and destroy to their operations, the rest to
  // OnWindowMessage; 0 when handled or when no application exists.
  static int64_t WindowProc(const plat::Message& msg);

  const WindowRecord& GetWindowRecord() const { return m_kWindow; }
  NiNode* GetScene() const { return m_spScene.Get(); }
  NiCamera* GetCamera() const { return m_spCamera.Get(); }
  NiRenderer* GetRenderer() const { return m_spRenderer.Get(); }
  NiInputSystem* GetInputSystem() const { return m_spInputSystem.Get(); }
  NiRenderFrame* GetRenderFrame() const { return m_spFrame; }
  Ni3DRenderView* GetMainSceneView() const { return m_spMainSceneView; }
  NiAccumulatorProcessor* GetAccumulatorProcessor() const { return m_spAccumulatorProcessor; }
  Ni2DRenderView* GetScreenElementsView() const { return m_spScreenElementsView; }
  NiScreenTextureRenderClick* GetScreenTextureClick() const { return m_spScreenTextureClick; }
  NiVisualTrackerRenderClick* GetVisualTrackerClick() const;
  NiCullingProcess* GetCullingProcess() const { return m_spCuller; }
  NiVisibleArray& GetVisibleArray() { return m_kVisible; }
  // The optional frame-rate display (owned; the engine itself makes none).
  NiFrameRate* GetFrameRate() const { return m_pkFrameRate; }
  void SetFrameRate(NiFrameRate* display);

  // The screenshot format of every application: 0 ".tga", 1 ".png",
  // 2 ".jpg"; it is handed to the renderer as it is.
  static uint32_t GetScreenshotFormat() { return ms_uiScreenshotFormat; }
  static void SetScreenshotFormat(uint32_t format) { ms_uiScreenshotFormat = format; }
  const NiFixedString& GetName(int which) const { return m_akNames[which]; }

  // Fields (the engine options and timing defaults).
  uint32_t m_uiMenu = 0;
  bool m_bFullscreen = false;
  bool m_bStencil = false;
  bool m_bShowDeviceDialog = true;
  bool m_bMultithreaded = false;
  uint32_t m_uiBitDepth = 0;
  bool m_bShowFrameRate = false;
  int32_t m_iStatusFrameRatePeriod = 30;
  int32_t m_iStatusFrameRateCountdown = 1;
  float m_fCurrentTime = 0.0f;
  float m_fLastTime = -1.0f;
  float m_fAccumTime = 0.0f;
  float m_fFrameTime = 0.0f;
  int32_t m_iFrameCount = 0;
  float m_fFrameRate = 0.0f;
  float m_fLastRateSampleTime = 0.0f;
  int32_t m_iLastRateSampleFrameCount = 0;
  uint32_t m_uiObjectsDrawn = 0;
  float m_fCullTime = 0.0f, m_fRenderTime = 0.0f, m_fUpdateTime = 0.0f;
  float m_fUpdateStart = 0.0f, m_fCullStart = 0.0f, m_fRenderStart = 0.0f;
  float m_fMinFramePeriod = 0.01f;
  float m_fLastFrameEnd = 0.0f;
  float m_fPerformanceMax = 100.0f, m_fSecondMax = 10000.0f, m_fTimeMax = 100.0f;
  bool m_bD3D10 = false;
  bool m_bRefRast = false;
  bool m_bSWVertex = false;
  bool m_bNVPerfHUD = false;
  bool m_bExclusiveMouse = false;
  bool m_bTrackersShown = false;
  bool m_bUseRenderFrame = false;
  bool m_bFixedStep = false;
  float m_fFixedFrameTime = 1.0f / 60.0f;
  float m_fQuitTime;
  bool m_bAutoScreenshot = false;
  float m_fScreenshotPeriod;
  float m_fLastScreenshotTime;
  int32_t m_iScreenshotCount = 0;

  // The ten names, in their table order.
  enum NameIndex {
    kRenderFrameName,
    kShadowStepName,
    kMainSceneStepName,
    kMainSceneClickName,
    kMainSceneViewName,
    kScreenSpaceStepName,
    kScreenElementsClickName,
    kScreenElementsViewName,
    kScreenTextureClickName,
    kVisualTrackerClickName,
    kNameCount
  };

 protected:
  // The scene root (with properties and effects) and the camera at time 0.
  void UpdateSceneAndCameraAtStart();

  NiPointer<NiNode> m_spScene;
  NiPointer<NiCamera> m_spCamera;
  NiPointer<NiRenderer> m_spRenderer;
  NiInputSystemPtr m_spInputSystem;
  WindowRecord m_kWindow;
  NiFixedString m_akNames[kNameCount];
  NiFrameRate* m_pkFrameRate = nullptr;
  NiVisibleArray m_kVisible{1024, 1024};
  NiCullingProcessPtr m_spCuller;
  NiRenderFramePtr m_spFrame;
  NiPointer<Ni3DRenderView> m_spMainSceneView;
  NiAccumulatorProcessorPtr m_spAccumulatorProcessor;
  Ni2DRenderViewPtr m_spScreenElementsView;
  NiScreenTextureRenderClickPtr m_spScreenTextureClick;
  NiPointer<NiVisualTrackerRenderClick> m_spVisualTrackerClick;

 private:
  static uint32_t ms_uiScreenshotFormat;
  static NiApplication* ms_pkApplication;
  static NiCommand* ms_pkCommand;
};

// Puts the engine libraries the game links (the renderer's, animation's and
// the entities') in the engine's start-up list, once; NiInit then starts
// them in order. Called before NiInit by whoever starts the engine, never
// from a static object.
void NiRegisterEngineLibraries();

void RestoreCursor();
int64_t EngineWindowProc(const plat::Message& msg);
void ResetEngineApplicationState();
