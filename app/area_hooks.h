#pragma once
// What the shell answers for area transitions until the player, camera and
// area scripts fill their own parts: the camera's fade, the player's spot
// (the move request of the frame), and area scripts that report ready as soon
// as they are started (recorded).
#include "app/core/vector.h"

// The demo's walk through one door: a transition to the boys' dormitory,
// asked when the game is initialised if the program enabled it.
void EnableDemoAreaTransition(bool on);
void RequestDemoAreaTransition();
