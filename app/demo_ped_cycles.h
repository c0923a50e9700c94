#pragma once
// The peds' cycles: the player, facing one way throughout, walks ahead,
// steps to its right and backs up beside the civilians, so its motion track
// plays the forward, sideways and backward cycles in turn; its own walk
// comes back at the end.
#include <cstdint>

void StepDemoPedCycles();
// The player's cycles played during the phase: one bit a cycle entry
// (ahead 1, right 2, back 4, left 8) that was the motion track's current.
uint32_t DemoPedCyclesSeen();
void ResetDemoPedCyclesState();
