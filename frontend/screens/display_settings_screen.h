#pragma once
// The display settings screen: resolution, anti-aliasing, vertical sync and
// shadows. A confirmed mode is queued as a pending change the frame
// loop applies; a shadow level applies at once.
#include <cstdint>

#include "frontend/front_end_screen.h"
#include "render/display_settings.h"

constexpr int32_t kMaxDisplayModes = DisplayModeList::kCapacity;
constexpr int32_t kMaxAntiAliasLevels = MultisampleList::kCapacity;

// What the screen asks of the display settings: the render layer's own
// unless a test puts its own in (null gives them back).
struct DisplaySettingsAccess {
  bool (*getSettings)(DisplaySettings* out);
  const DisplayModeList& (*modes)();
  const MultisampleList& (*multisamples)();
  uint32_t (*pixelShaderSlots)();
  int32_t (*shadowLevelAtStart)();
  void (*queue)(const DisplaySettings& settings);
  bool (*changePending)();
  void (*setShadowLevel)(uint32_t level);
};
void SetDisplaySettingsAccess(const DisplaySettingsAccess* access);

enum DisplayRow : int32_t {
  kDisplayResolution = 0,
  kDisplayAntiAlias = 1,
  kDisplayVSync = 2,
  kDisplayShadows = 3
};
enum DisplayScreenState : int32_t {
  kDisplayBrowsing = 0,
  kDisplayEditing = 1,
  kDisplayWaiting = 2
};

class FEDisplaySettings final : public FrontEndScreen {
 public:
  void Load(Archive& archive) override;
  void Open() override;
  bool Update() override;
  void Render() override;

  // Copies the lists and the settings in force; an index without a match
  // keeps its value.
  void ReadLists();
  // The row's shown value: a text key (true) or the text itself (false).
  bool ValueText(int32_t which, char* out, int size) const;
  // The shown shadow level is on where shadows were off at start-up, or off
  // where they were on.
  bool ShowsRestartMessage() const;

  int32_t row = 0;
  int32_t state = kDisplayBrowsing;
  uint8_t held = 0;
  int32_t modes[kMaxDisplayModes][2] = {};
  int32_t modeCount = 0;
  int32_t antiAlias[kMaxAntiAliasLevels] = {};
  int32_t antiAliasCount = 0;
  int32_t currentMode = 0, editedMode = 0;
  int32_t currentAntiAlias = 0, editedAntiAlias = 0;
  int32_t currentShadows = 0, editedShadows = 0;
  uint8_t currentVSync = 0, editedVSync = 0;
  int32_t textStartX = 0, valueStartX = 0, valueDY = 0;
  int32_t rowY[4] = {};
  int32_t messageOffset = 0;
  char16_t valueBuffer[64] = {};

 private:
  void Step(bool forward);
  void Apply();
  DisplaySettings settings_;
  uint32_t pixelShaderSlots_ = 0;
  int32_t shadowLevelAtStart_ = 0;
};
