#pragma once
// Whether the screen is wide: start-up sets it from the display settings'
// aspect (1.5 or more, or no settings at all), and the layouts of the front
// end, the HUD and the loading screen read it.
#include <cstdint>

extern uint8_t g_bWidescreen;
bool IsWidescreen();
