#pragma once
// What the HUD stand-in keeps and its test control steers.
struct HudServicesState {
  bool fullScreen = false;
};
extern HudServicesState g_hudServices;
