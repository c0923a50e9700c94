#pragma once
// Services of the minigame framework and the sports games that the game
// update, the frame and restart call.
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
