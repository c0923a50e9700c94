#include "minigames/minigame_services.h"

#include "platform/call_record.h"

namespace {
bool g_minigameRunning = false;
bool g_minigameActive = false;
}  // namespace

void SetInterimMinigame(bool running, bool active) {
  g_minigameRunning = running;
  g_minigameActive = active;
}

void Minigame::Update() { plat::RecordCall("Minigame::Update"); }
void DestroyCurrentMinigame() {
  plat::RecordCall("DestroyCurrentMinigame");
  g_minigameRunning = g_minigameActive = false;
}
bool IsMinigameActive() { return g_minigameActive; }
bool IsMinigameRunning() { return g_minigameRunning; }
bool IsMinigameHUDHidden() { return false; }
bool IsShowingCompletionMessage() { return false; }
bool ReturnTrue() { return true; }
void ProcessDodgeball() { plat::RecordCall("ProcessDodgeball"); }
void DestroyDodgeballGame() { plat::RecordCall("DestroyDodgeballGame"); }
void MinigameSetUp() { plat::RecordCall("MinigameSetUp"); }
void RenderMinigameResults() { plat::RecordCall("RenderMinigameResults"); }
void RenderMinigameHUD() { plat::RecordCall("RenderMinigameHUD"); }

void ResetMinigameState() { SetInterimMinigame(false, false); }
