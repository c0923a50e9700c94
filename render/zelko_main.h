// Stands in for the main application object until it is built: records what
// it is asked and keeps the display settings it is created with; no renderer.
#pragma once
#include <cstdint>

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

class ZelkoMain {
 public:
  // Null when the application object cannot be made.
  static ZelkoMain* Create();
  // The game's registered names become engine names for the object's life.
  ZelkoMain();
  virtual ~ZelkoMain();
  // Creates the renderer.
  virtual bool Initialise();
  // Releases the render objects.
  virtual void Terminate();
  virtual void UpdateBegin();
  // Runs the parallel scene-root updates.
  virtual void UpdateSceneRoots();
  virtual void UpdateEnd();
  virtual void CullAndRender();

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
