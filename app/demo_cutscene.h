#pragma once
// The demo's cutscene phase: the demo cutscene loaded and started on the
// phase's first frame, played on the audio clock while the game clock stands
// still, and deleted on its last, the follow camera given back.
#include <cstdint>

// The cutscene the demo tree's archive holds and its two subtitle keys.
constexpr const char* kDemoCutsceneName = "demo_cut";
constexpr const char* kDemoCutsceneSubtitle1 = "CUT_DEMO_1";
constexpr const char* kDemoCutsceneSubtitle2 = "CUT_DEMO_2";

void StepDemoCutscene();
// The phase's end: the cutscene deleted, the follow camera back.
void FinishDemoCutscene();
// Frames the cutscene ran and subtitles it showed, kept for the summary.
struct DemoCutsceneSummary {
  int32_t frames = 0;
  int32_t subtitles = 0;
};
DemoCutsceneSummary DemoCutsceneCounts();
void ResetDemoCutsceneState();
