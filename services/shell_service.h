#pragma once
// What the rest of the game asks of the shell: start-up, the loops, the loading screen and the game
// state (`app/`). Its provider: app/shell_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ShellService {
 public:
  virtual ~ShellService() = default;

  // Region streaming asks:
  // The loading screen, drawn between the steps of a restart.
  virtual void DrawLoadingScreen() {}

  // The collision store asks:
  // The loading screen's message while collision is loaded at once.
  virtual void ShowLoadingCollisionMessage() {}
  // The front end asks:
  // "Start game" was chosen: the game's scripts start.
  virtual void StartGame() {}

  // The camera asks:
  // The current area is outdoors, by the shell's area table.
  virtual bool IsCurrentAreaExterior() { return true; }
  // The loaders ask:
  // Shows what is being read (a title and a message) on the loading screen.
  virtual void ShowLoadingMessage(const char* /*title*/, const char* /*message*/) {}

  // The HUD script commands ask:
  // Turns the shell's input-ignored display on or off.
  virtual void SetInputIgnoredDisplay(bool /*on*/) {}

  // The main heap asks, before it gives up on a request:
  // Drops the memory the game keeps cached (animations), harder when aggressive.
  virtual void FreeCachedMemory(bool /*aggressive*/) {}

  // The user-input manager asks:
  // The game-state manager's busy value; 0 when idle.
  virtual int32_t GameStateBusy() { return 0; }
  // The action-tree loader asks:
  virtual bool LoadingScreenUp() { return false; }
  // Draws one step of the loading screen.
  virtual void ShowLoadingStep(const char* /*title*/, const char* /*message*/) {}

  // The pools' emptying asks:
  // Keeps the loading screen alive between pools (its fade overlay, throttled, not presented).
  virtual void DrawFadeOverlay() {}

  // The prop model records ask, while their default trees load:
  // Shows the loading screen with a title and a label.
  virtual void ShowLoadingScreen(const char* /*title*/, const char* /*label*/) {}

  // The audio manager asks:
  // Shows the system error box of a text key; false when nobody shows it (the asker logs).
  virtual bool ShowSystemError(const char* /*key*/) { return false; }
  // The sound banks' tables ask:
  // The name of an area code in the shell's area table; null: no area has a name.
  virtual const char* AreaName(int32_t /*code*/) { return nullptr; }

  // The scripts' camera commands ask:
  // Loads the end splash image (the loading screen's picture of that name), and releases it.
  virtual void LoadSplash(const char* /*name*/) {}
  virtual void ReleaseSplash() {}

  // The player slot and the stick track ask, of the game's globals and the input manager:
  // The game's pause global.
  virtual bool GamePaused() { return false; }
  // The input manager's player control and pad vibration.
  virtual void SetPlayerInputControl(bool /*on*/) {}
  // The input manager lets the player's stick through.
  virtual bool PlayerInputAllowed() { return true; }

  // Area transitions ask:
  // The area-bound effects, the script effects and the camera told of the new area before it
  // changes.
  virtual void AreaChanging(int32_t /*newArea*/) {}
  // The game's cached memory freed once a door's scene is loaded.
  virtual void FreeCachedMemoryAfterAreaLoad() {}

  // The mission commands ask:
  // Reads and clears the game-restarted flag.
  virtual bool TakeGameRestarted() { return false; }
  // A mission's respawn point; kind 0: after an arrest, 1: after a knock-out.
  virtual void OverrideRespawn(int32_t /*kind*/, float /*x*/, float /*y*/, float /*z*/,
                               float /*heading*/, int32_t /*area*/) {}
  virtual void ResetRespawnOverrides() {}

  // The save manager asks:
  // The game loop's restart and load-in-progress flags.
  virtual void RequestLoadRestart() {}
  // The front end's exit-to-title asks: the restarted game opens at the title.
  virtual void ReturnToTitle() {}
  // The start-up load's own frame: drawing opened or closed, the 2D renderer ready (unanswered:
  // ready, so nothing waits), one frame with the pads read and the picture presented.
  virtual void OpenFrontEndDrawing() {}
  virtual void CloseFrontEndDrawing() {}
  virtual bool RendererReady() { return true; }
  virtual void StartupFrame() {}

  // The missions ask, of the game's restarts and game flow (ResetRespawnOverrides, above, too):
  // Why a mission that cannot restart ended: busted, dead or passed out.
  virtual void SetMissionRestartReasons(bool /*busted*/, bool /*dead*/, bool /*passedOut*/) {}
  // The player put back after a mission: for its restart, or after it ended; `automatic` when
  // the mission starts by itself.
  virtual void RespawnAfterMission(bool /*restart*/, bool /*automatic*/) {}
  // The game-flow control, taken while a mission asks to be left and given back after.
  virtual void SetGameFlowControl(bool /*on*/) {}

  // The front end's start screens ask:
  // A movie by data name: started and left playing (the attract movie), or played to its end or
  // skip (the story's intro); false when it cannot play. Stopped; the state, 1 while one plays.
  virtual bool StartMovie(const char* /*name*/, int32_t /*mode*/) { return false; }
  virtual bool PlayMovie(const char* /*name*/, int32_t /*mode*/) { return false; }
  virtual void StopMovie() {}
  virtual int32_t MovieState() { return 0; }
  // The game's flow flags as a story starts: game started, the first mission's start mode and the
  // new-start flag.
  virtual void SetGameStarted(bool /*on*/) {}
  virtual void SetFirstMissionStart(int32_t /*mode*/, bool /*newStart*/) {}

  // The system script commands ask:
  // The scripts are ready for a loaded save (the frame hands it over and clears this).
  virtual void SetSaveReady() {}
  // Set once a save has been handed over or the scripts run; cleared by a restart.
  virtual bool SystemReady() { return false; }
  // The scripts took the area change after an arrest on themselves (the restart manager's flag).
  virtual void SetBustedTransitionHandled() {}

  // The credit commands ask, of the credits roll:
  // Empties the list of lines.
  virtual void ResetCreditLines() {}
  // The style of the next line (colour red in bits 0-7 up to alpha in 24-31); false when full.
  virtual bool SetNextCreditStyle(uint32_t /*colour*/, float /*scale*/, int32_t /*value*/) {
    return false;
  }
  // Adds a line of the key's text in the pending style; false when full.
  virtual bool AddCreditLine(float /*x*/, float /*y*/, const char* /*key*/) { return false; }
  // The key's text read as a number; false for a missing key.
  virtual bool CreditInteger(const char* /*key*/, uint32_t* /*value*/) { return false; }
};

namespace svc {
inline ShellService& Shell() { return ServiceSlot<ShellService>::Get(); }
}  // namespace svc
