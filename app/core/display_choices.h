#pragma once
// The display choices the options offer: the modes and multisample counts to
// pick from, the settings in force (the settings store's "user/Display"
// values the renderer is made from), and the change the display screen
// queues, which the frame loop applies at its next frame start: written to
// the store and handed to the window's mode setter when one is installed.
#include <cstdint>

// One display set-up: the size, multisample count (1 none), vertical sync,
// shadow level 0..3 and the windowed flag.
struct DisplayChoice {
  int32_t width = 0, height = 0;
  int32_t antiAlias = 1;
  uint8_t vsync = 0;
  int32_t shadowLevel = 0;
  uint8_t windowed = 1;
};
constexpr int32_t kMaxDisplayModes = 128;
constexpr int32_t kMaxAntiAliasLevels = 16;
// What the display settings screen offers, and what is in force.
struct DisplayChoices {
  DisplayChoice current;
  int32_t modes[kMaxDisplayModes][2] = {};
  int32_t modeCount = 0;
  int32_t antiAliasLevels[kMaxAntiAliasLevels] = {};
  int32_t antiAliasCount = 0;
  int32_t pixelShaderSlots = 0;
  int32_t shadowLevelAtStart = 0;
};

namespace display {
bool GetChoices(DisplayChoices* out);
void Queue(const DisplayChoice& choice);
bool IsChangePending();
// Levels 0..3 are stored at once; others change nothing.
void SetShadowLevel(int32_t level);
// The window's side of a change: size, borderless full screen or windowed,
// vertical sync as the swap interval; false when the window keeps its mode.
using ModeSetter = bool (*)(int32_t width, int32_t height, bool fullScreen, bool vsync);
void SetModeSetter(ModeSetter setter);
// The frame start: applies a queued change; false when none was queued or
// it was refused (the previous settings then stay).
bool ApplyPendingChange();
void ResetDisplayChoices();
}  // namespace display
