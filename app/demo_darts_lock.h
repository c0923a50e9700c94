#pragma once
// The demo's darts, keep-ups and lock rows, as their scripts would drive
// them: one dart let wander, thrown and stuck in a board ahead of the camera;
// a sequence of four stick prompts, three made and one let pass; the
// padlock opened on its default combination with the right stick.
#include <cstdint>

void StepDemoDarts();
void StepDemoKeepUps();
void StepDemoLock();
// At the frame's end: a row's game stays drawn on its last frame and goes as the row ends.
void EndDemoDartsLockRows();
void ResetDemoDartsLockState();

struct DemoDartsLockSummary {
  // The dart's score and the board's marks after it stuck.
  int32_t dartPoints = -1;
  int32_t dartMarks = 0;
  // Keep-ups' prompts made and missed, as the script was called back.
  int32_t keepUpsHits = 0;
  int32_t keepUpsMisses = 0;
  // The lock's numbers entered and whether it opened.
  int32_t lockStage = 0;
  bool lockOpened = false;
};
DemoDartsLockSummary DemoDartsLockCounts();
