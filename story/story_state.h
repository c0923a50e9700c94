#pragma once
// The story subsystem's process-wide reset: missions, cutscenes and the save
// manager back to their start.
void ResetStoryState();
// What the game clock asks of the missions: whether one runs, and whether a
// mission was passed.
void InstallStoryHooks();
