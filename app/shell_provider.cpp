#include "app/shell_provider.h"

#include "app/credits.h"
#include "app/game.h"
#include "app/game_logic.h"
#include "app/game_loop.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "app/loading_screen.h"
#include "app/movie_player.h"
#include "camera/camera_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "frontend/font.h"
#include "fx/effect_manager.h"
#include "render/objects/render_states.h"
#include "render/render_services.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "render/screen_device.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "render/display_settings.h"
#include "frontend/front_end.h"
#include "world/region/area_transitions.h"

void ShellProvider::StartGame() { CGame::StartScripts(); }

void ShellProvider::ReturnToTitle() { g_bReturnToTitle = 1; }

bool ShellProvider::IsCurrentAreaExterior() { return IsExteriorArea(GetCurrentArea()); }

void ShellProvider::SetInputIgnoredDisplay(bool on) { g_bInputIgnoredDisplay = on ? 1 : 0; }

void ShellProvider::FreeCachedMemory(bool aggressive) { ::FreeCachedMemory(aggressive); }

void ShellProvider::FreeCachedMemoryAfterAreaLoad() { ::FreeCachedMemory(false); }

// The pools' emptying asks:
void ShellProvider::DrawFadeOverlay() { ::DrawFadeOverlay(true, false); }

// The prop model records ask, while their default trees load:
void ShellProvider::ShowLoadingScreen(const char* title, const char* label) {
  ::ShowLoadingScreen(title, label, nullptr);
}

void ShellProvider::ShowLoadingMessage(const char* title, const char* message) {
  ::ShowLoadingScreen(title, message, nullptr);
}
void ShellProvider::ShowLoadingStep(const char* title, const char* message) {
  ::ShowLoadingScreen(title, message, nullptr);
}
void ShellProvider::DrawLoadingScreen() { ::ShowLoadingScreen(nullptr, nullptr, nullptr); }
void ShellProvider::ShowLoadingCollisionMessage() {
  ::ShowLoadingScreen(nullptr, nullptr, nullptr);
}
bool ShellProvider::LoadingScreenUp() { return IsLoadingScreenDrawn(); }

// The audio manager asks:
bool ShellProvider::ShowSystemError(const char* key) {
  ::ShowSystemError(key);
  return true;
}

const char* ShellProvider::AreaName(int32_t code) { return GetAreaName(code); }

// The end splash is the loading screen's picture from the splash dictionary.
void ShellProvider::LoadSplash(const char* name) { LoadLoadingPicture(name); }

void ShellProvider::ReleaseSplash() { ReleaseLoadingPicture(); }

// The mission commands ask:
bool ShellProvider::TakeGameRestarted() {
  const bool restarted = g_bGameRestarted != 0;
  g_bGameRestarted = 0;
  return restarted;
}

void ShellProvider::OverrideRespawn(int32_t kind, float x, float y, float z, float heading,
                                    int32_t area) {
  g_GameLogic.SetMissionOverride(kind == 0, CVector(x, y, z), heading, area);
}

void ShellProvider::ResetRespawnOverrides() { g_GameLogic.ResetRespawnOverrides(); }

// The front end's start screens ask:
bool ShellProvider::StartMovie(const char* name, int32_t mode) {
  return GetMoviePlayer().Start(name, mode);
}
bool ShellProvider::PlayMovie(const char* name, int32_t mode) {
  return GetMoviePlayer().Play(name, mode);
}
void ShellProvider::StopMovie() { GetMoviePlayer().Stop(); }
void ShellProvider::SetGameStarted(bool on) { g_bGameStarted = on ? 1 : 0; }
// The first mission's start is the player's move as a restart's intro makes it.
void ShellProvider::SetFirstMissionStart(int32_t mode, bool newStart) {
  g_nShouldMovePlayerMode = mode;
  if (newStart) SetShouldMovePlayer();
}
int32_t ShellProvider::MovieState() {
  // The end of a movie shows at the next poll.
  GetMoviePlayer().Update();
  return GetMoviePlayer().GetState();
}

void ShellProvider::SetSaveReady() { g_bSaveReady = 1; }
bool ShellProvider::SystemReady() { return g_bSystemReady != 0; }
void ShellProvider::SetBustedTransitionHandled() { g_bBustedTransitionHandled = 1; }
void ShellProvider::ResetCreditLines() { ::ResetCreditLines(); }
bool ShellProvider::SetNextCreditStyle(uint32_t colour, float scale, int32_t value) {
  return ::SetNextCreditStyle(colour, scale, value);
}
bool ShellProvider::AddCreditLine(float x, float y, const char* key) {
  return ::AddCreditLine(x, y, key);
}
bool ShellProvider::CreditInteger(const char* key, uint32_t* value) {
  return GetCreditInteger(key, value);
}

// The outer loop ends its pass and restarts the game; the pending mark keeps
// the story's intro from playing over the loaded game.
void ShellProvider::RequestLoadRestart() {
  FrontEndState& fe = CurrentFrontEnd();
  fe.restart = 1;
  fe.restartPending = 1;
}

bool ShellProvider::GamePaused() { return IsGamePaused(); }

void ShellProvider::SetPlayerInputControl(bool on) {
  UserInputManager::SetPlayerControl(on);
  if (!on) StopAllPadVibration();
}

bool ShellProvider::PlayerInputAllowed() { return UserInputManager::IsPlayerInputAllowed(); }

void ShellProvider::SetGameFlowControl(bool on) { UserInputManager::SetGameFlowControl(on); }

void ShellProvider::SetMissionRestartReasons(bool busted, bool dead, bool passedOut) {
  CGameLogic::SetMissionRestartReason(busted, passedOut, dead);
}

// The respawn's one argument is whether the restart is forced: a forced
// restart keeps the player where it stands.
void ShellProvider::RespawnAfterMission(bool restart, bool automatic) {
  CVector unused;
  g_GameLogic.RestartPlayer(restart || automatic, &unused);
}

// The start-up load draws its boxes between these frames: each frame shows
// what the step before it drew.
void ShellProvider::OpenFrontEndDrawing() { Begin2DFrontEndPass(); }

void ShellProvider::CloseFrontEndDrawing() {
  PresentStartupFrame();
  End2DFrontEndPass();
}

// Without a screen renderer the frame's steps are taken as accepted, so
// there is nothing to wait for.
bool ShellProvider::RendererReady() {
  NiDX9Renderer* r = ScreenRenderer();
  if (!r) return true;
  plat::gpu::Device* device = r->GetD3DDevice();
  return device && !r->IsDeviceLost() && r->GetRenderState() &&
         device->TestCooperativeLevel() == plat::gpu::Result::kOk;
}

void ShellProvider::StartupFrame() {
  DispatchAllPadEvents();
  if (!RendererReady()) return;
  PresentStartupFrame();
  if (!BeginRendererFrame()) return;
  BeginScreenRenderTarget(kScreenRenderTarget);
  SetProjectionFromFieldOfView(g_pMainCamera, TheCamera.GetAspectRatio());
  PrepareCamera(g_pMainCamera);
  RwCamera::BeginRendering(g_pMainCamera);
  startupFrameOpen_ = true;
}

void ShellProvider::PresentStartupFrame() {
  if (!startupFrameOpen_) return;
  startupFrameOpen_ = false;
  CTextFont::DrawQueuedText();
  RwCamera::EndRendering(g_pMainCamera);
  EndScreenRenderTarget();
  End2DPass();
  EndAndDisplayFrame();
}

// The script effects take the new area before it becomes current, and the
// impact rings start empty there. The old area's effects and the camera's
// state still carry over: the demo's phases lean on both.
void ShellProvider::AreaChanging(int32_t newArea) {
  g_effectManager.KillAll();
  svc::Gameplay().AreaEntered(newArea);
  svc::Effects().ResetImpactRings();
  TheCamera.Reset();
}
