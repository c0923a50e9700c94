#pragma once
// The demo's lesson: the English class played from start to grades, as a
// class script and a player would drive it.
#include <cstdint>

void StepDemoLessons();
// At the frame's end: the lesson's press on the pad, after the walk's.
void PressDemoLessonPad();
void ResetDemoLessonState();
