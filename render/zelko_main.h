// The game's application object, on the engine's sample layer. Until the
// renderer parts land it records what it is asked, keeps the display
// settings it is created with and makes no renderer.
#pragma once
#include <cstdint>

#include "engine/app/ni_sample.h"
#include "platform/window.h"

struct DisplaySettings {
  int32_t width = 1280;
  int32_t height = 720;
  uint8_t windowed = 1;
  uint8_t shaderModel3 = 1;  // the adapter offers shader model 3.0
  int32_t antiAlias = 0;
};

// Reads and checks the display settings from the settings store
// ("user/Display/Width", "Height", "Windowed", "ShaderModel3", "AntiAlias").
// Values out of range are replaced by the defaults with a log line.
bool GetDisplaySettings(DisplaySettings* out);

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
  // Runs the parallel scene-root updates.
  void UpdateFrame() override;
  void EndUpdate() override;
  void RenderFrame() override;

  // The engine's own camera, input, cursor, UI and log window are not made.
  bool CreateScene() override { return true; }
  bool CreateCamera() override { return true; }
  bool CreateFrame() override { return true; }
  // Initialises the game's input manager; the renderer comes with its part.
  bool CreateRenderer() override;
  bool CreateInputSystem() override { return true; }
  bool CreateVisualTrackers() override { return true; }
  bool CreateCursor() override { return true; }
  bool CreateUISystem() override { return true; }
  bool CreateLogWindow() override { return true; }
  bool FinishUISetup() override { return true; }
  bool CreateShaderSystem() override { return true; }

  static void LoadAllShaders();
  // The window object: creates the main window with the show-command.
  plat::WindowHandle CreateMainWindow(const char* className, int showCommand);
  // Clears the background through the application's renderer.
  void ClearBackground(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool mirror = false);

  int32_t width = 640;
  int32_t height = 480;
  bool fullScreen = false;
  int32_t menuResource = 0;  // 0 = none
};

// No start-up fault armed.
void ResetZelkoMainState();
