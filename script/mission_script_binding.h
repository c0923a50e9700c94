#pragma once
// The mission slots' scripts: a slot's mission loads its script file into
// the host and runs the script's named functions ("MissionSetup", "main",
// "MissionCleanup") as threads of it. The script stays loaded between its
// functions and ends once its clean-up has run.
class CLuaScript;
class CMissionSlot;

// Fills the mission slots' script hooks with the host's.
void InstallMissionScriptHooks();
// The script the slot loaded; null before the load and once it is gone.
CLuaScript* MissionSlotScript(const CMissionSlot* slot);
void ResetMissionScriptBinding();
