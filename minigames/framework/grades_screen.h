#pragma once
// The class grades screen after a lesson: the subject, five grade columns,
// an optional title and, after two seconds, the verdict and the way out.
// One program-wide state, so it outlives the lesson's minigame.
#include <cstdint>

constexpr int32_t kGradeSubjects = 10;

struct GradesScreenState {
  uint8_t showing = 0;
  float timer = 0.0f;
  int32_t subject = 0;
  int32_t grade = 0;
  char titleKey[32] = {};
};

const char* GradeSubjectKey(int32_t subject);
// A subject outside 0-9 is refused with a log line.
void ShowGrades(int32_t subject, int32_t grade, const char* titleKey);
void RenderGradesScreen();
bool IsShowingGrades();
// The shown result is a pass: the recorded grade is above the given one.
bool GradesPassed();
const GradesScreenState& GetGradesScreen();
// The player's per-subject result bits.
uint16_t GradeResultBits();
void HideGradesScreen();
void ResetGradesScreenState();
