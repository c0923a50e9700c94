// The demo's own door: its world-data file and the transition through it.
// What area transitions ask of the player, the camera and the area scripts
// meanwhile, the demo's providers answer (app/demo_providers.h).
#pragma once
#include "app/core/vector.h"

// The demo's walk through one door: with the program's leave, the demo's
// world-data file gives the dormitory's door (the walk goes through it), or
// without the walk the transition is asked at once.
void EnableDemoAreaTransition(bool on);
void LoadDemoDoors();
void RequestDemoAreaTransition();
