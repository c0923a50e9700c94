#pragma once
// The answers the shell gives the rest of the game.
#include "services/shell_service.h"

class ShellProvider : public ShellService {
 public:
  void StartGame() override;
  void ReturnToTitle() override;
  bool IsCurrentAreaExterior() override;
  void SetInputIgnoredDisplay(bool on) override;

  void FreeCachedMemory(bool aggressive) override;
  void FreeCachedMemoryAfterAreaLoad() override;

  // The pools' emptying asks:
  void DrawFadeOverlay() override;
  // The prop model records ask, while their default trees load:
  void ShowLoadingScreen(const char* title, const char* label) override;
  // The loaders, region streaming, the collision store and the scripts ask, to
  // show that a long load goes on: the loading screen, redrawn when due.
  void ShowLoadingMessage(const char* title, const char* message) override;
  void ShowLoadingStep(const char* title, const char* message) override;
  void DrawLoadingScreen() override;
  void ShowLoadingCollisionMessage() override;
  // The action-tree loader asks whether the loading screen is up.
  bool LoadingScreenUp() override;

  // The audio manager asks:
  bool ShowSystemError(const char* key) override;
  // The sound banks' tables ask:
  const char* AreaName(int32_t code) override;
  // The scripts' camera commands ask:
  void LoadSplash(const char* name) override;
  void ReleaseSplash() override;

  // The mission commands ask:
  bool TakeGameRestarted() override;
  void OverrideRespawn(int32_t kind, float x, float y, float z, float heading,
                       int32_t area) override;
  void ResetRespawnOverrides() override;

  // The front end's start screens ask:
  bool StartMovie(const char* name, int32_t mode) override;
  bool PlayMovie(const char* name, int32_t mode) override;
  void StopMovie() override;
  int32_t MovieState() override;
  void SetGameStarted(bool on) override;
  void SetFirstMissionStart(int32_t mode, bool newStart) override;

  // The system script commands ask:
  void SetSaveReady() override;
  bool SystemReady() override;
  void SetBustedTransitionHandled() override;
  void ResetCreditLines() override;
  bool SetNextCreditStyle(uint32_t colour, float scale, int32_t value) override;
  bool AddCreditLine(float x, float y, const char* key) override;
  bool CreditInteger(const char* key, uint32_t* value) override;

  // The save manager asks, once a loaded game waits:
  void RequestLoadRestart() override;

  // The player slot, the tracks and the missions ask, of the input manager,
  // the pause and the restart manager:
  bool GamePaused() override;
  void SetPlayerInputControl(bool on) override;
  bool PlayerInputAllowed() override;
  void SetGameFlowControl(bool on) override;
  void SetMissionRestartReasons(bool busted, bool dead, bool passedOut) override;
  void RespawnAfterMission(bool restart, bool automatic) override;

  // The start-up load's own frame loop, and the area switch's shell step:
  void OpenFrontEndDrawing() override;
  void CloseFrontEndDrawing() override;
  bool RendererReady() override;
  void StartupFrame() override;
  void AreaChanging(int32_t newArea) override;

 private:
  // A start-up frame is begun and waits to be presented.
  bool startupFrameOpen_ = false;
  void PresentStartupFrame();
};
