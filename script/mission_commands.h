#pragma once
// The mission commands the player slot and the script host reach: the
// mini-objective callback and its reset.
#include <cstdint>

// The player slot's mini-objective callback: runs the function a script
// stored with MiniObjectiveOnCompletedCallback, with the objective's number.
void RunMiniObjectiveCallback(int32_t index);
// The button history's three callbacks (button_history_commands.cpp).
void CallButtonHistoryCallback(int32_t kind, int32_t button, bool timedOut);
void ResetButtonHistoryCommandState();
// Forgets the stored callback (a script host reset).
void ResetMissionCommandState();
