#pragma once
// Test control of the minigame stand-in: whether a minigame runs and is
// active.
void SetInterimMinigame(bool running, bool active);
