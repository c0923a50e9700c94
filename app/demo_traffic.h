#pragma once
// The demo's traffic: while its row holds, the demo stands in for the population's drivers, so
// ambient cars and a bike appear on the road loop ahead of the player and drive it; halfway
// through, one car is sent to the yard as a script command would send it.
#include <cstdint>

class CPed;

// The traffic row's input, once a frame while the row holds.
void StepDemoTraffic();

// The population's answers while the row holds.
bool DemoTrafficDriversAllowed();
CPed* MakeDemoTrafficDriver(int32_t faction);

struct DemoTrafficSummary {
  int32_t created = 0;  // ambient vehicles made
  int32_t alive = 0;    // counted as ambient at the end
  uint32_t links = 0;   // road links the autopilots passed
  bool ordered = false;
  uint32_t waitFrames = 0;  // frames an ambient car waited for someone in its way
  bool wentOn = false;      // and drove on once its way was clear
};
DemoTrafficSummary DemoTrafficCounts();
void ResetDemoTrafficState();
