/*
 * Free functions that answer the game's minigame calls from one shared pair of flags. The active
 * and running queries read the pair, destroying or resetting puts both back to false, and the
 * set-up, drawing and dodgeball steps only record that they were called.
 */
#include "minigames/minigame_services.h"

#include "minigames/minigame_services_state.h"
#include "platform/call_record.h"

MinigameServicesState g_minigameServices;

void DestroyCurrentMinigame() {
  plat::RecordCall("DestroyCurrentMinigame");
  g_minigameServices = MinigameServicesState{};
}
bool IsMinigameActive() { return g_minigameServices.active; }
bool IsMinigameRunning() { return g_minigameServices.running; }
bool IsMinigameHUDHidden() { return false; }
bool IsShowingCompletionMessage() { return false; }
bool ReturnTrue() { return true; }
void ProcessDodgeball() { plat::RecordCall("ProcessDodgeball"); }
void DestroyDodgeballGame() { plat::RecordCall("DestroyDodgeballGame"); }
void MinigameSetUp() { plat::RecordCall("MinigameSetUp"); }
void RenderMinigameResults() { plat::RecordCall("RenderMinigameResults"); }
void RenderMinigameHUD() { plat::RecordCall("RenderMinigameHUD"); }

// Clears the same state as the destroy call but leaves no entry in the call record.
void ResetMinigameState() { g_minigameServices = MinigameServicesState{}; }
