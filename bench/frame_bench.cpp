// One headless frame of the shell over its stand-ins: the cost of the frame's
// own orchestration. Reference: the same loop with an empty body.
#include <benchmark/benchmark.h>

#include "app/core/frame_timer.h"
#include "app/game.h"
#include "app/game_loop.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

void SetUpShell() {
  static bool done = false;
  if (done) return;
  done = true;
  plat::SetLogMuted(true);
  plat::clock::SetMode(plat::clock::Mode::Fake);
  plat::settings::SetMemoryOnly(true);
  plat::SetCallNamesKept(false);  // as the program's own run does
  SetHeadlessFrameLimit(0);
  static char commandLine[] = "";
  InitialiseEarly(commandLine);
  DispatchAppEvent(kAppEventStartStreamingReader);
  CFrameTimer::Initialise();
  CreateApplication();
  ConstructCameraManager();
  CGame::InitialiseOnceAfterRenderer();
  CGame::Initialise("Config\\world.dat");
}

void BM_ProcessFrame(benchmark::State& state) {
  SetUpShell();
  for (auto _ : state) {
    plat::clock::AdvanceMs(1000.0 / 30.0);
    ProcessFrame();
  }
}
BENCHMARK(BM_ProcessFrame);

void BM_EmptyLoopReference(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(BM_EmptyLoopReference);

}  // namespace
