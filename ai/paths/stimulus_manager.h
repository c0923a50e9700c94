// Stands in for the broadcast stimuli until they are built: records their
// creation, resets, updates and release.
#pragma once

void CreateStimulusManager();
void ResetStimuli();
void ReleaseStimulusManager();
void UpdateStimuli();
void UpdateStimulusTimers();
