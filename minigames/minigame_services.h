// Stands in for the minigame framework and the sports games until they are
// built: records each call from the game update, the frame and restart.
#pragma once
#include <cstdint>

class Minigame {
 public:
  static void Update();
};

void DestroyCurrentMinigame();
bool IsMinigameActive();
bool IsMinigameRunning();
bool IsMinigameHUDHidden();
bool IsShowingCompletionMessage();
bool ReturnTrue();
void ProcessDodgeball();
void DestroyDodgeballGame();
void MinigameSetUp();
void RenderMinigameResults();
void RenderMinigameHUD();

// No minigame running.
void ResetMinigameState();
