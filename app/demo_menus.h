#pragma once
// The menus the demo's scripted pad works: the title's start menu (the story
// picked as the row ends); the pause menu stepped down to Options, opened and
// left; Options with the music lowered; and the pause menu held, closed as
// the next row starts so play goes on.
#include <cstdint>

// The rows' inputs (the timeline finds its rows by them).
void StepDemoTitle();
void StepDemoMenus();
void StepDemoOptions();
void StepDemoPause();
// Each frame's end: the buttons the next frame reads while a row holds.
void PressDemoMenuPad();
// SCREENS:LOADED for the run's summary: screens and menus opened, and games
// loaded from the menus.
struct DemoMenuSummary {
  uint32_t opened = 0, loaded = 0;
};
DemoMenuSummary DemoMenuCounts();
void ResetDemoMenuState();
