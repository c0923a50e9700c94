/*
 * Connects area transitions to the demo's player, camera and scripts by filling three hook tables,
 * and can start a transition of its own. InstallDemoAreaHooks supplies the callbacks; the demo
 * flag must be on before LoadDemoDoors or RequestDemoAreaTransition is called, as both return at
 * once without it.
 */
#include "app/area_hooks.h"

#include "app/game_logic.h"
#include "app/demo_walk.h"
#include "app/game_loop.h"
#include "camera/camera_manager.h"
#include "peds/ped_services.h"
#include "platform/call_record.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"

namespace {
constexpr int32_t kDemoArea = 14;  // Boys_Dorm
// The world-data tag the demo's door file loads under (the chapter's
// files would use theirs).
constexpr uint8_t kDemoDoorTag = 2;

bool g_demoTransition = false;
}  // namespace

void InstallDemoAreaHooks() {
  AreaPlayerHooks player;
  player.playerPosition = [](CVector* out) {
    if (IsDemoWalkEnabled()) {
      *out = GetDemoWalkPosition();
      return true;
    }
    float xyz[3];
    FindPlayerCoors(xyz);
    *out = CVector(xyz[0], xyz[1], xyz[2]);
    return true;
  };
  // The request is filled in before the move is signalled. The demo walker is moved as well, since
  // playerPosition reads its spot while the walk is enabled.
  player.teleportPlayer = [](const CVector& position, float heading) {
    g_PlayerMoveRequest.position = position;
    g_PlayerMoveRequest.heading = heading;
    g_PlayerMoveRequest.area = GetCurrentArea();
    g_nShouldMovePlayerMode = 1;
    SetShouldMovePlayer();
    MoveDemoWalker(position);
  };
  SetAreaPlayerHooks(player);
  AreaCameraHooks camera;
  camera.cameraIsBlack = [] { return TheCamera.GetFadeState() == 1; };
  camera.startFade = [](float seconds, bool toBlack) {
    TheCamera.SetFadeColour(0, 0, 0, 255);
    TheCamera.Fade(seconds, toBlack ? 1 : 0, 0);
  };
  // Asking for the level also drives the fade: in state 2 each call runs UpdateFade before alpha
  // is read.
  camera.fadeLevel = [] {
    // The camera steps a running fade once per look.
    if (TheCamera.GetFadeState() == 2) TheCamera.UpdateFade();
    return TheCamera.fadeAlpha;
  };
  camera.resetActiveCamera = [] { plat::RecordCall("CameraManager::ResetActiveController"); };
  SetAreaCameraHooks(camera);
  AreaScriptHooks script;
  script.startAreaScript = [](const char*) {
    plat::RecordCall("StartAreaScript");
    // Ready is signalled inside the start call itself, before it returns.
    AreaTransitionManager::SignalAreaReady();
  };
  SetAreaScriptHooks(script);
}

void EnableDemoAreaTransition(bool on) { g_demoTransition = on; }

void LoadDemoDoors() {
  if (!g_demoTransition) return;
  DATManager::LoadDat("demo_doors.dat", kDemoDoorTag);
  DATManager::RefreshAreas();
}

void RequestDemoAreaTransition() {
  if (!g_demoTransition) return;
  AreaTransitionManager::RequestTransition(CVector(-20.0f, 15.0f, 1.0f), 0.0f, kDemoArea, nullptr);
}
