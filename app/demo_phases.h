#pragma once
// The demo run's hold on the shell: one table of phase functions that the
// demo fills (InstallDemoPhases, app/demo_phases.cpp) and the shell calls,
// each once at its phase. The shell knows nothing else of the demo; an empty
// entry does nothing, so a game without the demo leaves the table empty.
struct DemoPhases {
  // Start-up, once the audio manager has started.
  void (*audioStarted)() = nullptr;
  // The end of the game's script start: the demo's loose objects and, without
  // the walk, its door transition.
  void (*gameStarted)() = nullptr;
  // Each game update, before streaming.
  void (*beforeStreaming)() = nullptr;
  // Each frame, after the audio manager's step.
  void (*audioStepped)() = nullptr;
  // Each drawn frame, once the world lists are submitted and before the
  // application's frame draws them.
  void (*worldListsSubmitted)() = nullptr;
  // Each frame's end.
  void (*frameEnd)() = nullptr;
  // Shutdown, before the audio manager's.
  void (*beforeAudioShutdown)() = nullptr;
  // Shutdown, before the engine's.
  void (*beforeEngineShutdown)() = nullptr;
  // The process-wide state reset.
  void (*resetState)() = nullptr;
};

DemoPhases& GetDemoPhases();
// Fills the table and the demo's stand-in hooks (area transitions, the walk).
void InstallDemoPhases();
// Runs one entry of the table when it is filled.
void RunDemoPhase(void (*DemoPhases::*phase)());
