/*
 * Starts one cutscene on the first step, then copies its frame and subtitle counts on later ones,
 * so the figures can still be read once the cutscene is deleted.
 */
#include "app/demo_cutscene.h"

#include "app/demo_walk.h"
#include "app/headless_run.h"
#include "camera/camera_manager.h"
#include "story/cutscenes/cutscene_mgr.h"

namespace {
DemoCutsceneSummary g_summary;
bool g_started = false;
}  // namespace

void StepDemoCutscene() {
  ReleaseDemoWalkStick();
  if (!g_started) {
    g_started = true;
    // The flag above is set first, so a failed load is not tried again before a reset.
    if (CCutsceneMgr::LoadCutsceneData(kDemoCutsceneName, false)) CCutsceneMgr::StartCutscene();
    return;
  }
  g_summary.frames = CCutsceneMgr::FramesRun();
  g_summary.subtitles = CCutsceneMgr::SubtitlesShown();
}

void FinishDemoCutscene() {
  if (!g_started || !CCutsceneMgr::IsLoading()) return;
  CCutsceneMgr::DeleteCutsceneData();
  TheCamera.SetDesiredController(1, 0, true, nullptr, 0);
  TheCamera.SetWidescreen(false, false);
}

DemoCutsceneSummary DemoCutsceneCounts() { return g_summary; }

void ResetDemoCutsceneState() {
  g_summary = DemoCutsceneSummary{};
  g_started = false;
}
