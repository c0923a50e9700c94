#pragma once
// The demo run: its timeline, one row a phase (what the run shows from
// which frame, and what the scripted input does meanwhile), and its hold on
// the shell, one table of hook functions that the demo fills
// (InstallDemoPhases) and the shell calls, each once at its point of the
// frame. The shell knows nothing else of the demo; an empty entry does
// nothing, so a game without the demo leaves the table empty.
#include <cstddef>
#include <cstdint>
#include <optional>

// One phase of the run, from its first frame (1 is the run's first) for its
// frames. Its input runs once a frame while it holds, before streaming; null
// leaves the pads to the game.
struct DemoPhaseRow {
  const char* name;
  uint32_t firstFrame;
  uint32_t frames;
  void (*input)();
};

// The rows in frame order, each starting where the one before ends.
const DemoPhaseRow* GetDemoTimeline(size_t* count);
// The frames that play every row: the run's default length.
uint32_t DemoTimelineFrames();
// The phase that holds the frame; null past the last row.
const DemoPhaseRow* DemoPhaseAt(uint32_t frame);
// The row whose input is `input`; null when none has it.
const DemoPhaseRow* DemoPhaseOf(void (*input)());
// The frame's number within the row whose input is `input`, or -1 when that
// row is not playing; and whether the frame is the row's last (or past it).
int64_t DemoRowFrame(void (*input)());
bool IsDemoRowLastFrame(void (*input)());
// GAME_SCREENSHOT_FRAME's text: a phase's name gives its last frame, a frame
// number from 1 that frame. Anything else is logged and gives nothing.
std::optional<uint32_t> ReadScreenshotFrame(const char* text);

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
