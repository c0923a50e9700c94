#pragma once
// What the run's summary says of missions: the primary slot's mission and
// state as the last frame left them (the session's end empties the slots),
// and the demo's own mission: its script's frame count and its result. The
// demo mission's pass is saved to slot 0; GAME_LOAD_SLOT loads a slot once
// the scripts have started.
#include <cstdint>
#include <optional>
#include <string>

class CPed;

void NoteDemoMission();
// The mission phase's input: starts the demo mission once a run.
void StartDemoMission();
// "name:state", or "none" when no frame saw a mission.
std::string DemoMissionState();
// The school period that held the clock at the last frame and the days
// begun: "name/day", "-/day" before any period.
std::string DemoPeriodState();
// The frames the demo mission's script counted (its saved value 2).
int32_t DemoMissionScriptFrames();
// "<pass|fail|run|none>:<passes>/<saved|loaded|->": the demo mission's
// outcome and passes as the mission table keeps them, and whether this run
// saved its pass to slot 0 or loaded a slot (whose passes count with this
// run's).
std::string DemoMissionResult();
void ResetDemoMissionState();

// The civilians scripts make stand in the demo as its own civilians do (the
// walking tree, the civilian statistics) until the civilian class lands.
void SetUpDemoCivilian(CPed* ped);
// A script ped's move, served after the AI's objective step.
void ServeDemoScriptMove(CPed* ped);
// GAME_LOAD_SLOT's slot: one digit 0 to 5; anything else is logged once and
// loads nothing.
std::optional<int32_t> ReadLoadSlot(const char* text);
// Loads the slot GAME_LOAD_SLOT names, handed to the game at the next frame
// (the demo asks at the end of the first frame, once the scripts run).
void LoadDemoSaveSlot();
// Writes the game to slot 0 at once; false (logged) when it could not.
bool SaveDemoSlot0();
