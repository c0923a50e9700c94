// Stands in for the player, camera and area-script parts of area transitions
// until they are built: the camera's fade, the player's spot (the frame's
// move request), and area scripts that report ready as soon as they are
// started (recorded as "StartAreaScript").
#pragma once
#include "app/core/vector.h"

// The demo's walk through one door: with the program's leave, the demo's
// world-data file gives the dormitory's door (the walk goes through it), or
// without the walk the transition is asked at once.
void EnableDemoAreaTransition(bool on);
void LoadDemoDoors();
void RequestDemoAreaTransition();
// Fills area transitions' hooks with the stand-ins above.
void InstallDemoAreaHooks();
