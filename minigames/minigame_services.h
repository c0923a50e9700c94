// Stands in for the minigame framework's parts not split into classes yet
// (the current minigame's state, its set-up and results) and the sports games
// until they are built: records each call from the game update, the frame and
// restart, and keeps whether a minigame runs.
#pragma once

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
