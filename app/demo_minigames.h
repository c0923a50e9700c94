#pragma once
// The demo's lessons, as a class script and a player would drive them: the
// English class played from start to grades, the chemistry class to its
// banner, then the chemistry grades and the high score, then two maths
// questions, then two geography flags, then the art lesson's one line.
#include <cstdint>

void StepDemoLessons();
void StepDemoChem();
void StepDemoGrades();
void StepDemoMath();
void StepDemoGeography();
void StepDemoArt();
// At the frame's end: the lesson's press on the pad, after the walk's.
void PressDemoLessonPad();
void ResetDemoLessonState();
// The flags the player had pinned as the geography row ended.
int32_t DemoGeographyPinned();
