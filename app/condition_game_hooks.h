#pragma once
// Fills what the action-tree conditions ask of the shell's clocks: the time
// of day and the game time.
void InstallConditionGameHooks();
