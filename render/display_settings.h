// The player's display settings (adapter, resolution, anti-aliasing,
// vertical sync, shader detail, windowed), read once from the settings
// store, checked against the adapter and written back; the change the
// display screen asks for, applied at the next frame start; the video
// memory figures; window activation and the wait for a lost device.
// Main thread only.
#pragma once
#include <cstdint>

// Six 32-bit words; the two booleans take a word each.
struct DisplaySettings {
  int32_t width = 0;
  int32_t height = 0;
  int32_t AA = 0;  // multisample count; 1 means none
  bool VS = false;
  int32_t SHA = 0;  // shader detail 0 to 3
  bool WIN = false;
};
static_assert(sizeof(DisplaySettings) == 24);

struct DisplayModeList {
  static constexpr int32_t kCapacity = 128;
  struct Mode {
    int32_t width;
    int32_t height;
  } modes[kCapacity];
  int32_t count;
};
struct MultisampleList {
  static constexpr int32_t kCapacity = 16;
  int32_t samples[kCapacity];
  int32_t count;
};

// The settings store's stand-in for the registry key and the adapter's
// subkey ("<key>/A<adapter>").
constexpr const char* kDisplaySettingsKey = "user/Software/Halvorn Games/Zelko Mirrowen Edition";

// The first call reads the adapter, measures the video memory, enumerates
// the adapter, reads and validates the settings and, when either fails,
// applies the defaults and writes them back. Every call copies the current
// settings into out (nothing with a null out). Returns true.
bool GetDisplaySettings(DisplaySettings* out);
// "ADAPTER" (0 when absent).
void ReadAdapter();
// True when all six values were read, each a 32-bit integer.
bool ReadDisplaySettings();
// "ADAPTER", then "RESW", "RESH", "AA", "VS", "SHA", "WIN" under the
// adapter's subkey, into the store.
void WriteDisplaySettings();
void EnumerateAdapter();
// Only when the adapter offers shader model 3.0: full screen 800 x 600, AA 1,
// no vertical sync, SHA 0.
void SetDefaultDisplaySettings();
bool IsModeListed(int32_t width, int32_t height);
bool ValidateDisplaySettings();
const DisplayModeList& GetDisplayModeList();
const MultisampleList& GetMultisampleList();
uint32_t GetMaxPixelShaderSlots();
// 0 other, 1 NVIDIA, 2 AMD/ATI.
int32_t GetGraphicsVendor();
bool HasShaderModel3();
uint32_t GetDisplayAdapter();

// 0, or non-zero when the adapter's video memory cannot be asked. Asked
// once; a failure leaves the total 0 and asks again next time.
int32_t QueryVideoMemory();
int64_t GetVideoMemoryTotal();
// Once: the device's free texture memory; what exceeds the video memory
// total is kept.
int64_t MeasureTextureMemory();
int64_t GetTextureMemoryExcess();

// Full screen is a borderless window over the desktop: the desktop mode
// itself never changes, so this succeeds for any positive size.
bool SetFullScreenMode(const DisplaySettings& settings);
bool ApplyDisplayMode(bool fullScreenWanted);

void SetPendingDisplaySettings(const DisplaySettings& settings);
bool IsDisplayChangePending();
// Levels above 3 are ignored.
void SetShaderDetail(uint32_t level);
int32_t GetShaderDetailAtStart();

// Pumps the window's messages until the application is active.
void WaitWhileInactive();
bool IsApplicationActive();
// The main window was just made: shown in the foreground, it is active
// without an activation message.
void NoteMainWindowShown();
// The user pause (the game timer's third pause byte) is set.
bool IsGameFrozen();
// Any of the game timer's pause bytes is set.
bool IsGamePaused();

void ActivateApplication(bool active);
// True at once without a renderer. Each try that finds the device lost
// resets it and sleeps 500 ms on the platform clock.
bool WaitForDevice(uint32_t tries);
// The current settings already hold the new values.
bool ApplyDisplaySettingsChange();
void BeginGameFrame();

// The 2D layer's eight screen factors: f, 1, 1/f, 1, f, 1, 1/f, 1 with f
// 0.75 on a wide screen, else 1.
const float* GetScreenFactors();
// The model-rebuild state, as tests see it.
struct ModelRebuildState {
  bool armed;
  int32_t countdown;
  bool playerModelRebuilt;
};
ModelRebuildState GetModelRebuildState();

// Unread, nothing measured, inactive; the store is not touched.
void ResetDisplaySettingsState();
