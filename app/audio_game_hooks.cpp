/*
 * Gives the audio layer its view of the camera, front end, areas and missions through two hook
 * tables. The scene table starts from its defaults, while the bank table is read, changed in two
 * entries and set again, so its other entries survive.
 */
#include "app/audio_game_hooks.h"

#include "app/game_logic.h"
#include "app/loading_screen.h"
#include "audio/bank_manager.h"
#include "audio/volume_rules.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "story/missions/mission_mgr.h"
#include "world/region/area_transitions.h"

namespace {

bool MainCameraFrame(CVector* position, CVector* first, CVector* third) {
  // Without a pose the outputs stay untouched, so the caller must check the result before reading
  // them.
  if (!TheCamera.HasCameraPose()) return false;
  *position = TheCamera.position;
  // The panning rule reads the frame's first column as pointing left.
  *first = CVector(-TheCamera.right.x, -TheCamera.right.y, -TheCamera.right.z);
  *third = TheCamera.forward;
  return true;
}

int32_t CameraFadeState(float* alpha) {
  *alpha = TheCamera.fadeAlpha;
  return TheCamera.GetFadeState();
}

}  // namespace

void InstallAudioGameHooks() {
  AudioSceneHooks scene;
  scene.cameraFadeState = CameraFadeState;
  scene.mainCameraFrame = MainCameraFrame;
  scene.currentAreaIsExterior = [] { return IsExteriorArea(GetCurrentArea()); };
  scene.frontEndPaused = [] { return IsFrontEndPauseShowing(); };
  scene.showSystemError = [](const char* key) { ShowSystemError(key); };
  SetAudioSceneHooks(scene);
  BankManagerHooks banks = GetBankManagerHooks();
  banks.areaName = GetAreaName;
  banks.findMission = [](uint32_t key) {
    return static_cast<int32_t>(CMissionMgr::FindMission(key));
  };
  SetBankManagerHooks(banks);
}
