#pragma once
// The story subsystem's process-wide reset: missions, cutscenes and the save
// manager back to their start.
void ResetStoryState();
