#pragma once
// The camera commands: what they ask of the camera's script and conversation
// controllers, its named paths, the debug camera and the stored restart view
// goes to the camera service, the end splash image to the shell's; beside
// the camera manager they keep the switches it does not hold itself.
#include <cstdint>

#include "app/core/vector.h"
#include "services/conv_cam_request.h"

class CPed;

// The switches the commands write that the manager does not hold itself.
struct CameraScriptSwitches {
  // Fade to the end splash: mode (0 off, 2 on) of the screen and its two
  // layers, and the level.
  uint8_t splashMode[3] = {0, 0, 0};
  uint8_t splashLevel = 255;
  uint8_t widescreenSnap = 0;
  // Cleared whenever either change permission is written.
  uint8_t changeHandled = 0;
};
CameraScriptSwitches& GetCameraScriptSwitches();
void ResetCameraCommandState();
// Folds the switches into a running FNV-1a hash.
uint64_t HashCameraCommandState(uint64_t h);
