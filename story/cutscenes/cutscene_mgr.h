// Stands in for the cutscene manager until it is built: keeps whether cutscene
// data is loaded and what it allows; records the reset, the update, the
// overlay, the memory clear-out, the bank clear and shutdown. Nothing plays a
// cutscene yet, so it runs only when a test says so.
#pragma once
#include <cstdint>

class CCutsceneMgr {
 public:
  static void Reset();
  static void Update();
  static void Shutdown();
  static void RenderOverlay();
  static bool IsLoading();
  // A cutscene plays (the clock stands still meanwhile).
  static bool IsRunning() { return s_running != 0; }
  static void RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  // Cutscene data is loaded; while it is, the front end runs only when the
  // cutscene allows it and the car generators may be held.
  static uint8_t s_dataLoaded;
  static uint8_t s_allowsFrontEnd;
  static uint8_t s_forbidsCarGenerators;
  static uint8_t s_running;
};
void ClearCutsceneBank();

// No cutscene data.
void ResetCutsceneMgrState();
