#pragma once
// What the run's summary says of missions: the primary slot's mission and
// state as the last frame left them (the session's end empties the slots).
#include <string>

void NoteDemoMission();
// "name:state", or "none" when no frame saw a mission.
std::string DemoMissionState();
// The school period that held the clock at the last frame and the days
// begun: "name/day", "-/day" before any period.
std::string DemoPeriodState();
void ResetDemoMissionState();
