// Stands in for the rest of ped AI until it is built: the five-slot ped
// manager and the tracked entities; records each call.
#pragma once

void ResetFiveSlotPedManager();
void UpdateTrackedEntities();
void ReleaseTrackedEntities();

// Population not yet updated.
void ResetAiState();
