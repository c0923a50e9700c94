/*
 * Counts game updates and acts on the front end at set frames: starts the game at once when the
 * title shows and no menu is wanted, raises the restart flags for scheduled frames and the quit
 * flag at the limit. One state object holds the settings and counters, while the observer sits
 * outside it. StepHeadlessRun advances the count that EndHeadlessFrame compares and reports, so
 * the step has to come first in each frame.
 */
#include "app/headless_run.h"

#include <utility>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/front_end_textures.h"
#include "services/shell_service.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint32_t kDefaultHeadlessFrames = 300;

struct ScheduledRestart {
  uint32_t frame;
  bool pending;
};

struct HeadlessRun {
  uint32_t frameLimit = kDefaultHeadlessFrames;
  uint32_t framesRun = 0;
  bool titleMenu = false;
  std::vector<ScheduledRestart> restarts;
  uint32_t framesObserved = 0;
};
HeadlessRun g_run;
// Outlives the run's state: a test sets it before the run resets that.
std::function<void(uint32_t)> g_frameObserver;

// The title's "start game", chosen at once: no start menu opens.
void StartFromTitle() {
  FrontEndState& fe = CurrentFrontEnd();
  fe.title = 0;
  fe.titlePending = 0;
  UnloadFrontEndTextures();
  svc::Shell().StartGame();
  // Leaving the title lets the world stream around the player again.
  CStreaming::s_frontEndFlag = 0;
}
}  // namespace

void SetHeadlessFrameLimit(uint32_t frames) { g_run.frameLimit = frames; }
void ScheduleHeadlessRestart(uint32_t frame, bool pending) {
  g_run.restarts.push_back({frame, pending});
}
void ShowTitleMenu(bool on) { g_run.titleMenu = on; }
bool IsTitleMenuShown() { return g_run.titleMenu; }
uint32_t HeadlessFramesRun() { return g_run.framesRun; }

void StepHeadlessRun() {
  ++g_run.framesRun;
  FrontEndState& fe = CurrentFrontEnd();
  if (fe.title && !g_run.titleMenu) StartFromTitle();
  for (const ScheduledRestart& r : g_run.restarts) {
    // The count was raised before this test, so the first step is frame 1. An entry stays in the
    // list after it matches.
    if (r.frame == g_run.framesRun) {
      fe.restart = 1;
      if (r.pending) fe.restartPending = 1;
    }
  }
  if (g_run.frameLimit != 0 && g_run.framesRun >= g_run.frameLimit) fe.quit = 1;
}

void ResetHeadlessRunState() { g_run = HeadlessRun{}; }

void SetHeadlessFrameObserver(std::function<void(uint32_t frame)> observer) {
  g_frameObserver = std::move(observer);
}

void EndHeadlessFrame() {
  // Equal counts mean no step since the last report, or none yet, so a repeated call tells the
  // observer nothing.
  if (g_run.framesObserved == g_run.framesRun) return;
  g_run.framesObserved = g_run.framesRun;
  if (g_frameObserver) g_frameObserver(g_run.framesRun);
}
