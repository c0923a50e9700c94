#pragma once
// The player commands, and the button lock they own. What they ask of the
// vehicles, the conversations, the HUD, the weapon inventory and the item
// store goes to those owners' services.
#include <cstdint>

class CEntity;
class CPed;

// The button lock: while it is on only the allowed buttons (0-24) reach the
// game.
constexpr int32_t kLockableButtons = 25;
bool IsPlayerButtonLockOn();
bool IsPlayerButtonAllowed(int32_t button);
// A button the lock holds back from the game.
bool IsPlayerButtonLocked(int32_t button);
void ResetPlayerCommandState();
// Folds the button lock into a running FNV-1a hash.
uint64_t HashPlayerCommandState(uint64_t h);
