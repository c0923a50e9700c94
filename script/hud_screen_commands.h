#pragma once
// What the HUD screen commands ask of the shell: the input-ignored display.
// Empty: the display stays as it is.
struct HudScreenCommandHooks {
  void (*setInputIgnoredDisplay)(bool on) = nullptr;
};
void SetHudScreenCommandHooks(const HudScreenCommandHooks& hooks);
const HudScreenCommandHooks& GetHudScreenCommandHooks();
