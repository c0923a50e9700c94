#pragma once
// The headless run's own driver: counts the game's frames, ends the run at
// its frame limit (the quit flag) and sets the restarts scheduled for given
// frames. At the title it either leaves the start menu to the player (and the
// demo's scripted pad) or, as tests that play the game a few frames want,
// starts the game at once in the player's place.
#include <cstdint>
#include <functional>

// The frames the run plays; at the limit the quit flag is set (0 = never).
void SetHeadlessFrameLimit(uint32_t frames);
// On that frame the restart flag is set (and, if asked, restart-pending).
void ScheduleHeadlessRestart(uint32_t frame, bool pending);
// True: the start menu opens at the title and waits for a choice; false (the
// default): the game starts at once when the title shows.
void ShowTitleMenu(bool on);
bool IsTitleMenuShown();
uint32_t HeadlessFramesRun();
// Once a game update, before the front end's step.
void StepHeadlessRun();
void ResetHeadlessRunState();
// Called with the frame's number as each session frame ends (drawn and
// shown), so one run can be looked at on many frames; empty: none.
void SetHeadlessFrameObserver(std::function<void(uint32_t frame)> observer);
// The session loop's end of frame: tells the observer of a frame it has not
// seen yet.
void EndHeadlessFrame();
