#pragma once
// The demo's ambient population: no ped is made before its row, which takes
// the player to the north of the sidewalk loop, where nerds and students
// appear on the loop ahead and wander it; the player goes far north, so they
// fade out past the cull distance, and comes back to a second lot that stays
// for the rest of the run. Then it is taken back where the rows before left it.
#include <cstdint>

// The start of the game: ped production waits for the row.
void StopDemoPedProduction();
// The ambient row's input, once a frame while the row holds.
void StepDemoAmbient();
// Each frame's end: the population's counts for the summary.
void NoteDemoAmbient();

struct DemoAmbientSummary {
  int32_t created = 0;   // ambient peds the population made
  int32_t removed = 0;   // ambient peds it took away
  int32_t live = 0;      // counted ambient peds at the end
  int32_t arrivals = 0;  // sidewalk nodes the wanderers reached
};
DemoAmbientSummary DemoAmbientCounts();
void ResetDemoAmbientState();
