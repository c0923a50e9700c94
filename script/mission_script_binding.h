#pragma once
// The mission slots' scripts: a slot's mission loads its script file into
// the host and runs the script's named functions ("MissionSetup", "main",
// "MissionCleanup") as threads of it. The script stays loaded between its
// functions and ends once its clean-up has run.
class CLuaScript;
class CMissionSlot;

// What the script provider answers the missions with. Loading fails without
// a path or for a script the archive lacks (with a log line); the others
// ignore a slot whose script is not loaded.
bool LoadMissionSlotScript(CMissionSlot* slot, const char* path);
void StartMissionSlotFunction(CMissionSlot* slot, const char* function);
bool MissionSlotFunctionRunning(CMissionSlot* slot, const char* function);
// Threads are told to stop rather than killed: the call may come from inside one.
void TerminateMissionSlotMain(CMissionSlot* slot);
void MarkMissionSlotCleaningUp(CMissionSlot* slot);
// Every thread but the running one, "main" and "MissionCleanup" is told to stop.
void ResetMissionSlotOtherThreads(CMissionSlot* slot);
// The script running now is the slot's.
bool IsMissionSlotScriptCurrent(const CMissionSlot* slot);
// The script the slot loaded; null before the load and once it is gone.
CLuaScript* MissionSlotScript(const CMissionSlot* slot);
void ResetMissionScriptBinding();
