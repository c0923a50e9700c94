#pragma once
// The clock warnings (kind 15): decides whether warnings of the class clock
// may show, only while no mission runs and the clock goes; it draws nothing
// and is not in the draw order. Other code reads its IsVisible.
#include <cstdint>

#include "hud/hud_component.h"

class HUDClockWarnings final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 44;

  HUDClockWarnings();
  void LoadBinary(HtbArchive& archive) override;
  bool IsVisible() const override;
  void Reset() override;
  void Render() override;

  HUDRect first{}, second{};
  HUDPoint firstCentre{};
  int16_t firstValue = 0, secondValue = 0;
  CColourRGBA firstColour{}, secondColour{};
  // Second minus first, per channel.
  int16_t colourDelta[4] = {};
};
