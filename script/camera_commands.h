#pragma once
// What the camera commands ask of owners not built yet (the script and
// conversation cameras, named paths, the end splash image, the debug camera,
// the stored restart view), and the camera switches the commands keep beside
// the camera manager. An empty member records the call it stands for
// ("ScriptCamera:<what>") and answers none.
#include <cstdint>

#include "app/core/vector.h"

class CPed;

// A conversation camera's start request.
struct ConvCamRequest {
  const char* shot = nullptr;
  int32_t blendTime = 0;
  const char* secondShot = nullptr;
  CPed* peds[2] = {nullptr, nullptr};
  bool flag = false;
  int32_t flag2 = 0;
  // Cleared, both peds the player.
  void Init();
};

struct CameraCommandHooks {
  // The script camera (controller 4).
  void (*lookAt)(const CVector& point, bool snap) = nullptr;
  void (*lookAtEntity)(int32_t handle, int32_t kind, bool snap, float heightOffset) = nullptr;
  void (*setPath)(int32_t path, bool useAsIs) = nullptr;
  void (*setRelativePath)(int32_t path, const CVector& origin, float angle, bool useAsIs,
                          bool lookAtJoint) = nullptr;
  void (*lookAtPath)(int32_t path, bool snap) = nullptr;
  void (*setSpeeds)(float speed, float acceleration, float deceleration) = nullptr;
  void (*setLookAtPathSpeeds)(float speed, float acceleration, float deceleration) = nullptr;
  void (*setRotationSpeed)(float speed) = nullptr;
  void (*setXYZ)(const CVector& position, const CVector& target, bool useAsIs,
                 bool testCollision) = nullptr;
  // Named paths: whether an index names a path. Empty: none does.
  bool (*pathExists)(int32_t path) = nullptr;
  // The conversation camera (controller 10).
  void (*startConversation)(const ConvCamRequest& request) = nullptr;
  // The end splash image.
  void (*loadSplash)(const char* name) = nullptr;
  void (*releaseSplash)() = nullptr;
  // Empty: the debug camera is never on.
  bool (*debugCameraActive)() = nullptr;
  // The view kept for a restart; false when none is stored.
  bool (*storedReturnPosition)(CVector* out) = nullptr;
};
void SetCameraCommandHooks(const CameraCommandHooks& hooks);
const CameraCommandHooks& GetCameraCommandHooks();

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
