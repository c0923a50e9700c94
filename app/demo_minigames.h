#pragma once
// The demo's lessons, as a class script and a player would drive them: the
// English class played from start to grades, the chemistry class to its
// banner, then the chemistry grades and the high score, then two maths
// questions, then two geography flags, then the art lesson's one line, the
// frog pinned and half cut, and the music lesson's first notes.
#include <cstdint>

void StepDemoLessons();
void StepDemoChem();
void StepDemoGrades();
void StepDemoMath();
void StepDemoGeography();
void StepDemoArt();
void StepDemoBiology();
void StepDemoMusic();
// At the frame's end: the lesson's press on the pad, after the walk's.
void PressDemoLessonPad();
void ResetDemoLessonState();
// The flags the player had pinned as the geography row ended.
int32_t DemoGeographyPinned();
// The frog's stage and its cut segments as the biology row ended, and the
// notes hit as the music row ended.
int32_t DemoBiologyStage();
int32_t DemoBiologyCutSegments();
int32_t DemoMusicHits();
