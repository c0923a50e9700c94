// Stands in for the rest of ped AI until it is built: the five-slot ped
// manager; records each call. The tracked entities are the peds following
// the player through an area change. Fills the tables through which the
// peds and the action trees reach the AI that is built (objectives, sight,
// AI state, stimuli, excluders).
#pragma once
#include <cstdint>

void ResetFiveSlotPedManager();
void UpdateTrackedEntities();
void ReleaseTrackedEntities();

// The ped AI's process-wide state back to its start: the peds' records,
// stimuli, attitudes, excluders and the population's update flag.
void ResetAiState();
uint64_t HashAiState(uint64_t h);
