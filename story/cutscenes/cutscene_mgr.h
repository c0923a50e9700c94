// Stands in for the cutscene manager until it is built: keeps whether cutscene
// data is loaded and what it allows; records the reset, the update, the
// overlay, the memory clear-out, the bank clear and shutdown.
#pragma once
#include <cstdint>

class CCutsceneMgr {
 public:
  static void Reset();
  static void Update();
  static void Shutdown();
  static void RenderOverlay();
  static bool IsLoading();
  static void RemoveEverythingBecauseCutsceneDoesntFitInMemory();
  // Cutscene data is loaded; while it is, the front end runs only when the
  // cutscene allows it and the car generators may be held.
  static uint8_t s_dataLoaded;
  static uint8_t s_allowsFrontEnd;
  static uint8_t s_forbidsCarGenerators;
};
void ClearCutsceneBank();

// No cutscene data.
void ResetCutsceneMgrState();
