#pragma once
// Peds shoving each other when they walk into one another: who may bump
// whom, and how hard the player's bump lands.
#include <cstdint>

class CPed;

struct PedBumpResult {
  bool shoved = false;
  bool voice = false;
  bool female = false;
};

// The slight-bump and shove thresholds of a pair: 0.2 and 0.28; 0.1 and 0.1
// in one ally chain or while a minigame runs; 0.06 and 0.09 on a board.
void PedBumpThresholds(bool board, bool alliesOrMinigame, float& slight, float& shove);
