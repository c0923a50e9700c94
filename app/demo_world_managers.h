#pragma once
// The demo's world-manager rows. `pickups`: pickups appear at the player's
// feet and are collected, a window glow lights the shed's wall, a script
// effect smokes beside it, and a fire is lit and then sprayed out. `rain`:
// the main script sets 18:00 and forces rain, then lets the weather go, so
// rain starts clearing through cloud. `clear`: the script sets noon and sun
// at once, so the yard that follows is dry at noon. The pickups row also
// switches on the yard's brawl point of interest, as a script would.
#include <cstdint>

void StepDemoPickups();
void StepDemoRain();
void StepDemoClear();

// Pickups collected and items bought (the summary's pick=).
struct DemoPickSummary {
  int32_t collected = 0;
  int32_t bought = 0;
};
DemoPickSummary DemoPickCounts();

// Points of interest loaded and events running (the summary's poi=).
struct DemoPOISummary {
  int32_t loaded = 0;
  int32_t active = 0;
};
DemoPOISummary DemoPOICounts();

// The last weather blend seen (the summary's weather=OLD>NEW:PERCENT); the current types while
// none was.
struct DemoWeatherSummary {
  int32_t from = 0, to = 0, percent = 0;
};
DemoWeatherSummary DemoWeatherSeen();

// Fires lit and put out, and the glows and effects the row made.
struct DemoFireSummary {
  int32_t lit = 0, out = 0;
};
DemoFireSummary DemoFireCounts();

void ResetDemoWorldManagersState();
