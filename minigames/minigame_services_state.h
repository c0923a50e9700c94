#pragma once
// What the minigame stand-in keeps and its test control steers.
struct MinigameServicesState {
  bool running = false;
  bool active = false;
};
extern MinigameServicesState g_minigameServices;
