#pragma once
// The menus: the scripted pad opens the pause menu, steps down to Options,
// opens it, backs out and closes the menu, and play goes on.
#include <cstdint>

void StepDemoMenus();
// Each frame's end: the buttons the next frame reads while the row holds.
void PressDemoMenuPad();
// SCREENS:LOADED for the run's summary: screens and menus opened, and games
// loaded from the menus.
struct DemoMenuSummary {
  uint32_t opened = 0, loaded = 0;
};
DemoMenuSummary DemoMenuCounts();
void ResetDemoMenuState();
