#pragma once
// The mission countdown clock (kind 3): a ring that empties as the mission's
// countdown runs down, flashing red in its last 30 seconds, with an optional
// title; a large digital clock while the secondary bar's fight layout is on.
// It cannot be hidden.
#include <cstdint>

#include "hud/hud_component.h"

class HUDMissionTimer final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 32;
  static constexpr int kTitleSize = 32;

  HUDMissionTimer();
  void LoadBinary(HtbArchive& archive) override;
  void SetVisible(bool) override {}
  void Reset() override;
  void Render() override;

  // The script's title key (31 characters at most); null clears it.
  void SetTitle(const char* key);
  // The ring's colour with `remaining` seconds left: the record's colour,
  // pulled towards red twice a second in the last 30.
  CColourRGBA RingColour(float remaining) const;

  // Left, top, right, bottom.
  float clockRect[4] = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
  HUDPoint clockCentre{};
  int16_t kept = 0;
  int32_t segments = 0;
  CColourRGBA colour{};
  char title[kTitleSize] = {};
  // Whole seconds the last frame showed; -1 when it drew nothing.
  int32_t shownSeconds = -1;
};
